#include "ItemPage.h"

#include "Money.h"

namespace {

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

std::string page(const std::string& lang, const std::string& siteName, const std::string& title,
                 const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"" + lang +
           "\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + title + " | " + siteName +
           "</title>\n</head>\n<body>\n<header class=\"gh-header\"><a href=\"/\">" + siteName +
           "</a></header>\n<main id=\"mainContent\">\n" + body + "</main>\n</body>\n</html>\n";
}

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
    std::string body = "<h1 class=\"x-item-title\"><span>" + title + "</span></h1>\n";
    if (site == EbaySite::Us && item->usBlocked)
        body += "<div class=\"msg\">This item is not available for purchase on eBay United "
                "States.</div>\n";
    const std::int64_t price = item->priceAt(now);
    const int bids = item->bidsAt(now);
    const bool ended = item->endedAt(now);
    std::string label = bids == 0 ? "Starting bid:" : ended ? "Winning bid:" : "Current bid:";
    if (ended)
        body += "<div class=\"msg\">Bidding has ended on this item.</div>\n";
    body += "<div class=\"x-bid-price\"><span class=\"x-label\">" + label +
            "</span>\n<span class=\"x-price\" itemprop=\"price\" content=\"" + money::plain(price) +
            "\">US $" + money::us(price) + "</span></div>\n";
    body += "<div class=\"x-bid-count\">[" + std::to_string(bids) + (bids == 1 ? " bid" : " bids") +
            "]</div>\n";
    body += ended ? "<div class=\"x-time\">Ended</div>\n"
                  : "<div class=\"x-time\">Time left: " + timeLeftText(item->endTime - now) +
                        "</div>\n";
    body += "<div class=\"x-item-number\">eBay item number: " + id + "</div>\n";
    return {200, page("en", siteName, title, body)};
}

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
    const std::int64_t price = item->priceAt(now);
    const int bids = item->bidsAt(now);
    const bool ended = item->endedAt(now);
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
    const std::string id = escapeHtml(requestedId);
    return site == EbaySite::De ? germanPage(item, id, now) : englishPage(site, item, id, now);
}
