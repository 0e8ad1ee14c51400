// A price pass against the stand-in's item pages over real HTTP on loopback: the fallback
// between the sites, failures, and what the pass changes in the table.

#include "GzipFile.h"
#include "StandinFixture.h"
#include "TempFolder.h"

#include "prices/ItemPageHistory.h"
#include "prices/ItemPageTransport.h"
#include "prices/PricePass.h"
#include "prices/SupportPages.h"
#include "table/SnipeTable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Several prices are given in another form than the table shows: "40" is expected as "40.00",
// "47.1" as "47.10", and "84.9" of the item with the home "de" as "84,90" with a decimal comma.
constexpr const char* kScenario = R"({"items": [
    {"id": "201", "title": "Slide rule", "endsIn": 600, "price": "12.50", "bids": 2},
    {"id": "202", "title": "Desk lamp", "endsIn": 600, "price": "7.25", "bids": 1,
     "layout": "today"},
    {"id": "203", "title": "Typewriter", "endsIn": 600, "price": "40", "bids": 3},
    {"id": "204", "title": "Tea set", "endsIn": 600, "price": "47.1", "bids": 2,
     "layout": "today", "home": "uk"},
    {"id": "205", "title": "Clock", "endsIn": 600, "price": "84.9", "bids": 1, "home": "de",
     "layout": "today"}]})";

struct Row {
    std::string id;
    std::string highBid;
    int endsIn = 600;
};

class PricePassStandinTest : public StandinTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startStandin(kScenario)); }

    void setRows(const std::vector<Row>& rows) {
        // A deque leaves its elements where they are when it grows at the end, so references to
        // earlier texts stay valid while more rows are added. A vector could move them. The texts
        // live until the table has been rebuilt from the list.
        std::deque<std::string> texts;
        MergedList list;
        for (const Row& row : rows) {
            MergedRow merged;
            merged.cells[ColItemId] = texts.emplace_back(row.id);
            merged.cells[ColHighBid] = texts.emplace_back(row.highBid);
            // This text is the same for every row whatever its endsIn, so a pass that orders rows
            // by their end has to take it from endTime.
            merged.cells[ColTimeToEnd] = "10 m, 0 s";
            merged.endTime = static_cast<std::uint32_t>(standin().serviceNow() + row.endsIn);
            list.rows.push_back(merged);
        }
        // Table rows are numbered from 1: the first element of rows is read back as row 1.
        table.rebuild(list);
    }

    // Runs one pass, with a fixed interval unless `variable`, the window steps run in place.
    PricePassOutcome runPass(std::chrono::milliseconds pageDeadline = std::chrono::seconds(5),
                             bool variable = false) {
        TransportOptions options;
        options.caFile = standin().caFile();
        options.bodyLimits.itemPage = pageLimit;
        // Each pass gets a transport of its own, so connections are shared within a pass but not
        // between two passes of a test.
        HttpTransport transport(itemPageTransportOptions(options, pageDeadline));
        PricePassHooks hooks;
        // Returning true reports that the step was carried out. It runs on the calling thread, so
        // the table can be checked as soon as the pass returns.
        hooks.onWindow = [](const std::function<void()>& fn) {
            fn();
            return true;
        };
        // Panel and text go into one string, so a text for panel 0 is compared as "0:Done
        // refreshing prices.".
        hooks.setStatus = [this](int panel, const std::string& text) {
            statuses.push_back(std::to_string(panel) + ":" + text);
        };
        hooks.highBidWritten = [](int) {};
        hooks.repaint = [this] { ++repaints; };
        hooks.fetch = [&](const std::string& address) { return fetchItemPage(transport, address); };
        // The pause returns at once, so the waits of a pass cost the tests no time and do not blur
        // the timing of the slow-site test.
        hooks.pause = [](std::chrono::milliseconds) { return true; };
        hooks.stopRequested = [] { return false; };
        hooks.serverNow = [this] { return static_cast<std::int32_t>(standin().serviceNow()); };
        // The hook is copied when the pass starts, so a test has to set keepUnreadablePage before
        // it calls runPass. In the other tests it is empty.
        hooks.keepUnreadablePage = keepUnreadablePage;
        // The order of the addresses is the order of the attempts: United States, then Motors,
        // then Germany.
        const ItemPageSites sites{standin().ebayUsUrl(), standin().ebayMotorsUrl(),
                                  standin().ebayDeUrl()};
        // The table and the state belong to the fixture, so a second pass in the same test starts
        // from the prices and page reads the first one left.
        return runPricePass(table, variable, sites, state, hooks);
    }

    // The items asked for on the United States site, in order.
    std::vector<std::string> itemsAskedInOrder() {
        std::vector<std::string> out;
        // The query "ViewItem&item=203" gives "203": the search is case-sensitive, so the "Item"
        // of "ViewItem" does not match, and 5 is the length of "item=".
        for (const LoggedRequest& request : standin().requestLog())
            if (request.server == "ebay-us")
                out.push_back(request.query.substr(request.query.find("item=") + 5));
        return out;
    }

    // Lists the servers asked for one item in the order of the log, which makes a fallback visible
    // as a sequence. The whole query is compared, so an id that is the beginning of another does
    // not match it.
    std::vector<std::string> sitesAskedFor(const std::string& item) {
        std::vector<std::string> out;
        for (const LoggedRequest& request : standin().requestLog())
            if (request.query == "ViewItem&item=" + item)
                out.push_back(request.server);
        return out;
    }

    SnipeTable table;
    std::atomic<std::int32_t> lastPriceRefresh{0};
    std::atomic<std::int32_t> priceRefreshRow{0};
    std::atomic<bool> priceChanged{false};
    ItemPageHistory pageReads;
    // This must stay below the members it is built from, because members are initialised in the
    // order of their declaration. What a pass notes about its reads is visible in pageReads
    // afterwards.
    PriceRefreshState state{lastPriceRefresh, priceRefreshRow, priceChanged, pageReads};
    // Starts at the normal limit; a test lowers it before calling runPass, which copies it into
    // the transport's options.
    std::size_t pageLimit = BodyLimits{}.itemPage;
    std::vector<std::string> statuses;
    int repaints = 0;
    std::function<void(const std::string&, const std::string&, PageReadKind)> keepUnreadablePage;
};

