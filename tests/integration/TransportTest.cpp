#include "StandinFixture.h"
#include "StandinScenarios.h"
#include "TlsMaterial.h"
#include "net/HttpTransport.h"
#include "service/ServiceCall.h"
#include "service/ServiceCommand.h"
#include "text/AnswerText.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace scenarios = standinScenarios;

// Long enough that a test never waits on it by accident; every wait below is a hang guard.
constexpr auto kHangGuard = 20s;

const Login kAlice{scenarios::kUser, scenarios::kPasswordEncoded};

// An error text may name the address but never anything of its query.
void expectNoQueryIn(const std::string& message) {
    // "=" catches any name=value pair and "php?" an address whose query was not cut off; the other
    // words catch a name or value quoted alone. It follows that a message passed here may not
    // contain "=" for any other reason either.
    for (const char* part : {"=", "php?", "password", "secret", "username", "alice"})
        EXPECT_EQ(message.find(part), std::string::npos) << part << " in: " << message;
}

// A pair of tiny servers of our own for what the stand-in does not play: redirects between
// schemes and a look at the raw parts of a multipart body.
class LocalServers {
public:
    // Binds both ports but serves nothing yet, so the URLs are known while handlers are still
    // being registered.
    LocalServers() {
        Result<TlsMaterial> material = TlsMaterial::generate();
        if (!material)
            throw std::runtime_error(material.error().message);
        // Kept for the life of the object, as caFile() reads from it whenever a test builds its
        // options.
        m_tls = std::make_unique<TlsMaterial>(std::move(material).value());
        m_https = std::make_unique<httplib::SSLServer>(m_tls->certFile().c_str(),
                                                       m_tls->keyFile().c_str());
        m_httpsPort = m_https->bind_to_any_port("127.0.0.1");
        m_httpPort = m_http.bind_to_any_port("127.0.0.1");
    }
    ~LocalServers() {
        // stop() is lost on a server that is not running yet; a server that never came up
        // has nothing to stop.
        for (httplib::Server* server : {static_cast<httplib::Server*>(m_https.get()), &m_http}) {
            // Up to 5 seconds for each server. An object destroyed without start() therefore
            // spends about 10 seconds here before it goes on.
            for (int wait = 0; wait < 500 && !server->is_running(); ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            server->stop();
        }
        // Joined only after both servers were told to stop, because listen_after_bind() returns
        // only then. Without start() the list is empty.
        for (std::thread& thread : m_threads)
            thread.join();
    }

    // Call it once, after the last handler is registered: from here on the server threads read the
    // handler tables, which must not change under them.
    void start() {
        m_threads.emplace_back([this] { m_https->listen_after_bind(); });
        m_threads.emplace_back([this] { m_http.listen_after_bind(); });
    }

    httplib::SSLServer& https() { return *m_https; }
    httplib::Server& http() { return m_http; }
    std::string httpsUrl() const { return "https://127.0.0.1:" + std::to_string(m_httpsPort); }
    std::string httpUrl() const { return "http://127.0.0.1:" + std::to_string(m_httpPort); }
    std::string caFile() const { return m_tls->caFile(); }

private:
    // Declared before the HTTPS server, so it is destroyed after the server that was built from
    // its files.
    std::unique_ptr<TlsMaterial> m_tls;
    std::unique_ptr<httplib::SSLServer> m_https;
    httplib::Server m_http;
    int m_httpsPort = 0;
    int m_httpPort = 0;
    std::vector<std::thread> m_threads;
};

class TransportTest : public StandinTest {};

TEST_F(TransportTest, GetsAnswersOverHttpsTrustingTheStandinCa) {
    ASSERT_NO_FATAL_FAILURE(startStandin(scenarios::basic()));
    HttpTransport transport(transportOptionsFor(endpoints()));
    // The trust settings of the fixture must arrive in the transport unchanged, or the HTTPS
    // requests below would fail for want of a known authority.
    EXPECT_EQ(transport.options().caFile, endpoints().caFile);
    EXPECT_EQ(transport.options().userAgent, std::string("Embarcadero URI Client/1.0"));

    const struct {
        ServiceCommand command;
        Login login;
        const char* expected;
    } cases[] = {
        {ServiceCommand::CurrentTime, {}, ""},
        {ServiceCommand::MainList, kAlice, "OK MAIN LISTED"},
        {ServiceCommand::MirrorList, kAlice, "OK MIRROR LISTED"},
        {ServiceCommand::Settings, kAlice, "OK "},
        // Answered in ISO-8859-1: the title arrives as UTF-8 after decoding.
        {ServiceCommand::MainList,
         {scenarios::kLatinUser, scenarios::kLatinPassword},
         "Caf\xC3\xA9 table"},
    };
    for (const auto& c : cases) {
        // Empties the log so that the count of one below covers this case alone.
        standin().clearLog();
        const std::string address = composeRequest(endpoints().serviceUrl, c.command, c.login);
        const Result<HttpResponse> response = transport.get(address);
        ASSERT_TRUE(response.ok()) << response.error().message;
        EXPECT_EQ(response->status, 200);
        // The transport hands over the body as raw bytes with its content type, and decoding is a
        // separate step. In the Latin row the é travels as the single byte E9 and becomes C3 A9
        // here, which is what the expected title holds.
        const Result<std::string> text = decodeAnswerBody(response->body, response->contentType);
        ASSERT_TRUE(text.ok()) << text.error().message;
        EXPECT_FALSE(text->empty());
        EXPECT_TRUE(hasMarker(*text, c.expected)) << *text;

        const std::vector<LoggedRequest> log = apiRequests(standin());
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].method, "GET");
        EXPECT_EQ(log[0].path, "/vkt1.php");
        // The query has to reach the server exactly as it was composed. Encoding it a second time
        // would turn a %26 into %2526 and change the login.
        EXPECT_EQ(log[0].query, composeQuery(c.command, c.login));
    }
}

