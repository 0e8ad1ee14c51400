#include "StandinServer.h"

#include "Charset.h"
#include "ConnectionDrop.h"
#include "FaultTable.h"
#include "FormQuery.h"
#include "ItemPage.h"
#include "SnipeService.h"
#include "TlsMaterial.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// A charset name no converter knows, for the "unknown-charset" fault.
constexpr const char* kUnknownCharset = "x-vemlo-unknown";
constexpr std::size_t kMaxUploadBytes = 16 * 1024 * 1024;

std::string rawQuery(const httplib::Request& req) {
    const std::size_t mark = req.target.find('?');
    return mark == std::string::npos ? std::string() : req.target.substr(mark + 1);
}

std::size_t bodySizeOf(const httplib::Request& req) {
    // A multipart body is parsed into its parts and not kept whole, so its size comes from
    // the header.
    if (!req.body.empty())
        return req.body.size();
    const std::string length = req.get_header_value("Content-Length");
    return length.empty() ? 0
                          : static_cast<std::size_t>(std::strtoull(length.c_str(), nullptr, 10));
}

std::optional<int> integerParameter(const FormQuery& query, const char* name, int fallback) {
    std::optional<std::string> text = query.value(name);
    if (!text)
        return fallback;
    try {
        std::size_t used = 0;
        const int value = std::stoi(*text, &used);
        if (used == text->size())
            return value;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// The answer a command sends under the "no-marker" fault: what the service did, without the word
// (or the two, "STATUS OK") that a client looks for first.
std::string withoutMarker(const std::string& text) {
    std::size_t cut = text.find(' ');
    if (text.rfind("STATUS ", 0) == 0 && cut != std::string::npos)
        cut = text.find(' ', cut + 1);
    return cut == std::string::npos ? std::string() : text.substr(cut + 1);
}

// An item page under the "no-marker" fault: a page eBay does show now and then, with neither a
// title nor a price in it.
constexpr const char* kPageWithoutMarker =
    "<!DOCTYPE html>\n<html><head><title>Security measure</title></head>\n<body><p>Please verify "
    "yourself to continue.</p></body></html>\n";

// How large the "huge" fault's answer is: more than any answer the program accepts.
constexpr std::size_t kHugeAnswerBytes = 20 * 1000 * 1000;

std::string withUnknownCharset(const std::string& contentType) {
    return contentType.substr(0, contentType.find(';')) + "; charset=" + kUnknownCharset;
}

const char* reasonOf(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "Error";
    }
}

std::string errorPage(int status) {
    const char* reason = reasonOf(status);
    const std::string title = std::to_string(status) + " " + reason;
    return "<!DOCTYPE html>\n<html><head><title>" + title + "</title></head>\n<body><h1>" + title +
           "</h1>\n<p>The server encountered an error and could not complete your "
           "request.</p>\n<hr><address>Apache Server</address>\n</body></html>\n";
}

// The number of the connection whose requests the calling server thread is handling: a server
// thread serves one connection from its accept to its close.
thread_local std::uint64_t t_connection = 0;

// The accepted connections of one server: each is one task of the server's pool, so counting
// the tasks counts the connections, and the task numbers its requests.
class CountingTaskQueue : public httplib::TaskQueue {
public:
    explicit CountingTaskQueue(std::atomic<std::uint64_t>& accepted) : m_accepted(accepted) {}

    void enqueue(std::function<void()> fn) override {
        const std::uint64_t number = ++m_accepted;
        m_pool.enqueue([number, fn = std::move(fn)] {
            t_connection = number;
            fn();
            t_connection = 0;
        });
    }
    void shutdown() override { m_pool.shutdown(); }

private:
    std::atomic<std::uint64_t>& m_accepted;
    httplib::ThreadPool m_pool{16};
};

// Counts completed TLS handshakes of the API server; the context's app data is the counter.
void countHandshake(const SSL* ssl, int where, int) {
    if ((where & SSL_CB_HANDSHAKE_DONE) == 0)
        return;
    auto* handshakes =
        static_cast<std::atomic<std::uint64_t>*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
    if (handshakes != nullptr)
        ++*handshakes;
}

// Writes to a peer that has gone away must end that connection, not the process: the server
// library writes without MSG_NOSIGNAL, and OpenSSL writes with plain write().
void ignoreBrokenPipes() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

} // namespace