TEST_F(PricePassStandinTest, ReadsEveryRowFromTheUnitedStatesSite) {
    setRows({{"201", ""}, {"203", "39.00"}});
    EXPECT_EQ(runPass(), PricePassOutcome::Done);
    EXPECT_EQ(table.cell(ColHighBid, 1), "12.50");
    EXPECT_EQ(table.cell(ColHighBid, 2), "40.00");
    // Both prices changed, yet one repaint is expected: it is done for the pass, not for each row.
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(sitesAskedFor("201"), (std::vector<std::string>{"ebay-us"}));
    EXPECT_EQ(statuses.back(), "0:Done refreshing prices.");
}

TEST_F(PricePassStandinTest, ReadsPagesOfTodaysLayoutToo) {
    // The old price of the third row already has a decimal comma, and the new one must keep that
    // form.
    setRows({{"202", ""}, {"204", ""}, {"205", "1,00"}});
    EXPECT_EQ(runPass(), PricePassOutcome::Done);
    EXPECT_EQ(table.cell(ColHighBid, 1), "7.25");
    EXPECT_EQ(table.cell(ColHighBid, 2), "47.10");
    EXPECT_EQ(table.cell(ColHighBid, 3), "84,90");
}

TEST_F(PricePassStandinTest, FallsBackToMotorsWhenTheUnitedStatesSiteDropsTheConnection) {
    // The fault's key names a site and an item. Leaving out the site, as in "itempage:201", makes
    // the fault apply on all three sites.
    standin().setFault("itempage-us:201", FaultSetting{"drop"});
    setRows({{"201", ""}, {"203", ""}});
    runPass();
    EXPECT_EQ(table.cell(ColHighBid, 1), "12.50");
    EXPECT_EQ(sitesAskedFor("201"), (std::vector<std::string>{"ebay-us", "ebay-motors"}));
    // The fault was for one item: the next row is read from the first site.
    EXPECT_EQ(sitesAskedFor("203"), (std::vector<std::string>{"ebay-us"}));
}

TEST_F(PricePassStandinTest, AnErrorPageIsAPageAndEndsTheAttempts) {
    standin().setFault("itempage-us:201", FaultSetting{"error-page", 503});
    setRows({{"201", "11.00"}});
    runPass();
    // The old price stays, unlike after three failed connections, because the site did answer and
    // its page just shows no price.
    EXPECT_EQ(table.cell(ColHighBid, 1), "11.00");
    EXPECT_EQ(sitesAskedFor("201"), (std::vector<std::string>{"ebay-us"}));
    // Entry 0 is the text that announces the item. The "1" in the message is the table row, and
    // 201 is the item id.
    EXPECT_EQ(statuses.at(1), "0:Error 359: Current bid not found for item 1: 201");
}

