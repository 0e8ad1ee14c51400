#include "prices/PriceReader.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr std::string_view kNotForSale =
    "This item is not available for purchase on eBay United States";
constexpr std::string_view kThisListing = "This listing";
constexpr std::string_view kHasBeenRemoved = "has been removed";

constexpr std::array<std::string_view, 7> kBidLabels = {
    " bid:",       "Sold For:",
    "Sold for:",   "Aktuelles Gebot:",
    "Startpreis:", "Erfolgreiches Gebot:",
    "Verkauft f",
};

struct StartAnchor {
    std::string_view text;
    std::size_t skip; // the scan starts this far after the anchor's first character
};

constexpr std::array<StartAnchor, 6> kStartAnchors = {{
    {"itemprop=\"price\"", 16},
    {"content=\"GBP\"", 13},
    {"content=\"AUD\"", 13},
    {"content=\"EUR\"", 13},
    {"content=\"CAD\"", 13},
    {"content=\"CHF\"", 13},
}};

enum class MarkerAnswer {
    FirstOccurrence, // the first occurrence of the full marker from the scan start on
    ScannedPosition, // the scanned position itself
    AfterLastTag,    // just after the nearest '>' before the scanned position
};

struct CurrencyMarker {
    std::string_view tested; // the characters compared at the scanned position
    std::string_view full;   // the marker searched for in the rest of the page
    MarkerAnswer answer;
};

// Three markers compare only their first four characters, so the full marker may stand later
// in the page, or nowhere.
constexpr std::array<CurrencyMarker, 18> kCurrencyMarkers = {{
    {"EUR", "EUR", MarkerAnswer::FirstOccurrence},
    {"AUD", "AUD", MarkerAnswer::FirstOccurrence},
    {"AU $", "AU $", MarkerAnswer::FirstOccurrence},
    {"AU</", "AU</font> $", MarkerAnswer::FirstOccurrence},
    {"US $", "US $", MarkerAnswer::FirstOccurrence},
    {"US</", "US</font> $", MarkerAnswer::FirstOccurrence},
    {"GBP", "GBP", MarkerAnswer::FirstOccurrence},
    {"C $", "C $", MarkerAnswer::FirstOccurrence},
    {"C</f", "C</font>", MarkerAnswer::FirstOccurrence},
    {"CHF", "CHF", MarkerAnswer::FirstOccurrence},
    {"163;", "163;", MarkerAnswer::FirstOccurrence},
    {"\xC2\xA3", "\xC2\xA3", MarkerAnswer::ScannedPosition}, // the pound sign in UTF-8
    {"MYR", "MYR", MarkerAnswer::FirstOccurrence},
    {"PHP", "PHP", MarkerAnswer::FirstOccurrence},
    {"PLN<", "PLN<", MarkerAnswer::AfterLastTag},
    {"S$ ", "S$ ", MarkerAnswer::FirstOccurrence},
    {"SGD", "SGD", MarkerAnswer::FirstOccurrence},
    {"INR ", "INR ", MarkerAnswer::FirstOccurrence},
}};

// The bytes a currency marker begins with: a scanned position holding any other byte cannot
// match, and is passed over without comparing the eighteen markers there.
constexpr std::array<bool, 256> markerFirstBytes() {
    std::array<bool, 256> firstBytes{};
    for (const CurrencyMarker& marker : kCurrencyMarkers)
        firstBytes[static_cast<unsigned char>(marker.tested.front())] = true;
    return firstBytes;
}
constexpr std::array<bool, 256> kMarkerFirstBytes = markerFirstBytes();

constexpr std::string_view kDetailsCurrentBid = "DetailsCurrentBidValue";
constexpr std::string_view kPoundReference = "163;";

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::optional<std::size_t> found(std::size_t position) {
    if (position == std::string_view::npos)
        return std::nullopt;
    return position;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The window's scan start: just after the first anchor (in the anchors' order) that occurs in