struct StandinServer::Impl {
    struct Listener {
        std::unique_ptr<httplib::Server> server;
        // Read by the addresses while an admin request may reopen the port on a server thread.
        std::atomic<int> port{0};
        std::thread thread;
        std::atomic<bool> finished{false};
        // Accepted since the start, and the value at the last clearing of the log.
        std::atomic<std::uint64_t> accepted{0};
        std::atomic<std::uint64_t> acceptedBefore{0};
        time_t keepAliveSeconds = 1;
        std::uint64_t countSinceClear() const { return accepted - acceptedBefore; }
    };

    explicit Impl(StandinOptions opts) : options(std::move(opts)) {
        for (Listener* site : {&us, &motors, &de})
            site->keepAliveSeconds = 3;
    }

    StandinOptions options;
    std::optional<TlsMaterial> generated;
    std::string certFile, keyFile, caFile;
    // A second authority's certificate, which no client is told to trust.
    std::optional<TlsMaterial> untrusted;

    Listener api, us, motors, de;
    std::mutex lifecycleMutex;
    bool running = false;

    mutable std::mutex stateMutex; // the service, the faults and the log
    SnipeService service;
    FaultTable faults;
    std::vector<LoggedRequest> log;
    // Per server: what was sent since the log was last cleared.
    std::map<std::string, SiteTraffic> traffic;
    // Requests recorded per server: the library counts an answer only after writing it, so a
    // client can hold the whole answer before it is counted; traffic() waits for the count.
    std::map<std::string, std::uint64_t> answersBegun;
    std::condition_variable answerCounted;
    std::atomic<int> skew{0};
    // Non-zero: the service clock stands at this time (pictures that must come out the same).
    std::atomic<std::int64_t> heldAt{0};
    std::atomic<std::uint64_t> handshakes{0};
    std::atomic<std::uint64_t> handshakesBefore{0};

    std::mutex observerMutex;
    std::function<void(const LoggedRequest&)> observer;

    std::mutex holdMutex;
    std::condition_variable holdWake;
    bool stopping = false;

    std::int64_t now() const {
        const std::int64_t held = heldAt.load();
        return held != 0 ? held : static_cast<std::int64_t>(std::time(nullptr)) + skew;
    }

    Status prepareTls();
    Status prepareUntrustedTls();
    // Makes the listener's server with its routes, binds it (port 0: a free one) and runs it.
    Status open(Listener& listener, int port, bool untrusted);
    void close(Listener& listener);
    Listener* listenerNamed(const std::string& name);
    static const char* nameOf(const Impl& impl, const Listener& listener);
    void configure(Listener& listener, const char* logName);
    void clearLog();
    ConnectionCounts connectionCounts() const;
    void countAnswer(const char* server, const httplib::Response& res);
    void addApiRoutes(httplib::Server& server);
    void addPageRoute(httplib::Server& server, const char* path, EbaySite site, const char* logName,
                      const char* faultName);
    void addFallbackRoutes(httplib::Server& server, const char* logName);
    void stopListeners();

    void record(const char* server, const httplib::Request& req,
                std::vector<LoggedPart> parts = {});
    std::optional<FaultSetting> takeFault(const std::string& command);
    bool playFaultBefore(const FaultSetting& fault, const httplib::Request& req,
                         httplib::Response& res);
    void send(httplib::Response& res, std::string body, std::string contentType,
              const std::optional<FaultSetting>& fault, int status = 200);
    void answerAdmin(const httplib::Request& req, httplib::Response& res);
    void answerListenerAdmin(const FormQuery& query, int& status, std::string& answer);
    Status setListenerState(const std::string& server, ListenerState state); // lifecycle held
};

StandinServer::StandinServer(StandinOptions options)
    : m_impl(std::make_unique<Impl>(std::move(options))) {}

StandinServer::~StandinServer() {
    stop();
}

Status StandinServer::Impl::prepareTls() {
    if (!options.certFile.empty() || !options.keyFile.empty()) {
        if (options.certFile.empty() || options.keyFile.empty())
            return Error{"A certificate file needs its key file, and a key its certificate"};
        certFile = options.certFile;
        keyFile = options.keyFile;
        // A self-signed certificate is its own CA.
        caFile = options.caFile.empty() ? options.certFile : options.caFile;
        for (const std::string* file : {&certFile, &keyFile, &caFile})
            if (!std::ifstream(*file))
                return Error{"Cannot read " + *file};
        return Done{};
    }
    if (!generated) {
        Result<TlsMaterial> material = TlsMaterial::generate();
        if (!material)
            return material.error();
        generated.emplace(std::move(material).value());
    }
    certFile = generated->certFile();
    keyFile = generated->keyFile();
    caFile = generated->caFile();
    return Done{};
}

