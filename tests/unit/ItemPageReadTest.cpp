/*
 * Runs item pages through the price reading and checks the finding and what it does to a table
 * row. readItemPage() takes a body, its content type and the row's cells, and its outcome carries
 * the kind of finding, the price text, the resulting "High Bid", and the status message and pause.
 * A price after a bid label comes first; failing that, a shown price element or structured data
 * can supply one, and otherwise the label reading's error stands. One test calls
 * findItemPagePrice() with a whole response, because problems in taking the body are reported
 * there. The cases go from small made-up pages through damaged and huge ones to stored real pages.
 */
#include "prices/ItemPageRead.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const std::string kAuction = "<div>Current bid: US $12.50</div>";

// The row number 3 and the item id come back in the expected status messages, so changing them
// here means changing those texts. The time to end must not be empty by default, because a row
// without time left keeps its old "High Bid". Note that the two arguments stand in the opposite
// order in the struct.
PriceRowCells rowCells(std::string_view highBid, std::string_view timeToEnd = "1 m, 0 s") {
    return {3, "123456789012", timeToEnd, highBid};
}

TEST(ApplyPageFindingTest, OutcomeOfEachKindOfPage) {
    // A page that gives a price has no panel, no message and no pause. An unreadable page reports
    // to the service panel without a pause, while the other failures report to the price panel and
    // ask for 1,000 milliseconds. The removed listing also contains a label and a price, which
    // shows that the removal notice outweighs them.
    const struct {
        const char* what;
        std::string body;
        std::string contentType;
        PriceRowCells row;
        PageReadKind kind;
        // After a failure this equals the cell the row came with. After a price it is the new
        // text, even an empty one: "&#163; 12.50" has a space right behind the pound sign, which
        // gives an empty price that replaces "12.50".
        std::string highBidAfter;
        // True only when the cell text differs afterwards. Reading "12.50" over "12.50" is a
        // successful price without a change, and so is a price for a row with no time left.
        bool priceChanged;
        std::optional<int> panel;
        std::string status;
        int pause;
    } cases[] = {
        {"an unknown charset", kAuction, "text/html; charset=x-no-such-charset", rowCells("1.00"),
         PageReadKind::Unreadable, "1.00", false, kServicePanel, "Could not connect to Vemlo (3).",
         0},
        {"a removed listing", "This listing (123) has been removed. Current bid: US $1",
         "text/html", rowCells("1.00"), PageReadKind::Unavailable, "1.00", false, kPricePanel,
         "Error 359 for 123456789012...", 1000},
        {"no label names the row number", "<html>Sorry</html>", "", rowCells(""),
         PageReadKind::NoLabel, "", false, kPricePanel,
         "Error 359: Current bid not found for item 3: 123456789012", 1000},
        {"an empty body", "", "", rowCells("N/A"), PageReadKind::NoLabel, "N/A", false, kPricePanel,
         "Error 359: Current bid not found for item 3: 123456789012", 1000},
        {"a label but no price start", "Current bid: soon", "", rowCells("1.00"),
         PageReadKind::NoPriceStart, "1.00", false, kPricePanel, "Error 360 for 123456789012",
         1000},
        {"a new price", kAuction, "text/html; charset=utf-8", rowCells("11.00"),
         PageReadKind::Price, "12.50", true, std::nullopt, "", 0},
        {"the same price again", kAuction, "", rowCells("12.50"), PageReadKind::Price, "12.50",
         false, std::nullopt, "", 0},
        {"N/A is replaced", kAuction, "", rowCells("N/A"), PageReadKind::Price, "12.50", true,
         std::nullopt, "", 0},
        {"no time left keeps the cell", kAuction, "", rowCells("11.00", ""), PageReadKind::Price,
         "11.00", false, std::nullopt, "", 0},
        {"an empty price text is written", "Current bid: &#163; 12.50", "", rowCells("12.50"),
         PageReadKind::Price, "", true, std::nullopt, "", 0},
        {"the shown price of a page without a label",
         "<div data-testid=\"x-price-primary\"><span>US $143.50</span></div>", "", rowCells(""),
         PageReadKind::PagePrice, "143.50", true, std::nullopt, "", 0},
        {"latin-1 page",
         "Current bid: \xA3"
         "5.00 GBP",
         "text/html; charset=ISO-8859-1", rowCells(""), PageReadKind::Price, "5.00", true,
         std::nullopt, "", 0},
    };
    for (const auto& c : cases) {
        const PageReadOutcome outcome = readItemPage(c.body, c.contentType, c.row);
        EXPECT_EQ(outcome.kind, c.kind) << c.what;
        EXPECT_EQ(outcome.highBid, c.highBidAfter) << c.what;
        EXPECT_EQ(outcome.priceChanged, c.priceChanged) << c.what;
        EXPECT_EQ(outcome.statusPanel, c.panel) << c.what;
        EXPECT_EQ(outcome.statusText, c.status) << c.what;
        EXPECT_EQ(outcome.pauseMilliseconds, c.pause) << c.what;
    }
}

