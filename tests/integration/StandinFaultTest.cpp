// Faults the stand-in plays on request, per command, as a bare client sees them, and the
// admin requests through which another process asks for them.

#include "ListRecords.h"
#include "PlainHttp.h"
#include "StandinFixture.h"
#include "StandinScenarios.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace sc = standinScenarios;

namespace {

// The strings below are built from this one during static initialization, which follows the order
// of definition within a file. It therefore has to stay above them.
const std::string kAlice =
    std::string("username=") + sc::kUser + "&password=" + sc::kPasswordEncoded;
const std::string kSettings = kAlice + "&getsettings=1&notags=1";
// The whole answer to kSettings, trailing space included: 24 characters. Tests compare against it
// exactly, so it must match the account in the basic scenario.
const std::string kSettingsAnswer = "OK www.ebay.com 6 8 t 1 ";
const std::string kMainList = kAlice + "&listsnipesmain=1&application=-vkt210&notags=1";

std::string addQuery(const std::string& item) {
    return kAlice + "&itemid=" + item +
           "&maxbid=35&snipegroup=0&application=-vkt210&notags=1&bidoffset=6&bidoffsetmirror=8";
}

} // namespace

// Each test starts from the basic scenario, sets a fault or a listener state, and then looks at
// what a plain request gets back. The helpers return the whole PlainReply, because many faults
// show only in the curl code, the status or a header, not in the body.
class StandinFaultTest : public StandinTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startStandin(sc::basic())); }

    PlainReply api(const std::string& query) {
        return plainGet(standin().serviceUrl() + "/vkt1.php?" + query, standin().caFile());
    }
    // Admin requests travel over the same address as the service's own commands, so they need that
    // listener to be serving.
    PlainReply admin(const std::string& pathAndQuery) {
        return plainGet(standin().serviceUrl() + "/__standin/" + pathAndQuery, standin().caFile());
    }
    // No CA file is passed because the item page sites speak plain HTTP in this fixture. The
    // secure variant is tested at the end with a server of its own.
    PlainReply page(const std::string& base, const std::string& path) {
        return plainGet(base + path + "?ViewItem&item=" + sc::kTelescope);
    }
};

TEST_F(StandinFaultTest, EachKindReachesTheClientAsAskedAndOnlyOnce) {
    // What one fault should look like to the client. A curlCode of -1 accepts any failure, and
    // wholeAnswer takes precedence over bodyHolds, so the empty bodyHolds strings in the table are
    // never looked at.
    struct Case {
        FaultSetting fault;
        int curlCode;
        long status;
        const char* contentType;
        const char* bodyHolds; // nullptr: the body must be empty
        bool wholeAnswer;
    };
    // The fault values are kind, HTTP status, delay in milliseconds and number of requests. The
    // status matters only to error-page and status here: truncate, unknown-charset and delay carry
    // 500 and still answer 200.
    const Case cases[] = {
        {{"error-page", 503, 0, 1},
         CURLE_OK,
         503,
         "text/html; charset=iso-8859-1",
         "503 Service Unavailable",
         false},
        {{"status", 404, 0, 1}, CURLE_OK, 404, "", nullptr, false},
        {{"drop", 500, 0, 1}, -1, 0, "", nullptr, false},
        {{"truncate", 500, 0, 1},
         CURLE_PARTIAL_FILE,
         200,
         "text/plain; charset=UTF-8",
         "OK www.ebay",
         false},
        {{"unknown-charset", 500, 0, 1},
         CURLE_OK,
         200,
         "text/plain; charset=x-vemlo-unknown",
         "",
         true},
        {{"delay", 500, 200, 1}, CURLE_OK, 200, "text/plain; charset=UTF-8", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault.kind);
        standin().setFault("settings", c.fault);
        PlainReply faulted = api(kSettings);
        if (c.curlCode == -1) // a dropped connection: curl names it by when it noticed
            EXPECT_NE(faulted.curlCode, CURLE_OK);
        else
            EXPECT_EQ(faulted.curlCode, c.curlCode);
        EXPECT_EQ(faulted.status, c.status);
        EXPECT_EQ(faulted.contentType, c.contentType);
        if (c.wholeAnswer)
            EXPECT_EQ(faulted.body, kSettingsAnswer);
        else if (c.bodyHolds == nullptr)
            EXPECT_EQ(faulted.body, "");
        else
            EXPECT_NE(faulted.body.find(c.bodyHolds), std::string::npos) << faulted.body;
        if (c.fault.kind == "truncate") {
            EXPECT_LT(faulted.body.size(), kSettingsAnswer.size());
        }
        // A whole answer must start at offset 0. For the other kinds it must appear nowhere, so
        // that an error page or a shortened body can't contain a complete, valid answer.
        EXPECT_EQ(faulted.body.find("OK www.ebay.com 6 8 t 1 "),
                  c.wholeAnswer ? 0 : std::string::npos);

        // The fault was set for one request, so the same query now has to succeed. This also
        // leaves no fault behind for the next row.
        PlainReply next = api(kSettings);
        EXPECT_EQ(next.curlCode, CURLE_OK);
        EXPECT_EQ(next.body, kSettingsAnswer) << "a fault for one request applies once";
    }
}

