/*
 * Checks how a price is read out of an auction page, from the label that announces the bid to the
 * characters of the number. The functions under test build on one another: a page is first checked
 * for being unavailable, then a bid label is located, then the place where the price starts after
 * it, and last the run of digits there. Most tests are tables of small pages that run through one
 * loop. The price start is also compared with a slow, literal search on random pages, so a faster
 * scan can be changed without changing its answers.
 */
#include "prices/PriceReader.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Filler for moving a marker to an exact distance from its label. The letter x starts no marker,
// label or anchor and is no digit, so only the length of the filler can affect a result.
std::string pad(std::size_t count) {
    return std::string(count, 'x');
}

// One full sentence is enough on its own, while the two removal texts count only together, in
// either order and with anything between them. "This listing (123) has been removed" is
// unavailable, but "has been removed from the basket" alone is not.
TEST(ListingUnavailableTest, NotForSaleOrBothRemovalTexts) {
    const struct {
        std::string page;
        bool unavailable;
    } cases[] = {
        {"<p>This item is not available for purchase on eBay United States</p>", true},
        {"This listing has ended.", false},
        {"It has been removed from the basket", false},
        {"has been removed ... This listing", true},
        {"This listing (123) has been removed", true},
        {"This item is not available for purchase on eBay", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isListingUnavailable(c.page), c.unavailable) << c.page;
}

// The order of the label list decides, not the order in the page. In "Startpreis: ... Aktuelles
// Gebot: 3" the second label is found, because it stands earlier in the list. Upper and lower case
// count: "Sold For:" goes before "Sold for:".
TEST(BidLabelTest, FirstLabelOfTheListThatOccursAtAll) {
    const struct {
        std::string page;
        const char* label; // the label found, or null for none
    } cases[] = {
        {"Sold For: 5 ... Current bid: 6", " bid:"},
        {"Verkauft f\xC3\xBCr ... Sold for: 3", "Sold for:"},
        {"Startpreis: ... Aktuelles Gebot: 3", "Aktuelles Gebot:"},
        {"Verkauft f ... Erfolgreiches Gebot:", "Erfolgreiches Gebot:"},
        {"Sold for: 1 Sold For: 2", "Sold For:"},
        {"Startpreis: 1", "Startpreis:"},
        {"Verkauft f", "Verkauft f"},
        {"Bid: 5 bid 5 -bid:5", nullptr}, // the label has a leading blank
        {"", nullptr},
    };
    for (const auto& c : cases) {
        // The expected answer is the first occurrence of the expected label, so the rows needn't
        // carry hand-counted positions. A null label must not reach find, which would read it as a
        // C string.
        const std::optional<std::size_t> expected =
            c.label ? std::optional<std::size_t>(c.page.find(c.label)) : std::nullopt;
        EXPECT_EQ(findBidLabel(c.page), expected) << c.page;
    }
}

struct LabelReadCase {
    const char* what;
    std::string page;
    PageReadKind kind;
    // Empty for every kind but Price, and empty for one case of Price too: a pound reference that
    // no digit follows directly. A caller can't take the kind Price as proof that there is text.
    std::string price;
};

// Compares both kind and price, so a row also proves that no price text is left over when the
// reading fails. The row's name goes into the message because many of the pages look alike.
void expectReads(const LabelReadCase& c) {
    const PageFinding finding = readPriceByLabel(c.page);
    EXPECT_EQ(finding.kind, c.kind) << c.what;
    EXPECT_EQ(finding.price, c.price) << c.what;
}

// One row for each marker form. PLN differs from the others in standing after its number, so the
// reading goes back to the last tag end: in "<span>123,45 PLN</span>" it starts right after
// "<span>" and gives 123,45.
TEST(ReadPriceByLabelTest, EveryCurrencyMarker) {
    const LabelReadCase cases[] = {
        {"EUR", "Current bid: EUR 12,34</b>", PageReadKind::Price, "12,34"},
        {"AUD", "Current bid: AUD 12.34", PageReadKind::Price, "12.34"},
        {"AU $", "Current bid: AU $12.34", PageReadKind::Price, "12.34"},
        {"AU</font> $", "Current bid: AU</font> $12.34", PageReadKind::Price, "12.34"},
        {"US $", "Current bid: US $1,234.56</span>", PageReadKind::Price, "1,234.56"},
        {"US</font> $", "Current bid: US</font> $12.34", PageReadKind::Price, "12.34"},
        {"GBP", "Current bid: GBP 12.34", PageReadKind::Price, "12.34"},
        {"C $", "Current bid: C $12.34", PageReadKind::Price, "12.34"},
        {"C</font>", "Current bid: C</font> $12.34", PageReadKind::Price, "12.34"},
        {"CHF", "Current bid: CHF 12.34", PageReadKind::Price, "12.34"},
        {"pound reference", "Current bid: &#163;12.50", PageReadKind::Price, "12.50"},
        {"pound reference then a blank", "Current bid: &#163; 12.50", PageReadKind::Price, ""},
        {"pound reference at the end", "Current bid: &#163;", PageReadKind::Price, ""},
        {"pound sign",
         "Current bid: <b>\xC2\xA3"
         "107.08</b>",
         PageReadKind::Price, "107.08"},
        {"MYR", "Current bid: MYR 12.34", PageReadKind::Price, "12.34"},
        {"PHP", "Current bid: PHP 12.34", PageReadKind::Price, "12.34"},
        {"PLN after its number", "Current bid: <span>123,45 PLN</span>", PageReadKind::Price,
         "123,45"},
        {"S$", "Current bid: S$ 12.34", PageReadKind::Price, "12.34"},
        {"SGD", "Current bid: SGD 12.34", PageReadKind::Price, "12.34"},
        {"INR", "Current bid: INR 12.34", PageReadKind::Price, "12.34"},
    };
    for (const auto& c : cases)
        expectReads(c);
}

// Distances count from the label's leading blank, so " bid:" itself takes 5 positions. With 490
// fillers the marker is at 495, within the 512 scanned positions; with 600 it is at 605 and is
// missed, though the window of 1024 still holds it.
TEST(ReadPriceByLabelTest, WindowAnchorsAndScan) {
    // The fallback element, used only when the scan meets no marker at all. It is searched for in
    // the whole rest of the page, so it is found even behind 1500 fillers.
    const std::string details = "<td id=\"DetailsCurrentBidValue\">42.00</td>";
    // The rows at the window's end add up exactly: 5 + 995 + 16 for the anchor + 4 fillers puts
    // "US $" at 1020 to 1023, the last four places of the window. One more filler cuts the marker
    // and it no longer counts. With 1003 fillers the anchor itself ends at 1024, which leaves an
    // empty scan.
    const LabelReadCase cases[] = {
        {"the first label of the list wins over an earlier later label",
         "Sold For: GBP 1.00 ... Current bid: US $2.00", PageReadKind::Price, "2.00"},
        {"an anchor moves the scan start past earlier markers",
         "Current bid: US $1.00 itemprop=\"price\" GBP 2.00", PageReadKind::Price, "2.00"},
        {"anchors are tried in their order, not by position",
         "Current bid: content=\"EUR\" EUR 3,00 itemprop=\"price\" US $4.00", PageReadKind::Price,
         "4.00"},
        {"content anchor skips its 13 characters", "Current bid: content=\"GBP\">5.00 GBP 6.00",
         PageReadKind::Price, "6.00"},
        {"an anchor past the window is not seen",
         "Current bid:" + pad(1100) + "itemprop=\"price\" US $5.00", PageReadKind::NoPriceStart,
         ""},
        {"a marker within 512 positions", "Current bid:" + pad(490) + "US $5.00",
         PageReadKind::Price, "5.00"},
        {"a marker past 512 positions but inside the window",
         "Current bid:" + pad(600) + "US $5.00", PageReadKind::NoPriceStart, ""},
        {"a marker that ends at the window's end",
         "Current bid:" + pad(995) + "itemprop=\"price\"" + pad(4) + "US $5.00",
         PageReadKind::Price, "5.00"},
        {"a marker cut by the window's end",
         "Current bid:" + pad(995) + "itemprop=\"price\"" + pad(5) + "US $5.00",
         PageReadKind::NoPriceStart, ""},
        {"an anchor at the window's end leaves nothing to scan",
         "Current bid:" + pad(1003) + "itemprop=\"price\"" + "US $5.00", PageReadKind::NoPriceStart,
         ""},
        {"no marker in the window: the details element later in the page",
         "Current bid:" + pad(1500) + details, PageReadKind::Price, "42.00"},
        {"a marker prefix whose full marker comes later in the page",
         "Current bid: AU</span> $5.00" + pad(2000) + "AU</font> $7.25", PageReadKind::Price,
         "7.25"},
        {"a marker prefix without its full marker gives no start, details or not",
         "Current bid: AU</span> $5.00" + details, PageReadKind::NoPriceStart, ""},
        {"US prefix without its full marker", "Current bid: US</span> $5.00",
         PageReadKind::NoPriceStart, ""},
        {"PLN at the scan start looks back to nothing",
         "Current bid: <b>3 itemprop=\"price\"PLN<b>7", PageReadKind::Price, "7"},
        {"PLN looks back no further than the scan start",
         "Current bid: <i>1 itemprop=\"price\" 2,50 PLN<", PageReadKind::Price, "2,50"},
        {"no digit after the start", "Current bid: US $ none", PageReadKind::NoPriceStart, ""},
        {"a label in the last bytes", "<html> bid:", PageReadKind::NoPriceStart, ""},
        {"a marker cut by the page's end", "Current bid: EU", PageReadKind::NoPriceStart, ""},
        {"no label", "<html>Price: US $5.00</html>", PageReadKind::NoLabel, ""},
        {"empty page", "", PageReadKind::NoLabel, ""},
        {"unavailable before the label", "This listing has been removed. Current bid: US $3.00",
         PageReadKind::Unavailable, ""},
        {"NUL bytes are plain characters", std::string("Current bid:") + '\0' + "US $" + '\0' + "9",
         PageReadKind::Price, "9"},
    };
    for (const auto& c : cases)
        expectReads(c);
}

// A page may come from anyone on the way: a price of millions of digits would go whole into
// the cell, and every repaint of it would hold up the window.
TEST(ReadPriceByLabelTest, APriceLongerThanAnyPriceIsNoPrice) {
    // The limit counts points and commas as well as digits: 29 digits and ".00" make 32 characters
    // and pass, 30 digits make 33 and fail. A run that is too long is refused whole, never cut to
    // a shorter, wrong price.
    const LabelReadCase cases[] = {
        {"32 characters", "Current bid: US $" + std::string(29, '1') + ".00", PageReadKind::Price,
         std::string(29, '1') + ".00"},
        {"33 characters", "Current bid: US $" + std::string(30, '1') + ".00",
         PageReadKind::NoPriceStart, ""},
        {"8 million digits", "Current bid: US $" + std::string(8'000'000, '1'),
         PageReadKind::NoPriceStart, ""},
        {"after the pound reference", "Current bid: &#163;" + std::string(40, '2'),
         PageReadKind::NoPriceStart, ""},
    };
    for (const auto& c : cases)
        expectReads(c);
}

TEST(FindPriceStartTest, GivesPagePositions) {
    const std::string page = "head Current bid: <b>US $7</b> ... US $8";
    // The label position is that of the blank before "bid:", here 12. The dereference relies on
    // the page holding a label.
    const std::size_t label = *findBidLabel(page);
    // The result counts from the start of the page, not from the label: 21 here. Label positions
    // at or past the page's end must give no start instead of throwing.
    EXPECT_EQ(FindPriceStart(page, label), page.find("US $"));
    EXPECT_EQ(FindPriceStart(page, page.size()), std::nullopt);
    EXPECT_EQ(FindPriceStart(page, page.size() + 10), std::nullopt);
}

// The price start as the reading has always defined it: every scanned position compared with
// every marker in turn. The reading passes over positions whose byte starts no marker; it must
// find the same start in every page.
std::optional<std::size_t> literalPriceStart(std::string_view page, std::size_t labelPosition) {
    // Two texts are needed because a short prefix can decide the match while the longer text gives
    // the answer. They differ only for "AU</", "US</" and "C</f"; with "AU</span>" the prefix
    // matches, and the full marker may then be found much later or not at all.
    struct Marker {
        std::string_view tested;
        std::string_view full;
        char answer; // 'f' first occurrence, 's' scanned position, 't' after the last tag
    };
    // Tried in this order, and the first one present in the window wins even if another stands
    // before it. The number is the anchor's own length, so that the currency code inside
    // content="GBP" isn't itself taken for a marker.
    static constexpr std::array<std::pair<std::string_view, std::size_t>, 6> anchors = {{
        {"itemprop=\"price\"", 16},
        {"content=\"GBP\"", 13},
        {"content=\"AUD\"", 13},
        {"content=\"EUR\"", 13},
        {"content=\"CAD\"", 13},
        {"content=\"CHF\"", 13},
    }};
    // No tested text is a prefix of another, so at most one row matches at a position and the
    // order of the rows doesn't affect the result. A new marker that breaks this would make the
    // order matter.
    static constexpr std::array<Marker, 18> markers = {{
        {"EUR", "EUR", 'f'},
        {"AUD", "AUD", 'f'},
        {"AU $", "AU $", 'f'},
        {"AU</", "AU</font> $", 'f'},
        {"US $", "US $", 'f'},
        {"US</", "US</font> $", 'f'},
        {"GBP", "GBP", 'f'},
        {"C $", "C $", 'f'},
        {"C</f", "C</font>", 'f'},
        {"CHF", "CHF", 'f'},
        {"163;", "163;", 'f'},
        {"\xC2\xA3", "\xC2\xA3", 's'},
        {"MYR", "MYR", 'f'},
        {"PHP", "PHP", 'f'},
        {"PLN<", "PLN<", 't'},
        {"S$ ", "S$ ", 'f'},
        {"SGD", "SGD", 'f'},
        {"INR ", "INR ", 'f'},
    }};
    // substr throws when its start lies past the end. A label exactly at the end is allowed and
    // gives an empty window.
    if (labelPosition > page.size())
        return std::nullopt;
    // Limits where anchors and markers are looked for. The later searches for a full marker or the
    // details element use the page itself and may go beyond it.
    const std::string_view window = page.substr(labelPosition, 1024);
    std::size_t scanStart = 0;
    for (const auto& [text, skip] : anchors) {
        if (const std::size_t at = window.find(text); at != std::string_view::npos) {
            scanStart = at + skip;
            break;
        }
    }
    const auto found = [](std::size_t at) -> std::optional<std::size_t> {
        return at == std::string_view::npos ? std::nullopt : std::optional<std::size_t>(at);
    };
    // The earliest position with a marker decides. The 512 positions count from the scan start, so
    // an anchor moves the whole stretch along, while the window's end still cuts it short.
    for (std::size_t scanned = scanStart; scanned < std::min(window.size(), scanStart + 512);
         ++scanned) {
        for (const Marker& marker : markers) {
            if (!window.substr(scanned).starts_with(marker.tested))
                continue;
            // A matched prefix ends the search even when its full text is nowhere to be found: the
            // answer is then none, without trying later markers or the details element.
            if (marker.answer == 'f')
                return found(page.find(marker.full, labelPosition + scanStart));
            if (marker.answer == 's')
                return labelPosition + scanned;
            // Without a tag end between scan start and marker, the answer is one past the scan
            // start. After an anchor followed by " 2,50 PLN<" that skips the blank and gives 2,50.
            std::size_t after = scanStart + 1;
            // Walks back to the nearest '>' but not before the scan start, so a tag ahead of the
            // anchor can't bring in an older number. With the marker right at the scan start the
            // loop doesn't run.
            for (std::size_t at = scanned; at > scanStart; --at) {
                if (window[at - 1] == '>') {
                    after = at;
                    break;
                }
            }
            return labelPosition + after;
        }
    }
    return found(page.find("DetailsCurrentBidValue", labelPosition + scanStart));
}

TEST(FindPriceStartTest, FindsWhatComparingEveryMarkerEverywhereFinds) {
    // Pages made of markers, their pieces and their near misses, anchors and filler.
    const std::vector<std::string> pieces = {"EUR",
                                             "AUD",
                                             "AU $",
                                             "AU</font> $",
                                             "AU</span>",
                                             "US $",
                                             "US</font> $",
                                             "US</b>",
                                             "GBP",
                                             "C $",
                                             "C</font>",
                                             "C</b>",
                                             "CHF",
                                             "163;",
                                             "&#163;",
                                             "\xC2\xA3",
                                             "\xC2",
                                             "MYR",
                                             "PHP",
                                             "PLN<",
                                             "PLN",
                                             "S$ ",
                                             "SGD",
                                             "INR ",
                                             "INR",
                                             "itemprop=\"price\"",
                                             "content=\"GBP\"",
                                             "content=\"EUR\"",
                                             "content=\"CHF\"",
                                             "DetailsCurrentBidValue",
                                             "<b>",
                                             ">",
                                             "<",
                                             " ",
                                             "12.50",
                                             "x",
                                             "E",
                                             "U",
                                             "A",
                                             "C",
                                             "S",
                                             "P",
                                             "M",
                                             "I",
                                             "1",
                                             "\0",
                                             std::string(200, 'x'),
                                             std::string(300, ' ')};
    // The fixed seed gives the same pages on every run, so the page and label numbers in a failure
    // message are enough to repeat it.
    std::mt19937 random(20240102);
    for (int page = 0; page < 400; ++page) {
        std::string text;
        // Lengths go well past 1024, so that many windows are cut by their own limit and others by
        // the end of the page. Zero is possible too and gives an empty page.
        const std::size_t length = random() % 2500;
        while (text.size() < length)
            text += pieces[random() % pieces.size()];
        for (int probe = 0; probe < 40; ++probe) {
            // Goes up to two positions past the end of the text, which covers the empty window and
            // the refused label position.
            const std::size_t label = random() % (text.size() + 3);
            ASSERT_EQ(FindPriceStart(text, label), literalPriceStart(text, label))
                << "page " << page << " label at " << label;
        }
    }
}

// The run starts at the first digit at or after the start. If "163;" stands there it is skipped as
// the pound reference, so "x163;9.5" gives 9.5, while "163" without the semicolon is a price. The
// run isn't checked for sense: "1.2.3,,4" passes as it is.
TEST(PriceTextFromTest, RunOfDigitsPointsAndCommas) {
    const struct {
        std::string text;
        std::size_t start;
        // No value means no digit was found or the run is too long. An empty string is a different
        // answer: the pound reference was there, but no number came right after it.
        std::optional<std::string> price;
    } cases[] = {
        {"US $1,234.56 more", 0, "1,234.56"},
        {"abc", 0, std::nullopt},
        {"", 0, std::nullopt},
        {"12", 5, std::nullopt},
        {"163;", 0, ""},
        {"163", 0, "163"},
        {"x163;9.5", 0, "9.5"},
        {"1.2.3,,4 5", 0, "1.2.3,,4"},
        // A price has at most 32 characters; a longer run is none, however long.
        {"US $" + std::string(29, '9') + ".00<", 0, std::string(29, '9') + ".00"},
        {"US $" + std::string(30, '9') + ".00<", 0, std::nullopt},
        {"163;" + std::string(32, '1') + " ", 0, std::string(32, '1')},
        {"163;" + std::string(33, '1'), 0, std::nullopt},
        {std::string(8'000'000, '7'), 0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(priceTextFrom(c.text, c.start), c.price) << c.text;
}

} // namespace
