/*
 * Builds item pages as plain strings and keeps no state: price, bids and time left are worked out
 * from the item and the `now` passed in. renderItemPage() serves the item's page file if it has
 * one, otherwise it picks the German or the English builder. Those settle missing and removed
 * items first, then hand layout "today" to todayPage() or write the classic layout themselves.
 * page() wraps the built body and escapes nothing, so titles and ids must go through escapeHtml()
 * before they reach it.
 */
#include "ItemPage.h"

#include "Money.h"

#include <nlohmann/json.hpp>

namespace {

// Works in one pass over the input, so the "&" of an entity just written is not escaped again: "<"
// gives "&lt;", not "&amp;lt;". The characters replaced are all ASCII, which leaves the bytes of
// multi-byte UTF-8 characters untouched. Escaping a text twice would show the entities to the
// reader.
std::string escapeHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

// Shows the two largest units that matter and drops the rest without rounding: 90061 seconds give
// "1d 1h", 3725 give "1h 2m" and 125 give "2m 5s". The builders call it only for items that have
// not ended.
std::string timeLeftText(std::int64_t seconds) {
    const std::int64_t days = seconds / 86400;
    const std::int64_t hours = seconds % 86400 / 3600;
    const std::int64_t minutes = seconds % 3600 / 60;
    if (days > 0)
        return std::to_string(days) + "d " + std::to_string(hours) + "h";
    if (hours > 0)
        return std::to_string(hours) + "h " + std::to_string(minutes) + "m";
    return std::to_string(minutes) + "m " + std::to_string(seconds % 60) + "s";
}

// todayPage() later searches the result for "</head>", so that tag must stay in the template
// exactly as written.
std::string page(const std::string& lang, const std::string& siteName, const std::string& title,
                 const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"" + lang +
           "\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + title + " | " + siteName +
           "</title>\n</head>\n<body>\n<header class=\"gh-header\"><a href=\"/\">" + siteName +
           "</a></header>\n<main id=\"mainContent\">\n" + body + "</main>\n</body>\n</html>\n";
}

// The price as an English site shows it, in the currency of the site the item is listed on.
std::string englishPrice(const StandinItem& item, std::int64_t cents, bool todayForm) {
    // The two layouts differ only for "uk" items: 123456 cents are "£1,234.56" in today's form,
    // written here as its two UTF-8 bytes, and "GBP 1,234.56" in the classic one. "us" and
    // "motors" items both fall through to dollars.
    if (item.home == "uk")
        return (todayForm ? "\xC2\xA3" : "GBP ") + money::us(cents);
    if (item.home == "de")
        return "EUR " + money::de(cents);
    return "US $" + money::us(cents);
}

// The German site comes first because it shows every item in euros, whatever its home. The code
// has to agree with the price text on the page, so a change here needs the same change in
// englishPrice() or the German price lines.
const char* currencyCode(const StandinItem& item, EbaySite site) {
    if (site == EbaySite::De || item.home == "de")
        return "EUR";
    return item.home == "uk" ? "GBP" : "USD";
}

// Today's layout: no bid label anywhere; the price stands in the primary price element and in
// the page's structured data (the amount with a point, and the currency's code).
ItemPage todayPage(EbaySite site, const StandinItem& item, const std::string& id,
                   std::int64_t now) {
    const bool german = site == EbaySite::De;
    const std::string siteName = site == EbaySite::Motors ? "eBay Motors" : "eBay";
    // This copy is for HTML only. The structured data below takes item.title as it is, since
    // entities are not decoded inside a script element and would become part of the name.
    const std::string title = escapeHtml(item.title);
    const std::int64_t price = item.priceAt(now);
    const int bids = item.bidsAt(now);
    const bool ended = item.endedAt(now);
    nlohmann::json offer = {
        {"@type", "Offer"},
        {"price", money::plain(price)},
        {"priceCurrency", currencyCode(item, site)},
        {"availability", ended ? "https://schema.org/OutOfStock" : "https://schema.org/InStock"}};
    nlohmann::json product = {{"@context", "https://schema.org/"},
                              {"@type", "Product"},
                              {"name", item.title},
                              {"sku", id},
                              {"offers", offer}};
    // "</" would end the script element early; JSON allows the slash to be escaped.
    std::string data = product.dump();
    // The replacement no longer holds "</", so searching again from the same position moves on to
    // the next match and the loop ends.
    for (std::size_t at = data.find("</"); at != std::string::npos; at = data.find("</", at))
        data.replace(at, 2, "<\\/");
    std::string body = "<div class=\"x-item-title\" data-testid=\"x-item-title\"><h1 "
                       "class=\"x-item-title__mainTitle\"><span class=\"ux-textspans "
                       "ux-textspans--BOLD\">" +
                       title + "</span></h1></div>\n";
    if (ended) {
        const char* note = german ? (bids > 0 ? "Artikel wurde ersteigert." : "Angebot beendet.")
                           : bids > 0 ? "This auction has closed with a winning bid."
                                      : "This auction has closed without a buyer.";
        body += "<div class=\"ux-message\" data-testid=\"ux-message\"><span "
                "class=\"ux-textspans\">" +
                std::string(note) + "</span></div>\n";
    }
    // Formatted from the same cents as the structured price, without conversion: 123456 reads "EUR
    // 1.234,56" on the German site and "1234.56" in the data.
    const std::string shown = german ? "EUR " + money::de(price) : englishPrice(item, price, true);
    body += "<div class=\"x-price-section\"><div class=\"x-price-primary\" "
            "data-testid=\"x-price-primary\"><span class=\"ux-textspans\">" +
            shown + "</span></div>\n";
    // English needs the singular for exactly one bid, so 0 gives "0 bids"; the German text is the
    // same for every count.
    body += "<div class=\"x-bid-info\" data-testid=\"x-bid-info\"><span class=\"ux-textspans\">" +
            std::to_string(bids) +
            (german      ? " Gebote"
             : bids == 1 ? " bid"
                         : " bids") +
            "</span></div></div>\n";
    body += ended ? std::string("<div class=\"x-end-time\"><span class=\"ux-textspans\">") +
                        (german ? "Beendet" : "Closed") + "</span></div>\n"
                  : "<div class=\"x-end-time\"><span class=\"ux-textspans\">" +
                        timeLeftText(item.endTime - now) + "</span></div>\n";
    body += "<div class=\"ux-layout-section__textual-display--itemId\"><span "
            "class=\"ux-textspans\">" +
            id + "</span></div>\n";
    const std::string head = "<script type=\"application/ld+json\">" + data + "</script>\n";
    std::string html = page(german ? "de" : "en", siteName, title, body);
    // The first "</head>" is the template's own: the only outside text before it is the title, and
    // its "<" signs are escaped.
    html.insert(html.find("</head>"), head);
    return {200, std::move(html)};
}

// The order of the checks matters. A missing item has to be handled before anything reads it, and
// a removed one before the layout is chosen, so that no layout shows its price. Only the missing
// item answers 404; a removed listing is an ordinary 200 page.
ItemPage englishPage(EbaySite site, const std::optional<StandinItem>& item, const std::string& id,
                     std::int64_t now) {
    const std::string siteName = site == EbaySite::Motors ? "eBay Motors" : "eBay";
    if (!item)
        return {404, page("en", siteName, "Error Page",
                          "<div class=\"error-header\"><h1>We looked everywhere.</h1>\n"
                          "<p>Looks like this page is missing. Item number " +
                              id + " could not be found.</p></div>\n")};
    const std::string title = escapeHtml(item->title);
    if (item->removed)
        return {200, page("en", siteName, title,
                          "<div class=\"msg\"><p>This listing (" + id +
                              ") has been removed, or this item is not available.</p></div>\n")};
    if (item->layout == "today")
        return todayPage(site, *item, id, now);
    std::string body = "<h1 class=\"x-item-title\"><span>" + title + "</span></h1>\n";
    // Adds a notice on the US site only; the price and bids still follow. Items in today's layout
    // have already left the function and do not get it.
    if (site == EbaySite::Us && item->usBlocked)
        body += "<div class=\"msg\">This item is not available for purchase on eBay United "
                "States.</div>\n";
    const std::int64_t price = item->priceAt(now);
    const int bids = item->bidsAt(now);
    const bool ended = item->endedAt(now);
    // No bids is tested before the end, so an auction that ended unsold keeps "Starting bid:".
    // With 3 bids the label is "Current bid:" while running and "Winning bid:" afterwards.
    std::string label = bids == 0 ? "Starting bid:" : ended ? "Winning bid:" : "Current bid:";
    if (ended)
        body += "<div class=\"msg\">Bidding has ended on this item.</div>\n";
    // The content attribute holds the plain amount, such as 1234.56, beside the text in the site's
    // own form.
    body += "<div class=\"x-bid-price\"><span class=\"x-label\">" + label +
            "</span>\n<span class=\"x-price\" itemprop=\"price\" content=\"" + money::plain(price) +
            "\">" + englishPrice(*item, price, false) + "</span></div>\n";
    body += "<div class=\"x-bid-count\">[" + std::to_string(bids) + (bids == 1 ? " bid" : " bids") +
            "]</div>\n";
    body += ended ? "<div class=\"x-time\">Ended</div>\n"
                  : "<div class=\"x-time\">Time left: " + timeLeftText(item->endTime - now) +
                        "</div>\n";
    body += "<div class=\"x-item-number\">eBay item number: " + id + "</div>\n";
    return {200, page("en", siteName, title, body)};
}

// Follows the same order of checks as englishPage(), so a new state of an item has to be added to
// both.
ItemPage germanPage(const std::optional<StandinItem>& item, const std::string& id,
                    std::int64_t now) {
    if (!item)
        return {404, page("de", "eBay", "Fehler",
                          "<div class=\"error-header\"><h1>Wir haben überall gesucht.</h1>\n"
                          "<p>Die Seite zur Artikelnummer " +
                              id + " fehlt leider.</p></div>\n")};
    const std::string title = escapeHtml(item->title);
    if (item->removed)
        return {200, page("de", "eBay", title,
                          "<div class=\"msg\"><p>Dieses Angebot (" + id +
                              ") wurde entfernt oder ist nicht mehr verfügbar.</p></div>\n")};
    if (item->layout == "today")
        return todayPage(EbaySite::De, *item, id, now);
    const std::int64_t price = item->priceAt(now);
    const int bids = item->bidsAt(now);
    const bool ended = item->endedAt(now);
    // As on the English page, an item without bids keeps its starting label even after its end.
    std::string label = bids == 0 ? "Startpreis:"
                        : ended   ? "Erfolgreiches Gebot:"
                                  : "Aktuelles Gebot:";
    std::string body = "<h1 class=\"x-item-title\"><span>" + title + "</span></h1>\n";
    if (ended)
        body += "<div class=\"msg\">Dieses Angebot wurde beendet.</div>\n";
    body += "<div class=\"x-bid-price\"><span class=\"x-label\">" + label +
            "</span>\n<span class=\"x-price\" itemprop=\"price\" content=\"" + money::plain(price) +
            "\">EUR " + money::de(price) + "</span></div>\n";
    body += "<div class=\"x-bid-count\">[" + std::to_string(bids) + " Gebote]</div>\n";
    body +=
        ended ? "<div class=\"x-time\">Beendet</div>\n"
              : "<div class=\"x-time\">Restzeit: " + timeLeftText(item->endTime - now) + "</div>\n";
    body += "<div class=\"x-item-number\">eBay-Artikelnummer: " + id + "</div>\n";
    return {200, page("de", "eBay", title, body)};
}

} // namespace

ItemPage renderItemPage(EbaySite site, const std::optional<StandinItem>& item,
                        const std::string& requestedId, std::int64_t now) {
    // Escaped once here for all builders, which paste the id into their HTML as it is.
    const std::string id = escapeHtml(requestedId);
    // A page file overrides everything else about the item, including `removed`, the layout and
    // the site asked for; its bytes go out unchanged with status 200.
    if (item && item->hasPageFile)
        return {200, item->pageBytes};
    return site == EbaySite::De ? germanPage(item, id, now) : englishPage(site, item, id, now);
}
