#include "net/HttpTransport.h"

#include "net/TransferErrorText.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting transfer looks at the cancel flag and at its answer clock.
constexpr int kPollMilliseconds = 50;
// Item pages are asked for in the encodings libcurl decodes itself.
constexpr const char* kItemPageEncodings = "gzip, deflate";

void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isHttpsAddress(const std::string& url) {
    return url.size() >= 8 && curl_strnequal(url.c_str(), "https://", 8);
}

// What one transfer shares with libcurl's callbacks.
struct Transfer {
    CURL* easy = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    std::size_t bodyLimit = 0;
    std::string body;
    bool tooLarge = false;
    Clock::time_point lastActivity = Clock::now();
    curl_off_t uploaded = 0;

    bool cancelled() const { return cancel != nullptr && cancel->load(); }
};

// A body whose length is declared is given its room at once: a list answer of several hundred
// kilobytes would otherwise be copied again each time the buffer grows. Never more than the
// limit; a compressed body declares its compressed length, which only makes the guess short.
void reserveDeclaredLength(Transfer& transfer) {
    curl_off_t declared = -1;
    if (curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) !=
            CURLE_OK ||
        declared <= 0)
        return;
    transfer.body.reserve(std::min(static_cast<std::size_t>(declared), transfer.bodyLimit));
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // libcurl hands over the body already decompressed, so this counts what the reader gets.
    if (bytes > transfer->bodyLimit - transfer->body.size()) {
        transfer->tooLarge = true;
        return 0;
    }
    if (transfer->body.empty())
        reserveDeclaredLength(*transfer);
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

// Sets options one after the other and keeps the first that libcurl refused: a request is only
// sent with every option it was meant to have.
class OptionSetter {
public:
    explicit OptionSetter(CURL* easy) : m_easy(easy) {}

    template <class Value> void set(CURLoption option, Value value, const char* name) {
        if (m_refused)
            return;
        const CURLcode code = curl_easy_setopt(m_easy, option, value);
        if (code != CURLE_OK) {
            m_refused = true;
            m_name = name;
            m_code = code;
        }
    }

    // The request is refused with this when an option was refused; the address never holds
    // a query.
    Status outcome(const std::string& address) const {
        if (!m_refused)
            return Done{};
        const curl_version_info_data* version = curl_version_info(CURLVERSION_NOW);
        return Error{"The request to " + address + " was not sent: the libcurl of this system (" +
                     std::string(version != nullptr ? version->version : "unknown version") +
                     ") does not accept the setting " + m_name +
                     ", which the program needs to keep the connection safe. (libcurl: " +
                     curl_easy_strerror(m_code) + ")"};
    }

private:
    CURL* m_easy;
    bool m_refused = false;
    const char* m_name = "";
    CURLcode m_code = CURLE_OK;
};

} // namespace

bool isServiceRequest(RequestKind kind) {
    return kind != RequestKind::ItemPage;
}

std::size_t BodyLimits::limitFor(RequestKind kind) const {
    switch (kind) {
    case RequestKind::ServiceList:
        return listAnswer;
    case RequestKind::ItemPage:
        return itemPage;
    case RequestKind::ServiceRead:
    case RequestKind::ServiceChange:
        break;
    }
    return smallAnswer;
}

std::chrono::milliseconds TransportOptions::deadlineFor(RequestKind kind) const {
    return kind == RequestKind::ItemPage ? itemPageDeadline : totalDeadline;
}