TEST_F(PricePassStandinTest, ThreeFailuresWriteNotAvailableOverAnEarlierPrice) {
    standin().setFault("itempage:201", FaultSetting{"drop"});
    setRows({{"201", "12.50"}, {"203", "40.00"}});
    runPass();
    EXPECT_EQ(table.cell(ColHighBid, 1), "N/A");
    EXPECT_EQ(sitesAskedFor("201"),
              (std::vector<std::string>{"ebay-us", "ebay-motors", "ebay-de"}));
    EXPECT_EQ(statuses.at(1), "0:Error 281 for 201...");
    // Replacing a price with "N/A" does not count as a change worth a repaint, and the second
    // row's price came back the same.
    EXPECT_EQ(repaints, 0);

    standin().clearFaults();
    runPass();
    EXPECT_EQ(table.cell(ColHighBid, 1), "12.50");
    // Going from "N/A" back to a price does count. The counter runs over both passes, so 1 means
    // that the first added nothing.
    EXPECT_EQ(repaints, 1);
}

TEST_F(PricePassStandinTest, APassReadsCompressedPagesOverOneConnectionToTheSite) {
    setRows({{"201", ""}, {"202", ""}, {"203", ""}});
    standin().clearLog();
    EXPECT_EQ(runPass(), PricePassOutcome::Done);
    EXPECT_EQ(table.cell(ColHighBid, 3), "40.00");
    const SiteTraffic us = standin().traffic("ebay-us");
    // One answer for each row, so no page was fetched twice or from another site.
    EXPECT_EQ(us.answers, 3);
    EXPECT_EQ(us.compressedAnswers, 3);
    EXPECT_EQ(standin().connectionCounts().ebayUs, 1u);
}

TEST_F(PricePassStandinTest, ASlowSiteIsLeftAtTheItemPageDeadline) {
    // The first site holds the page far longer than a page may take.
    standin().setFault("itempage-us:201", FaultSetting{"delay", 200, 4000});
    setRows({{"201", ""}});
    const auto start = std::chrono::steady_clock::now();
    // The usual deadline of 5 seconds would outlast the 4 second delay, and the first site would
    // answer after all. With 700 milliseconds the pass has to move on to the second site.
    runPass(std::chrono::milliseconds(700));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(table.cell(ColHighBid, 1), "12.50");
    EXPECT_EQ(sitesAskedFor("201"), (std::vector<std::string>{"ebay-us", "ebay-motors"}));
    // The bound lies below the 4 seconds of the fault, so waiting it out would fail, and well
    // above the 700 milliseconds, which leaves room for a slow machine.
    EXPECT_LT(took, std::chrono::milliseconds(3000));
}

TEST_F(PricePassStandinTest, NothingChangedMeansNoRepaint) {
    // The rows hold the prices as the pass writes them, "40.00" rather than the scenario's "40";
    // otherwise the texts would differ and count as a change.
    setRows({{"201", "12.50"}, {"203", "40.00"}});
    runPass();
    EXPECT_FALSE(priceChanged.load());
    EXPECT_EQ(repaints, 0);
}

TEST_F(PricePassStandinTest, APageOverItsSizeLimitIsUnreadableAndEndsTheAttempts) {
    pageLimit = 100; // every page of the stand-in is longer
    setRows({{"201", "11.00"}, {"202", ""}});
    EXPECT_EQ(runPass(), PricePassOutcome::Done);
    EXPECT_EQ(table.cell(ColHighBid, 1), "11.00");
    EXPECT_EQ(sitesAskedFor("201"), (std::vector<std::string>{"ebay-us"}));
    // Each row gets its announcement and one connection message on panel 1, with no "Error 359"
    // text: a page that is too long is reported differently from one without a price.
    EXPECT_EQ(statuses, (std::vector<std::string>{"0:Refreshing price for item 201...",
                                                  "1:Could not connect to Vemlo (3).",
                                                  "0:Refreshing price for item 202...",
                                                  "1:Could not connect to Vemlo (3).",
                                                  "0:Done refreshing prices."}));
    // Read, if unreadable: the item's empty "High Bid" no longer makes a pass due by itself.
    EXPECT_TRUE(pageReads.wasRead("202"));
}