TEST_F(TransportTest, RefusesServersItCannotTrustWithoutQuotingTheQuery) {
    ASSERT_NO_FATAL_FAILURE(startStandin(scenarios::basic()));
    Result<TlsMaterial> otherCa = TlsMaterial::generate();
    ASSERT_TRUE(otherCa.ok()) << otherCa.error().message;

    const std::string serviceUrl = endpoints().serviceUrl;
    const std::string host = hostOfUrl(serviceUrl);
    // The start shared by both trust failures. The rows add which authorities were consulted, so
    // the message has to tell the system's bundle from a named file.
    const std::string untrusted = "Could not connect to " + serviceUrl +
                                  "/vkt1.php: the certificate of " + host + " is not trusted by ";
    const std::string howToTrust = "set VEMLO_CA_FILE to that authority's certificate";
    const struct {
        const char* what;
        std::string caFile;
        std::string baseUrl;
        std::vector<std::string> words; // each in the message, in this order
    } cases[] = {
        {"the system's bundle does not know the stand-in",
         "",
         serviceUrl,
         {untrusted + "this system's certificate authorities", howToTrust,
          "(libcurl: SSL peer certificate or SSH remote key was not OK: "}},
        {"a CA that did not sign the certificate",
         otherCa->caFile(),
         serviceUrl,
         {untrusted + "the certificate authorities in " + otherCa->caFile() + " (VEMLO_CA_FILE)",
          howToTrust, "(libcurl: SSL peer certificate or SSH remote key was not OK"}},
        {"a CA file that is not there",
         "/nonexistent/ca.pem",
         serviceUrl,
         {"the certificate authorities in /nonexistent/ca.pem cannot be read",
          "Set VEMLO_CA_FILE to a readable PEM file", "(libcurl: "}},
        {"nobody listens",
         endpoints().caFile,
         "https://127.0.0.1:1",
         {"127.0.0.1:1 did not accept the connection", "(libcurl: Couldn't connect to server"}},
    };
    for (const auto& c : cases) {
        HttpTransport transport(shortOptions(c.caFile));
        const Result<HttpResponse> response =
            transport.get(composeRequest(c.baseUrl, ServiceCommand::MainList, kAlice));
        ASSERT_FALSE(response.ok()) << c.what;
        const std::string& message = response.error().message;
        // rfind with position 0 can match only at the start, so this checks a prefix. The colon
        // right after vkt1.php also shows that the query was dropped.
        EXPECT_EQ(message.rfind("Could not connect to " + c.baseUrl + "/vkt1.php: ", 0), 0u)
            << c.what << ": " << message;
        std::size_t from = 0;
        for (const std::string& word : c.words) {
            const std::size_t at = message.find(word, from);
            EXPECT_NE(at, std::string::npos) << c.what << ": \"" << word << "\" in: " << message;
            // Moves past the word just found, so the words must come in the table's order. After a
            // miss the position stays put, and the remaining words are still looked for and
            // reported.
            from = at == std::string::npos ? from : at + word.size();
        }
        expectNoQueryIn(message);
    }
    // Nothing got as far as an HTTP request, so the login never left the program.
    EXPECT_TRUE(apiRequests(standin()).empty());
}