// One easy handle, driven through a private multi handle so that a waiting transfer wakes up
// often enough to notice a cancel request and a stalled answer within a fraction of a second.
// The multi handle keeps the connection cache, so kept-alive connections outlive a request.
struct HttpTransport::Handle {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};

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

    // The checks and options every request starts with; nothing is sent when one fails.
    Status prepare(const TransportOptions& options, RequestKind kind, const std::string& url,
                   Transfer& transfer);
    Status applyOptions(const TransportOptions& options, RequestKind kind, const std::string& url,
                        Transfer& transfer) {
        curl_easy_reset(easy);
        errorText[0] = '\0';
        const bool service = isServiceRequest(kind);
        const bool secure = isHttpsAddress(url);
        const long milliseconds = static_cast<long>(options.deadlineFor(kind).count());
        OptionSetter option(easy);
        option.set(CURLOPT_ERRORBUFFER, errorText, "CURLOPT_ERRORBUFFER");
        option.set(CURLOPT_URL, url.c_str(), "CURLOPT_URL");
        option.set(CURLOPT_USERAGENT, options.userAgent.c_str(), "CURLOPT_USERAGENT");
        option.set(CURLOPT_NOSIGNAL, 1L, "CURLOPT_NOSIGNAL");
        option.set(CURLOPT_SSL_VERIFYPEER, 1L, "CURLOPT_SSL_VERIFYPEER");
        option.set(CURLOPT_SSL_VERIFYHOST, 2L, "CURLOPT_SSL_VERIFYHOST");
        if (!options.caFile.empty())
            option.set(CURLOPT_CAINFO, options.caFile.c_str(), "CURLOPT_CAINFO");
        // The service carries the login: it is only ever reached over HTTPS.
        option.set(CURLOPT_PROTOCOLS_STR, service ? "https" : "http,https",
                   "CURLOPT_PROTOCOLS_STR");
        option.set(CURLOPT_FOLLOWLOCATION, options.maxRedirects > 0 ? 1L : 0L,
                   "CURLOPT_FOLLOWLOCATION");
        option.set(CURLOPT_MAXREDIRS, options.maxRedirects, "CURLOPT_MAXREDIRS");
        // A secure request may only be redirected to another secure address: the query it
        // carries must never travel in the clear.
        option.set(CURLOPT_REDIR_PROTOCOLS_STR, service || secure ? "https" : "http,https",
                   "CURLOPT_REDIR_PROTOCOLS_STR");
        // A change goes on a connection of its own that nobody used before and nobody uses
        // after, so libcurl never has a reason to send it twice.
        const long change = kind == RequestKind::ServiceChange ? 1L : 0L;
        option.set(CURLOPT_FRESH_CONNECT, change, "CURLOPT_FRESH_CONNECT");
        option.set(CURLOPT_FORBID_REUSE, change, "CURLOPT_FORBID_REUSE");
        option.set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()),
                   "CURLOPT_CONNECTTIMEOUT_MS");
        option.set(CURLOPT_TIMEOUT_MS, milliseconds, "CURLOPT_TIMEOUT_MS");
        option.set(CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedBytesPerSecond,
                   "CURLOPT_LOW_SPEED_LIMIT");
        option.set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.lowSpeedTime.count()),
                   "CURLOPT_LOW_SPEED_TIME");
        if (kind == RequestKind::ItemPage)
            option.set(CURLOPT_ACCEPT_ENCODING, kItemPageEncodings, "CURLOPT_ACCEPT_ENCODING");
        option.set(CURLOPT_WRITEFUNCTION, &onBody, "CURLOPT_WRITEFUNCTION");
        option.set(CURLOPT_WRITEDATA, &transfer, "CURLOPT_WRITEDATA");
        option.set(CURLOPT_HEADERFUNCTION, &onHeader, "CURLOPT_HEADERFUNCTION");
        option.set(CURLOPT_HEADERDATA, &transfer, "CURLOPT_HEADERDATA");
        option.set(CURLOPT_NOPROGRESS, 0L, "CURLOPT_NOPROGRESS");
        option.set(CURLOPT_XFERINFOFUNCTION, &onProgress, "CURLOPT_XFERINFOFUNCTION");
        option.set(CURLOPT_XFERINFODATA, &transfer, "CURLOPT_XFERINFODATA");
        const Status applied = option.outcome(addressForMessages(url));
        if (!applied)
            return applied;
        // Cancelling a transfer that is still resolving a name must not wait for the resolver.
        // Only speed is lost where libcurl does not know it, so its refusal is no reason to
        // refuse the request.
        curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
        return Done{};
    }

    TransferFailure failureOf(const TransportOptions& options, RequestKind kind,
                              const std::string& url, CURLcode code, Clock::duration elapsed) {
        TransferFailure failure;
        failure.curlCode = code;
        failure.address = addressForMessages(url);
        failure.host = hostForMessages(url);
        // After a redirect the host that failed may be another one; its address may hold a
        // query, so only its host is taken.
        const char* effective = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK &&
            effective != nullptr && *effective != '\0')
            failure.host = hostForMessages(effective);
        failure.caFile = options.caFile;
        long redirects = 0;
        curl_easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &redirects);
        failure.redirected = redirects > 0;
        if (code == CURLE_OPERATION_TIMEDOUT) {
            // libcurl says only that a time limit was reached; which one is told by the phase
            // and by which limit would have run out first.
            curl_off_t pretransfer = 0;
            curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
            const std::chrono::milliseconds deadline = options.deadlineFor(kind);
            const std::chrono::milliseconds lowSpeed = options.lowSpeedTime;
            // The deadline is checked by libcurl's clock, which starts a little before ours.
            const bool pastDeadline = elapsed + std::chrono::milliseconds(250) >= deadline;
            if (pretransfer == 0) {
                failure.timeLimit =
                    deadline <= options.connectTimeout ? TimeLimit::Total : TimeLimit::Connect;
            } else {
                failure.timeLimit =
                    pastDeadline || deadline <= lowSpeed ? TimeLimit::Total : TimeLimit::LowSpeed;
            }
            failure.limitValue = failure.timeLimit == TimeLimit::Total     ? deadline
                                 : failure.timeLimit == TimeLimit::Connect ? options.connectTimeout
                                                                           : lowSpeed;
        }
        failure.lowSpeedBytesPerSecond = options.lowSpeedBytesPerSecond;
        failure.curlDetail = errorText;
        return failure;
    }

    Result<HttpResponse> perform(const TransportOptions& options, RequestKind kind,
                                 const std::string& url, Transfer& transfer) {
        const std::string address = addressForMessages(url);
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
        const Clock::duration elapsed = Clock::now() - start;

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
            return Error{"The request to " + address + " was cancelled."};
        if (stalled)
            return Error{"No answer from " + address + ": nothing arrived for " +
                         std::to_string((options.answerTimeout.count() + 999) / 1000) +
                         " seconds, so the request was stopped."};
        if (!finished)
            return Error{"Could not connect to " + address + ": the transfer did not finish."};

        BodyProblem problem = BodyProblem::None;
        if (transfer.tooLarge)
            problem = BodyProblem::TooLarge;
        else if (code == CURLE_BAD_CONTENT_ENCODING)
            problem = BodyProblem::NotDecompressible;
        else if (code != CURLE_OK)
            return Error{transferErrorText(failureOf(options, kind, url, code, elapsed))};

        HttpResponse response;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
        const char* contentType = nullptr;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &contentType);
        if (contentType != nullptr)
            response.contentType = contentType;
        response.bodyProblem = problem;
        if (problem == BodyProblem::None)
            response.body = std::move(transfer.body);
        return response;
    }
};

