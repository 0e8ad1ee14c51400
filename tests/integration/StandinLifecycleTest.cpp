// Starting and stopping the stand-in, and the certificates it serves.

#include "PlainHttp.h"
#include "StandinFixture.h"
#include "StandinScenarios.h"
#include "TlsMaterial.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace sc = standinScenarios;

namespace {

// Runs StandinServer objects inside the test process and asks them for settings and lists through
// plainGet, so the checks see what a client would see. A server takes its scenario and certificate
// files from StandinOptions, but reads and refuses them in start(), which has to succeed before
// its addresses and CA file are used. The settings request built here serves as the probe: its
// fixed answer shows that a server is listening and that the client accepted its certificate.
// TlsMaterial supplies certificate files where a test passes its own.
const std::string kSettings = std::string("/vkt1.php?username=alice&password=") +
                              sc::kPasswordEncoded + "&getsettings=1&notags=1";
const std::string kSettingsAnswer = "OK www.ebay.com 6 8 t 1 ";

// Waits until the stand-in has logged `count` API requests; a guard against a hang, not a
// measurement.
bool waitForRequests(const StandinServer& server, std::size_t count) {
    // 3000 rounds of 10 ms give up after about 30 seconds; a met count returns at once.
    for (int i = 0; i < 3000; ++i) {
        if (apiRequests(server).size() >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Keeps only the permission bits. A path that cannot be read gives 0, so a missing file fails a
// comparison with 0700 or 0600 instead of passing unseen.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

} // namespace

TEST(StandinLifecycle, StopReleasesRequestsHeldByADelay) {
    for (bool byDestructor : {false, true}) {
        SCOPED_TRACE(byDestructor ? "destructor" : "stop()");
        // Held by pointer so that reset() can run the destructor at a chosen moment, while both
        // requests are still waiting.
        auto server = std::make_unique<StandinServer>(StandinOptions{sc::basic(), {}, {}, {}});
        ASSERT_TRUE(server->start().ok());
        // The last value is the number of uses; -1 never runs out, so both requests are held.
        server->setFault("settings", {"delay", 500, 600000, -1});
        // The address and CA path are copied out first, because the threads and the checks below
        // still use them when the server object may be gone.
        const std::string url = server->serviceUrl() + kSettings;
        const std::string ca = server->caFile();
        PlainReply first;
        PlainReply second;
        std::thread one([&] { first = plainGet(url, ca); });
        std::thread two([&] { second = plainGet(url, ca); });
        // Must not be an ASSERT: returning here would destroy two threads that are not joined,
        // which ends the whole test program.
        EXPECT_TRUE(waitForRequests(*server, 2));
        if (byDestructor)
            server.reset();
        else
            server->stop();
        // The replies are written by the threads, so they may be read only after both joins.
        one.join();
        two.join();
        // A held request is let go and answered, so no client is left hanging.
        EXPECT_EQ(first.body, kSettingsAnswer);
        EXPECT_EQ(second.body, kSettingsAnswer);
        // Null after reset(), so the second stop is tried only in the stop() round.
        if (server) {
            server->stop(); // a second stop does nothing
            EXPECT_NE(plainGet(url, ca).curlCode, 0) << "nothing listens after stop";
        }
    }
}

TEST(StandinLifecycle, RestartListensAgainWithTheScenarioLoadedAnew) {
    StandinServer server(StandinOptions{sc::basic(), {}, {}, {}});
    ASSERT_TRUE(server.start().ok());
    EXPECT_FALSE(server.start().ok()) << "a running stand-in cannot be started twice";
    const std::string ca = server.caFile();
    // Loaded while running, this replaces the scenario given to the constructor. The restart must
    // keep it, and the bare list header below, with no records after it, shows that it did.
    ASSERT_TRUE(server.loadScenario(sc::emptyAccount()).ok());
    server.stop();
    ASSERT_TRUE(server.start().ok());
    EXPECT_EQ(server.caFile(), ca);
    PlainReply list =
        plainGet(server.serviceUrl() + "/vkt1.php?username=alice&password=" + sc::kPasswordEncoded +
                     "&listsnipesmain=1",
                 server.caFile());
    EXPECT_EQ(list.body, "OK MAIN LISTED\n") << "the last loaded scenario is the one restarted";
}

TEST(StandinLifecycle, TwoStandinsRunSideBySideOnTheirOwnPorts) {
    StandinServer a(StandinOptions{sc::basic(), {}, {}, {}});
    StandinServer b(StandinOptions{sc::emptyAccount(), {}, {}, {}});
    ASSERT_TRUE(a.start().ok());
    ASSERT_TRUE(b.start().ok());
    // A set drops duplicates, so two sites sharing a port would leave fewer than eight entries.
    const std::set<std::string> urls = {a.serviceUrl(),    a.ebayUsUrl(),  a.ebayMotorsUrl(),
                                        a.ebayDeUrl(),     b.serviceUrl(), b.ebayUsUrl(),
                                        b.ebayMotorsUrl(), b.ebayDeUrl()};
    EXPECT_EQ(urls.size(), 8u);
    EXPECT_EQ(plainGet(a.serviceUrl() + kSettings, a.caFile()).body, kSettingsAnswer);
    EXPECT_EQ(plainGet(b.serviceUrl() + kSettings, b.caFile()).body, kSettingsAnswer);
    EXPECT_NE(plainGet(a.serviceUrl() + kSettings, b.caFile()).curlCode, 0)
        << "each trusts only its own CA";
}

TEST(StandinLifecycle, GeneratedCertificateIsPrivateAndNamesLoopback) {
    std::string folder;
    {
        // The inner block ends the material's life before the folder is looked for. The server is
        // declared after it and so is destroyed first, while its files still exist.
        Result<TlsMaterial> material = TlsMaterial::generate();
        ASSERT_TRUE(material.ok()) << material.error().message;
        folder = material->folder();
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_EQ(modeOf(material->keyFile()), 0600u);

        StandinServer server(StandinOptions{sc::basic(), material->certFile(), material->keyFile(),
                                            material->caFile()});
        ASSERT_TRUE(server.start().ok());
        EXPECT_EQ(server.caFile(), material->caFile());
        const std::string port = server.serviceUrl().substr(server.serviceUrl().rfind(':'));
        for (const std::string host : {"https://127.0.0.1", "https://localhost"}) {
            SCOPED_TRACE(host);
            PlainReply reply = plainGet(host + port + kSettings, server.caFile());
            EXPECT_EQ(reply.curlCode, 0);
            EXPECT_EQ(reply.body, kSettingsAnswer);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(folder)) << "the throwaway CA goes with its owner";
}

TEST(StandinLifecycle, GivenFilesThatCannotServeAreRefusedAtStart) {
    Result<TlsMaterial> material = TlsMaterial::generate();
    Result<TlsMaterial> other = TlsMaterial::generate();
    ASSERT_TRUE(material.ok() && other.ok());
    // Each case pairs options with a fragment the error message must contain, so a refusal for
    // some other reason fails the test.
    struct Case {
        const char* name;
        StandinOptions options;
        const char* says;
    };
    const Case cases[] = {
        {"certificate without key", {"", material->certFile(), "", ""}, "key"},
        {"key without certificate", {"", "", material->keyFile(), ""}, "certificate"},
        {"missing file",
         {"", material->folder() + "/nothing.pem", material->keyFile(), ""},
         "nothing.pem"},
        {"key of another certificate",
         {"", material->certFile(), other->keyFile(), ""},
         "cannot be used"},
        {"bad scenario", {"{", "", "", ""}, "JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandinServer server(c.options);
        Status started = server.start();
        ASSERT_FALSE(started.ok());
        EXPECT_NE(started.error().message.find(c.says), std::string::npos)
            << started.error().message;
    }
    StandinServer selfSigned(StandinOptions{"", material->certFile(), material->keyFile(), ""});
    ASSERT_TRUE(selfSigned.start().ok());
    EXPECT_EQ(selfSigned.caFile(), material->certFile()) << "without a CA the certificate is it";
}
