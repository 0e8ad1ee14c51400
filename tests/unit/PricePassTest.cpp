#include "prices/PricePass.h"

#include "table/SnipeTable.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kNow = 1'800'000'000;

struct Row {
    std::string id;
    std::string highBid;
    std::string timeToEnd = "1 m, 0 s";
    std::int64_t timeLeft = 60;
};

std::string pageWithPrice(const std::string& price) {
    return "<html><body><span>Current bid:</span> <span itemprop=\"price\" content=\"" + price +
           "\">US $" + price + "</span></body></html>";
}

// A pass with everything around it faked: the "window" runs steps at once, pages come from a
// table of addresses, and every call is recorded.
class PricePassTest : public ::testing::Test {
protected:
    void setRows(const std::vector<Row>& rows) {
        std::deque<std::string> texts;
        MergedList list;
        for (const Row& row : rows) {
            MergedRow merged;
            merged.cells[ColItemId] = texts.emplace_back(row.id);
            merged.cells[ColHighBid] = texts.emplace_back(row.highBid);
            merged.cells[ColTimeToEnd] = texts.emplace_back(row.timeToEnd);
            merged.endTime = static_cast<std::uint32_t>(kNow + row.timeLeft);
            list.rows.push_back(merged);
        }
        table.rebuild(list);
    }

    PricePassHooks hooks() {
        PricePassHooks h;
        h.onWindow = [this](const std::function<void()>& fn) {
            if (closing)
                return false;
            fn();
            return true;
        };
        h.setStatus = [this](int panel, const std::string& text) {
            statuses.push_back(std::to_string(panel) + ":" + text);
        };
        h.highBidWritten = [this](int row) { written.push_back(row); };
        h.repaint = [this] { ++repaints; };
        h.fetch = [this](const std::string& address) -> Result<HttpResponse> {
            asked.push_back(address);
            if (beforeAnswer)
                beforeAnswer(address);
            const auto page = pages.find(address);
            if (page == pages.end())
                return Error{"Could not connect"};
            return HttpResponse{200, "text/html; charset=utf-8", page->second};
        };
        h.pause = [this](std::chrono::milliseconds ms) {
            pauses.push_back(static_cast<int>(ms.count()));
            return !stop;
        };
        h.stopRequested = [this] { return stop; };
        h.serverNow = [] { return kNow; };
        return h;
    }

    PricePassOutcome runPass(bool variable = true) {
        const PricePassHooks h = hooks();
        return runPricePass(table, variable, sites, state, h);
    }

    std::string us(const std::string& id) { return itemPageAddresses(sites, id)[0]; }
    std::string motors(const std::string& id) { return itemPageAddresses(sites, id)[1]; }
    std::string de(const std::string& id) { return itemPageAddresses(sites, id)[2]; }

    SnipeTable table;
    ItemPageSites sites{"http://us.test", "http://motors.test", "http://de.test"};
    std::atomic<std::int32_t> lastPriceRefresh{0};
    std::atomic<std::int32_t> priceRefreshRow{0};
    std::atomic<bool> priceChanged{false};
    PriceRefreshState state{lastPriceRefresh, priceRefreshRow, priceChanged};

    std::map<std::string, std::string> pages;
    std::function<void(const std::string&)> beforeAnswer;
    bool closing = false;
    bool stop = false;
    std::vector<std::string> asked;
    std::vector<std::string> statuses;
    std::vector<int> written;
    std::vector<int> pauses;
    int repaints = 0;
};

TEST_F(PricePassTest, AddressesOfTheThreeSitesWithTheItemEncoded) {
    const auto addresses = itemPageAddresses(sites, "12 3&x=1");
    EXPECT_EQ(addresses[0], "http://us.test/itm/ws/eBayISAPI.dll?ViewItem&item=12+3%26x%3D1");
    EXPECT_EQ(addresses[1],
              "http://motors.test/ebaymotors/ws/eBayISAPI.dll?ViewItem&item=12+3%26x%3D1");
    EXPECT_EQ(addresses[2], "http://de.test/itm/ws/eBayISAPI.dll?ViewItem&item=12+3%26x%3D1");
}

TEST_F(PricePassTest, FallsBackToMotorsAndLeavesGermanyUnasked) {
    setRows({{"111", ""}});
    pages[motors("111")] = pageWithPrice("12.50");
    EXPECT_EQ(runPass(), PricePassOutcome::Done);
    EXPECT_EQ(asked, (std::vector<std::string>{us("111"), motors("111")}));
    EXPECT_EQ(table.cell(ColHighBid, 1), "12.50");
    EXPECT_TRUE(priceChanged.load());
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(statuses, (std::vector<std::string>{"0:Refreshing price for item 111...",
                                                  "0:Done refreshing prices."}));
    EXPECT_EQ(lastPriceRefresh.load(), kNow);
    EXPECT_EQ(priceRefreshRow.load(), 2);
}

TEST_F(PricePassTest, ThreeFailuresWriteNotAvailableOverAnEarlierPrice) {
    setRows({{"111", "12.50"}, {"222", "3.00"}});
    pages[us("222")] = pageWithPrice("3.00");
    EXPECT_EQ(runPass(false), PricePassOutcome::Done);
    EXPECT_EQ(asked, (std::vector<std::string>{us("111"), motors("111"), de("111"), us("222")}));
    EXPECT_EQ(table.cell(ColHighBid, 1), "N/A");
    EXPECT_EQ(written, (std::vector<int>{1}));
    // "N/A" is no change of price: no repaint of the grid.
    EXPECT_FALSE(priceChanged.load());
    EXPECT_EQ(repaints, 0);
    EXPECT_EQ(pauses, (std::vector<int>{1000}));
    EXPECT_EQ(statuses, (std::vector<std::string>{
                            "0:Refreshing price for item 111...", "0:Error 281 for 111...",
                            "0:Refreshing price for item 222...", "0:Done refreshing prices."}));
}

