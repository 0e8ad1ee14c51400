#pragma once

#include "net/HttpTransport.h"
#include "prices/PageFinding.h"

#include <optional>
#include <string>
#include <string_view>

// The reading of one eBay item page for one row of the snipe table, as pure functions: no
// table, no status bar, no clock. The price refresh pass decodes and reads the page on its
// worker (decodeItemPage, findItemPagePrice: the costly part, needing no row), then hands the
// finding to the window thread, where applyPageFinding is given the row's cells as they stand
// at that moment and says what to write and show. readItemPage does all of it in one call.
//
// Typical use:
//     PageFinding finding = findItemPagePrice(decodeItemPage(body, contentType));  // worker
//     PageReadOutcome outcome = applyPageFinding(finding, cellsOfTheRow);         // window
//     if (outcome.priceChanged) { write outcome.highBid into "High Bid"; set PriceChanged; }
//     if (outcome.statusPanel) show outcome.statusText in that panel;
//     then pause outcome.pauseMilliseconds (on the worker, never on the window thread).

// The status bar panels the reading writes to.
inline constexpr int kPricePanel = 0;   // the price refresh's progress and errors
inline constexpr int kServicePanel = 1; // the page that could not be read as text

inline constexpr int kPageErrorPauseMs = 1000;

// The cells of the row whose page was read, and the row's number (for the message that names
// it). Views: they must outlive the call only.
struct PriceRowCells {
    int row = 1;                // the table row, 1 for the first snipe
    std::string_view itemId;    // "eBay Item ID"
    std::string_view timeToEnd; // "Time To End"
    std::string_view highBid;   // "High Bid" before the read
};

struct PageReadOutcome {
    PageReadKind kind = PageReadKind::NoLabel;
    std::string price;              // the price text found; empty unless kind is Price or PagePrice
    std::string highBid;            // "High Bid" after the read
    bool priceChanged = false;      // write highBid into the cell and set PriceChanged
    std::optional<int> statusPanel; // kPricePanel or kServicePanel; none leaves the bar alone
    std::string statusText;         // for statusPanel
    int pauseMilliseconds = 0;      // how long the pass waits before its next row
};

// The page body as the reader's 8-bit text (UTF-8), decoded from the charset its Content-Type
// declares (UTF-8 when none; invalid sequences become U+FFFD); none when it cannot be decoded
// (a charset that is unknown or not a plain name), which is the Unreadable finding.
// The body is taken rather than copied: a page runs to a megabyte or more.
std::optional<std::string> decodeItemPage(std::string body, std::string_view contentType);
// The same for a page as the transport handed it over; none as well for a body over its size
// limit, or one declared compressed that could not be decompressed (nothing came with it).
std::optional<std::string> decodeItemPage(HttpResponse&& page);

// Reads the price from the decoded page text: first by its bid label; when that finds no label
// or no price start, by the price the page shows (PagePrice) if it shows one. Never reads
// outside the text; any text, however hostile, gives one of the findings.
PageFinding findItemPagePrice(std::string_view pageText);
// The same for a body that may not have decoded (none gives Unreadable).
PageFinding findItemPagePrice(const std::optional<std::string>& pageText);

// The same for a page as the transport handed it over. A body over its size limit, or one that
// was declared compressed and could not be decompressed, comes with nothing in it: that is an
// unreadable page, not an empty one that lacks a price.
PageFinding findItemPagePrice(HttpResponse&& page);

// True for the findings of a page that was read as text but showed no price either reader
// accepts (NoLabel, NoPriceStart): the pages worth keeping when eBay changes its pages.
bool neitherReaderFoundPrice(PageReadKind kind);

// What the finding means for the row: the cell to write, the status text and panel, the pause.
//   Unreadable    -> panel 1 "Could not connect to Vemlo (3).", no pause
//   Unavailable   -> panel 0 "Error 359 for <item id>...", 1000 ms
//   NoLabel       -> panel 0 "Error 359: Current bid not found for item <row>: <item id>", 1000 ms
//   NoPriceStart  -> panel 0 "Error 360 for <item id>", 1000 ms
//   Price, PagePrice -> nothing when "Time To End" is empty or "High Bid" already holds the
//                    price text; otherwise "High Bid" becomes the price and priceChanged is set.
//                    No status text, no pause.
PageReadOutcome applyPageFinding(const PageFinding& finding, const PriceRowCells& row);

// Decode, read and apply in one call, with the Content-Type the response declared.
PageReadOutcome readItemPage(std::string_view body, std::string_view contentType,
                             const PriceRowCells& row);