TEST(ApplyPageFindingTest, PriceTextIsGivenEvenWhenTheCellStays) {
    // The outcome keeps the page's price and the cell's text apart: with an empty time to end the
    // price is "12.50" while the cell stays "9".
    const PageReadOutcome outcome = readItemPage(kAuction, "", rowCells("9", ""));
    EXPECT_EQ(outcome.price, "12.50");
    EXPECT_EQ(outcome.highBid, "9");
}

// The most hostile pages: each ends with one of the findings, inside the text.
TEST(ItemPageBadInputTest, EachGivesAnOutcome) {
    std::string huge(20u << 20, 'x');
    // The label is 12 characters long and takes the place of the last 12, so the size stays at 20
    // MB and no byte follows the label. It is found, but no price can start after it.
    huge.replace(huge.size() - 12, 12, "Current bid:");
    std::string hugeShown(20u << 20, '<');
    // The attribute is exactly 27 characters, so it overwrites as many and the rest stays an
    // unbroken run of opening brackets, with no tag that ever closes.
    hugeShown.replace(0, 27, "data-testid=x-price-primary");
    // Price does not promise a text: a pound reference at the very end is a price start with
    // nothing behind it, so the kind is Price and the text empty. The NUL case passes its length
    // of 20, since a string built from the pointer alone would end at the first NUL. Some literals
    // are split so that a digit after an escape is not taken into it, as "\0" followed by "7"
    // would become one character. Nesting of 1,000 brackets is still read, but 100,000 is beyond
    // the limit.
    const struct {
        const char* what;
        std::string body;
        std::string contentType;
        PageReadKind kind;
        std::string price;
    } cases[] = {
        {"empty body", "", "", PageReadKind::NoLabel, ""},
        {"20 MB with the label in its last bytes", huge, "", PageReadKind::NoPriceStart, ""},
        {"20 MB of tags after a price element", hugeShown, "", PageReadKind::NoLabel, ""},
        {"a label in the last byte", "<p>Verkauft f", "", PageReadKind::NoPriceStart, ""},
        {"an anchor at the window's end",
         "Current bid:" + std::string(1003, ' ') + "itemprop=\"price\"", "",
         PageReadKind::NoPriceStart, ""},
        {"a marker cut by the page's end", "Current bid: US", "", PageReadKind::NoPriceStart, ""},
        {"a prefix marker cut by the page's end", "Current bid: AU</fo", "",
         PageReadKind::NoPriceStart, ""},
        {"a pound reference at the end", "Current bid: &#163;", "", PageReadKind::Price, ""},
        {"no digit anywhere after the start", "Current bid: GBP -.-", "",
         PageReadKind::NoPriceStart, ""},
        {"NUL bytes",
         std::string("\0Current bid:\0GBP\0"
                     "7\0",
                     20),
         "", PageReadKind::Price, "7"},
        {"invalid UTF-8 around a pound sign",
         "Current bid: \xC2\xC2\xA3"
         "8\xFF\xFE",
         "", PageReadKind::Price, "8"},
        {"a pound sign cut by the page's end", "Current bid: \xC2", "", PageReadKind::NoPriceStart,
         ""},
        {"an unknown charset", "Current bid: US $1", "text/html; charset=x-none",
         PageReadKind::Unreadable, ""},
        {"a charset that names a path", "Current bid: US $1", "text/html; charset=../../x",
         PageReadKind::Unreadable, ""},
        {"structured data that is not well formed",
         "<script type=\"application/ld+json\">{\"offers\": {\"price\": ]]}", "",
         PageReadKind::NoLabel, ""},
        {"structured data that nests deep",
         "<script type=\"application/ld+json\">{\"offers\":" + std::string(1000, '[') +
             "{\"price\":\"5.25\"",
         "", PageReadKind::PagePrice, "5.25"},
        {"structured data that nests without end is looked at only so far",
         "<script type=\"application/ld+json\">{\"offers\":" + std::string(100000, '[') +
             "{\"price\":\"5.25\"",
         "", PageReadKind::NoLabel, ""},
        {"structured data cut after its key",
         "<script type=\"application/ld+json\">{\"offers\":{\"price\"", "", PageReadKind::NoLabel,
         ""},
        {"a price element cut in its tag", "<div data-testid=x-price-primary", "",
         PageReadKind::NoLabel, ""},
        {"a price element in an open comment", "<div data-testid=x-price-primary><!-- 5.00", "",
         PageReadKind::NoLabel, ""},
        {"a price element at the very start", "data-testid=x-price-primary>US $3.10</div>", "",
         PageReadKind::PagePrice, "3.10"},
    };
    for (const auto& c : cases) {
        const PageReadOutcome outcome =
            readItemPage(c.body, c.contentType, {1, "1", "1 m, 0 s", "old"});
        EXPECT_EQ(outcome.kind, c.kind) << c.what;
        // Where no price is found, the price text must be empty and not the row's "old".
        EXPECT_EQ(outcome.price, c.price) << c.what;
    }
}