TEST_F(TransportTest, EveryServiceFaultEndsCleanly) {
    ASSERT_NO_FATAL_FAILURE(startStandin(scenarios::basic()));
    // Here answered says whether the transport hands back a response at all, readable whether its
    // body decodes, and marker whether the decoded text is the expected list. An HTTP error such
    // as 503 counts as answered; a dropped or truncated one does not. The delay and
    // unknown-charset rows carry status 500 but expect 200, so that number does not show in their
    // answers.
    const struct {
        const char* kind;
        int status;
        int delayMs;
        std::chrono::milliseconds answerTimeout;
        bool answered;
        long expectedStatus;
        bool readable;
        bool marker;
    } cases[] = {
        {"error-page", 503, 0, 5s, true, 503, true, false},
        {"status", 404, 0, 5s, true, 404, true, false},
        {"unknown-charset", 500, 0, 5s, true, 200, false, false},
        {"delay", 500, 200, 5s, true, 200, true, true},
        {"drop", 500, 0, 5s, false, 0, false, false},
        {"truncate", 500, 0, 5s, false, 0, false, false},
        {"delay", 500, 4000, 300ms, false, 0, false, false},
    };
    const std::string address =
        composeRequest(endpoints().serviceUrl, ServiceCommand::MainList, kAlice);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.delayMs));
        standin().setFault("mainlist", FaultSetting{c.kind, c.status, c.delayMs, 1});
        // The timeout decides the two delay rows: 200 ms of delay fits into 5 seconds, while 4000
        // ms runs past 300 ms. Each row gets a transport of its own, as the timeout is part of the
        // options.
        HttpTransport transport(shortOptions(endpoints().caFile, c.answerTimeout));
        const Result<HttpResponse> response = transport.get(address);
        ASSERT_EQ(response.ok(), c.answered)
            << (response.ok() ? std::string("answered") : response.error().message);
        if (!response.ok()) {
            EXPECT_NE(response.error().message.find(endpoints().serviceUrl + "/vkt1.php"),
                      std::string::npos)
                << response.error().message;
            expectNoQueryIn(response.error().message);
            // Without an answer there is no status or body to check.
            continue;
        }
        EXPECT_EQ(response->status, c.expectedStatus);
        const Result<std::string> text = decodeAnswerBody(response->body, response->contentType);
        // Reading can fail even with status 200: the unknown-charset row gets a whole answer that
        // cannot be decoded.
        ASSERT_EQ(text.ok(), c.readable);
        if (text.ok()) {
            EXPECT_EQ(hasMarker(*text, "OK MAIN LISTED"), c.marker) << *text;
        }
    }
}

