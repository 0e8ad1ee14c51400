#include "prices/PagePriceReader.h"

#include "prices/PriceReader.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

// How far after its element's start tag a price's text may stand, and how far back the start
// of that tag is looked for: an element's own markup is short, and a bound keeps a page of
// endless tags from costing more than a glance.
constexpr std::size_t kElementReach = 2048;
constexpr std::size_t kTagLookBack = 1024;
constexpr std::size_t kStructuredDataReach = 65536;

// The price elements in the order they are tried; each has two spellings of its marker, since
// eBay writes attributes with and without quotes.
using ElementMarkers = std::array<std::string_view, 2>;
constexpr std::array<ElementMarkers, 4> kPriceElements = {{
    {"data-testid=x-price-primary", "data-testid=\"x-price-primary\""},
    {"id=\"prcIsum_bidPrice\"", "id=prcIsum_bidPrice"},
    {"id=\"prcIsum\"", "id=prcIsum "},
    {"class=x-item-condensed-card__price", "class=\"x-item-condensed-card__price\""},
}};

constexpr std::array<std::string_view, 2> kStruckThrough = {"STRIKETHROUGH", "line-through"};
constexpr std::string_view kConvertedPrice = "x-price-approx";
constexpr std::string_view kStructuredData = "application/ld+json";
constexpr std::string_view kScriptEnd = "</script>";
constexpr std::string_view kOffers = "\"offers\"";
constexpr std::string_view kPriceKey = "\"price\"";

enum class ElementPrice { Absent, StruckThrough, NoPrice, Found };

struct ElementReading {
    ElementPrice state = ElementPrice::Absent;
    std::string price;
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The start both spellings of a marker share: the attribute's name and '='.
constexpr std::string_view sharedStart(const ElementMarkers& markers) {
    std::size_t length = 0;
    while (length < markers[0].size() && length < markers[1].size() &&
           markers[0][length] == markers[1][length])
        ++length;
    return markers[0].substr(0, length);
}
// Each pair's shared start is its attribute's name, never nothing (which would stop the search
// at every byte).
static_assert(std::all_of(kPriceElements.begin(), kPriceElements.end(),
                          [](const ElementMarkers& markers) {
                              return sharedStart(markers).size() >= 3;
                          }));

// The earliest occurrence of either spelling. The page is searched once, for the start both
// share, and each spelling is compared where that start stands: one pass over a page of a
// megabyte instead of one per spelling.
std::size_t firstOf(std::string_view page, const ElementMarkers& markers) {
    const std::string_view shared = sharedStart(markers);
    for (std::size_t at = page.find(shared); at != std::string_view::npos;
         at = page.find(shared, at + 1)) {
        const std::string_view rest = page.substr(at);
        if (rest.starts_with(markers[0]) || rest.starts_with(markers[1]))
            return at;
    }
    return std::string_view::npos;
}

bool isStruckThrough(std::string_view tag) {
    return std::any_of(kStruckThrough.begin(), kStruckThrough.end(),
                       [&](std::string_view mark) { return contains(tag, mark); });
}

// The first text of the element whose start tag holds `markerAt`: tags and comments are
// stepped over, a text of blanks only is no text. A price marked as struck through by the
// element's tag or any tag opened before its text is no current price.
ElementReading readElement(std::string_view page, std::size_t markerAt) {
    const std::size_t lookBackFrom = markerAt > kTagLookBack ? markerAt - kTagLookBack : 0;
    const std::size_t tagOpen = page.substr(lookBackFrom, markerAt - lookBackFrom).rfind('<');
    const std::size_t start = tagOpen == std::string_view::npos ? markerAt : lookBackFrom + tagOpen;
    const std::string_view element = page.substr(start, kElementReach);

    bool struck = false;
    std::size_t at = 0;
    while (at < element.size()) {
        if (element[at] == '<') {
            const bool comment = element.substr(at, 4) == "<!--";
            const std::size_t close = comment ? element.find("-->", at + 4) : element.find('>', at);
            if (close == std::string_view::npos)
                break;
            const std::size_t end = close + (comment ? 3 : 1);
            if (!comment && element[at + 1] != '/' && isStruckThrough(element.substr(at, end - at)))
                struck = true;
            at = end;
            continue;
        }
        const std::size_t textEnd = std::min(element.find('<', at), element.size());
        const std::string_view text = element.substr(at, textEnd - at);
        at = textEnd;
        if (std::all_of(text.begin(), text.end(), isBlank))
            continue;
        if (struck)
            return {ElementPrice::StruckThrough, {}};
        std::optional<std::string> price = priceTextFrom(text, 0);
        if (!price || price->empty())
            return {ElementPrice::NoPrice, {}};
        return {ElementPrice::Found, std::move(*price)};
    }
    return {ElementPrice::NoPrice, {}};
}

ElementReading readFirstElement(std::string_view page, const ElementMarkers& markers) {
    const std::size_t at = firstOf(page, markers);
    if (at == std::string_view::npos)
        return {};
    return readElement(page, at);
}

// The number of the first "price" after "offers" in the page's JSON-LD blocks: a string or a
// bare number of digits and '.', taken as written. The blocks are only searched, never parsed,
// so data that is not well formed or nests without end costs no more than its length.
std::optional<std::string> structuredDataPrice(std::string_view page) {
    std::size_t from = 0;
    while (from < page.size()) {
        const std::size_t block = page.find(kStructuredData, from);
        if (block == std::string_view::npos)
            return std::nullopt;
        const std::size_t blockEnd =
            std::min(page.find(kScriptEnd, block), block + kStructuredDataReach);
        const std::string_view data = page.substr(block, blockEnd - block);
        from = std::min(blockEnd, page.size());
        const std::size_t offers = data.find(kOffers);
        if (offers == std::string_view::npos)
            continue;
        const std::size_t key = data.find(kPriceKey, offers);
        if (key == std::string_view::npos)
            continue;
        std::size_t at = key + kPriceKey.size();
        while (at < data.size() && isBlank(data[at]))
            ++at;
        if (at >= data.size() || data[at] != ':')
            continue;
        ++at;
        while (at < data.size() && isBlank(data[at]))
            ++at;
        if (at < data.size() && data[at] == '"')
            ++at;
        const std::size_t stop = std::min(data.size(), at + kMaxPriceLength + 1);
        std::size_t end = at;
        while (end < stop && (isDigit(data[end]) || data[end] == '.'))
            ++end;
        if (end > at && end - at <= kMaxPriceLength && isDigit(data[at]))
            return std::string(data.substr(at, end - at));
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> readShownPrice(std::string_view page) {
    for (const ElementMarkers& markers : kPriceElements) {
        const ElementReading element = readFirstElement(page, markers);
        switch (element.state) {
        case ElementPrice::Absent:
        case ElementPrice::NoPrice:
            continue;
        case ElementPrice::StruckThrough:
            return std::nullopt;
        case ElementPrice::Found:
            return element.price;
        }
    }
    if (contains(page, kConvertedPrice))
        return std::nullopt;
    return structuredDataPrice(page);
}
