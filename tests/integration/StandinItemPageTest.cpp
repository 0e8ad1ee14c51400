// The stand-in's eBay item pages on its three plain-HTTP sites.

#include "ListRecords.h"
#include "PlainHttp.h"
#include "StandinFixture.h"
#include "StandinScenarios.h"

#include <gtest/gtest.h>

#include <ctime>

namespace sc = standinScenarios;

namespace {

// The US and German sites share this path, while Motors has its own prefix. Asking a site for the
// other's path gives 404, so address and path must be paired as page() does.
constexpr const char* kItemPath = "/itm/ws/eBayISAPI.dll";
constexpr const char* kMotorsPath = "/ebaymotors/ws/eBayISAPI.dll";

enum class Site { Us, Motors, De };

} // namespace

class StandinItemPageTest : public StandinTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startStandin(sc::basic())); }

    // The item is put into the query as it stands, so a test can send markup in place of a number.
    // An unknown item is answered with a 404 page, not a failed transfer.
    PlainReply page(Site site, const std::string& item) {
        switch (site) {
        case Site::Us:
            return plainGet(standin().ebayUsUrl() + kItemPath + "?ViewItem&item=" + item);
        case Site::Motors:
            return plainGet(standin().ebayMotorsUrl() + kMotorsPath + "?ViewItem&item=" + item);
        case Site::De:
            return plainGet(standin().ebayDeUrl() + kItemPath + "?ViewItem&item=" + item);
        }
        // Reached only with a value that is none of the enumerators. It keeps the function from
        // running off its end without a return value.
        return {};
    }
};

TEST_F(StandinItemPageTest, EachSiteShowsTitleBidLabelAndPriceInItsOwnForm) {
    // This replaces the scenario loaded in SetUp. The end times count in seconds from loading: 600
    // keeps an auction open for the length of the test, and -60 makes it one that is already over.
    ASSERT_TRUE(standin()
                    .loadScenario(std::string(R"({"items": [
        {"id": "1", "title": "Big <clock> & bell", "endsIn": 600, "price": "1234.56", "bids": 4},
        {"id": "2", "title": "Unbid", "endsIn": 600, "price": "5", "bids": 0},
        {"id": "3", "title": "Over", "endsIn": -60, "price": "15", "bids": 9},
        {"id": "4", "title": "Gone", "endsIn": 600, "price": "99", "bids": 1, "removed": true},
        {"id": "5", "title": "Blocked", "endsIn": 600, "price": "7", "bids": 1, "usBlocked": true}]})"))
                    .ok());
    // Every text in holds must appear in the page and none in lacks may. The second list catches a
    // page that mixes in another site's currency or another state's label.
    struct Case {
        Site site;
        const char* item;
        long status;
        std::vector<std::string> holds;
        std::vector<std::string> lacks;
    };
    // The label follows from bids and time: no bids gives the starting price, bids on a running
    // auction the current bid, and bids on an ended one the winning bid. The amount is not
    // converted between sites, only written differently: 1234.56 becomes US $1,234.56 and EUR
    // 1.234,56.
    const Case cases[] = {
        {Site::Us,
         "1",
         200,
         {"Big &lt;clock&gt; &amp; bell", "Current bid:", "US $1,234.56"},
         {"EUR"}},
        {Site::Motors, "1", 200, {"eBay Motors", "Current bid:", "US $1,234.56"}, {"EUR"}},
        {Site::De, "1", 200, {"Aktuelles Gebot:", "EUR 1.234,56"}, {" bid:", "US $"}},
        {Site::Us, "2", 200, {"Starting bid:", "US $5.00"}, {"Current bid:"}},
        {Site::De, "2", 200, {"Startpreis:", "EUR 5,00"}, {}},
        {Site::Us, "3", 200, {"Winning bid:", "US $15.00", "Bidding has ended"}, {"Current bid:"}},
        {Site::Motors, "3", 200, {"Winning bid:", "US $15.00"}, {}},
        {Site::De, "3", 200, {"Erfolgreiches Gebot:", "EUR 15,00"}, {}},
        {Site::Us, "4", 200, {"This listing (4) has been removed"}, {" bid:", "US $"}},
        {Site::De, "4", 200, {"entfernt"}, {"Gebot:", "EUR"}},
        {Site::Us,
         "5",
         200,
         {"This item is not available for purchase on eBay United States", "US $7.00"},
         {}},
        {Site::Motors, "5", 200, {"US $7.00"}, {"not available for purchase"}},
        {Site::Us, "404", 404, {"Looks like this page is missing"}, {" bid:", "US $"}},
        {Site::De, "404", 404, {}, {"Gebot:", "EUR"}},
        {Site::Us, "<b>x</b>", 404, {"&lt;b&gt;x&lt;/b&gt;"}, {"<b>x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " on site " + std::to_string(static_cast<int>(c.site)));
        PlainReply reply = page(c.site, c.item);
        ASSERT_EQ(reply.curlCode, 0);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.contentType, "text/html; charset=utf-8");
        for (const std::string& text : c.holds)
            EXPECT_NE(reply.body.find(text), std::string::npos) << text << "\n" << reply.body;
        for (const std::string& text : c.lacks)
            EXPECT_EQ(reply.body.find(text), std::string::npos) << text << "\n" << reply.body;
    }
}

