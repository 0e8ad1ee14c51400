#pragma once

#include <optional>
#include <string>
#include <string_view>

// The price an item page shows, for pages without any bid label the label reading knows
// (eBay's pages since about 2020) and for older fixed-price pages whose bid labels stand only
// in empty templates. Looked for in this order, the first source present deciding:
//   1. the primary price element of today's pages (data-testid x-price-primary);
//   2. the price element of older pages (id prcIsum or prcIsum_bidPrice);
//   3. the price of the condensed item card that ended and sold listings show;
//   4. the page's structured data (JSON-LD "offers": "price"), only on a page that shows no
//      converted price, since eBay gives that data in the viewer's currency.
// The element's text is read as the label reading reads a price: from its first digit, the run
// of digits, '.' and ','. A struck-through price is no current price: it ends the search with
// none. A price longer than the label reading accepts is none either, and the next source is
// tried. None when the page shows no price.
std::optional<std::string> readShownPrice(std::string_view page);
