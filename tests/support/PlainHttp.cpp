#include "PlainHttp.h"

#include <curl/curl.h>

#include <memory>

namespace {

struct EasyFree {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MimeFree {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

std::unique_ptr<CURL, EasyFree> prepare(const std::string& url, const std::string& caFile,
                                        PlainReply& reply) {
    std::unique_ptr<CURL, EasyFree> handle(curl_easy_init());
    curl_easy_setopt(handle.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(handle.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(handle.get(), CURLOPT_NOPROXY, "*");
    if (!caFile.empty())
        curl_easy_setopt(handle.get(), CURLOPT_CAINFO, caFile.c_str());
    return handle;
}

void finish(CURL* handle, PlainReply& reply) {
    reply.curlCode = static_cast<int>(curl_easy_perform(handle));
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
    char* type = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr)
        reply.contentType = type;
    char* location = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location) == CURLE_OK &&
        location != nullptr)
        reply.location = location;
}

} // namespace

PlainReply plainGet(const std::string& url, const std::string& caFile) {
    PlainReply reply;
    auto handle = prepare(url, caFile, reply);
    finish(handle.get(), reply);
    return reply;
}

PlainReply plainPost(const std::string& url, const std::string& caFile, const std::string& body,
                     const std::string& contentType) {
    PlainReply reply;
    auto handle = prepare(url, caFile, reply);
    curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(body.size()));
    const std::string header = "Content-Type: " + contentType;
    curl_slist* headers = curl_slist_append(nullptr, header.c_str());
    curl_easy_setopt(handle.get(), CURLOPT_HTTPHEADER, headers);
    finish(handle.get(), reply);
    curl_slist_free_all(headers);
    return reply;
}

PlainReply plainPostMultipart(const std::string& url, const std::string& caFile,
                              const std::vector<PlainPart>& parts) {
    PlainReply reply;
    auto handle = prepare(url, caFile, reply);
    std::unique_ptr<curl_mime, MimeFree> mime(curl_mime_init(handle.get()));
    for (const PlainPart& part : parts) {
        curl_mimepart* field = curl_mime_addpart(mime.get());
        curl_mime_name(field, part.name.c_str());
        curl_mime_data(field, part.data.data(), part.data.size());
        if (!part.fileName.empty())
            curl_mime_filename(field, part.fileName.c_str());
        if (!part.contentType.empty())
            curl_mime_type(field, part.contentType.c_str());
    }
    curl_easy_setopt(handle.get(), CURLOPT_MIMEPOST, mime.get());
    finish(handle.get(), reply);
    return reply;
}