TEST_F(StandinItemPageTest, PricesMoveWithTheClockUntilTheEnd) {
    // The moving item starts at 10.00 and rises 0.50 a minute for the two hours it runs.
    const std::int64_t end =
        std::stoll(recordOf(plainGet(standin().serviceUrl() +
                                         "/vkt1.php?username=bob&password=builder&listsnipesmain=1",
                                     standin().caFile())
                                .body,
                            sc::kBobsLamp)
                       .at(1)) -
        5400 + 7200; // bob's lamp ends 5400 s after loading, the moving item 7200 s
    struct Case {
        std::int64_t serviceTime;
        const char* us;
        const char* de;
    };
    // The price rises in whole minutes: after 150 seconds two have passed, so 10.00 + 2 * 0.50 =
    // 11.00. One minute before the end it is 119 steps, 69.50, and at the end 120 steps, 70.00,
    // which no longer grows.
    const Case cases[] = {
        {end - 7200 + 150, "US $11.00", "EUR 11,00"}, // two and a half minutes in
        {end - 60, "US $69.50", "EUR 69,50"},
        {end + 3600, "US $70.00", "EUR 70,00"}, // ended: the price stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.us);
        // The skew is taken from the real time afresh for each row, so the rows don't add up. The
        // service clock keeps running afterwards, but the first row has about 30 seconds left
        // before the next price step.
        standin().setClockSkew(static_cast<int>(c.serviceTime - std::time(nullptr)));
        EXPECT_NE(page(Site::Us, sc::kMovingItem).body.find(c.us), std::string::npos);
        EXPECT_NE(page(Site::De, sc::kMovingItem).body.find(c.de), std::string::npos);
    }
}

TEST_F(StandinItemPageTest, EachSiteServesOnlyItsOwnPathAndLogsEveryRequest) {
    // The entries are compared by position further down, so the log has to start empty.
    standin().clearLog();
    EXPECT_EQ(page(Site::Us, sc::kTelescope).status, 200);
    EXPECT_EQ(page(Site::Motors, sc::kTelescope).status, 200);
    EXPECT_EQ(page(Site::De, sc::kTelescope).status, 200);
    EXPECT_EQ(plainGet(standin().ebayUsUrl() + kMotorsPath + "?ViewItem&item=1").status, 404);
    EXPECT_EQ(plainGet(standin().ebayMotorsUrl() + kItemPath + "?ViewItem&item=1").status, 404);
    // The path is right here, but ViewItem is missing from the query, which gives 400 and not 404.
    EXPECT_EQ(plainGet(standin().ebayDeUrl() + kItemPath + "?item=1").status, 400);
    // The address the program opens in the browser, on whichever site the account names.
    const std::string classic = std::string("/ws/eBayISAPI.dll?ViewItem&item=") + sc::kTelescope;
    EXPECT_NE(plainGet(standin().ebayMotorsUrl() + classic).body.find("US $12.50"),
              std::string::npos);
    EXPECT_NE(plainGet(standin().ebayDeUrl() + classic).body.find("EUR 12,50"), std::string::npos);

    const auto log = standin().requestLog();
    // Has to be an ASSERT because the loop uses the log's size to index the eight expected
    // entries. Requests answered with 404 or 400 are logged too, in the order they were sent.
    ASSERT_EQ(log.size(), 8u);
    const std::pair<const char*, const char*> expected[] = {
        {"ebay-us", kItemPath},
        {"ebay-motors", kMotorsPath},
        {"ebay-de", kItemPath},
        {"ebay-us", kMotorsPath},
        {"ebay-motors", kItemPath},
        {"ebay-de", kItemPath},
        {"ebay-motors", "/ws/eBayISAPI.dll"},
        {"ebay-de", "/ws/eBayISAPI.dll"},
    };
    for (std::size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].server, expected[i].first) << i;
        EXPECT_EQ(log[i].path, expected[i].second) << i;
        EXPECT_EQ(log[i].method, "GET");
    }
    EXPECT_EQ(log[0].query, std::string("ViewItem&item=") + sc::kTelescope);
    EXPECT_EQ(log[5].query, "item=1");
    // Item page requests must not be counted among the service's own commands, or tests that count
    // those would be off.
    EXPECT_TRUE(apiRequests(standin()).empty());
}
