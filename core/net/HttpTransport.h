#pragma once

#include "base/Result.h"
#include "net/Endpoints.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// What a request is for. The kind decides three things: how large an answer the program accepts
// (BodyLimits), whether the request may share a kept-alive connection, and whether it asks for a
// compressed answer.
//
// Connection policy. A request that changes something on the service goes on a fresh connection
// that is closed after it, so it is sent exactly once: libcurl silently sends a request again
// when the kept-alive connection it chose turns out dead, and an add, a delete or a purge must
// never run twice. Requests that change nothing share one kept-alive connection per host for as
// long as the transport object lives: a refresh (time, main list, mirror list) makes one TLS
// handshake instead of three. Keep one transport for the requests of one operation.
enum class RequestKind {
    // A service request that changes nothing and has a short answer: the current time, the
    // settings. Shares the kept-alive connection; small answer limit.
    ServiceRead,
    // The main or the mirror snipe list. Shares the kept-alive connection; list answer limit.
    ServiceList,
    // A service request that changes something: add, delete, purge, both imports, the upload.
    // A fresh connection, closed afterwards, never re-sent; small answer limit.
    ServiceChange,
    // An eBay item page. Shares the kept-alive connection to its host, asks for a compressed
    // answer (gzip or deflate; the body handed back is the decompressed page); page limit.
    ItemPage,
};

// True for the kinds that go to the service: they carry the login and go over HTTPS only.
bool isServiceRequest(RequestKind kind);

// The most answer bytes accepted per kind of request, counted after decompression, so a small
// compressed body cannot grow without end. An answer over its limit is an unreadable answer.
struct BodyLimits {
    // The current time, the settings, and the answers of add, delete, purge, imports, upload:
    // a few lines of text, or an error page.
    std::size_t smallAnswer = std::size_t{1} << 20; // 1 MiB
    // A snipe list: about 0.7 MB for 4,095 snipes, some 2 MB with long comments; eight times
    // that.
    std::size_t listAnswer = std::size_t{16} << 20; // 16 MiB
    // An item page: today's largest pages are about 0.8 MB; ten times that.
    std::size_t itemPage = std::size_t{8} << 20; // 8 MiB

    std::size_t limitFor(RequestKind kind) const;
};

// Why the body of an answer that did arrive cannot be used. The answer's handler treats each as
// an unreadable answer and shows the command's own message.
enum class BodyProblem {
    None,
    TooLarge,          // over the limit of its kind; the body is empty
    NotDecompressible, // declared compressed but could not be decompressed; the body is empty
};

struct HttpResponse {
    long status = 0;
    std::string contentType; // as the server declared it, possibly empty
    std::string body;        // raw bytes (after decompression), empty when bodyProblem is set
    BodyProblem bodyProblem = BodyProblem::None;
};

struct TransportOptions {
    std::string userAgent = kUserAgent;
    // A CA bundle that replaces the system's; empty means the system's. Verification of the
    // peer and the host is always on.
    std::string caFile;
    // Until the connection stands (TLS included).
    std::chrono::milliseconds connectTimeout{60'000};
    // The longest silence once connected: no byte in either direction for this long ends the
    // request.
    std::chrono::milliseconds answerTimeout{60'000};
    // A transfer slower than lowSpeedBytesPerSecond for lowSpeedTime ends, so a server that
    // sends a byte now and then cannot hold a worker.
    long lowSpeedBytesPerSecond = 512;
    std::chrono::seconds lowSpeedTime{60};
    // The longest a whole request may take, connecting included, whatever arrives meanwhile.
    std::chrono::milliseconds totalDeadline{300'000};
    // The same for an item page: three failing sites must not hold a row for minutes.
    std::chrono::milliseconds itemPageDeadline{30'000};
    BodyLimits bodyLimits;
    long maxRedirects = 5;
    // When set and it becomes true, a transfer under way is aborted (used at shutdown).
    const std::atomic<bool>* cancel = nullptr;

    std::chrono::milliseconds deadlineFor(RequestKind kind) const;
};

struct MultipartField {
    std::string name;
    std::string data;
    std::optional<std::string> fileName;
    // Full type string, charset included, e.g. "text/plain; charset=us-ascii".
    std::optional<std::string> contentType;
};

// Synchronous HTTP on the calling thread over libcurl. One easy handle and one connection cache
// per transport object; a transport is used by one thread at a time.
//
// A failure comes back as an error whose message says in plain words what went wrong (naming
// the scheme, host and path but never the query: it carries the password), followed by
// libcurl's own text in parentheses. An answer that arrived but whose body cannot be used is not
// a failure: it comes back with its bodyProblem set.
//
// A request is refused, before anything is sent, when libcurl does not accept one of the options
// that keep it safe (verification, allowed protocols, the connection policy, the limits), and
// when a service request is addressed to anything but HTTPS.
class HttpTransport {
public:
    explicit HttpTransport(TransportOptions options = {});
    ~HttpTransport();
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    // A GET. The kind defaults to the cautious one: a fresh connection, never re-sent.
    Result<HttpResponse> get(const std::string& url, RequestKind kind = RequestKind::ServiceChange);
    // The upload: a service change, with its policy.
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