void StandinServer::Impl::configure(Listener& listener, const char* logName) {
    httplib::Server& server = *listener.server;
    std::atomic<std::uint64_t>& accepted = listener.accepted;
    server.new_task_queue = [&accepted] { return new CountingTaskQueue(accepted); };
    // Called once an answer has been written, with the headers and the body as sent (the
    // library compresses a text answer when the client asks for it).
    server.set_logger([this, logName](const httplib::Request&, const httplib::Response& res) {
        countAnswer(logName, res);
    });
    // The library waits out a kept-alive connection's idle limit before it stops, so the limits
    // stay short. The item page sites keep a connection a little longer: a price pass pauses a
    // second after a page that failed, and eBay keeps its connections open well past that.
    server.set_keep_alive_timeout(listener.keepAliveSeconds);
    // A price pass reads every row's page over one kept-alive connection; the library's
    // default of five requests per connection would make it open dozens.
    server.set_keep_alive_max_count(100000);
    // The library writes an answer's headers and body separately; with Nagle's algorithm on,
    // the body then waits for the client's delayed acknowledgement, some 40 ms per answer, a
    // delay no real server adds.
    server.set_tcp_nodelay(true);
    server.set_read_timeout(3, 0);
    server.set_payload_max_length(kMaxUploadBytes);
}

void StandinServer::Impl::clearLog() {
    std::lock_guard<std::mutex> lock(stateMutex);
    log.clear();
    answersBegun.clear();
    traffic.clear();
    for (Listener* listener : {&api, &us, &motors, &de})
        listener->acceptedBefore = listener->accepted.load();
    handshakesBefore = handshakes.load();
}

ConnectionCounts StandinServer::Impl::connectionCounts() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return ConnectionCounts{api.countSinceClear(), handshakes - handshakesBefore,
                            us.countSinceClear(), motors.countSinceClear(), de.countSinceClear()};
}

void StandinServer::Impl::countAnswer(const char* server, const httplib::Response& res) {
    // "HTTP/1.1 200 OK\r\n", each header line, the empty line, the body.
    std::uint64_t bytes = 9 + 4 + std::strlen(reasonOf(res.status)) + 2 + 2 + res.body.size();
    for (const auto& [name, value] : res.headers)
        bytes += name.size() + 2 + value.size() + 2;
    std::lock_guard<std::mutex> lock(stateMutex);
    SiteTraffic& site = traffic[server];
    ++site.answers;
    if (res.has_header("Content-Encoding"))
        ++site.compressedAnswers;
    site.bytesSent += bytes;
    answerCounted.notify_all();
}

void StandinServer::Impl::record(const char* server, const httplib::Request& req,
                                 std::vector<LoggedPart> parts) {
    LoggedRequest entry{server,          req.method,       req.path,    rawQuery(req),
                        bodySizeOf(req), std::move(parts), t_connection};
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        log.push_back(entry);
        ++answersBegun[server];
    }
    std::lock_guard<std::mutex> lock(observerMutex);
    if (observer)
        observer(entry);
}

std::optional<FaultSetting> StandinServer::Impl::takeFault(const std::string& command) {
    std::lock_guard<std::mutex> lock(stateMutex);
    return faults.take(command);
}

bool StandinServer::Impl::playFaultBefore(const FaultSetting& fault, const httplib::Request& req,
                                          httplib::Response& res) {
    if (fault.kind == "delay") {
        std::unique_lock<std::mutex> lock(holdMutex);
        holdWake.wait_for(lock, std::chrono::milliseconds(std::max(0, fault.delayMs)),
                          [this] { return stopping; });
        return false;
    }
    if (fault.kind == "error-page") {
        res.status = fault.status;
        res.set_content(errorPage(fault.status), "text/html; charset=iso-8859-1");
        return true;
    }
    if (fault.kind == "status") {
        res.status = fault.status;
        return true;
    }
    if (fault.kind == "drop") {
        // The library does not hand its sockets to handlers; a TLS connection names its own,
        // a plain one is looked up by its two ports.
        dropConnection(req.ssl != nullptr ? SSL_get_fd(req.ssl)
                                          : connectionDescriptor(req.local_port, req.remote_port));
        res.status = 500;
        return true;
    }
    if (fault.kind == "redirect-http") {
        // To the same path on a plain-HTTP site of the stand-in, whose log then shows whatever
        // a client that follows would give away.
        res.status = 302;
        res.set_header("Location", "http://127.0.0.1:" + std::to_string(us.port) + req.target);
        return true;
    }
    return false; // the others change how the answer is sent
}

