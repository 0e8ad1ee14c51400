#pragma once

#include "net/Endpoints.h"
#include "base/Result.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct HttpResponse {
    long status = 0;
    std::string contentType; // as the server declared it, possibly empty
    std::string body;        // raw bytes
};

struct TransportOptions {
    std::string userAgent = kUserAgent;
    // A CA bundle that replaces the system's; empty means the system's. Verification of the
    // peer and the host is always on.
    std::string caFile;
    std::chrono::milliseconds connectTimeout{60'000};
    std::chrono::milliseconds answerTimeout{60'000};
    long maxRedirects = 5;
    // When set and it becomes true, a transfer under way is aborted (used at shutdown).
    const std::atomic<bool>* cancel = nullptr;
};

struct MultipartField {
    std::string name;
    std::string data;
    std::optional<std::string> fileName;
    // Full type string, charset included, e.g. "text/plain; charset=us-ascii".
    std::optional<std::string> contentType;
};

// Synchronous HTTP on the calling thread over libcurl. One easy handle per transport object;
// a transport is used by one thread at a time. Errors come back as values whose message names
// the scheme, host and path but never the query (it carries the password).
class HttpTransport {
public:
    explicit HttpTransport(TransportOptions options = {});
    ~HttpTransport();
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    Result<HttpResponse> get(const std::string& url);
    Result<HttpResponse> postMultipart(const std::string& url,
                                       const std::vector<MultipartField>& fields);

    const TransportOptions& options() const { return m_options; }

private:
    struct Handle;
    TransportOptions m_options;
    Handle* m_handle;
};

// Transport options for the given endpoints (their CA override applied).
TransportOptions transportOptionsFor(const Endpoints& endpoints);