HttpTransport::HttpTransport(TransportOptions options)
    : m_options(std::move(options)), m_handle(new Handle) {}

HttpTransport::~HttpTransport() {
    delete m_handle;
}

namespace {

// Checks that come before any option: nothing is sent when one fails.
Status checkRequest(const std::string& url, RequestKind kind, bool started) {
    const std::string address = addressForMessages(url);
    if (!started)
        return Error{"Could not connect to " + address + ": the HTTP client did not start."};
    if (isServiceRequest(kind) && !isHttpsAddress(url))
        return Error{"The request to " + address +
                     " was not sent: the service is only ever reached over HTTPS, and this "
                     "address is not an https:// one."};
    return Done{};
}

} // namespace

Status HttpTransport::Handle::prepare(const TransportOptions& options, RequestKind kind,
                                      const std::string& url, Transfer& transfer) {
    if (Status allowed = checkRequest(url, kind, easy != nullptr && multi != nullptr); !allowed)
        return allowed;
    transfer.easy = easy;
    transfer.cancel = options.cancel;
    transfer.bodyLimit = options.bodyLimits.limitFor(kind);
    return applyOptions(options, kind, url, transfer);
}

Result<HttpResponse> HttpTransport::get(const std::string& url, RequestKind kind) {
    Transfer transfer;
    if (Status prepared = m_handle->prepare(m_options, kind, url, transfer); !prepared)
        return prepared.error();
    if (curl_easy_setopt(m_handle->easy, CURLOPT_HTTPGET, 1L) != CURLE_OK)
        return Error{"The request to " + addressForMessages(url) +
                     " was not sent: libcurl refused to make it a GET."};
    return m_handle->perform(m_options, kind, url, transfer);
}

Result<HttpResponse> HttpTransport::postMultipart(const std::string& url,
                                                  const std::vector<MultipartField>& fields) {
    constexpr RequestKind kind = RequestKind::ServiceChange;
    Transfer transfer;
    if (Status prepared = m_handle->prepare(m_options, kind, url, transfer); !prepared)
        return prepared.error();
    const std::string cannotPrepare =
        "Could not prepare the upload to " + addressForMessages(url) + ".";
    MimePtr mime(curl_mime_init(m_handle->easy));
    if (!mime)
        return Error{cannotPrepare};
    for (const MultipartField& field : fields) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        if (part == nullptr || curl_mime_name(part, field.name.c_str()) != CURLE_OK ||
            curl_mime_data(part, field.data.data(), field.data.size()) != CURLE_OK ||
            (field.fileName && curl_mime_filename(part, field.fileName->c_str()) != CURLE_OK) ||
            (field.contentType && curl_mime_type(part, field.contentType->c_str()) != CURLE_OK))
            return Error{cannotPrepare};
    }
    if (curl_easy_setopt(m_handle->easy, CURLOPT_MIMEPOST, mime.get()) != CURLE_OK)
        return Error{cannotPrepare};
    Result<HttpResponse> result = m_handle->perform(m_options, kind, url, transfer);
    // The handle must not keep pointing at the form once it is freed.
    curl_easy_reset(m_handle->easy);
    return result;
}

TransportOptions transportOptionsFor(const Endpoints& endpoints) {
    TransportOptions options;
    options.caFile = endpoints.caFile;
    if (endpoints.connectTimeout.count() > 0)
        options.connectTimeout = endpoints.connectTimeout;
    if (endpoints.answerTimeout.count() > 0)
        options.answerTimeout = endpoints.answerTimeout;
    return options;
}