void StandinServer::Impl::send(httplib::Response& res, std::string body, std::string contentType,
                               const std::optional<FaultSetting>& fault, int status) {
    res.status = status;
    if (fault && fault->kind == "unknown-charset")
        contentType = withUnknownCharset(contentType);
    if (fault && fault->kind == "huge") {
        // The answer, then filler lines up to the size; sent as it is made, uncompressed.
        auto head = std::make_shared<std::string>(std::move(body));
        res.set_content_provider(
            std::max(kHugeAnswerBytes, head->size()), contentType,
            [head](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                if (offset < head->size())
                    return sink.write(head->data() + offset,
                                      std::min(length, head->size() - offset));
                static const std::string filler = std::string(4095, 'x') + "\n";
                const std::size_t at = (offset - head->size()) % filler.size();
                return sink.write(filler.data() + at, std::min(length, filler.size() - at));
            });
        return;
    }
    if (fault && fault->kind == "lying-gzip") {
        // A provided body of known length is sent as it is: the library compresses only whole
        // bodies and chunked ones, so the plain text goes out under the gzip header.
        res.set_header("Content-Encoding", "gzip");
        auto shared = std::make_shared<std::string>(std::move(body));
        res.set_content_provider(
            shared->size(), contentType,
            [shared](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                return sink.write(shared->data() + offset,
                                  std::min(length, shared->size() - offset));
            });
        return;
    }
    if (fault && fault->kind == "truncate") {
        // Half of the answer under the Content-Length of all of it, then the connection
        // closes: the client sees a transfer that breaks off.
        const std::size_t sent = body.size() / 2;
        const std::size_t declared = std::max(body.size(), sent + 1);
        auto shared = std::make_shared<std::string>(std::move(body));
        res.set_content_provider(
            declared, contentType,
            [shared, sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (offset >= sent)
                    return false;
                return sink.write(shared->data() + offset, sent - offset);
            });
        return;
    }
    res.set_content(body, contentType);
}

void StandinServer::Impl::addApiRoutes(httplib::Server& server) {
    server.Get("/vkt1.php", [this](const httplib::Request& req, httplib::Response& res) {
        record("api", req);
        const FormQuery query(rawQuery(req));
        const std::string command = SnipeService::commandOf(query);
        std::optional<FaultSetting> fault = takeFault(command);
        if (fault && playFaultBefore(*fault, req, res))
            return;
        ServiceAnswer answer;
        {
            std::lock_guard<std::mutex> lock(stateMutex);
            answer = service.answer(command, query, now());
        }
        if (fault && fault->kind == "no-marker")
            answer.text = withoutMarker(answer.text);
        send(res, charset::fromUtf8(answer.text, answer.charset),
             "text/plain; charset=" + answer.charset, fault);
    });
    // The parts are read as they arrive, so the log keeps their order (the parsed form of the
    // library keeps them by name only).
    server.Post("/uploadforprocessing.php", [this](const httplib::Request& req,
                                                   httplib::Response& res,
                                                   const httplib::ContentReader& reader) {
        std::vector<LoggedPart> parts;
        const bool multipart = req.is_multipart_form_data();
        if (multipart) {
            reader(
                [&](const httplib::MultipartFormData& header) {
                    parts.push_back({header.name, header.filename, header.content_type, {}});
                    return true;
                },
                [&](const char* data, std::size_t length) {
                    parts.back().content.append(data, length);
                    return true;
                });
        } else {
            reader([](const char*, std::size_t) { return true; });
        }
        record("api", req, parts);
        std::optional<FaultSetting> fault = takeFault("upload");
        if (fault && playFaultBefore(*fault, req, res))
            return;
        ServiceAnswer answer;
        if (!multipart) {
            answer.text = "STATUS ERROR: expected a multipart form";
        } else {
            UploadForm form;
            for (const LoggedPart& part : parts) {
                if (part.name == "file" && !form.file)
                    form.file = part.content;
                else if (part.name == "username")
                    form.username = part.content;
                else if (part.name == "password")
                    form.password = part.content;
                else if (part.name == "interface")
                    form.interfaceName = part.content;
            }
            std::lock_guard<std::mutex> lock(stateMutex);
            answer = service.upload(form, now());
        }
        if (fault && fault->kind == "no-marker")
            answer.text = withoutMarker(answer.text);
        send(res, charset::fromUtf8(answer.text, answer.charset),
             "text/plain; charset=" + answer.charset, fault);
    });
    server.Get(R"(/__standin/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        answerAdmin(req, res);
    });
    server.Post("/__standin/scenario", [this](const httplib::Request& req, httplib::Response& res) {
        Status loaded = [&] {
            std::lock_guard<std::mutex> lock(stateMutex);
            return service.load(req.body, now());
        }();
        res.status = loaded ? 200 : 400;
        res.set_content(loaded ? "OK scenario loaded\n" : loaded.error().message + "\n",
                        "text/plain; charset=UTF-8");
    });
}