TEST_F(StandinFaultTest, AnswersThatLookWrongCarryWhatTheirKindPromises) {
    // The answer is complete except for the leading "OK ", so a client can notice only by checking
    // for the marker.
    standin().setFault("settings", {"no-marker", 500, 0, 1});
    EXPECT_EQ(api(kSettings).body, "www.ebay.com 6 8 t 1 ");

    standin().setFault("mainlist", {"huge", 500, 0, 1});
    PlainReply huge = api(kMainList);
    EXPECT_EQ(huge.curlCode, CURLE_OK);
    EXPECT_EQ(huge.body.size(), 20'000'000u);
    // rfind with position 0 can match only at the very start, so this is a prefix test. The
    // oversized list still opens with a valid marker line; only its length is unusual.
    EXPECT_EQ(huge.body.rfind("OK MAIN LISTED\n", 0), 0u);

    // The plain answer arrives as it is, under a header that says gzip.
    standin().setFault("settings", {"lying-gzip", 500, 0, 1});
    EXPECT_EQ(api(kSettings).body, kSettingsAnswer);
    standin().setFault("itempage", {"lying-gzip", 500, 0, 1});
    // The plain client above hands the bytes over untouched. HttpTransport acts on the gzip header
    // instead: the transfer itself counts as ok, and the trouble is reported in bodyProblem.
    HttpTransport transport(shortOptions(standin().caFile()));
    Result<HttpResponse> itemPage = transport.get(
        standin().ebayUsUrl() + "/itm/ws/eBayISAPI.dll?ViewItem&item=" + sc::kTelescope,
        RequestKind::ItemPage);
    ASSERT_TRUE(itemPage.ok());
    EXPECT_EQ(itemPage.value().bodyProblem, BodyProblem::NotDecompressible);

    // On an item page this kind keeps the status at 200 but leaves out the title and the bid
    // wording, the text a reader of the page would look for.
    standin().setFault("itempage", {"no-marker", 500, 0, 1});
    PlainReply bare = page(standin().ebayUsUrl(), "/itm/ws/eBayISAPI.dll");
    EXPECT_EQ(bare.status, 200);
    EXPECT_EQ(bare.body.find("Brass"), std::string::npos);
    EXPECT_EQ(bare.body.find("bid"), std::string::npos);

    // The redirect keeps path and query, so the plain site's log shows what a follower sends.
    standin().setFault("settings", {"redirect-http", 500, 0, 1});
    // The redirect is not followed here, so the 302 and its Location can be examined directly.
    PlainReply moved = api(kSettings);
    EXPECT_EQ(moved.status, 302);
    EXPECT_EQ(moved.location, standin().ebayUsUrl() + "/vkt1.php?" + kSettings);
}