// the window, or the window's start.
std::size_t scanStartIn(std::string_view window) {
    for (const StartAnchor& anchor : kStartAnchors) {
        const std::size_t at = window.find(anchor.text);
        if (at != std::string_view::npos)
            return at + anchor.skip;
    }
    return 0;
}

// The position just after the nearest '>' before `scanned`, looking back no further than the
// scan start; just after the scan start when there is none.
std::size_t afterLastTag(std::string_view window, std::size_t scanStart, std::size_t scanned) {
    for (std::size_t at = scanned; at > scanStart;) {
        --at;
        if (window[at] == '>')
            return at + 1;
    }
    return scanStart + 1;
}

} // namespace

bool isListingUnavailable(std::string_view page) {
    return contains(page, kNotForSale) ||
           (contains(page, kThisListing) && contains(page, kHasBeenRemoved));
}

std::optional<std::size_t> findBidLabel(std::string_view page) {
    for (std::string_view label : kBidLabels) {
        const std::size_t at = page.find(label);
        if (at != std::string_view::npos)
            return at;
    }
    return std::nullopt;
}

std::optional<std::size_t> FindPriceStart(std::string_view page, std::size_t labelPosition) {
    if (labelPosition > page.size())
        return std::nullopt;
    // The window ends where the page does when the page is shorter; a marker is compared only
    // against the window, so one cut by its end does not match.
    const std::string_view window = page.substr(labelPosition, kPriceWindowSize);
    const std::size_t scanStart = scanStartIn(window);
    const std::size_t scanEnd = std::min(window.size(), scanStart + kPriceScanLimit);
    const std::size_t pageScanStart = labelPosition + scanStart;

    for (std::size_t scanned = scanStart; scanned < scanEnd; ++scanned) {
        const char first = window[scanned];
        if (!kMarkerFirstBytes[static_cast<unsigned char>(first)])
            continue;
        const std::string_view rest = window.substr(scanned);
        for (const CurrencyMarker& marker : kCurrencyMarkers) {
            if (marker.tested.front() != first || !rest.starts_with(marker.tested))
                continue;
            switch (marker.answer) {
            case MarkerAnswer::FirstOccurrence:
                return found(page.find(marker.full, pageScanStart));
            case MarkerAnswer::ScannedPosition:
                return labelPosition + scanned;
            case MarkerAnswer::AfterLastTag:
                return labelPosition + afterLastTag(window, scanStart, scanned);
            }
        }
    }
    return found(page.find(kDetailsCurrentBid, pageScanStart));
}

std::optional<std::string> priceTextFrom(std::string_view page, std::size_t start) {
    std::size_t at = start;
    while (at < page.size() && !isDigit(page[at]))
        ++at;
    if (at >= page.size())
        return std::nullopt;
    if (page.substr(at, kPoundReference.size()) == kPoundReference)
        at += kPoundReference.size();
    // The run is followed only one character past the longest price, however long it goes on.
    const std::size_t stop = std::min(page.size(), at + kMaxPriceLength + 1);
    std::size_t end = at;
    while (end < stop && (isDigit(page[end]) || page[end] == '.' || page[end] == ','))
        ++end;
    if (end - at > kMaxPriceLength)
        return std::nullopt;
    return std::string(page.substr(at, end - at));
}

PageFinding readPriceByLabel(std::string_view page) {
    if (isListingUnavailable(page))
        return {PageReadKind::Unavailable, {}};
    const std::optional<std::size_t> label = findBidLabel(page);
    if (!label)
        return {PageReadKind::NoLabel, {}};
    const std::optional<std::size_t> start = FindPriceStart(page, *label);
    if (!start)
        return {PageReadKind::NoPriceStart, {}};
    std::optional<std::string> price = priceTextFrom(page, *start);
    if (!price)
        return {PageReadKind::NoPriceStart, {}};
    return {PageReadKind::Price, std::move(*price)};
}