TEST_F(TransportTest, CancelEndsATransferFromAnotherThread) {
    ASSERT_NO_FATAL_FAILURE(startStandin(scenarios::basic()));
    const std::string address =
        composeRequest(endpoints().serviceUrl, ServiceCommand::MainList, kAlice);
    for (const bool cancelBeforeSending : {false, true}) {
        SCOPED_TRACE(cancelBeforeSending ? "cancelled before sending" : "cancelled while held");
        // The answer is held for 60 seconds and the answer timeout is 60 seconds too, both well
        // beyond the 20-second hang guard. A transfer that ends within the guard has therefore
        // ended because of the cancel flag.
        standin().setFault("mainlist", FaultSetting{"delay", 500, 60'000, 1});
        std::promise<void> arrived;
        // A promise may be fulfilled only once, and a second set_value would throw. The guard
        // covers a request that is seen more than once.
        std::once_flag arrivedOnce;
        standin().setRequestObserver([&](const LoggedRequest& request) {
            if (request.path == "/vkt1.php")
                std::call_once(arrivedOnce, [&] { arrived.set_value(); });
        });

        // The transport gets only a pointer to this flag, so it is declared first and outlives
        // both the transport and the transfer.
        std::atomic<bool> cancel{cancelBeforeSending};
        TransportOptions options = shortOptions(endpoints().caFile, 60s);
        options.cancel = &cancel;
        HttpTransport transport(options);
        // Sent from a second thread, since get() blocks until the transfer ends and this thread
        // has to set the flag meanwhile. The future is declared last, and its destructor waits for
        // the task, so the references the task holds stay valid.
        std::future<Result<HttpResponse>> transfer =
            std::async(std::launch::async, [&] { return transport.get(address); });
        if (!cancelBeforeSending) {
            ASSERT_EQ(arrived.get_future().wait_for(kHangGuard), std::future_status::ready);
            cancel = true;
        }
        // get() alone would wait without limit; waiting first turns a cancel that has no effect
        // into a failed check.
        ASSERT_EQ(transfer.wait_for(kHangGuard), std::future_status::ready);
        const Result<HttpResponse> response = transfer.get();
        // The observer refers to arrived and arrivedOnce, which go out of scope with this round,
        // so it is removed before they do.
        standin().setRequestObserver(nullptr);
        ASSERT_FALSE(response.ok());
        EXPECT_NE(response.error().message.find("cancelled"), std::string::npos)
            << response.error().message;
        expectNoQueryIn(response.error().message);
        // Takes away the 60-second delay so that it cannot carry over into the next round.
        standin().clearFaults();
    }
}

TEST_F(TransportTest, MultipartPostReachesTheUpload) {
    ASSERT_NO_FATAL_FAILURE(startStandin(scenarios::basic()));
    const std::string csv = std::string(scenarios::kFreeItem) + ",9.00,0,6,8\n";
    // Each entry gives name, data, file name and content type in that order. Only the file part
    // has the last two, as an upload form would send it.
    const std::vector<MultipartField> fields = {
        {"file", csv, "vemloupload.csv", "text/plain; charset=us-ascii"},
        {"username", scenarios::kUser, std::nullopt, std::nullopt},
        {"password", scenarios::kPasswordEncoded, std::nullopt, std::nullopt},
        {"interface", "vkt202upload", std::nullopt, std::nullopt},
    };
    HttpTransport transport(shortOptions(endpoints().caFile));
    const Result<HttpResponse> response =
        transport.postMultipart(endpoints().serviceUrl + "/uploadforprocessing.php", fields);
    ASSERT_TRUE(response.ok()) << response.error().message;
    EXPECT_EQ(response->status, 200);
    const std::vector<LoggedRequest> log = apiRequests(standin());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].path, "/uploadforprocessing.php");
    // The body also holds the boundaries, the part headers and the three other fields, so it must
    // be larger than the CSV text alone.
    EXPECT_GT(log[0].bodySize, csv.size());
}

