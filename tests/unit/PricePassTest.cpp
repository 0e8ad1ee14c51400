#include "prices/PricePass.h"

#include "prices/ItemPageHistory.h"
#include "table/SnipeTable.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <optional>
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

std::string pageWithoutPrice() {
    return "<p>nothing to read</p>";
}

// A pass with everything around it faked: the "window" runs steps at once, pages come from a
// table of addresses, and every call is recorded.
class PricePassTest : public ::testing::Test {
protected:
    // The table rebuilt from the service's lists, as the window rebuilds it.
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
        pageReads.showInRebuiltTable(table);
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
            if (const auto answer = answers.find(address); answer != answers.end())
                return answer->second;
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
        h.serverNow = [this] { return now; };
        return h;
    }

    // The items whose pages were asked for, in order, each attempt on the first site once.
    std::vector<std::string> itemsAsked() const {
        std::vector<std::string> items;
        for (const std::string& address : asked)
            if (address.starts_with(sites.usUrl))
                items.push_back(address.substr(address.find("item=") + 5));
        return items;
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
    ItemPageHistory pageReads;
    PriceRefreshState state{lastPriceRefresh, priceRefreshRow, priceChanged, pageReads};

    std::int32_t now = kNow;                     // the service clock
    std::map<std::string, std::string> pages;    // UTF-8 pages that answer with 200
    std::map<std::string, HttpResponse> answers; // whole answers, before `pages`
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
    EXPECT_EQ(priceRefreshRow.load(), 1);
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
    pageReads.recordRead("222", kNow - 10, "2.00");
    EXPECT_EQ(runPass(), PricePassOutcome::Done);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(statuses, (std::vector<std::string>{"0:Done refreshing prices."}));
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
    pageReads.recordRead("222", kNow - 200, "2.00");
    EXPECT_EQ(runPass(), PricePassOutcome::NotRun);
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(statuses.empty());
    EXPECT_EQ(lastPriceRefresh.load(), kNow - 200);
    // The same table with a fixed interval is read every time.
    EXPECT_EQ(runPass(false), PricePassOutcome::Done);
    EXPECT_EQ(asked.size(), 6u); // no site answers: three attempts each
}

