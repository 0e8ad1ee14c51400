/*
 * Checks how HttpTransport picks a proxy from the environment and what then passes through it. In
 * each case ProxyEnvironment clears the proxy variables, the case sets its own, and one request is
 * sent; the request lines MarkerProxy kept and the server's count, taken before and after, show
 * which way it went. A proxied plain page is answered by the proxy itself, while an HTTPS request
 * crosses it in a tunnel and ends at a TLS server. The servers run in their own threads and
 * outlive the cases, so checks compare differences and counts are atomic or behind a mutex.
 */
#include "TlsMaterial.h"
#include "net/HttpTransport.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Every variable libcurl reads to choose a proxy, in both spellings. Whatever the machine
// running the tests has set must neither steer these requests nor be lost after them.
const char* const kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                       "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

// Clears the proxy variables for the life of the object and puts back what was there before.
class ProxyEnvironment {
public:
    ProxyEnvironment() {
        for (const char* name : kProxyVariables) {
            const char* value = std::getenv(name);
            // The value is copied into a string before unsetenv, because the pointer from getenv
            // need not survive a change to the environment. An unset variable is kept as nullopt,
            // apart from one set to an empty text.
            m_saved.emplace_back(name, value != nullptr ? std::optional<std::string>(value)
                                                        : std::nullopt);
            unsetenv(name);
        }
    }
    ~ProxyEnvironment() {
        for (const auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    // A copy would put the saved values back a second time, possibly over later changes.
    ProxyEnvironment(const ProxyEnvironment&) = delete;
    ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;

    // Records nothing itself: the destructor undoes the change only for names in kProxyVariables,
    // so any other name would stay set after the object is gone.
    void set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// A forward HTTP proxy on loopback, as small as it can be: it reads each request's head and keeps
// its request line. A plain request it answers with a marker of its own instead of fetching, so
// an answer that carries the marker can only have come through it. A CONNECT it tunnels to the
// port asked for on loopback, as a proxy does for HTTPS: it sees only encrypted bytes there.
class MarkerProxy {
public:
    static constexpr const char* kMarker = "answered by the proxy";

    // Listens before the thread starts, so url() is valid as soon as the object exists and an
    // early connection waits in the queue until serve() accepts it.
    MarkerProxy() {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        if (m_listener < 0)
            throw std::runtime_error("no socket for the proxy");
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free port; getsockname then writes the chosen one back
        // into address.
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_listener, 8) != 0 ||
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            // The destructor does not run when a constructor throws, so the socket has to be
            // closed here.
            close(m_listener);
            throw std::runtime_error("the proxy cannot listen");
        }
        m_port = ntohs(address.sin_port);
        // Started last, when every member is constructed, since serve() uses the mutex and the
        // list that are declared after m_thread.
        m_thread = std::thread([this] { serve(); });
    }
    // The listener is closed only after the join, because serve() polls it until it sees m_stop.
    // An idle proxy notices within about 50 ms; one waiting in answer() for a request head can
    // take up to 5 seconds.
    ~MarkerProxy() {
        m_stop = true;
        m_thread.join();
        close(m_listener);
    }
    MarkerProxy(const MarkerProxy&) = delete;
    MarkerProxy& operator=(const MarkerProxy&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    // Returns a copy taken under the lock, so a caller can count and compare while the proxy
    // thread goes on adding.
    std::vector<std::string> requestLines() const {
        std::lock_guard lock(m_mutex);
        return m_requestLines;
    }

private:
    // Serves one client at a time: while a tunnel is open, further connections wait in the listen
    // queue.
    void serve() {
        while (!m_stop) {
            // Wakes up often enough to notice the end of the test.
            pollfd waiting{m_listener, POLLIN, 0};
            if (poll(&waiting, 1, 50) <= 0)
                continue;
            const int client = accept(m_listener, nullptr, nullptr);
            if (client < 0)
                continue;
            answer(client);
            close(client);
        }
    }

    void answer(int client) {
        std::string head;
        char buffer[4096];
        // The head may come in several pieces, so the search runs over everything gathered so far.
        // A client that closes early or is silent for 5 seconds leaves no request line behind.
        while (head.find("\r\n\r\n") == std::string::npos) {
            pollfd readable{client, POLLIN, 0};
            if (poll(&readable, 1, 5000) <= 0)
                return;
            const ssize_t got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            head.append(buffer, static_cast<std::size_t>(got));
        }
        const std::string requestLine = head.substr(0, head.find("\r\n"));
        {
            // The line is stored before any byte of the reply goes out. A client that has its
            // answer can therefore count on finding its request in requestLines().
            std::lock_guard lock(m_mutex);
            m_requestLines.push_back(requestLine);
        }
        if (requestLine.rfind("CONNECT ", 0) == 0) {
            tunnel(client, requestLine);
            return;
        }
        const std::string body = kMarker;
        // "Connection: close" matches serve(), which closes the client as soon as answer()
        // returns.
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                  std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                                  body;
        std::size_t sent = 0;
        while (sent < reply.size()) {
            // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
            // closed peer into an error instead of a SIGPIPE that would end the test process.
            const ssize_t put =
                send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (put <= 0)
                return;
            sent += static_cast<std::size_t>(put);
        }
    }

    // Returns false at the first failed send, when part of the data may already have gone out.
    static bool sendAll(int socket, const char* data, std::size_t size) {
        std::size_t sent = 0;
        while (sent < size) {
            const ssize_t put = send(socket, data + sent, size - sent, MSG_NOSIGNAL);
            if (put <= 0)
                return false;
            sent += static_cast<std::size_t>(put);
        }
        return true;
    }

    // "CONNECT 127.0.0.1:<port> HTTP/1.1": only loopback is ever asked for here.
    void tunnel(int client, const std::string& requestLine) {
        const std::size_t colon = requestLine.find(':');
        const std::size_t space = requestLine.find(' ', colon);
        if (colon == std::string::npos || space == std::string::npos)
            return;
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        target.sin_port = htons(static_cast<std::uint16_t>(
            std::stoi(requestLine.substr(colon + 1, space - colon - 1))));
        const int server = socket(AF_INET, SOCK_STREAM, 0);
        if (server < 0)
            return;
        // The client is told of success only once the target has accepted. If the connection
        // fails, it gets no reply and sees its socket closed by serve().
        if (connect(server, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0) {
            const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
            // This reply must come before the relay starts: the client begins its TLS handshake
            // only after reading it.
            if (sendAll(client, established.data(), established.size()))
                relay(client, server);
        }
        // Only the target socket belongs to this method; the client's is closed by serve().
        close(server);
    }

    // Carries bytes both ways until either side closes or the test ends.
    void relay(int client, int server) {
        char buffer[16384];
        while (!m_stop) {
            pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            const int ready = poll(ends, 2, 50);
            if (ready < 0)
                return;
            for (int i = 0; i < 2; ++i) {
                // A hang-up or error also leads to recv, which then returns 0 or less and ends the
                // relay. Skipping those events would leave poll returning at once, over and over.
                if ((ends[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                    continue;
                const ssize_t got = recv(ends[i].fd, buffer, sizeof buffer, 0);
                // ends[1 - i] is the other side: what the client (0) sends goes to the server (1),
                // and the reverse.
                if (got <= 0 || !sendAll(ends[1 - i].fd, buffer, static_cast<std::size_t>(got)))
                    return;
            }
        }
    }

    int m_listener = -1;
    int m_port = 0;
    // Written by the destructor and read by the proxy thread in both serve() and relay(), so an
    // open tunnel ends with the test too.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    // Guards m_requestLines; mutable so that the const requestLines() can lock it.
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requestLines;
};

// The item page server itself, reached when the proxy is not used.
class ItemPageServer {
public:
    static constexpr const char* kMarker = "answered by the item page server";

    ItemPageServer() {
        m_server.Get("/itm/1234", [this](const httplib::Request&, httplib::Response& response) {
            // Counted before the answer is sent, so a client holding the answer sees its own hit.
            ++m_hits;
            response.set_content(kMarker, "text/html");
        });
        // Binding here and not in the thread makes the port known before pageUrl() can be called.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~ItemPageServer() {
        // stop() is lost on a server that is not running yet.
        for (int wait = 0; wait < 500 && !m_server.is_running(); ++wait)
            std::this_thread::sleep_for(10ms);
        m_server.stop();
        m_thread.join();
    }
    ItemPageServer(const ItemPageServer&) = delete;
    ItemPageServer& operator=(const ItemPageServer&) = delete;

    std::string pageUrl() const {
        return "http://127.0.0.1:" + std::to_string(m_port) + "/itm/1234";
    }
    int hits() const { return m_hits.load(); }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::atomic<int> m_hits{0};
    std::thread m_thread;
};

TEST(TransportProxyTest, PlainItemPagesGoThroughTheProxyTheEnvironmentNames) {
    // Taken before any ProxyEnvironment exists, for the comparison at the end.
    std::vector<std::optional<std::string>> before;
    for (const char* name : kProxyVariables) {
        const char* value = std::getenv(name);
        before.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    ItemPageServer site;
    MarkerProxy proxy;
    const struct {
        const char* name;
        std::vector<std::pair<const char*, std::string>> variables;
        bool throughProxy;
    } cases[] = {
        {"no proxy set", {}, false},
        {"http_proxy", {{"http_proxy", proxy.url()}}, true},
        {"all_proxy", {{"all_proxy", proxy.url()}}, true},
        // Only the plain scheme's variable applies to a plain page.
        {"https_proxy only", {{"https_proxy", proxy.url()}}, false},
        {"no_proxy names the host",
         {{"http_proxy", proxy.url()}, {"no_proxy", "127.0.0.1"}},
         false},
        {"no_proxy names another host",
         {{"http_proxy", proxy.url()}, {"no_proxy", "example.invalid"}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t proxiedBefore = proxy.requestLines().size();
        const int directBefore = site.hits();
        // Declared outside the block so that it outlives it: the proxy variables are already
        // restored when the checks run.
        Result<HttpResponse> response = Error{"not sent"};
        {
            // Declared before the transport and so destroyed after it, which keeps the case's
            // variables in place for the whole request.
            ProxyEnvironment environment;
            for (const auto& [name, value] : c.variables)
                environment.set(name, value);
            TransportOptions options;
            options.connectTimeout = 5s;
            options.answerTimeout = 5s;
            HttpTransport transport(options);
            response = transport.get(site.pageUrl(), RequestKind::ItemPage);
        }
        ASSERT_TRUE(response.ok()) << response.error().message;
        // Both the proxy and the page server answer 200, so only the body and the counts below
        // tell them apart.
        EXPECT_EQ(response->status, 200);
        const std::vector<std::string> lines = proxy.requestLines();
        if (c.throughProxy) {
            EXPECT_EQ(response->body, MarkerProxy::kMarker);
            // An ASSERT, because lines.back() needs at least one line.
            ASSERT_EQ(lines.size(), proxiedBefore + 1);
            // A proxy is asked for the whole address, not for a path on itself.
            EXPECT_EQ(lines.back(), "GET " + site.pageUrl() + " HTTP/1.1");
            EXPECT_EQ(site.hits(), directBefore);
        } else {
            EXPECT_EQ(response->body, ItemPageServer::kMarker);
            EXPECT_EQ(lines.size(), proxiedBefore);
            EXPECT_EQ(site.hits(), directBefore + 1);
        }
    }
    // The machine's own proxy settings are back as they were.
    for (std::size_t i = 0; i < before.size(); ++i) {
        const char* value = std::getenv(kProxyVariables[i]);
        EXPECT_EQ(value != nullptr ? std::optional<std::string>(value) : std::nullopt, before[i])
            << kProxyVariables[i];
    }
}

// The service goes through the proxy that https_proxy names, in a tunnel, and its certificate
// is still checked against the authorities the program trusts: the proxy cannot stand in for the
// service.
TEST(TransportProxyTest, ServiceRequestsThroughAProxyStillCheckTheCertificate) {
    // Two separately generated sets: the service presents the first, and a client that trusts only
    // the second must refuse it.
    Result<TlsMaterial> serviceTls = TlsMaterial::generate();
    ASSERT_TRUE(serviceTls.ok()) << serviceTls.error().message;
    Result<TlsMaterial> otherTls = TlsMaterial::generate();
    ASSERT_TRUE(otherTls.ok()) << otherTls.error().message;
    httplib::SSLServer service(serviceTls->certFile().c_str(), serviceTls->keyFile().c_str());
    std::atomic<int> answered{0};
    service.Get("/vkt1.php", [&](const httplib::Request&, httplib::Response& response) {
        ++answered;
        response.set_content("OK", "text/plain");
    });
    const int port = service.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { service.listen_after_bind(); });
    MarkerProxy proxy;
    const std::string address = "https://127.0.0.1:" + std::to_string(port) + "/vkt1.php";
    // Address and proxy are the same in both cases, so the CA file alone decides the outcome.
    const struct {
        const char* name;
        std::string caFile;
        bool trusted;
    } cases[] = {
        {"the service's own authority", serviceTls->caFile(), true},
        {"another authority", otherTls->caFile(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t proxiedBefore = proxy.requestLines().size();
        const int answeredBefore = answered.load();
        Result<HttpResponse> response = Error{"not sent"};
        {
            ProxyEnvironment environment;
            environment.set("https_proxy", proxy.url());
            TransportOptions options;
            options.caFile = c.caFile;
            options.connectTimeout = 5s;
            options.answerTimeout = 5s;
            HttpTransport transport(options);
            response = transport.get(address, RequestKind::ServiceRead);
        }
        const std::vector<std::string> lines = proxy.requestLines();
        // Holds for the refused case as well: the tunnel is opened before the TLS handshake, so
        // the proxy has its CONNECT line before the certificate is looked at.
        ASSERT_EQ(lines.size(), proxiedBefore + 1);
        EXPECT_EQ(lines.back(), "CONNECT 127.0.0.1:" + std::to_string(port) + " HTTP/1.1");
        if (c.trusted) {
            ASSERT_TRUE(response.ok()) << response.error().message;
            EXPECT_EQ(response->body, "OK");
            EXPECT_EQ(answered.load(), answeredBefore + 1);
        } else {
            ASSERT_FALSE(response.ok());
            EXPECT_NE(response.error().message.find("is not trusted"), std::string::npos)
                << response.error().message;
            // The handshake fails before an HTTP request is sent, so the handler never runs.
            EXPECT_EQ(answered.load(), answeredBefore);
        }
    }
    // Waits up to 500 times 10 ms, 5 seconds, for the server to run: a stop() that came earlier
    // would be lost and the join would not return.
    for (int wait = 0; wait < 500 && !service.is_running(); ++wait)
        std::this_thread::sleep_for(10ms);
    service.stop();
    serving.join();
}

} // namespace
