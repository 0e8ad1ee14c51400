// The settings answer as the service sends it, read as the program reads it: the five fields,
// the check that decides whether the site may become the host of a browser address, and the
// offsets' places among the choices. The fields are those the header describes, worked out here
// on their own; they stay within the answer and their buffers, a text after the fifth field
// changes nothing, the parsed settings written out again read back the same, and a site the check
// lets through gives a browser address whose host is that site and nothing else: no user part, no
// other path, no other query.

#include "FuzzSupport.h"

#include "service/ItemPageAddress.h"
#include "service/SettingsAnswer.h"
#include "text/UrlCoding.h"
#include "text/Utf8Text.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace {

using fuzz::check;

constexpr std::array<std::string_view, 6> kOffsetChoices = {"3", "6", "8", "10", "12", "15"};

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::string urlPart(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK)
        return {};
    std::string out(text);
    curl_free(text);
    return out;
}

bool hasUrlPart(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    const bool present = curl_url_get(url, part, &text, 0) == CURLUE_OK;
    curl_free(text);
    return present;
}

bool isNumericHost(std::string_view host) {
    return host.find_first_not_of("0123456789abcdefABCDEFxX.") == std::string_view::npos;
}

bool isDottedQuad(std::string_view host) {
    return host.find_first_not_of("0123456789.") == std::string_view::npos &&
           std::count(host.begin(), host.end(), '.') == 3;
}

// The fields as the header describes them, worked out here on their own: from the fourth byte
// on, each up to the next space, cut to 127 bytes on a character boundary; "t" and "1" count
// only as whole fields.
SettingsAnswer describedSettings(std::string_view answer) {
    std::array<std::string, 5> fields;
    std::string_view rest = answer.size() > 3 ? answer.substr(3) : "";
    for (std::string& field : fields) {
        if (rest.empty())
            break;
        const std::size_t space = rest.find(' ');
        field = std::string(cutUtf8(rest.substr(0, space), kMaxSettingsFieldBytes));
        rest = space == std::string_view::npos ? "" : rest.substr(space + 1);
    }
    return {fields[0], fields[1], fields[2], fields[3] == "t", fields[4] == "1"};
}

bool sameSettings(const SettingsAnswer& a, const SettingsAnswer& b) {
    return a.ebaySite == b.ebaySite && a.defaultOffsetMain == b.defaultOffsetMain &&
           a.defaultOffsetMirror == b.defaultOffsetMirror &&
           a.includeComments == b.includeComments && a.mirrorSubscriber == b.mirrorSubscriber;
}

// `fields` is the answer from the fourth byte on, where the fields are read from.
void checkField(std::string_view field, std::string_view fields) {
    check(field.size() <= kMaxSettingsFieldBytes);
    check(field.find(' ') == std::string_view::npos);
    // A field is a piece of the answer, cut on a character boundary: well-formed text gives
    // well-formed fields.
    check(fields.find(field) != std::string_view::npos);
    check(!fuzz::validUtf8(fields) || fuzz::validUtf8(field));
}

// Whatever the check lets through, the browser goes to that host (and port) with the item page's
// path and the item in the query, as a URL parser sees the address.
void checkBrowserAddress(std::string_view site, std::string_view itemId) {
    const std::string address = itemPageAddress(site, itemId);
    const std::unique_ptr<CURLU, UrlFree> url(curl_url());
    // A host that the parser refuses is one the browser is not sent to either.
    if (curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK)
        return;
    const std::size_t colon = site.find(':');
    check(urlPart(url.get(), CURLUPART_SCHEME) == "http");
    check(!hasUrlPart(url.get(), CURLUPART_USER) && !hasUrlPart(url.get(), CURLUPART_PASSWORD));
    check(!hasUrlPart(url.get(), CURLUPART_FRAGMENT));
    const std::string_view host = site.substr(0, colon);
    const std::string parsedHost = urlPart(url.get(), CURLUPART_HOST);
    // The parser writes a numeric IPv4 address in its dotted form ("127.1" is 127.0.0.1): the
    // same host in other words.
    check(parsedHost == host || (isNumericHost(host) && isDottedQuad(parsedHost)));
    if (colon != std::string_view::npos)
        check(std::stoul(urlPart(url.get(), CURLUPART_PORT)) ==
              std::stoul(std::string(site.substr(colon + 1))));
    check(urlPart(url.get(), CURLUPART_PATH) == "/ws/eBayISAPI.dll");
    check(urlPart(url.get(), CURLUPART_QUERY) == "ViewItem&item=" + UrlEncode(itemId));
}

void checkOffset(std::string_view text) {
    const int position = offsetChoicePosition(text);
    check(position >= 0 && position < static_cast<int>(kOffsetChoices.size()));
    const bool isChoice =
        std::find(kOffsetChoices.begin(), kOffsetChoices.end(), text) != kOffsetChoices.end();
    check(isChoice ? kOffsetChoices[position] == text : position == 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The program reads the fields only once "OK " stands somewhere in the answer, but the
    // reader must stay safe on any text.
    const std::string_view answer = fuzz::asText(data, size);
    const SettingsAnswer settings = parseSettingsAnswer(answer);

    check(sameSettings(settings, describedSettings(answer)));

    const std::string_view afterPrefix = answer.size() > 3 ? answer.substr(3) : "";
    for (std::string_view field :
         {settings.ebaySite, settings.defaultOffsetMain, settings.defaultOffsetMirror})
        checkField(field, afterPrefix);
    // Fields are read from the fourth byte on: the first one starts there.
    check(afterPrefix.starts_with(settings.ebaySite));

    // Once the five fields each have their space, what follows is ignored.
    if (std::count(afterPrefix.begin(), afterPrefix.end(), ' ') >= 5)
        check(sameSettings(parseSettingsAnswer(std::string(answer) + "t 1 more"), settings));

    // The settings written out as the service writes them read back unchanged.
    const std::string written = "OK " + settings.ebaySite + ' ' + settings.defaultOffsetMain + ' ' +
                                settings.defaultOffsetMirror + ' ' +
                                (settings.includeComments ? "t" : "f") + ' ' +
                                (settings.mirrorSubscriber ? "1" : "0") + ' ';
    check(sameSettings(parseSettingsAnswer(written), settings));

    if (isPlainHostName(settings.ebaySite))
        checkBrowserAddress(settings.ebaySite, answer);
    // The check alone, on the whole answer as well, since a site of any bytes may reach it.
    if (isPlainHostName(answer))
        checkBrowserAddress(answer, settings.defaultOffsetMain);

    checkOffset(settings.defaultOffsetMain);
    checkOffset(settings.defaultOffsetMirror);
    return 0;
}