TEST_F(PricePassTest, TheDueRowEndingSoonestIsReadFirst) {
    setRows({{"111", "1.00", "1 d", 86'400},
             {"222", "2.00", "2 m", 120},
             {"333", "3.00", "ENDED", -500},
             {"444", "4.00", "10 m", 600}});
    for (const char* id : {"111", "222", "333", "444"})
        pages[us(id)] = pageWithPrice("5.00");
    EXPECT_EQ(runPass(), PricePassOutcome::Done);
    // Long over: 333 is never read.
    EXPECT_EQ(itemsAsked(), (std::vector<std::string>{"222", "444", "111"}));
    EXPECT_EQ(statuses, (std::vector<std::string>{"0:Refreshing price for item 222...",
                                                  "0:Refreshing price for item 444...",
                                                  "0:Refreshing price for item 111...",
                                                  "0:Done refreshing prices."}));
    EXPECT_EQ(table.cell(ColHighBid, 2), "5.00");
    EXPECT_EQ(table.cell(ColHighBid, 3), "3.00");
    EXPECT_EQ(priceRefreshRow.load(), 1);
    EXPECT_EQ(repaints, 1);
}

// Each row waits its own interval from its own last read: the auction about to end is read at
// every pass, the others as their time left says.
TEST_F(PricePassTest, ARowReadRecentlyIsNotReadAgainUntilItsIntervalHasPassed) {
    setRows({{"111", "1.00", "1 d", 86'400},
             {"222", "2.00", "10 m", 600},
             {"333", "3.00", "2 m", 120}});
    for (const char* id : {"111", "222", "333"})
        pages[us(id)] = pageWithPrice("1.00");
    const struct {
        std::int32_t at; // seconds after the first pass
        std::vector<std::string> read;
    } steps[] = {
        {0, {"333", "222", "111"}},
        {4, {}},
        {5, {"333"}},
        {30, {"333"}},
        {61, {"333", "222"}},
        {100, {"333"}},
        {250, {"222"}}, // 333 ended more than two minutes ago
        {301, {"111"}},
        {310, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.at);
        now = kNow + step.at;
        asked.clear();
        EXPECT_EQ(runPass(), step.read.empty() ? PricePassOutcome::NotRun : PricePassOutcome::Done);
        EXPECT_EQ(itemsAsked(), step.read);
    }
}

TEST_F(PricePassTest, FixedIntervalsReadEveryRowInTheTablesOrderEachTime) {
    setRows({{"111", "1.00", "1 d", 86'400}, {"222", "2.00", "2 m", 120}});
    pages[us("111")] = pageWithPrice("1.00");
    pages[us("222")] = pageWithPrice("2.00");
    EXPECT_EQ(runPass(), PricePassOutcome::Done);
    for (int pass = 0; pass < 2; ++pass) {
        asked.clear();
        EXPECT_EQ(runPass(false), PricePassOutcome::Done);
        EXPECT_EQ(itemsAsked(), (std::vector<std::string>{"111", "222"}));
    }
    EXPECT_EQ(priceRefreshRow.load(), 3);
}

// A rebuild puts the snipes in other rows: what was read is known by item id, and the price
// goes to the row that holds the item now.
TEST_F(PricePassTest, ARebuiltTableKeepsEachItemsLastReadByItemId) {
    setRows({{"111", "1.00", "10 m", 600}, {"222", "2.00", "1 d", 86'400}});
    pages[us("111")] = pageWithPrice("1.50");
    pages[us("222")] = pageWithPrice("2.50");
    pages[us("333")] = pageWithPrice("3.50");
    EXPECT_EQ(runPass(), PricePassOutcome::Done);

    setRows({{"333", "3.00", "1 d", 86'400},
             {"222", "2.00", "1 d", 86'400},
             {"111", "1.00", "10 m", 600}});
    EXPECT_EQ(table.cell(ColHighBid, 3), "1.50");
    now = kNow + 30;
    asked.clear();
    EXPECT_EQ(runPass(), PricePassOutcome::Done);
    EXPECT_EQ(itemsAsked(), (std::vector<std::string>{"333"}));
    EXPECT_EQ(priceRefreshRow.load(), 1);

    pages[us("111")] = pageWithPrice("1.75");
    now = kNow + 61;
    asked.clear();
    EXPECT_EQ(runPass(), PricePassOutcome::Done);
    EXPECT_EQ(itemsAsked(), (std::vector<std::string>{"111"}));
    EXPECT_EQ(priceRefreshRow.load(), 3);
    EXPECT_EQ(table.cell(ColHighBid, 3), "1.75");
    EXPECT_EQ(table.cell(ColHighBid, 1), "3.50");
}

// Pages take time: the rows are judged again before each one. An auction that enters its last
// three minutes during the pass is read again once its few seconds have passed, before the
// rows that end later.
TEST_F(PricePassTest, RowsAreJudgedAgainBeforeEveryPage) {
    setRows({{"501", "1.00", "1 d", 86'400},
             {"502", "1.00", "1 d", 86'401},
             {"503", "1.00", "1 d", 86'402},
             {"504", "1.00", "1 d", 86'403},
             {"400", "1.00", "3 m", 185}});
    for (const char* id : {"400", "501", "502", "503", "504"})
        pages[us(id)] = pageWithPrice("1.00");
    beforeAnswer = [this](const std::string&) { now += 2; };
    EXPECT_EQ(runPass(), PricePassOutcome::Done);
    // Read at 2 s, in its last three minutes from 5 s, due again at 7 s: the step at 8 s.
    // Five rows, five pages: 504 waits for the next pass.
    EXPECT_EQ(itemsAsked(), (std::vector<std::string>{"400", "501", "502", "503", "400"}));
    asked.clear();
    EXPECT_EQ(runPass(), PricePassOutcome::Done);
    EXPECT_EQ(itemsAsked(), (std::vector<std::string>{"504"}));
}

// Rows that fall due faster than their pages come would keep a pass going for ever, and the
// pass asked for after a refresh of the list waits for it.
TEST_F(PricePassTest, APassReadsNoMorePagesThanTheTableHasRows) {
    setRows({{"111", "1.00", "1 m", 60}, {"222", "2.00", "1 m", 61}});
    pages[us("111")] = pageWithPrice("1.00");
    pages[us("222")] = pageWithPrice("2.00");
    beforeAnswer = [this](const std::string&) { now += 10; };
    EXPECT_EQ(runPass(), PricePassOutcome::Done);
    EXPECT_EQ(itemsAsked(), (std::vector<std::string>{"111", "222"}));
}

// A page that no site answers counts for the interval as a read does: the sites are not asked
// again at every pass for an item a day away.
TEST_F(PricePassTest, AnUnansweredItemWaitsItsIntervalToo) {
    setRows({{"111", "1.00", "1 d", 86'400}});
    EXPECT_EQ(runPass(), PricePassOutcome::Done);
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(table.cell(ColHighBid, 1), "N/A");
    asked.clear();
    now = kNow + 60;
    EXPECT_EQ(runPass(), PricePassOutcome::NotRun);
    now = kNow + 301;
    EXPECT_EQ(runPass(), PricePassOutcome::Done);
    EXPECT_EQ(asked.size(), 3u);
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

// A page that answered but showed no price the readers accept leaves "High Bid" empty. Once
// read, the row is due only by its time left, like any other: an auction a day away makes the
// next pass wait five minutes, also after the table was rebuilt with the empty cell again.
TEST_F(PricePassTest, ARowWhosePageWasReadIsNotDueForItsEmptyHighBid) {
    const struct {
        const char* what;
        HttpResponse answer;
    } cases[] = {
        {"a struck-through price only",
         {200, "text/html",
          "<div data-testid=\"x-price-primary\"><span class=\"ux-textspans--STRIKETHROUGH\">"
          "US $5.00</span></div>"}},
        {"an error page", {503, "text/html", "<html><h1>Service Unavailable</h1></html>"}},
        {"a removed listing", {200, "text/html", "This listing (111) has been removed."}},
        {"a label without a price", {200, "text/html", "Current bid: soon"}},
        {"an unknown charset", {200, "text/html; charset=x-none", pageWithPrice("5.00")}},
        {"a page over its size limit", {200, "text/html", "", BodyProblem::TooLarge}},
        {"a page that could not be decompressed",
         {200, "text/html", "", BodyProblem::NotDecompressible}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pageReads = ItemPageHistory();
        answers.clear();
        answers[us("111")] = c.answer;
        setRows({{"111", "", "1 d", 86'400}});
        now = kNow;
        asked.clear();
        EXPECT_EQ(runPass(), PricePassOutcome::Done);
        EXPECT_EQ(asked, (std::vector<std::string>{us("111")}));
        EXPECT_EQ(table.cell(ColHighBid, 1), "");

        asked.clear();
        EXPECT_EQ(runPass(), PricePassOutcome::NotRun);
        setRows({{"111", "", "1 d", 86'400}});
        EXPECT_EQ(runPass(), PricePassOutcome::NotRun);
        EXPECT_TRUE(asked.empty());

        // Its time still counts: five minutes on, the day-away auction is due again.
        now = kNow + 301;
        EXPECT_EQ(runPass(), PricePassOutcome::Done);
        EXPECT_EQ(asked.size(), 1u);
    }
}

TEST_F(PricePassTest, AnEmptyHighBidWhosePageNeverAnsweredKeepsThePassDue) {
    setRows({{"111", "", "1 d", 86'400}, {"222", "", "1 d", 86'400}});
    pages[us("222")] = pageWithoutPrice();
    EXPECT_EQ(runPass(), PricePassOutcome::Done);
    // No site answered for 111: "N/A" now, which no longer counts as empty.
    EXPECT_EQ(table.cell(ColHighBid, 1), "N/A");
    asked.clear();
    EXPECT_EQ(runPass(), PricePassOutcome::NotRun);
    // The service lists it with an empty high bid again: its page is still unread. 222, read
    // a moment ago, is left to its interval.
    setRows({{"111", "", "1 d", 86'400}, {"222", "", "1 d", 86'400}});
    EXPECT_EQ(runPass(), PricePassOutcome::Done);
    EXPECT_EQ(asked, (std::vector<std::string>{us("111"), motors("111"), de("111")}));
}

TEST_F(PricePassTest, APageTooLargeOrNotDecompressibleIsUnreadable) {
    for (const BodyProblem problem : {BodyProblem::TooLarge, BodyProblem::NotDecompressible}) {
        SCOPED_TRACE(static_cast<int>(problem));
        setRows({{"111", "12.50"}});
        answers[us("111")] = HttpResponse{200, "text/html", "", problem};
        statuses.clear();
        pauses.clear();
        EXPECT_EQ(runPass(false), PricePassOutcome::Done);
        EXPECT_EQ(statuses, (std::vector<std::string>{"0:Refreshing price for item 111...",
                                                      "1:Could not connect to Vemlo (3).",
                                                      "0:Done refreshing prices."}));
        EXPECT_TRUE(pauses.empty());
        EXPECT_EQ(table.cell(ColHighBid, 1), "12.50");
    }
}

// The service's lists carry their own high bids, older than what the item pages showed: a
// rebuilt table keeps each page's last price until the page is read again.
TEST_F(PricePassTest, ARebuiltTableShowsThePriceLastReadFromEachPage) {
    setRows({{"111", "10.00"}, {"222", "20.00"}, {"333", "30.00"}});
    pages[us("111")] = pageWithPrice("12.50");
    pages[us("222")] = pageWithoutPrice();
    // 333: no site answers.
    runPass(false);
    EXPECT_EQ(table.cell(ColHighBid, 1), "12.50");

    const std::vector<Row> listed = {
        {"444", "44.00"}, {"111", "11.00"}, {"222", "21.00"}, {"333", "31.00"}};
    setRows(listed);
    EXPECT_EQ(table.cell(ColHighBid, 1), "44.00"); // never read
    EXPECT_EQ(table.cell(ColHighBid, 2), "12.50"); // its page's price, not the service's
    EXPECT_EQ(table.cell(ColHighBid, 3), "21.00"); // its page showed no price
    EXPECT_EQ(table.cell(ColHighBid, 4), "31.00"); // its page never answered

    // A read that finds no price changes nothing; a new price is kept from then on.
    pages[us("111")] = pageWithoutPrice();
    runPass(false);
    setRows(listed);
    EXPECT_EQ(table.cell(ColHighBid, 2), "12.50");
    pages[us("111")] = pageWithPrice("13.00");
    runPass(false);
    setRows(listed);
    EXPECT_EQ(table.cell(ColHighBid, 2), "13.00");

    // A row without a time left is left alone, as the reading leaves it.
    setRows({{"111", "11.00", ""}});
    EXPECT_EQ(table.cell(ColHighBid, 1), "11.00");
}

// Only a page read as text in which neither reader found a price is handed on for keeping, as
// the text the readers read, outside the window's steps; the statuses and pauses are the same
// whether it is kept or not.
TEST_F(PricePassTest, APageNeitherReaderCanReadIsHandedOnForKeeping) {
    struct Kept {
        std::string itemId;
        std::string page;
        PageReadKind outcome;
        bool operator==(const Kept&) const = default;
    };
    const struct {
        const char* what;
        HttpResponse answer;
        std::optional<Kept> kept;
    } cases[] = {
        {"no label",
         {200, "text/html", "<p>nothing to read</p>"},
         Kept{"111", "<p>nothing to read</p>", PageReadKind::NoLabel}},
        {"a label without a price",
         {200, "text/html", "Current bid: soon"},
         Kept{"111", "Current bid: soon", PageReadKind::NoPriceStart}},
        {"an error page",
         {503, "text/html", "<h1>Service Unavailable</h1>"},
         Kept{"111", "<h1>Service Unavailable</h1>", PageReadKind::NoLabel}},
        {"a page in Windows-1252, kept as the UTF-8 the readers read",
         {200, "text/html; charset=windows-1252", "<p>Caf\xE9</p>"},
         Kept{"111", "<p>Caf\xC3\xA9</p>", PageReadKind::NoLabel}},
        {"a price", {200, "text/html", pageWithPrice("5.00")}, std::nullopt},
        {"a removed listing",
         {200, "text/html", "This listing (111) has been removed."},
         std::nullopt},
        {"an unknown charset", {200, "text/html; charset=x-none", "<p>nothing</p>"}, std::nullopt},
        {"a page over its size limit", {200, "text/html", "", BodyProblem::TooLarge}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        answers.clear();
        answers[us("111")] = c.answer;

        setRows({{"111", "1.00"}});
        statuses.clear();
        pauses.clear();
        runPass(false);
        const std::vector<std::string> statusesUnkept = statuses;
        const std::vector<int> pausesUnkept = pauses;

        setRows({{"111", "1.00"}});
        statuses.clear();
        pauses.clear();
        std::vector<Kept> kept;
        bool insideWindow = false;
        PricePassHooks h = hooks();
        h.onWindow = [&](const std::function<void()>& fn) {
            insideWindow = true;
            fn();
            insideWindow = false;
            return true;
        };
        h.keepUnreadablePage = [&](const std::string& itemId, const std::string& page,
                                   PageReadKind outcome) {
            EXPECT_FALSE(insideWindow);
            kept.push_back({itemId, page, outcome});
        };
        EXPECT_EQ(runPricePass(table, false, sites, state, h), PricePassOutcome::Done);

        EXPECT_EQ(kept, c.kept ? std::vector<Kept>{*c.kept} : std::vector<Kept>{});
        EXPECT_EQ(statuses, statusesUnkept);
        EXPECT_EQ(pauses, pausesUnkept);
    }
}

} // namespace