// Requests of other processes (scripts, the demo) that steer the stand-in. They are not part
// of the service's traffic, so they are not logged.
void StandinServer::Impl::answerAdmin(const httplib::Request& req, httplib::Response& res) {
    const FormQuery query(rawQuery(req));
    std::string answer;
    int status = 200;
    if (req.path == "/__standin/fault") {
        FaultSetting fault;
        const std::string command = query.valueOr("command", "");
        fault.kind = query.valueOr("kind", "");
        std::optional<int> code = integerParameter(query, "status", 500);
        std::optional<int> delay = integerParameter(query, "delayMs", 0);
        std::optional<int> times = integerParameter(query, "times", -1);
        if (!FaultTable::knownCommand(command)) {
            status = 400;
            answer = "ERROR unknown command: " + command;
        } else if (!FaultTable::knownKind(fault.kind)) {
            status = 400;
            answer = "ERROR unknown fault kind: " + fault.kind;
        } else if (!code || *code < 100 || *code > 599 || !delay || *delay < 0 || !times ||
                   *times == 0) {
            status = 400;
            answer = "ERROR status must be 100-599, delayMs 0 or more, times -1 or more than 0";
        } else {
            fault.status = *code;
            fault.delayMs = *delay;
            fault.times = *times;
            std::lock_guard<std::mutex> lock(stateMutex);
            faults.set(command, fault);
            answer = "OK fault set";
        }
    } else if (req.path == "/__standin/listener") {
        answerListenerAdmin(query, status, answer);
    } else if (req.path == "/__standin/clear-faults") {
        std::lock_guard<std::mutex> lock(stateMutex);
        faults.clear();
        answer = "OK faults cleared";
    } else if (req.path == "/__standin/log") {
        std::lock_guard<std::mutex> lock(stateMutex);
        for (const LoggedRequest& entry : log)
            answer += formatLogLine(entry) + "\n";
    } else if (req.path == "/__standin/clear-log") {
        clearLog();
        answer = "OK log cleared";
    } else if (req.path == "/__standin/connections") {
        const ConnectionCounts counts = connectionCounts();
        answer = "OK api=" + std::to_string(counts.api) +
                 " api-tls-handshakes=" + std::to_string(counts.apiTlsHandshakes) +
                 " ebay-us=" + std::to_string(counts.ebayUs) +
                 " ebay-motors=" + std::to_string(counts.ebayMotors) +
                 " ebay-de=" + std::to_string(counts.ebayDe);
    } else if (req.path == "/__standin/skew") {
        std::optional<int> seconds = integerParameter(query, "seconds", 0);
        if (!seconds) {
            status = 400;
            answer = "ERROR seconds must be a whole number";
        } else {
            skew = *seconds;
            answer = "OK skew " + std::to_string(*seconds);
        }
    } else if (req.path == "/__standin/hold-clock") {
        // Seconds since 1970 outgrow an int in 2038: read as a long long.
        const std::string at = query.valueOr("at", "");
        std::size_t used = 0;
        long long seconds = -1;
        try {
            seconds = std::stoll(at, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (at.empty() || used != at.size() || seconds < 0) {
            status = 400;
            answer = "ERROR at must be seconds since 1970, or 0";
        } else {
            heldAt = seconds;
            answer = "OK clock held at " + std::to_string(seconds);
        }
    } else if (req.path == "/__standin/now") {
        answer = std::to_string(now());
    } else {
        status = 404;
        answer = "ERROR unknown admin request";
    }
    if (!answer.empty() && answer.back() != '\n')
        answer += '\n';
    res.status = status;
    res.set_content(answer, "text/plain; charset=UTF-8");
}

void StandinServer::Impl::answerListenerAdmin(const FormQuery& query, int& status,
                                              std::string& answer) {
    const std::string server = query.valueOr("server", "");
    const std::string stateName = query.valueOr("state", "");
    const std::optional<ListenerState> state =
        stateName == "serving"     ? std::optional(ListenerState::Serving)
        : stateName == "refusing"  ? std::optional(ListenerState::Refusing)
        : stateName == "untrusted" ? std::optional(ListenerState::UntrustedCertificate)
                                   : std::nullopt;
    status = 400;
    if (server == "api") {
        // This request arrives on the API server: closing its port would end the request
        // that asks for it, and nothing could ask for the port back.
        answer = "ERROR the API server's port is changed in-process only";
        return;
    }
    if (!state) {
        answer = "ERROR state must be serving, refusing or untrusted";
        return;
    }
    // A stop under way holds the lifecycle and waits for this very request to end.
    std::unique_lock<std::mutex> lifecycle(lifecycleMutex, std::try_to_lock);
    if (!lifecycle.owns_lock()) {
        answer = "ERROR the stand-in is starting or stopping";
        return;
    }
    Status changed = setListenerState(server, *state);
    if (!changed) {
        answer = "ERROR " + changed.error().message;
        return;
    }
    status = 200;
    answer = "OK " + server + " " + stateName;
}

void StandinServer::Impl::addPageRoute(httplib::Server& server, const char* path, EbaySite site,
                                       const char* logName, const char* faultName) {
    server.Get(path, [this, site, logName, faultName](const httplib::Request& req,
                                                      httplib::Response& res) {
        record(logName, req);
        const FormQuery query(rawQuery(req));
        // A fault for this item on this site, or on every site, comes before one for the site.
        const std::string id = query.valueOr("item", "");
        std::optional<FaultSetting> fault = takeFault(std::string(faultName) + ":" + id);
        if (!fault)
            fault = takeFault("itempage:" + id);
        if (!fault)
            fault = takeFault(faultName);
        if (fault && playFaultBefore(*fault, req, res))
            return;
        if (!query.has("ViewItem")) {
            send(res, "<html><body><h1>Bad request</h1></body></html>\n",
                 "text/html; charset=utf-8", fault, 400);
            return;
        }
        std::optional<StandinItem> item;
        std::int64_t at = 0;
        {
            std::lock_guard<std::mutex> lock(stateMutex);
            item = service.item(id);
            at = now();
        }
        ItemPage page = renderItemPage(site, item, id, at);
        if (fault && fault->kind == "no-marker")
            page = ItemPage{200, kPageWithoutMarker};
        send(res, std::move(page.html), "text/html; charset=utf-8", fault, page.status);
    });
}

void StandinServer::Impl::addFallbackRoutes(httplib::Server& server, const char* logName) {
    auto notFound = [this, logName](const httplib::Request& req, httplib::Response& res) {
        record(logName, req);
        res.status = 404;
        res.set_content("<html><body><h1>Not Found</h1></body></html>\n",
                        "text/html; charset=utf-8");
    };
    server.Get(".*", notFound);
    server.Post(".*", notFound);
}

void StandinServer::Impl::stopListeners() {
    {
        std::lock_guard<std::mutex> lock(holdMutex);
        stopping = true;
    }
    holdWake.notify_all();
    // Every listener is told first and joined after, so connections left idle on several sites
    // cost one idle limit in all, not one per site.
    for (Listener* listener : {&api, &us, &motors, &de}) {
        if (listener->thread.joinable()) {
            // The library ignores stop() until its loop runs; without this wait the join below
            // could wait forever.
            while (!listener->server->is_running() && !listener->finished)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            listener->server->stop();
        }
    }
    for (Listener* listener : {&api, &us, &motors, &de}) {
        if (listener->thread.joinable())
            listener->thread.join();
        listener->server.reset();
        listener->finished = false;
    }
}

Status StandinServer::Impl::prepareUntrustedTls() {
    if (untrusted)
        return Done{};
    Result<TlsMaterial> material = TlsMaterial::generate();
    if (!material)
        return material.error();
    untrusted.emplace(std::move(material).value());
    return Done{};
}

const char* StandinServer::Impl::nameOf(const Impl& impl, const Listener& listener) {
    return &listener == &impl.api      ? "api"
           : &listener == &impl.us     ? "ebay-us"
           : &listener == &impl.motors ? "ebay-motors"
                                       : "ebay-de";
}

StandinServer::Impl::Listener* StandinServer::Impl::listenerNamed(const std::string& name) {
    for (Listener* listener : {&api, &us, &motors, &de})
        if (name == nameOf(*this, *listener))
            return listener;
    return nullptr;
}

Status StandinServer::Impl::open(Listener& listener, int port, bool untrustedCertificate) {
    const char* name = nameOf(*this, listener);
    if (&listener == &api || options.secureSites) {
        const std::string& cert = untrustedCertificate ? untrusted->certFile() : certFile;
        const std::string& key = untrustedCertificate ? untrusted->keyFile() : keyFile;
        auto server = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
        if (!server->is_valid())
            return Error{"The certificate " + cert + " or its key " + key + " cannot be used"};
        if (&listener == &api) {
            SSL_CTX_set_app_data(server->ssl_context(), &handshakes);
            SSL_CTX_set_info_callback(server->ssl_context(), &countHandshake);
        }
        listener.server = std::move(server);
    } else {
        listener.server = std::make_unique<httplib::Server>();
    }
    if (&listener == &api) {
        addApiRoutes(*listener.server);
    } else {
        const EbaySite site = &listener == &us       ? EbaySite::Us
                              : &listener == &motors ? EbaySite::Motors
                                                     : EbaySite::De;
        const char* fault = site == EbaySite::Us       ? "itempage-us"
                            : site == EbaySite::Motors ? "itempage-motors"
                                                       : "itempage-de";
        addPageRoute(*listener.server,
                     site == EbaySite::Motors ? "/ebaymotors/ws/eBayISAPI.dll"
                                              : "/itm/ws/eBayISAPI.dll",
                     site, name, fault);
        // The classic item page address, which the program opens in the browser on the user's
        // eBay site, is served by every site.
        addPageRoute(*listener.server, "/ws/eBayISAPI.dll", site, name, fault);
    }
    addFallbackRoutes(*listener.server, name);
    configure(listener, name);
    listener.port = port == 0 ? listener.server->bind_to_any_port("127.0.0.1")
                              : (listener.server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (listener.port <= 0) {
        listener.port = port;
        listener.server.reset();
        return Error{"Could not listen on 127.0.0.1"};
    }
    listener.finished = false;
    listener.thread = std::thread([&listener] {
        listener.server->listen_after_bind();
        listener.finished = true;
    });
    while (!listener.server->is_running() && !listener.finished)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (listener.finished)
        return Error{"A listener of the stand-in ended at once"};
    return Done{};
}

void StandinServer::Impl::close(Listener& listener) {
    if (!listener.thread.joinable())
        return;
    while (!listener.server->is_running() && !listener.finished)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    listener.server->stop();
    listener.thread.join();
    listener.server.reset();
    listener.finished = false;
}

Status StandinServer::start() {
    Impl& impl = *m_impl;
    std::lock_guard<std::mutex> lifecycle(impl.lifecycleMutex);
    if (impl.running)
        return Error{"The stand-in is already running"};
    ignoreBrokenPipes();
    {
        std::lock_guard<std::mutex> lock(impl.holdMutex);
        impl.stopping = false;
    }
    {
        std::lock_guard<std::mutex> lock(impl.stateMutex);
        Status loaded = impl.service.load(impl.options.scenarioJson, impl.now());
        if (!loaded)
            return loaded;
    }
    if (Status tls = impl.prepareTls(); !tls)
        return tls;
    for (Impl::Listener* listener : {&impl.api, &impl.us, &impl.motors, &impl.de}) {
        if (Status opened = impl.open(*listener, 0, false); !opened) {
            impl.stopListeners();
            return opened;
        }
    }
    {
        std::lock_guard<std::mutex> lock(impl.stateMutex);
        impl.service.setDefaultEbaySite("127.0.0.1:" + std::to_string(impl.motors.port));
    }
    impl.running = true;
    return Done{};
}

Status StandinServer::Impl::setListenerState(const std::string& server, ListenerState state) {
    Listener* listener = listenerNamed(server);
    if (listener == nullptr)
        return Error{"No server is called " + server};
    if (!running)
        return Error{"The stand-in is not running"};
    const bool untrustedCertificate = state == ListenerState::UntrustedCertificate;
    if (untrustedCertificate && listener != &api && !options.secureSites)
        return Error{"The item page sites are plain HTTP; they have no certificate"};
    if (untrustedCertificate) {
        if (Status tls = prepareUntrustedTls(); !tls)
            return tls;
    }
    close(*listener);
    if (state == ListenerState::Refusing)
        return Done{};
    // The port stays the one the clients were given; the library binds with SO_REUSEADDR, so
    // connections of the server before, waiting out their close, do not stand in the way.
    return open(*listener, listener->port, untrustedCertificate);
}

Status StandinServer::setListenerState(const std::string& server, ListenerState state) {
    std::lock_guard<std::mutex> lifecycle(m_impl->lifecycleMutex);
    return m_impl->setListenerState(server, state);
}

void StandinServer::stop() {
    std::lock_guard<std::mutex> lifecycle(m_impl->lifecycleMutex);
    m_impl->stopListeners();
    m_impl->running = false;
}

std::string StandinServer::serviceUrl() const {
    return "https://127.0.0.1:" + std::to_string(m_impl->api.port);
}
std::string StandinServer::ebayUsUrl() const {
    return (m_impl->options.secureSites ? "https://127.0.0.1:" : "http://127.0.0.1:") +
           std::to_string(m_impl->us.port);
}
std::string StandinServer::ebayMotorsUrl() const {
    return (m_impl->options.secureSites ? "https://127.0.0.1:" : "http://127.0.0.1:") +
           std::to_string(m_impl->motors.port);
}
std::string StandinServer::ebayDeUrl() const {
    return (m_impl->options.secureSites ? "https://127.0.0.1:" : "http://127.0.0.1:") +
           std::to_string(m_impl->de.port);
}
std::string StandinServer::caFile() const {
    return m_impl->caFile;
}

std::vector<LoggedRequest> StandinServer::requestLog() const {
    std::lock_guard<std::mutex> lock(m_impl->stateMutex);
    return m_impl->log;
}

void StandinServer::clearLog() {
    m_impl->clearLog();
}

ConnectionCounts StandinServer::connectionCounts() const {
    return m_impl->connectionCounts();
}

SiteTraffic StandinServer::traffic(const std::string& server) const {
    std::unique_lock<std::mutex> lock(m_impl->stateMutex);
    const auto counted = [&] {
        const auto begun = m_impl->answersBegun.find(server);
        const auto site = m_impl->traffic.find(server);
        const std::uint64_t answered = site == m_impl->traffic.end() ? 0 : site->second.answers;
        return begun == m_impl->answersBegun.end() || answered >= begun->second;
    };
    // An answer whose connection was dropped, or that is still held, may never be counted;
    // a second is far more than writing any answer on loopback takes.
    m_impl->answerCounted.wait_for(lock, std::chrono::seconds(1), counted);
    const auto found = m_impl->traffic.find(server);
    return found == m_impl->traffic.end() ? SiteTraffic{} : found->second;
}

void StandinServer::setRequestObserver(std::function<void(const LoggedRequest&)> observer) {
    std::lock_guard<std::mutex> lock(m_impl->observerMutex);
    m_impl->observer = std::move(observer);
}

void StandinServer::setFault(const std::string& command, FaultSetting fault) {
    if (fault.status < 100 || fault.status > 599)
        fault.status = 500;
    std::lock_guard<std::mutex> lock(m_impl->stateMutex);
    m_impl->faults.set(command, fault);
}

void StandinServer::clearFaults() {
    std::lock_guard<std::mutex> lock(m_impl->stateMutex);
    m_impl->faults.clear();
}

void StandinServer::setClockSkew(int seconds) {
    m_impl->skew = seconds;
}

void StandinServer::holdClock(std::int64_t at) {
    m_impl->heldAt = at;
}

std::int64_t StandinServer::serviceNow() const {
    return m_impl->now();
}

Status StandinServer::loadScenario(const std::string& json) {
    std::lock_guard<std::mutex> lock(m_impl->stateMutex);
    Status loaded = m_impl->service.load(json, m_impl->now());
    if (loaded)
        m_impl->options.scenarioJson = json; // a later start() keeps this world
    return loaded;
}