TEST(LocalTransportTest, MultipartPartsArriveWholeAndInOrder) {
    LocalServers servers;
    // Holds one part as the server parsed it, for comparison field by field with what was sent.
    struct SeenPart {
        std::string name, fileName, contentType, data;
    };
    // The server thread fills these; the answer reaching the client orders that before the
    // checks below, but only through the socket, so a lock makes the order visible.
    std::mutex seenMutex;
    std::vector<SeenPart> seen;
    std::string requestType;
    // The form with a ContentReader hands the parts over as they are read, in the order they
    // arrive, which is what this test is about.
    servers.https().Post("/upload", [&](const httplib::Request& request,
                                        httplib::Response& response,
                                        const httplib::ContentReader& reader) {
        std::lock_guard lock(seenMutex);
        requestType = request.get_header_value("Content-Type");
        reader(
            [&](const httplib::MultipartFormData& part) {
                // Called once at the head of each part, before its data. A part without content
                // thus still gets an entry, with empty data.
                seen.push_back({part.name, part.filename, part.content_type, {}});
                return true;
            },
            [&](const char* data, std::size_t size) {
                // The data of one part may come in many pieces, so each is appended to the part
                // opened last.
                seen.back().data.append(data, size);
                return true;
            });
        response.set_content("STATUS OK", "text/plain");
    });
    servers.start();

    std::string file;
    // The size is tested before a line is added, so the file ends with a whole line at or just
    // above 1,000,000 bytes; the first line, for example, is 26 bytes. Each line also holds a lone
    // E9 byte, which is not valid UTF-8 and would show any conversion on the way.
    for (int line = 0; file.size() < 1'000'000; ++line)
        file += "1100000" + std::to_string(line) + ",12.50,0,6,8,caf\xE9\n";
    // These values would change if something encoded or decoded them: "+" and "%26" must arrive as
    // written. The password holds a zero byte, so its length of 6 is given explicitly; without it
    // the string would end after "p".
    const std::vector<MultipartField> fields = {
        {"file", file, "vemloupload.csv", "text/plain; charset=us-ascii"},
        {"username", "john+doe%26co", std::nullopt, std::nullopt},
        {"password", std::string("p\0w%3D", 6), std::nullopt, std::nullopt},
        {"empty", "", "empty.csv", std::nullopt},
    };
    HttpTransport transport(shortOptions(servers.caFile()));
    const Result<HttpResponse> response =
        transport.postMultipart(servers.httpsUrl() + "/upload", fields);
    ASSERT_TRUE(response.ok()) << response.error().message;
    EXPECT_EQ(response->body, "STATUS OK");
    std::lock_guard lock(seenMutex);
    EXPECT_EQ(requestType.rfind("multipart/form-data; boundary=", 0), 0u) << requestType;
    // An ASSERT, because the loop below indexes seen by the positions in fields.
    ASSERT_EQ(seen.size(), fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(seen[i].name, fields[i].name);
        EXPECT_EQ(seen[i].fileName, fields[i].fileName.value_or(""));
        EXPECT_EQ(seen[i].contentType, fields[i].contentType.value_or(""));
        // Compared inside EXPECT_TRUE so that a mismatch does not print a megabyte of data.
        EXPECT_TRUE(seen[i].data == fields[i].data) << "part " << fields[i].name;
    }
}

TEST(LocalTransportTest, RedirectsAreFollowedButNeverFromHttpsToHttp) {
    LocalServers servers;
    // Counts arrivals at the plain landing page, which must stay at zero for the whole test.
    std::atomic<int> plainLandings{0};
    std::string userAgent;
    std::mutex userAgentMutex;
    servers.https().Get("/to-http", [&](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(servers.httpUrl() + "/landed");
    });
    servers.https().Get("/to-https", [&](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(servers.httpsUrl() + "/landed");
    });
    servers.https().Get("/loop", [&](const httplib::Request&, httplib::Response& response) {
        // Points back at itself, so only the limit on redirects can end it.
        response.set_redirect(servers.httpsUrl() + "/loop");
    });
    servers.https().Get("/landed",
                        [&](const httplib::Request& request, httplib::Response& response) {
                            std::lock_guard<std::mutex> lock(userAgentMutex);
                            // No case asks for /landed directly, so the value kept here belongs to
                            // a request that followed a redirect. That is how the last check shows
                            // that the name is sent again after the hop.
                            userAgent = request.get_header_value("User-Agent");
                            response.set_content("landed securely", "text/plain");
                        });
    servers.http().Get("/landed", [&](const httplib::Request&, httplib::Response& response) {
        ++plainLandings;
        response.set_content("landed in the clear", "text/plain");
    });
    servers.http().Get("/to-https", [&](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(servers.httpsUrl() + "/landed");
    });
    servers.start();

    // The same redirect to HTTPS appears with a limit of 5 and of 0: with 5 it leads to the
    // landing page, with 0 the 302 itself is the answer and not an error. The two refused rows
    // carry a password in the query, so their messages have something to leak.
    const struct {
        const char* what;
        std::string url;
        long maxRedirects;
        bool answered;
        long status;
        std::string body;
    } cases[] = {
        {"down to http is refused", servers.httpsUrl() + "/to-http?password=secret", 5, false, 0,
         ""},
        {"https to https is followed", servers.httpsUrl() + "/to-https?a=1", 5, true, 200,
         "landed securely"},
        {"plain http may move up to https", servers.httpUrl() + "/to-https", 5, true, 200,
         "landed securely"},
        {"an endless loop ends", servers.httpsUrl() + "/loop?password=secret", 5, false, 0, ""},
        {"no redirects allowed: the redirect is the answer", servers.httpsUrl() + "/to-https", 0,
         true, 302, ""},
    };
    for (const auto& c : cases) {
        TransportOptions options = shortOptions(servers.caFile());
        options.maxRedirects = c.maxRedirects;
        HttpTransport transport(options);
        // A plain address can only be an item page; the others are service requests.
        const RequestKind kind =
            c.url.rfind("https://", 0) == 0 ? RequestKind::ServiceRead : RequestKind::ItemPage;
        const Result<HttpResponse> response = transport.get(c.url, kind);
        ASSERT_EQ(response.ok(), c.answered)
            << c.what << ": " << (response.ok() ? response->body : response.error().message);
        if (!response.ok()) {
            expectNoQueryIn(response.error().message);
            continue;
        }
        EXPECT_EQ(response->status, c.status) << c.what;
        // The body is compared only where a landing page was reached; for the 302 the status is
        // enough.
        if (c.status == 200) {
            EXPECT_EQ(response->body, c.body) << c.what;
        }
    }
    EXPECT_EQ(plainLandings.load(), 0);
    std::lock_guard<std::mutex> lock(userAgentMutex);
    EXPECT_EQ(userAgent, "Embarcadero URI Client/1.0");
}