TEST_F(StandinFaultTest, PortsRefuseOrShowAnUntrustedCertificateAndComeBack) {
    // Kept to check that the address is the same after the listener has gone down and come back,
    // since clients hold on to the URL they were given.
    const std::string service = standin().serviceUrl();
    // The two states fail at different stages: a refusing port fails at the connection itself,
    // while an untrusted certificate lets the connection open and then fails verification in the
    // TLS handshake.
    ASSERT_TRUE(standin().setListenerState("api", ListenerState::Refusing).ok());
    EXPECT_EQ(api(kSettings).curlCode, CURLE_COULDNT_CONNECT);
    ASSERT_TRUE(standin().setListenerState("api", ListenerState::UntrustedCertificate).ok());
    EXPECT_EQ(api(kSettings).curlCode, CURLE_PEER_FAILED_VERIFICATION);
    ASSERT_TRUE(standin().setListenerState("api", ListenerState::Serving).ok());
    EXPECT_EQ(standin().serviceUrl(), service);
    EXPECT_EQ(api(kSettings).body, kSettingsAnswer);

    const char* const path = "/itm/ws/eBayISAPI.dll";
    ASSERT_TRUE(standin().setListenerState("ebay-de", ListenerState::Refusing).ok());
    EXPECT_EQ(page(standin().ebayDeUrl(), path).curlCode, CURLE_COULDNT_CONNECT);
    // Only the named listener goes down; the other sites keep answering.
    EXPECT_EQ(page(standin().ebayUsUrl(), path).status, 200);
    ASSERT_TRUE(standin().setListenerState("ebay-de", ListenerState::Serving).ok());
    EXPECT_EQ(page(standin().ebayDeUrl(), path).status, 200);

    // Other processes ask through the admin requests, for the item page sites.
    EXPECT_EQ(admin("listener?server=ebay-de&state=refusing").body, "OK ebay-de refusing\n");
    EXPECT_EQ(page(standin().ebayDeUrl(), path).curlCode, CURLE_COULDNT_CONNECT);
    EXPECT_EQ(admin("listener?server=ebay-de&state=serving").status, 200);
    EXPECT_EQ(page(standin().ebayDeUrl(), path).status, 200);
    // Three different refusals: the api listener can't be changed by admin request, a plain HTTP
    // site has no certificate to swap, and the last state is unknown. The check after the loop
    // shows that the api listener was left serving.
    for (const char* refused :
         {"listener?server=api&state=refusing", "listener?server=ebay-us&state=untrusted",
          "listener?server=ebay-us&state=asleep"}) {
        SCOPED_TRACE(refused);
        PlainReply reply = admin(refused);
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(reply.body.rfind("ERROR", 0), 0u) << reply.body;
    }
    EXPECT_EQ(api(kSettings).body, kSettingsAnswer);

    // The direct call has the same limit on plain sites. With secureSites set, the same call for
    // ebay-us succeeds, as the last test in this file shows.
    EXPECT_FALSE(standin().setListenerState("ebay-us", ListenerState::UntrustedCertificate).ok());
    EXPECT_FALSE(standin().setListenerState("ftp", ListenerState::Refusing).ok());
    EXPECT_EQ(page(standin().ebayUsUrl(), path).status, 200);
}

TEST_F(StandinFaultTest, FaultHitsOnlyItsCommand) {
    // A count of -1 means no limit, so the fault stays through repeated requests until
    // clearFaults().
    standin().setFault("mainlist", {"status", 502, 0, -1});
    EXPECT_EQ(api(kSettings).body, kSettingsAnswer);
    EXPECT_EQ(api("getcurrenttime=1&application=-vkt210&notags=1").status, 200);
    EXPECT_EQ(api(kAlice + "&listsnipesmirror=1&application=-vkt210&notags=1").status, 200);
    EXPECT_EQ(api(kMainList).status, 502);
    EXPECT_EQ(api(kMainList).status, 502) << "without a count it stays until cleared";
    standin().clearFaults();
    EXPECT_EQ(api(kMainList).status, 200);
}

TEST_F(StandinFaultTest, CountedFaultRunsOut) {
    standin().setFault("settings", {"status", 500, 0, 2});
    EXPECT_EQ(api(kSettings).status, 500);
    EXPECT_EQ(api(kSettings).status, 500);
    EXPECT_EQ(api(kSettings).status, 200);
}

TEST_F(StandinFaultTest, CommandIsCarriedOutOnlyWhenAnAnswerWasMade) {
    // The flag says whether the add takes effect although the client sees a fault. Kinds that
    // spoil or delay a real answer need the command to run first; error-page, status, drop and
    // redirect-http reply without running it. A client therefore can't conclude from a broken
    // reply that nothing was added.
    const std::pair<const char*, bool> cases[] = {
        {"error-page", false},     {"status", false},
        {"drop", false},           {"truncate", true},
        {"unknown-charset", true}, {"delay", true},
        {"no-marker", true},       {"huge", true},
        {"lying-gzip", true},      {"redirect-http", false},
    };
    for (const auto& [kind, carriedOut] : cases) {
        SCOPED_TRACE(kind);
        // Reloading undoes the add of the previous row. Without it, the item added under
        // lying-gzip would still be listed when redirect-http expects it to be absent.
        ASSERT_TRUE(standin().loadScenario(sc::basic()).ok());
        standin().setFault("add", {kind, 500, 10, 1});
        api(addQuery(sc::kFreeItem));
        // The fault is set on the add command alone, so this listing is answered normally. An
        // empty record means the item is not in the list.
        EXPECT_EQ(!recordOf(api(kMainList).body, sc::kFreeItem).empty(), carriedOut);
    }
}