// A price of any length would go whole into the cell: past 32 characters it is no price, for
// the label reading (its message for a missing price start) and for the shown price alike.
TEST(ItemPageBadInputTest, APriceLongerThanAnyPriceIsNoPrice) {
    const std::string digits(40, '1');
    const std::string shown = "<div data-testid=x-price-primary><span>US $";
    const std::string structured =
        "<script type=\"application/ld+json\">{\"offers\": {\"price\": \"";
    // A price that is too long is passed over and the next source is tried: 40 digits after the
    // label give way to the shown 7.50, and 40 shown digits to the structured 5.25. With nothing
    // left, the error tells whether a label was there, 360 with one and 359 without. The last case
    // sits on the limit, with 29 nines and ".00" making 32 characters.
    const struct {
        const char* what;
        std::string body;
        PageReadKind kind;
        std::string highBid;
        std::string status;
    } cases[] = {
        {"after the label", "Current bid: US $" + digits, PageReadKind::NoPriceStart, "old",
         "Error 360 for 123456789012"},
        {"after the label, with a shown price", "Current bid: US $" + digits + shown + "7.50",
         PageReadKind::PagePrice, "7.50", ""},
        {"shown, with structured data after it",
         shown + digits + "</span></div>" + structured + "5.25\"}}</script>",
         PageReadKind::PagePrice, "5.25", ""},
        {"shown, 8 million digits", shown + std::string(8'000'000, '9') + "</span></div>",
         PageReadKind::NoLabel, "old", "Error 359: Current bid not found for item 3: 123456789012"},
        {"in structured data", structured + digits + "\"}}</script>", PageReadKind::NoLabel, "old",
         "Error 359: Current bid not found for item 3: 123456789012"},
        {"32 characters are a price", shown + std::string(29, '9') + ".00</span></div>",
         PageReadKind::PagePrice, std::string(29, '9') + ".00", ""},
    };
    for (const auto& c : cases) {
        const PageReadOutcome outcome = readItemPage(c.body, "", rowCells("old"));
        EXPECT_EQ(outcome.kind, c.kind) << c.what;
        EXPECT_EQ(outcome.highBid, c.highBid) << c.what;
        // A price from a later source also clears the label's error, so the status is empty there
        // although the label reading failed.
        EXPECT_EQ(outcome.statusText, c.status) << c.what;
    }
}

