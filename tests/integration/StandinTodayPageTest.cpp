// The stand-in's item pages in today's layout, its per-item faults, and what its log counts:
// connections and compressed answers.

#include "PageWithoutTimeLeft.h"
#include "PlainHttp.h"
#include "StandinFixture.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kItemPath = "/itm/ws/eBayISAPI.dll?ViewItem&item=";

// The items differ in one respect or more: 301 has markup in its title, 302 and 303 have other
// home sites, 303 ended with bids and 304 without, 305 is removed. 306 names no layout and so
// shows the older labels that the others must lack.
constexpr const char* kScenario = R"({"items": [
    {"id": "301", "title": "Pocket </script> watch", "endsIn": 600, "price": "1234.5", "bids": 4,
     "layout": "today"},
    {"id": "302", "title": "Tea set", "endsIn": 600, "price": "47.1", "bids": 2,
     "layout": "today", "home": "uk"},
    {"id": "303", "title": "Clock", "endsIn": -60, "price": "84.9", "bids": 3,
     "layout": "today", "home": "de"},
    {"id": "304", "title": "Vase", "endsIn": -60, "price": "52.7", "bids": 0, "layout": "today"},
    {"id": "305", "title": "Radio", "endsIn": 600, "price": "5", "bids": 1, "layout": "today",
     "removed": true},
    {"id": "306", "title": "Kettle", "endsIn": 600, "price": "9.99", "bids": 1, "home": "uk"}]})";

// libcurl takes any return value other than the number of bytes offered as a failure and aborts
// the transfer.
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// Fetches the addresses on one libcurl handle, asking for compressed answers; the bodies come
// back decompressed.
std::vector<std::string> fetchCompressed(const std::vector<std::string>& addresses) {
    std::vector<std::string> bodies;
    // A handle keeps its connection open between transfers, which is what lets three pages arrive
    // over one connection.
    CURL* curl = curl_easy_init();
    for (const std::string& address : addresses) {
        std::string body;
        curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
        // This both sends the request header and makes libcurl unpack the answer before onBody
        // sees it.
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip");
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onBody);
        // body is a new object in each round, so its address has to be set again; the old one
        // would point to a destroyed string.
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
        EXPECT_EQ(curl_easy_perform(curl), CURLE_OK) << address;
        // Added even after a failed transfer, so the bodies keep the order and number of the
        // addresses.
        bodies.push_back(body);
    }
    curl_easy_cleanup(curl);
    return bodies;
}

} // namespace

class StandinTodayPageTest : public StandinTest {
protected:
    // If starting fails fatally, SetUp does too, and GoogleTest then skips the test body.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startStandin(kScenario)); }
    std::string us(const std::string& item) { return standin().ebayUsUrl() + kItemPath + item; }
    std::string de(const std::string& item) { return standin().ebayDeUrl() + kItemPath + item; }
};

// An item's currency follows its home site and the wording follows the site asked: 303 costs EUR
// 84,90 on both, but its closing note is English on one and German on the other.
TEST_F(StandinTodayPageTest, PriceInThePrimaryElementAndTheStructuredDataWithoutAnyBidLabel) {
    struct Case {
        std::string address;
        std::vector<std::string> holds;
        std::vector<std::string> lacks;
    };
    // Price 1234.5 is shown as 1,234.50 but stands as 1234.50 in the structured data, where the
    // title's slash is escaped so that it cannot close the script element. The pound sign is a
    // literal of its own, because a hex escape would otherwise swallow the digits of 47.10.
    const Case cases[] = {
        {us("301"),
         {R"(data-testid="x-price-primary"><span class="ux-textspans">US $1,234.50</span>)",
          R"("price":"1234.50","priceCurrency":"USD")", "application/ld+json",
          R"("name":"Pocket <\/script> watch")", "4 bids"},
         {" bid:", "itemprop=\"price\"", "Current bid", "</script> watch"}},
        {us("302"),
         {"\xC2\xA3"
          "47.10",
          R"("priceCurrency":"GBP")"},
         {"US $", " bid:"}},
        {us("303"),
         {"EUR 84,90", R"("price":"84.90","priceCurrency":"EUR")", "closed with a winning bid",
          "OutOfStock"},
         {" bid:", "Sold For:", "Sold for:"}},
        {de("303"), {"EUR 84,90", "Artikel wurde ersteigert"}, {"Gebot:", "Verkauft f"}},
        {us("304"), {"US $52.70", "closed without a buyer"}, {" bid:"}},
        {us("305"), {"This listing (305) has been removed"}, {"US $"}},
        {us("306"), {"Current bid:", "itemprop=\"price\"", "GBP 9.99"}, {"US $"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const PlainReply reply = plainGet(c.address);
        ASSERT_EQ(reply.curlCode, 0);
        EXPECT_EQ(reply.status, 200);
        for (const std::string& text : c.holds)
            EXPECT_NE(reply.body.find(text), std::string::npos) << text << "\n" << reply.body;
        for (const std::string& text : c.lacks)
            EXPECT_EQ(reply.body.find(text), std::string::npos) << text << "\n" << reply.body;
    }
}

TEST_F(StandinTodayPageTest, APageFileIsServedAsItIs) {
    const std::string file = ::testing::TempDir() + "standin-page.html";
    // The length is passed because a plain C string would stop at the zero byte. The text has 19
    // characters, and 20 takes in the closing zero as well.
    const std::string bytes = std::string("<html>\xFF\x00 raw</html>", 20);
    // The unnamed stream is destroyed at the end of the statement, which writes the file out and
    // closes it before the scenario is loaded.
    std::ofstream(file, std::ios::binary) << bytes;
    ASSERT_TRUE(standin()
                    .loadScenario(R"({"items": [{"id": "1", "endsIn": 60, "pageFile": ")" + file +
                                  R"("}]})")
                    .ok());
    EXPECT_EQ(plainGet(us("1")).body, bytes);
    EXPECT_EQ(plainGet(de("1")).body, bytes);
    // A page file that cannot be read is refused on loading, not when the page is asked for.
    EXPECT_FALSE(standin()
                     .loadScenario(R"({"items": [{"id": "1", "endsIn": 60,
        "pageFile": "/nonexistent/page.html"}]})")
                     .ok());
}

