#include "prices/PagePriceReader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Each price element has two spellings of its marker; the first that stands in the page, in
// either spelling, is the one read. The page is searched for the start both spellings share,
// so starts that lead to neither must be passed over.
TEST(ReadShownPriceTest, TheEarliestSpellingOfAnElementIsRead) {
    const struct {
        const char* what;
        std::string page;
        std::optional<std::string> price;
    } cases[] = {
        {"unquoted before quoted",
         "<div data-testid=x-price-primary>US $1.00</div>"
         "<div data-testid=\"x-price-primary\">US $2.00</div>",
         "1.00"},
        {"quoted before unquoted",
         "<div data-testid=\"x-price-primary\">US $2.00</div>"
         "<div data-testid=x-price-primary>US $1.00</div>",
         "2.00"},
        {"the shared start of other attributes first",
         "<i data-testid=x-price-approx>3.00</i><b data-testid=\"x-price-secondary\">4.00</b>"
         "<div data-testid=x-price-primary>US $5.00</div>",
         "5.00"},
        {"a shared start inside another",
         "<span id=id=\"prcIsum\" x>EUR 6,00</span><span id=\"prcIsum\">EUR 7,00</span>", "6,00"},
        {"the unquoted older element needs its blank",
         "<span id=prcIsumX>1.00</span><span id=prcIsum >8.00</span>", "8.00"},
        {"a bid price in either spelling",
         "<span id=prcIsum_bidPrice>9.00</span><span id=\"prcIsum_bidPrice\">10.00</span>", "9.00"},
        {"a shared start at the page's end", "<div data-testid=", std::nullopt},
        {"a spelling cut by the page's end", "<div data-testid=\"x-price-primar", std::nullopt},
        {"the condensed card, quoted",
         "<div class=x-item-other class=\"x-item-condensed-card__price\">GBP 11.00</div>", "11.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readShownPrice(c.page), c.price) << c.what;
}

} // namespace