TEST_F(StandinFaultTest, ItemPageFaultsHitOneSiteOrAll) {
    const std::string us = standin().ebayUsUrl();
    const std::string motors = standin().ebayMotorsUrl();
    const std::string de = standin().ebayDeUrl();
    const char* const usPath = "/itm/ws/eBayISAPI.dll";
    const char* const motorsPath = "/ebaymotors/ws/eBayISAPI.dll";

    standin().setFault("itempage-us", {"drop", 500, 0, -1});
    EXPECT_NE(page(us, usPath).curlCode, CURLE_OK);
    EXPECT_EQ(page(motors, motorsPath).status, 200);
    EXPECT_EQ(page(de, usPath).status, 200);

    // The drop on the US site has no count, and a one-site fault wins over the general one, so it
    // has to be cleared before the general fault can be seen there.
    standin().clearFaults();
    standin().setFault("itempage", {"error-page", 500, 0, -1});
    // The explicit std::pair in the first element gives the braced list its type; the other
    // elements are converted to it.
    for (const auto& [base, path] : {std::pair{us, usPath}, {motors, motorsPath}, {de, usPath}}) {
        SCOPED_TRACE(base);
        PlainReply reply = page(base, path);
        EXPECT_EQ(reply.status, 500);
        EXPECT_EQ(reply.body.find(" bid:"), std::string::npos);
    }
    // A one-site fault wins over the all-site one.
    standin().setFault("itempage-de", {"unknown-charset", 500, 0, -1});
    EXPECT_EQ(page(de, usPath).contentType, "text/html; charset=x-vemlo-unknown");
    EXPECT_EQ(page(us, usPath).status, 500);
}

TEST_F(StandinFaultTest, UploadCanBeFaultedToo) {
    // The uploaded file is empty, so the full answer reports zero added and zero refused. It is 28
    // characters long, and the client receives the first 14.
    standin().setFault("upload", {"truncate", 500, 0, 1});
    PlainReply reply =
        plainPostMultipart(standin().serviceUrl() + "/uploadforprocessing.php", standin().caFile(),
                           {{"file", "", "vemloupload.csv", "text/plain; charset=us-ascii"},
                            {"username", sc::kUser, "", ""},
                            {"password", sc::kPasswordEncoded, "", ""},
                            {"interface", "vkt202upload", "", ""}});
    EXPECT_EQ(reply.curlCode, CURLE_PARTIAL_FILE);
    // Half of "STATUS OK 0 added, 0 refused" arrives; only the broken transfer tells.
    EXPECT_EQ(reply.body, "STATUS OK 0 ad");
}

