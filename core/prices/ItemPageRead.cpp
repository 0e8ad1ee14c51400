/*
 * Takes an item page from raw bytes to the changes for its table row. decodeItemPage makes text of
 * the body, findItemPagePrice turns the text into a finding, and applyPageFinding turns the
 * finding and the row's cells into a PageReadOutcome. A body that cannot be decoded travels on as
 * an empty optional and becomes the Unreadable finding, so each step can be handed the result of
 * the one before. Nothing is shared between calls, and the caller does the writing, showing and
 * pausing.
 */
#include "prices/ItemPageRead.h"

#include "prices/PagePriceReader.h"
#include "prices/PriceReader.h"
#include "text/AnswerText.h"

#include <utility>

const char* pageReadKindName(PageReadKind kind) {
    switch (kind) {
    case PageReadKind::Unreadable:
        return "unreadable";
    case PageReadKind::Unavailable:
        return "unavailable";
    case PageReadKind::NoLabel:
        return "no-label";
    case PageReadKind::NoPriceStart:
        return "no-price-start";
    case PageReadKind::Price:
        return "price";
    case PageReadKind::PagePrice:
        return "page-price";
    }
    return "no-label";
}

std::optional<std::string> decodeItemPage(std::string body, std::string_view contentType) {
    // The reason for a failed decoding is dropped here: callers see just that there is no text.
    Result<std::string> text = decodeAnswerBody(std::move(body), contentType);
    if (!text)
        return std::nullopt;
    return std::move(text).value();
}

std::optional<std::string> decodeItemPage(HttpResponse&& page) {
    if (page.bodyProblem != BodyProblem::None)
        return std::nullopt;
    // Moving the body out leaves contentType intact, and the view of it is needed only during this
    // call.
    return decodeItemPage(std::move(page.body), page.contentType);
}

PageFinding findItemPagePrice(std::string_view pageText) {
    PageFinding finding = readPriceByLabel(pageText);
    // Price, Unavailable and Unreadable are final. Trying the second reader on an unavailable page
    // could report a price for an item that is gone.
    if (finding.kind != PageReadKind::NoLabel && finding.kind != PageReadKind::NoPriceStart)
        return finding;
    // Today's pages carry no bid label, and older fixed-price pages only empty bid templates:
    // the price the page shows stands in, and without one the label reading's message stays.
    if (std::optional<std::string> shown = readShownPrice(pageText))
        return {PageReadKind::PagePrice, std::move(*shown)};
    return finding;
}

PageFinding findItemPagePrice(const std::optional<std::string>& pageText) {
    if (!pageText)
        return {PageReadKind::Unreadable, {}};
    // The explicit view selects the overload above; a plain std::string converts equally well to a
    // view and to an optional, and the call would be ambiguous.
    return findItemPagePrice(std::string_view(*pageText));
}

PageFinding findItemPagePrice(HttpResponse&& page) {
    return findItemPagePrice(decodeItemPage(std::move(page)));
}

bool neitherReaderFoundPrice(PageReadKind kind) {
    // These are the same two kinds that send findItemPagePrice to its second reader, so both
    // conditions must change together.
    return kind == PageReadKind::NoLabel || kind == PageReadKind::NoPriceStart;
}

PageReadOutcome applyPageFinding(const PageFinding& finding, const PriceRowCells& row) {
    PageReadOutcome outcome;
    outcome.kind = finding.kind;
    // Starts as the present cell, so an outcome that changes nothing still carries the right "High
    // Bid".
    outcome.highBid = std::string(row.highBid);
    const std::string itemId(row.itemId);
    switch (finding.kind) {
    case PageReadKind::Unreadable:
        outcome.statusPanel = kServicePanel;
        outcome.statusText = "Could not connect to Vemlo (3).";
        return outcome;
    case PageReadKind::Unavailable:
        outcome.statusPanel = kPricePanel;
        outcome.statusText = "Error 359 for " + itemId + "...";
        outcome.pauseMilliseconds = kPageErrorPauseMs;
        return outcome;
    case PageReadKind::NoLabel:
        outcome.statusPanel = kPricePanel;
        // The number is the row's, not the item's: the message has always read this way.
        outcome.statusText =
            "Error 359: Current bid not found for item " + std::to_string(row.row) + ": " + itemId;
        outcome.pauseMilliseconds = kPageErrorPauseMs;
        return outcome;
    case PageReadKind::NoPriceStart:
        outcome.statusPanel = kPricePanel;
        outcome.statusText = "Error 360 for " + itemId;
        outcome.pauseMilliseconds = kPageErrorPauseMs;
        return outcome;
    case PageReadKind::Price:
    case PageReadKind::PagePrice:
        // Reported even when the cell stays as it is. With "10.00" in the cell and "12.50" found,
        // highBid becomes "12.50"; with an empty time left it remains "10.00" while price says
        // "12.50". The comparison is of text, so "12.5" and "12.50" count as different.
        outcome.price = finding.price;
        // A row without a time left is not a live snipe row: its cell is left alone.
        if (!row.timeToEnd.empty() && row.highBid != finding.price) {
            outcome.highBid = finding.price;
            outcome.priceChanged = true;
        }
        return outcome;
    }
    return outcome;
}

PageReadOutcome readItemPage(std::string_view body, std::string_view contentType,
                             const PriceRowCells& row) {
    // The body is copied because decodeItemPage takes ownership of its string; a caller that can
    // give its body away avoids the copy by calling the steps itself.
    return applyPageFinding(findItemPagePrice(decodeItemPage(std::string(body), contentType)), row);
}