// The part after the colon limits a fault to one item. With "-us" it applies to that site alone;
// plain itempage covers the US and German pages of 302 alike.
TEST_F(StandinTodayPageTest, OneItemFailsOnOneSiteOnly) {
    standin().setFault("itempage-us:301", FaultSetting{"drop"});
    standin().setFault("itempage:302", FaultSetting{"error-page", 503});
    // The drop closes the connection without a single byte of answer, which libcurl reports as
    // this code.
    EXPECT_EQ(plainGet(us("301")).curlCode, CURLE_GOT_NOTHING);
    EXPECT_EQ(plainGet(standin().ebayMotorsUrl() + "/ebaymotors/ws/eBayISAPI.dll?ViewItem&item=301")
                  .status,
              200);
    EXPECT_EQ(plainGet(us("303")).status, 200);
    EXPECT_EQ(plainGet(us("302")).status, 503);
    EXPECT_EQ(plainGet(de("302")).status, 503);
}

TEST_F(StandinTodayPageTest, CountsConnectionsAndCompressesWhenAsked) {
    // Clearing the log also resets the traffic and connection counters, so the numbers below cover
    // only these requests.
    standin().clearLog();
    const std::vector<std::string> bodies = fetchCompressed({us("301"), us("302"), us("303")});
    ASSERT_EQ(bodies.size(), 3u);
    EXPECT_NE(bodies[0].find("US $1,234.50"), std::string::npos);
    const SiteTraffic kept = standin().traffic("ebay-us");
    EXPECT_EQ(standin().connectionCounts().ebayUs, 1u);
    EXPECT_EQ(kept.answers, 3);
    EXPECT_EQ(kept.compressedAnswers, 3);
    // The bodies are already unpacked, so fewer bytes sent than their total shows that compression
    // saved something.
    EXPECT_LT(kept.bytesSent, bodies[0].size() + bodies[1].size() + bodies[2].size());
    const std::vector<LoggedRequest> log = standin().requestLog();
    ASSERT_EQ(log.size(), 3u);
    // Without this check, three connection numbers left at 0 would pass as equal.
    EXPECT_NE(log[0].connection, 0u);
    EXPECT_EQ(log[1].connection, log[0].connection);
    EXPECT_EQ(log[2].connection, log[0].connection);
    EXPECT_EQ(formatLogLine(log[2]).substr(formatLogLine(log[2]).rfind('\t')),
              "\t" + std::to_string(log[0].connection));

    // Without asking: plain answers, and each bare request comes on a connection of its own.
    standin().clearLog();
    const std::string plain = plainGet(us("301")).body;
    plainGet(us("302"));
    const SiteTraffic fresh = standin().traffic("ebay-us");
    EXPECT_EQ(standin().connectionCounts().ebayUs, 2u);
    EXPECT_EQ(fresh.compressedAnswers, 0);
    EXPECT_GT(fresh.bytesSent, plain.size());
    // The pages were made at different moments, so the time left may differ. With it removed they
    // must match, which shows that compression changes nothing in the content.
    EXPECT_EQ(pageWithoutTimeLeft(plain), pageWithoutTimeLeft(bodies[0]));
}
