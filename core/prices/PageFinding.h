#pragma once

#include <string>

// What one item page says about its price, before any row of the table is looked at. The
// names match the words vemlo-inspect prints for them.
enum class PageReadKind {
    Unreadable,   // the body could not be used: over its size limit, not decompressible, or
                  // not decodable as text
    Unavailable,  // the listing is no longer available or was removed
    NoLabel,      // no bid label, and the page shows no price the second reader knows
    NoPriceStart, // a bid label but no price after it, and no shown price either
    Price,        // the price after the bid label
    PagePrice,    // the label reading found none; the page's shown price was read instead
};

struct PageFinding {
    PageReadKind kind = PageReadKind::NoLabel;
    // Bare number text: the page's own digits, '.' and ',' (no currency, no blanks); only for
    // Price and PagePrice, and may then be empty (a pound reference followed by a blank).
    std::string price;
};

// "unreadable", "unavailable", "no-label", "no-price-start", "price" or "page-price".
const char* pageReadKindName(PageReadKind kind);