// With the "Variable" interval only the due rows are read, the auction ending soonest first;
// an item read a moment ago (here in another row before a rebuild) waits its interval.
TEST_F(PricePassStandinTest, AVariablePassReadsTheDueRowsTheSoonestEndingFirst) {
    // This pass reads item 205 once, so that the history knows it when the table is built anew.
    setRows({{"205", "1,00", 86'400}});
    EXPECT_EQ(runPass(std::chrono::seconds(5), true), PricePassOutcome::Done);
    EXPECT_EQ(table.cell(ColHighBid, 1), "84,90");

    // The rows are out of order on purpose. By their end the due ones come as 203 (100 seconds),
    // 202 (600) and 201 (a day). Item 205 is left out although it now stands in row 2, because its
    // last read is remembered by item id and not by row.
    setRows({{"201", "", 86'400}, {"205", "84,90", 86'400}, {"203", "", 100}, {"202", "", 600}});
    // Without this the first pass's request for 205 would stand at the head of the list.
    standin().clearLog();
    EXPECT_EQ(runPass(std::chrono::seconds(5), true), PricePassOutcome::Done);
    EXPECT_EQ(itemsAskedInOrder(), (std::vector<std::string>{"203", "202", "201"}));
    EXPECT_EQ(table.cell(ColHighBid, 1), "12.50");
    EXPECT_EQ(table.cell(ColHighBid, 3), "40.00");
    EXPECT_EQ(table.cell(ColHighBid, 4), "7.25");
    EXPECT_EQ(statuses.back(), "0:Done refreshing prices.");

    // Nothing is due a moment later: no pass, no request.
    standin().clearLog();
    EXPECT_EQ(runPass(std::chrono::seconds(5), true), PricePassOutcome::NotRun);
    EXPECT_TRUE(standin().requestLog().empty());
}

// An item the site does not know gets eBay's error page, which shows no price: that page is
// kept for support under the item's id, as it was read; the readable page is not kept, and
// the statuses are the pass's usual ones.
TEST_F(PricePassStandinTest, APageNeitherReaderCanReadIsKeptForSupport) {
    const TempFolder scratch;
    ASSERT_FALSE(scratch.root().empty());
    const SupportPages support(scratch.path("vemlo/support"));
    std::vector<std::string> handedOn;
    std::vector<std::string> keptFiles;
    // Runs during the pass for each page handed on, and captures the test's local variables by
    // reference, so it must not be called once the test has returned.
    keepUnreadablePage = [&](const std::string& itemId, const std::string& page,
                             PageReadKind outcome) {
        handedOn.push_back(itemId + " " + pageReadKindName(outcome));
        const Result<std::string> kept =
            support.keep(itemId, page, std::chrono::system_clock::now(), outcome);
        ASSERT_TRUE(kept.ok()) << kept.error().message;
        keptFiles.push_back(*kept);
        // Unpacking the file gives back the page byte for byte, so nothing was altered on the way
        // to disk.
        EXPECT_EQ(gunzipFile(*kept), page);
        EXPECT_NE(page.find("299 could not be found"), std::string::npos) << page;
    };
    setRows({{"201", ""}, {"299", "3.00"}});
    EXPECT_EQ(runPass(), PricePassOutcome::Done);

    EXPECT_EQ(handedOn, (std::vector<std::string>{"299 no-label"}));
    // An ASSERT inside the lambda leaves just the lambda and the pass goes on, so the count is
    // checked here before the first element is used.
    ASSERT_EQ(keptFiles.size(), 1u);
    const std::string name = std::filesystem::path(keptFiles[0]).filename().string();
    // The name starts with the item id and ends with the kind of outcome. The part between them is
    // not checked, as the file is kept with the current time.
    EXPECT_TRUE(name.starts_with("299_") && name.ends_with("_no-label.html.gz")) << name;
    EXPECT_EQ(table.cell(ColHighBid, 1), "12.50");
    EXPECT_EQ(table.cell(ColHighBid, 2), "3.00");
    EXPECT_EQ(statuses,
              (std::vector<std::string>{"0:Refreshing price for item 201...",
                                        "0:Refreshing price for item 299...",
                                        "0:Error 359: Current bid not found for item 2: 299",
                                        "0:Done refreshing prices."}));
}

} // namespace