TEST(ItemPageBadInputTest, AnAnswerWhoseBodyCouldNotBeTakenIsUnreadable) {
    // The first row is the control: the same body gives a price when there is no problem, so the
    // other two rows fail because of the problem alone. The response status is 200 in all of them.
    const struct {
        BodyProblem problem;
        PageReadKind kind;
    } cases[] = {
        {BodyProblem::None, PageReadKind::Price},
        {BodyProblem::TooLarge, PageReadKind::Unreadable},
        {BodyProblem::NotDecompressible, PageReadKind::Unreadable},
    };
    for (const auto& c : cases) {
        // The transport leaves the body empty when it could not take it; a body is kept here
        // only to show that it is not looked at.
        HttpResponse page{200, "text/html", kAuction, c.problem};
        // The response is handed over here and must not be used afterwards, which is why the
        // message takes the problem from the case. Each round builds a new response.
        EXPECT_EQ(findItemPagePrice(std::move(page)).kind, c.kind) << static_cast<int>(c.problem);
    }
}

// Gives nothing when the file cannot be opened, whereas an empty file gives an empty text. Binary
// mode keeps line ends and other bytes as they are stored.
std::optional<std::string> readTestPage(const std::string& name) {
    const std::filesystem::path path =
        std::filesystem::path(VEMLO_TESTDATA_DIR) / "ebay-pages" / (name + ".html");
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// Real eBay pages, read with an empty "High Bid" as the refresh would read them.
TEST(RealItemPagesTest, PriceOfEachPage) {
    // A missing folder skips the test, but once the folder exists each listed page is required:
    // the first one that cannot be opened fails the test and ends it.
    if (!std::filesystem::is_directory(std::filesystem::path(VEMLO_TESTDATA_DIR) / "ebay-pages"))
        GTEST_SKIP() << "no eBay test pages in " << VEMLO_TESTDATA_DIR;
    // Prices keep the notation of their page, without the currency: "3,500.00" and "164,00" are
    // both expected unconverted. The row starts with an empty "High Bid", so an empty text in this
    // table means that the cell was left alone.
    const struct {
        const char* page;
        PageReadKind kind;
        const char* highBid;
    } cases[] = {
        {"us-auction-01", PageReadKind::Price, "580.00"},
        {"us-auction-fragment-01", PageReadKind::PagePrice, "143.50"},
        {"us-auction-fragment-02", PageReadKind::PagePrice, "34.00"},
        {"us-bin-01", PageReadKind::PagePrice, "349.99"},
        {"us-bin-02", PageReadKind::PagePrice, "394.77"},
        {"us-bin-03", PageReadKind::PagePrice, "185.99"},
        {"us-bin-04", PageReadKind::PagePrice, "187.95"},
        {"us-bin-05", PageReadKind::PagePrice, "49.95"},
        {"us-bin-06", PageReadKind::PagePrice, "29.99"},
        {"us-bin-eur-01", PageReadKind::PagePrice, "3,500.00"},
        {"us-bin-fragment-01", PageReadKind::PagePrice, "5.99"},
        {"uk-auction-fragment-01", PageReadKind::PagePrice, "107.08"},
        {"uk-sold-auction-fragment-01", PageReadKind::PagePrice, "47.10"},
        {"uk-sold-auction-fragment-02", PageReadKind::PagePrice, "47.10"},
        {"uk-ended-unsold-fragment-01", PageReadKind::PagePrice, "52.70"},
        {"uk-ended-unsold-fragment-02", PageReadKind::PagePrice, "52.70"},
        {"de-bin-01", PageReadKind::PagePrice, "164,00"},
        {"de-sold-fragment-01", PageReadKind::PagePrice, "84,90"},
        {"at-bin-fragment-01", PageReadKind::PagePrice, "200,00"},
        // Only a struck-through price, or none at all: the label reading's message stands.
        {"us-bin-fragment-02", PageReadKind::NoLabel, ""},
        {"uk-sold-bestoffer-fragment-01", PageReadKind::NoLabel, ""},
        {"us-ended-bestoffer-01", PageReadKind::NoPriceStart, ""},
        {"us-error-01", PageReadKind::NoLabel, ""},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> body = readTestPage(c.page);
        ASSERT_TRUE(body) << c.page;
        const PageReadOutcome outcome =
            readItemPage(*body, "text/html; charset=utf-8", {1, "1", "1 m, 0 s", ""});
        EXPECT_EQ(outcome.kind, c.kind) << c.page << ": " << pageReadKindName(outcome.kind);
        EXPECT_EQ(outcome.highBid, c.highBid) << c.page;
    }
}

} // namespace
