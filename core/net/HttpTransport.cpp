#include "net/HttpTransport.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting transfer looks at the cancel flag and at its answer clock.
constexpr int kPollMilliseconds = 50;
// An answer larger than this is refused rather than allowed to exhaust memory.
constexpr std::size_t kMaxBodyBytes = std::size_t{256} * 1024 * 1024;

void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Scheme, host and path of an address: its query carries the password, so no error text may
// ever quote it, and neither may a user part before the host.
std::string addressForMessages(const std::string& url) {
    std::string address = url.substr(0, url.find_first_of("?#"));
    const std::size_t schemeEnd = address.find("://");
    const std::size_t hostStart = schemeEnd == std::string::npos ? 0 : schemeEnd + 3;
    const std::size_t pathStart = address.find('/', hostStart);
    const std::size_t at = address.rfind('@', pathStart);
    if (at != std::string::npos && at >= hostStart)
        address.erase(hostStart, at + 1 - hostStart);
    return address;
}

bool isHttpsAddress(const std::string& url) {
    return url.size() >= 8 && curl_strnequal(url.c_str(), "https://", 8);
}

bool isConnectFailure(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return true;
    default:
        return false;
    }
}

// What one transfer shares with libcurl's callbacks.
struct Transfer {
    const std::atomic<bool>* cancel = nullptr;
    std::string body;
    bool tooLarge = false;
    Clock::time_point lastActivity = Clock::now();
    curl_off_t uploaded = 0;

    bool cancelled() const { return cancel != nullptr && cancel->load(); }
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (transfer->body.size() + bytes > kMaxBodyBytes) {
        transfer->tooLarge = true;
        return 0;
    }
    transfer->body.append(data, bytes);
    transfer->lastActivity = Clock::now();
    return bytes;
}

std::size_t onHeader(char*, std::size_t size, std::size_t count, void* user) {
    static_cast<Transfer*>(user)->lastActivity = Clock::now();
    return size * count;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploadNow) {
    auto* transfer = static_cast<Transfer*>(user);
    if (uploadNow != transfer->uploaded) {
        transfer->uploaded = uploadNow;
        transfer->lastActivity = Clock::now();
    }
    // Non-zero aborts the transfer at once, wherever libcurl is in it.
    return transfer->cancelled() ? 1 : 0;
}

struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
using MimePtr = std::unique_ptr<curl_mime, MimeDeleter>;

} // namespace

// One easy handle, driven through a private multi handle so that a waiting transfer wakes up
// often enough to notice a cancel request and a stalled answer within a fraction of a second.
struct HttpTransport::Handle {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;

