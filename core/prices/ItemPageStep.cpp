/*
 * Reads one item page in a single call and reports either a price or the status text, panel and
 * pause for a failure. readItemPageStep decodes the body, checks for the wording of an unavailable
 * item, and only then lets priceNearLabel look for a number. That order keeps a price still
 * printed on a removed listing from being reported.
 */
#include "prices/ItemPageStep.h"

#include "text/AnswerText.h"

#include <string_view>

namespace {

// A small reader that knows the stand-in's pages (a bid label, then the price element), in use
// until the item page reader proper takes its place here.
std::optional<std::string> priceNearLabel(std::string_view text) {
    static constexpr std::string_view kLabels[] = {" bid:",       "Sold For:",
                                                   "Sold for:",   "Aktuelles Gebot:",
                                                   "Startpreis:", "Erfolgreiches Gebot:",
                                                   "Verkauft f"};
    // The order of this list decides, not the position on the page: the first label that occurs
    // anywhere is used, and if no price follows it the later labels are not tried.
    for (std::string_view label : kLabels) {
        const std::size_t at = text.find(label);
        if (at == std::string_view::npos)
            continue;
        // The price element must begin and show its number within 1024 bytes of the label, so a
        // price much further down is not taken for this one.
        const std::string_view window = text.substr(at, 1024);
        const std::size_t anchor = window.find("itemprop=\"price\"");
        if (anchor == std::string_view::npos)
            return std::nullopt;
        // 16 is the length of the itemprop="price" text, so the search begins right behind it.
        // From "US $1,234.50<" it takes "1,234.50", separators included.
        std::size_t start = window.find_first_of("0123456789", anchor + 16);
        if (start == std::string_view::npos)
            return std::nullopt;
        const std::size_t end = window.find_first_not_of("0123456789.,", start);
        return std::string(window.substr(start, end == std::string_view::npos ? end : end - start));
    }
    return std::nullopt;
}

} // namespace

ItemPageStep readItemPageStep(const HttpResponse& page, const std::string& itemId, int row) {
    ItemPageStep step;
    const Result<std::string> text = decodeAnswerBody(page.body, page.contentType);
    if (!text) {
        step.statusPanel = 1;
        step.statusText = "Could not connect to Vemlo (3).";
        return step;
    }
    // A view into text, which therefore has to live until the price has been copied out.
    const std::string_view body = *text;
    // The second wording needs both of its parts, but they may stand anywhere on the page and in
    // either order.
    if (body.find("This item is not available for purchase on eBay United States") !=
            std::string_view::npos ||
        (body.find("This listing") != std::string_view::npos &&
         body.find("has been removed") != std::string_view::npos)) {
        step.statusPanel = 0;
        step.statusText = "Error 359 for " + itemId + "...";
        step.pause = true;
        return step;
    }
    step.price = priceNearLabel(body);
    if (!step.price) {
        step.statusPanel = 0;
        step.statusText =
            "Error 359: Current bid not found for item " + std::to_string(row) + ": " + itemId;
        step.pause = true;
    }
    return step;
}