TEST_F(StandinFaultTest, AdminRequestsSteerTheRunningStandin) {
    PlainReply set = admin("fault?command=settings&kind=status&status=418&times=1");
    EXPECT_EQ(set.status, 200);
    EXPECT_EQ(set.body, "OK fault set\n");
    EXPECT_EQ(api(kSettings).status, 418);

    // Each request breaks one rule: an unknown kind or command, a value that is not a number, or
    // one out of range. A status of 99, a count of 0, a negative delay and a negative clock time
    // are all refused.
    const char* const refused[] = {
        "fault?command=settings&kind=explode",
        "fault?command=nothing&kind=drop",
        "fault?command=settings&kind=status&status=abc",
        "fault?command=settings&kind=status&status=99",
        "fault?command=settings&kind=drop&times=0",
        "fault?command=settings&kind=delay&delayMs=-1",
        "skew?seconds=soon",
        "hold-clock?at=later",
        "hold-clock?at=-5",
        "no-such-request",
    };
    for (const char* request : refused) {
        SCOPED_TRACE(request);
        PlainReply reply = admin(request);
        // Only the error class is checked, not one exact status, because the list mixes bad values
        // with a request name that doesn't exist.
        EXPECT_GE(reply.status, 400);
        EXPECT_EQ(reply.body.rfind("ERROR", 0), 0u) << reply.body;
    }
    EXPECT_EQ(api(kSettings).status, 200) << "a refused fault request sets nothing";

    admin("fault?command=settings&kind=drop");
    EXPECT_NE(api(kSettings).curlCode, CURLE_OK);
    EXPECT_EQ(admin("clear-faults").status, 200);
    EXPECT_EQ(api(kSettings).body, kSettingsAnswer);

    EXPECT_EQ(admin("skew?seconds=3600").body, "OK skew 3600\n");
    // The service clock and the system clock are read one after the other in whole seconds, so a
    // second may tick over between them; hence the tolerance of 1.
    EXPECT_NEAR(static_cast<double>(standin().serviceNow() - std::time(nullptr)), 3600.0, 1.0);
    EXPECT_EQ(admin("hold-clock?at=1800000000").body, "OK clock held at 1800000000\n");
    EXPECT_EQ(admin("now").body, "1800000000\n");
    // Zero releases the held clock instead of holding it at 0. The skew of 3600 set before the
    // hold is still in force afterwards.
    EXPECT_EQ(admin("hold-clock?at=0").status, 200);
    EXPECT_NEAR(static_cast<double>(standin().serviceNow() - std::time(nullptr)), 3600.0, 1.0);

    // Empties the log so that the single settings request below is its only entry.
    standin().clearLog();
    api(kSettings);
    const std::string log = admin("log").body;
    // One line, ending in the number of the connection it came on.
    EXPECT_EQ(log.rfind("api\tGET\t/vkt1.php\t" + kSettings + "\t0\t", 0), 0u) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1)
        << "the admin requests themselves are not logged";
    EXPECT_EQ(admin("clear-log").status, 200);
    EXPECT_EQ(admin("log").body, "");
}

TEST_F(StandinFaultTest, AdminLoadsAScenarioOrSaysWhatIsWrong) {
    const std::string url = standin().serviceUrl() + "/__standin/scenario";
    PlainReply bad = plainPost(url, standin().caFile(), "{\"items\": 3}", "application/json");
    EXPECT_EQ(bad.status, 400);
    EXPECT_NE(bad.body.find("items"), std::string::npos);
    // A rejected scenario changes nothing: the five snipes of the basic one are still listed.
    EXPECT_EQ(listRecords(api(kMainList).body).size(), 5u);

    PlainReply good = plainPost(url, standin().caFile(), sc::emptyAccount(), "application/json");
    EXPECT_EQ(good.status, 200);
    PlainReply list = api(kMainList);
    // An account without snipes still answers with the marker line, so an empty list can be told
    // from an empty body.
    EXPECT_EQ(list.body, "OK MAIN LISTED\n");
}

// Runs without the fixture because secureSites belongs to the options the server is constructed
// with. It swaps the certificate of one site, checks that only this site fails verification, and
// then swaps it back.
TEST(StandinSecureSites, ServeItemPagesOverHttpsWhoseCertificateCanBeSwapped) {
    StandinOptions options;
    options.scenarioJson = sc::basic();
    options.secureSites = true;
    StandinServer standin(options);
    ASSERT_TRUE(standin.start().ok());
    const std::string page = "/itm/ws/eBayISAPI.dll?ViewItem&item=" + std::string(sc::kTelescope);
    // If the sites were still plain HTTP, the certificate checks below would have nothing to test.
    ASSERT_EQ(standin.ebayUsUrl().rfind("https://", 0), 0u);
    EXPECT_EQ(plainGet(standin.ebayUsUrl() + page, standin.caFile()).status, 200);
    ASSERT_TRUE(standin.setListenerState("ebay-us", ListenerState::UntrustedCertificate).ok());
    EXPECT_EQ(plainGet(standin.ebayUsUrl() + page, standin.caFile()).curlCode,
              CURLE_PEER_FAILED_VERIFICATION);
    // The other site keeps its trusted certificate, so the swap is per listener.
    EXPECT_EQ(plainGet(standin.ebayDeUrl() + page, standin.caFile()).status, 200);
    ASSERT_TRUE(standin.setListenerState("ebay-us", ListenerState::Serving).ok());
    EXPECT_EQ(plainGet(standin.ebayUsUrl() + page, standin.caFile()).status, 200);
}