    Handle() {
        initialiseCurlOnce();
        easy = curl_easy_init();
        multi = curl_multi_init();
    }
    ~Handle() {
        if (easy != nullptr)
            curl_easy_cleanup(easy);
        if (multi != nullptr)
            curl_multi_cleanup(multi);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    void applyOptions(const TransportOptions& options, const std::string& url, Transfer& transfer) {
        curl_easy_reset(easy);
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_USERAGENT, options.userAgent.c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options.caFile.empty())
            curl_easy_setopt(easy, CURLOPT_CAINFO, options.caFile.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, options.maxRedirects > 0 ? 1L : 0L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, options.maxRedirects);
        // A secure request may only be redirected to another secure address: the query it
        // carries must never travel in the clear.
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR,
                         isHttpsAddress(url) ? "https" : "http,https");
        // Service commands are GETs that change things (add, delete, purge). libcurl silently
        // sends a request again when a kept-alive connection turns out dead, which could add or
        // delete twice; a fresh connection per request means every request goes out once.
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(options.connectTimeout.count()));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &onProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    }

    Result<HttpResponse> perform(const TransportOptions& options, const std::string& url,
                                 Transfer& transfer) {
        const std::string address = addressForMessages(url);
        if (easy == nullptr || multi == nullptr)
            return Error{"Could not connect to " + address + ": the HTTP client did not start"};

        curl_multi_add_handle(multi, easy);
        const Clock::time_point start = Clock::now();
        bool answerPhase = false;
        bool stalled = false;
        int running = 1;
        while (running > 0) {
            if (curl_multi_perform(multi, &running) != CURLM_OK)
                break;
            if (running == 0 || transfer.cancelled())
                break;
            const Clock::time_point now = Clock::now();
            if (!answerPhase) {
                // Once the connection stands, the answer clock takes over from the connect
                // time-out.
                curl_off_t pretransfer = 0;
                curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
                if (pretransfer > 0) {
                    answerPhase = true;
                    if (transfer.lastActivity < now)
                        transfer.lastActivity = now;
                }
            }
            const bool quiet = now - transfer.lastActivity > options.answerTimeout;
            const bool neverConnected =
                !answerPhase && now - start > options.connectTimeout + options.answerTimeout;
            if ((answerPhase && quiet) || neverConnected) {
                stalled = true;
                break;
            }
            curl_multi_poll(multi, nullptr, 0, kPollMilliseconds, nullptr);
        }

        CURLcode code = CURLE_OK;
        bool finished = false;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                code = message->data.result;
                finished = true;
            }
        }
        curl_multi_remove_handle(multi, easy);

        // A cancel that comes after the answer is complete leaves the answer standing.
        if (transfer.cancelled() && (!finished || code != CURLE_OK))
            return Error{"The request to " + address + " was cancelled"};
        if (stalled)
            return Error{"No answer from " + address + " in time: the connection stalled"};
        if (transfer.tooLarge)
            return Error{"The answer from " + address + " is too large to be read"};
        if (!finished)
            return Error{"Could not connect to " + address + ": the transfer did not finish"};
        if (code != CURLE_OK) {
            const char* prefix = isConnectFailure(code) ? "Could not connect to "
                                 : code == CURLE_OPERATION_TIMEDOUT
                                     ? "No answer in time from "
                                     : "The exchange broke off with ";
            return Error{prefix + address + ": " + curl_easy_strerror(code)};
        }

        HttpResponse response;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
        const char* contentType = nullptr;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &contentType);
        if (contentType != nullptr)
            response.contentType = contentType;
        response.body = std::move(transfer.body);
        return response;
    }
};

HttpTransport::HttpTransport(TransportOptions options)
    : m_options(std::move(options)), m_handle(new Handle) {}

HttpTransport::~HttpTransport() {
    delete m_handle;
}

Result<HttpResponse> HttpTransport::get(const std::string& url) {
    Transfer transfer;
    transfer.cancel = m_options.cancel;
    m_handle->applyOptions(m_options, url, transfer);
    curl_easy_setopt(m_handle->easy, CURLOPT_HTTPGET, 1L);
    return m_handle->perform(m_options, url, transfer);
}

Result<HttpResponse> HttpTransport::postMultipart(const std::string& url,
                                                  const std::vector<MultipartField>& fields) {
    Transfer transfer;
    transfer.cancel = m_options.cancel;
    m_handle->applyOptions(m_options, url, transfer);
    MimePtr mime(curl_mime_init(m_handle->easy));
    if (!mime)
        return Error{"Could not prepare the upload to " + addressForMessages(url)};
    for (const MultipartField& field : fields) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        curl_mime_name(part, field.name.c_str());
        curl_mime_data(part, field.data.data(), field.data.size());
        if (field.fileName)
            curl_mime_filename(part, field.fileName->c_str());
        if (field.contentType)
            curl_mime_type(part, field.contentType->c_str());
    }
    curl_easy_setopt(m_handle->easy, CURLOPT_MIMEPOST, mime.get());
    Result<HttpResponse> result = m_handle->perform(m_options, url, transfer);
    // The handle must not keep pointing at the form once it is freed.
    curl_easy_reset(m_handle->easy);
    return result;
}

TransportOptions transportOptionsFor(const Endpoints& endpoints) {
    TransportOptions options;
    options.caFile = endpoints.caFile;
    return options;
}