// A body of `size` bytes, the same each time.
std::string bodyOf(std::size_t size) {
    // Line breaks go at 0, 61, 122 and so on; a body of 1000 bytes has 17 of them, the last at
    // 976. Server and test both build the text from the size alone, so the content can be compared
    // without keeping a copy.
    std::string body(size, 'x');
    for (std::size_t i = 0; i < size; i += 61)
        body[i] = '\n';
    return body;
}

// Reads the number from a query such as size=1001. A missing or non-numeric value makes
// std::stoull throw, so every address for the sized handler must carry one.
std::size_t sizeParameter(const httplib::Request& request) {
    return static_cast<std::size_t>(std::stoull(request.get_param_value("size")));
}

TEST(LocalTransportTest, EachKindOfAnswerHasItsLimitCountedAfterDecompression) {
    LocalServers servers;
    std::mutex seenMutex;
    std::vector<std::string> acceptEncodings;
    const auto sized = [&](const httplib::Request& request, httplib::Response& response) {
        {
            // The lock covers only the list and is released before the body is built.
            std::lock_guard lock(seenMutex);
            acceptEncodings.push_back(request.get_header_value("Accept-Encoding"));
        }
        response.set_content(bodyOf(sizeParameter(request)), "text/html; charset=utf-8");
    };
    servers.https().Get("/sized", sized);
    servers.http().Get("/sized", sized);
    // Twenty megabytes of one letter travel as some twenty kilobytes of gzip.
    servers.http().Get("/bomb", [&](const httplib::Request&, httplib::Response& response) {
        // 20u << 20 is 20,971,520 bytes, far above the 3000 allowed for an item page below.
        response.set_content(std::string(20u << 20, 'a'), "text/html");
    });
    servers.http().Get("/not-gzip", [&](const httplib::Request&, httplib::Response& response) {
        // The header claims gzip for a plain text of 25 bytes. That is well under the size limit,
        // so the refusal can come only from the failed decompression. The octet-stream type keeps
        // httplib from compressing the body itself, which would make the claim true.
        response.set_header("Content-Encoding", "gzip");
        response.set_content("this was never compressed", "application/octet-stream");
    });
    servers.start();

    TransportOptions options = shortOptions(servers.caFile());
    // Three different limits, so a row at the limit and one just above it show which of them a
    // kind uses. The limit itself still passes: 1000 bytes are accepted for a small answer and
    // 1001 are refused.
    options.bodyLimits.smallAnswer = 1000;
    options.bodyLimits.listAnswer = 5000;
    options.bodyLimits.itemPage = 3000;
    const std::string secure = servers.httpsUrl() + "/sized?size=";
    const std::string plain = servers.httpUrl() + "/sized?size=";
    const struct {
        RequestKind kind;
        std::string url;
        std::size_t size; // of the body handed back; 0 when it is refused
        BodyProblem problem;
        bool askedCompressed;
    } cases[] = {
        {RequestKind::ServiceRead, secure + "1000", 1000, BodyProblem::None, false},
        {RequestKind::ServiceRead, secure + "1001", 0, BodyProblem::TooLarge, false},
        {RequestKind::ServiceChange, secure + "1001", 0, BodyProblem::TooLarge, false},
        {RequestKind::ServiceList, secure + "5000", 5000, BodyProblem::None, false},
        {RequestKind::ServiceList, secure + "5001", 0, BodyProblem::TooLarge, false},
        {RequestKind::ItemPage, plain + "3000", 3000, BodyProblem::None, true},
        {RequestKind::ItemPage, plain + "3001", 0, BodyProblem::TooLarge, true},
        {RequestKind::ItemPage, servers.httpUrl() + "/bomb", 0, BodyProblem::TooLarge, true},
        {RequestKind::ItemPage, servers.httpUrl() + "/not-gzip", 0, BodyProblem::NotDecompressible,
         true},
    };
    // One transport serves all rows, so a refused body must leave nothing behind that spoils the
    // next answer.
    HttpTransport transport(options);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        {
            std::lock_guard lock(seenMutex);
            acceptEncodings.clear();
        }
        const Result<HttpResponse> response = transport.get(c.url, c.kind);
        // A refused body does not make the request fail: ok() and the status stay as for any
        // answer, bodyProblem gives the reason, and the body is empty, not cut short.
        ASSERT_TRUE(response.ok()) << response.error().message;
        EXPECT_EQ(response->status, 200);
        EXPECT_EQ(response->bodyProblem, c.problem);
        EXPECT_EQ(response->body.size(), c.size);
        if (c.problem == BodyProblem::None) {
            EXPECT_TRUE(response->body == bodyOf(c.size));
            EXPECT_TRUE(readAnswerText(*response).ok());
        } else {
            // The handlers take it as an answer that cannot be read.
            EXPECT_FALSE(readAnswerText(*response).ok());
        }
        std::lock_guard lock(seenMutex);
        // Only the sized handler records this header, so for /bomb and /not-gzip the list is empty
        // and nothing is compared. The other rows show that compression is offered for item pages
        // but not for service requests.
        for (const std::string& accepted : acceptEncodings)
            EXPECT_EQ(accepted.find("gzip") != std::string::npos, c.askedCompressed) << accepted;
    }
}