TEST_F(PricePassTest, APriceFoundAgainChangesNothingAndRepaintsNothing) {
    setRows({{"111", "12.50"}});
    pages[us("111")] = pageWithPrice("12.50");
    EXPECT_EQ(runPass(false), PricePassOutcome::Done);
    EXPECT_FALSE(priceChanged.load());
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(repaints, 0);
    EXPECT_EQ(statuses.back(), "0:Done refreshing prices.");
}

TEST_F(PricePassTest, NotAvailableIsReplacedByThePriceFound) {
    setRows({{"111", "N/A"}});
    pages[us("111")] = pageWithPrice("14.00");
    runPass(false);
    EXPECT_EQ(table.cell(ColHighBid, 1), "14.00");
    EXPECT_EQ(repaints, 1);
}

TEST_F(PricePassTest, ARowWithoutTimeLeftKeepsItsHighBid) {
    setRows({{"111", "1.00", ""}});
    pages[us("111")] = pageWithPrice("14.00");
    runPass(false);
    EXPECT_EQ(table.cell(ColHighBid, 1), "1.00");
    EXPECT_FALSE(priceChanged.load());
}

TEST_F(PricePassTest, APriceGoesOnlyToTheRowThatStillHoldsItsItem) {
    setRows({{"111", "1.00"}, {"222", "2.00"}});
    pages[us("111")] = pageWithPrice("11.00");
    pages[us("222")] = pageWithPrice("22.00");
    // The list is rebuilt while the first page is on its way: row 1 now holds another item.
    beforeAnswer = [this](const std::string& address) {
        if (address == us("111"))
            setRows({{"333", "3.00"}, {"222", "2.00"}});
    };
    runPass(false);
    EXPECT_EQ(table.cell(ColHighBid, 1), "3.00");
    EXPECT_EQ(table.cell(ColHighBid, 2), "22.00");
}

TEST_F(PricePassTest, ThreeFailuresForAnItemThatLeftTheRowTouchNoCell) {
    setRows({{"111", "1.00"}});
    beforeAnswer = [this](const std::string& address) {
        if (address == de("111"))
            setRows({{"333", "3.00"}});
    };
    runPass(false);
    EXPECT_EQ(table.cell(ColHighBid, 1), "3.00");
    EXPECT_TRUE(written.empty());
}

TEST_F(PricePassTest, RowsWithoutAnItemAreSkippedButTheirEmptyHighBidMakesThePassDue) {
    setRows({{"", "", "", 100'000}, {"222", "2.00", "1 d", 100'000}});
    lastPriceRefresh = kNow - 10;
    pages[us("222")] = pageWithPrice("2.00");
    EXPECT_EQ(runPass(), PricePassOutcome::Done);
    EXPECT_EQ(asked, (std::vector<std::string>{us("222")}));
}

TEST_F(PricePassTest, EmptyListPassesFetchNothingAndSayDone) {
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(runPass(), PricePassOutcome::Done);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(statuses, (std::vector<std::string>{"0:Done refreshing prices."}));
}

TEST_F(PricePassTest, NothingDueMeansNoPassAndNoMessage) {
    setRows({{"111", "1.00", "ENDED", -500}, {"222", "2.00", "1 d", 100'000}});
    lastPriceRefresh = kNow - 200;
    EXPECT_EQ(runPass(), PricePassOutcome::NotRun);
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(statuses.empty());
    EXPECT_EQ(lastPriceRefresh.load(), kNow - 200);
    // The same table with a fixed interval is read every time.
    EXPECT_EQ(runPass(false), PricePassOutcome::Done);
    EXPECT_EQ(asked.size(), 6u); // no site answers: three attempts each
}

TEST_F(PricePassTest, AVariablePassReadsEveryRowOnceOneIsDue) {
    setRows({{"111", "1.00", "1 d", 100'000}, {"222", "2.00", "2 m", 100}});
    lastPriceRefresh = kNow - 10;
    runPass();
    EXPECT_EQ(asked.size(), 6u);
}

TEST_F(PricePassTest, PageErrorsShowTheirMessageAndPause) {
    setRows({{"111", "1.00"}, {"222", "2.00"}});
    pages[us("111")] = "<p>This listing was ended. It has been removed.</p>";
    pages[us("222")] = "<p>nothing to read</p>";
    runPass(false);
    EXPECT_EQ(statuses, (std::vector<std::string>{
                            "0:Refreshing price for item 111...", "0:Error 359 for 111...",
                            "0:Refreshing price for item 222...",
                            "0:Error 359: Current bid not found for item 2: 222",
                            "0:Done refreshing prices."}));
    EXPECT_EQ(pauses, (std::vector<int>{1000, 1000}));
}

TEST_F(PricePassTest, StoppingEndsThePassBeforeTheNextRequest) {
    setRows({{"111", "1.00"}, {"222", "2.00"}});
    beforeAnswer = [this](const std::string&) { stop = true; };
    EXPECT_EQ(runPass(false), PricePassOutcome::Abandoned);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(table.cell(ColHighBid, 1), "1.00");
}

TEST_F(PricePassTest, ClosingProgramAbandonsThePass) {
    setRows({{"111", "1.00"}});
    closing = true;
    EXPECT_EQ(runPass(false), PricePassOutcome::Abandoned);
    EXPECT_TRUE(asked.empty());
}

} // namespace