TEST(LocalTransportTest, SlowAndEndlessAnswersEndAtTheirLimits) {
    LocalServers servers;
    // Tells the streaming handlers to finish early once the checks are over.
    std::atomic<bool> finished{false};
    // A byte now and then: never silent for long, never useful.
    servers.https().Get("/drip", [&](const httplib::Request&, httplib::Response& response) {
        // One byte every 200 ms is 5 bytes a second, far below the limit of 1000 set later. After
        // 40 bytes, about 8 seconds, the answer ends by itself, so a client that fails to give up
        // gets a complete answer and the test fails instead of hanging.
        response.set_chunked_content_provider(
            "text/plain", [&, sent = 0](std::size_t, httplib::DataSink& sink) mutable {
                std::this_thread::sleep_for(200ms);
                if (finished || ++sent > 40) {
                    sink.done();
                    return true;
                }
                return sink.write("x", 1);
            });
    });
    // Quick enough, but without end.
    const auto endless = [&](const httplib::Request&, httplib::Response& response) {
        // 4096 bytes every 50 ms is at most about 80 KB a second, so the low-speed limit does not
        // apply and only a deadline can end it. The stream stops after 160 blocks, about 8
        // seconds, for the same reason as the drip.
        response.set_chunked_content_provider(
            "text/plain", [&, sent = 0](std::size_t, httplib::DataSink& sink) mutable {
                std::this_thread::sleep_for(50ms);
                if (finished || ++sent > 160) {
                    sink.done();
                    return true;
                }
                const std::string block(4096, 'y');
                return sink.write(block.data(), block.size());
            });
    };
    servers.https().Get("/endless", endless);
    servers.http().Get("/endless", endless);
    servers.start();

    // Each row sets one limit to 1 second and leaves the other two at 60, beyond the 8 seconds the
    // handlers last, so only that limit can end the transfer. The last row keeps totalDeadline at
    // 60 seconds, which shows that an item page goes by its own deadline.
    const struct {
        const char* what;
        std::string url;
        RequestKind kind;
        std::chrono::seconds lowSpeedTime;
        std::chrono::milliseconds totalDeadline;
        std::chrono::milliseconds itemPageDeadline;
        std::string words;
    } cases[] = {
        {"a drip ends at the low-speed limit", servers.httpsUrl() + "/drip?password=secret",
         RequestKind::ServiceList, 1s, 60s, 60s,
         "/drip came too slowly (less than 1000 bytes a second for 1 second)"},
        {"an endless answer ends at the deadline", servers.httpsUrl() + "/endless?password=secret",
         RequestKind::ServiceList, 60s, 1s, 60s,
         "No complete answer from " + servers.httpsUrl() + "/endless within 1 second"},
        {"an item page has a deadline of its own", servers.httpUrl() + "/endless",
         RequestKind::ItemPage, 60s, 60s, 1s,
         "No complete answer from " + servers.httpUrl() + "/endless within 1 second"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TransportOptions options = shortOptions(servers.caFile());
        options.lowSpeedBytesPerSecond = 1000;
        options.lowSpeedTime = c.lowSpeedTime;
        options.totalDeadline = c.totalDeadline;
        options.itemPageDeadline = c.itemPageDeadline;
        HttpTransport transport(options);
        const Result<HttpResponse> response = transport.get(c.url, c.kind);
        ASSERT_FALSE(response.ok()) << "answered with " << response->body.size() << " bytes";
        // libcurl reports the same timeout for all three rows, as the next check shows, so it is
        // these words that tell the limits apart.
        EXPECT_NE(response.error().message.find(c.words), std::string::npos)
            << response.error().message;
        EXPECT_NE(response.error().message.find("(libcurl: Timeout was reached"), std::string::npos)
            << response.error().message;
        expectNoQueryIn(response.error().message);
    }
    // A handler still streaming sees this at its next turn and ends, so the servers' destructor
    // need not wait for the full 8 seconds.
    finished = true;
}

TEST(LocalTransportTest, ServiceRequestsGoOverHttpsOnly) {
    LocalServers servers;
    std::atomic<int> plainHits{0};
    servers.http().Get("/vkt1.php", [&](const httplib::Request&, httplib::Response& response) {
        ++plainHits;
        response.set_content("OK", "text/plain");
    });
    servers.start();
    HttpTransport transport(shortOptions(servers.caFile()));
    const std::string address = composeRequest(servers.httpUrl(), ServiceCommand::MainList, kAlice);
    // Covers each service kind in turn, because the transport decides by kind whether a plain
    // address is allowed.
    for (const RequestKind kind :
         {RequestKind::ServiceRead, RequestKind::ServiceList, RequestKind::ServiceChange}) {
        const Result<HttpResponse> response = transport.get(address, kind);
        ASSERT_FALSE(response.ok());
        EXPECT_NE(response.error().message.find("only ever reached over HTTPS"), std::string::npos)
            << response.error().message;
        expectNoQueryIn(response.error().message);
    }
    // An upload names no kind, yet it carries the login and must be refused over plain HTTP in the
    // same way.
    const Result<HttpResponse> upload =
        transport.postMultipart(servers.httpUrl() + "/uploadforprocessing.php",
                                {{"password", "secret", std::nullopt, std::nullopt}});
    EXPECT_FALSE(upload.ok());
    // The requests were refused before anything was sent, not merely answered with an error
    // afterwards.
    EXPECT_EQ(plainHits.load(), 0);
    // An item page may be plain.
    EXPECT_TRUE(transport.get(servers.httpUrl() + "/vkt1.php", RequestKind::ItemPage).ok());
    // This one hit also shows that the plain server was running and counting, so the zero above
    // was not for want of a server.
    EXPECT_EQ(plainHits.load(), 1);
}

} // namespace
