// The message of a failed transfer, made from its address (a request's, a redirect target's, an
// address the user set) and libcurl's details. The input builds the address from its parts, so
// the parts are known: the first byte chooses which parts there are and the form of the scheme
// (none, "//", "https://" or one of the input's), the second libcurl's code, the third the time
// limit and what libcurl's detail quotes; the zero-separated pieces after them are the scheme,
// the user part, the host, the path, the query, the fragment, and the detail's words before and
// after what it quotes. The user part and the query each carry a byte that nothing else holds.
// The address in messages is exactly scheme, host and path, its host is the host, and no
// message ever holds that byte: neither a query nor a user part reaches the user, even when
// libcurl's detail quotes the whole address.

#include "FuzzSupport.h"

#include "net/TransferErrorText.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzz::check;

constexpr char kSecret = '\x01';

std::string without(std::string_view text, std::string_view bytes) {
    std::string out;
    for (char c : text) {
        if (c != kSecret && bytes.find(c) == std::string_view::npos)
            out += c;
    }
    return out;
}

std::string schemeFrom(std::string_view piece) {
    std::string scheme;
    for (char c : piece) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '+' || c == '-' || c == '.')
            scheme += c;
    }
    if (scheme.empty() ||
        !((scheme[0] >= 'A' && scheme[0] <= 'Z') || (scheme[0] >= 'a' && scheme[0] <= 'z')))
        scheme.insert(0, "x");
    return scheme + "://";
}

struct Address {
    std::string url;      // as the transfer had it
    std::string expected; // scheme, host and path
    std::string host;
};

Address composeAddress(std::uint8_t parts, const std::vector<std::string_view>& piece) {
    Address address;
    std::string scheme;
    switch (parts & 3) {
    case 0:
        break;
    case 1:
        scheme = "//";
        break;
    case 2:
        scheme = "https://";
        break;
    default:
        scheme = schemeFrom(piece[0]);
    }
    address.host = without(piece[2], "/?#@");
    // A path never starts with "//": after a host of "x:" that would read as a scheme's.
    std::string path;
    if ((parts & 8) != 0) {
        path = without(piece[3], "?#");
        path.erase(0, path.find_first_not_of('/'));
        path.insert(0, "/");
    }
    address.url = scheme;
    if ((parts & 4) != 0)
        address.url += without(piece[1], "/?#@") + kSecret + '@';
    address.url += address.host + path;
    if ((parts & 16) != 0)
        address.url += '?' + without(piece[4], "#") + kSecret;
    if ((parts & 32) != 0)
        address.url += '#' + without(piece[5], "");
    address.expected = scheme + address.host + path;
    return address;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    const std::uint8_t parts = data[0];
    const std::vector<std::string_view> piece = fuzz::pieces(fuzz::asText(data + 3, size - 3), 8);
    const Address address = composeAddress(parts, piece);

    const std::string shown = addressForMessages(address.url);
    check(shown == address.expected);
    check(hostForMessages(address.url) == address.host);

    TransferFailure failure;
    failure.curlCode = data[1] % (CURL_LAST + 1);
    failure.address = shown;
    failure.host = hostForMessages(address.url);
    failure.caFile = (parts & 128) != 0 ? "/etc/vemlo/ca.pem" : "";
    failure.redirected = (parts & 64) != 0;
    failure.timeLimit = static_cast<TimeLimit>(data[2] & 3);
    failure.limitValue = std::chrono::milliseconds((data[2] >> 2) * 997);
    failure.lowSpeedBytesPerSecond = data[2];
    const std::string detailStart = without(piece[6], "");
    const std::string detailEnd = without(piece[7], "");
    switch ((data[2] >> 5) % 5) {
    case 0:
        break;
    case 1:
        failure.curlDetail = detailStart;
        break;
    case 2:
        failure.curlDetail = detailStart + address.url + detailEnd;
        break;
    case 3:
        failure.curlDetail = detailStart + shown + detailEnd;
        break;
    default:
        failure.curlDetail = detailStart + failure.host + detailEnd;
    }

    const std::string message = transferErrorText(failure);
    check(message.find(kSecret) == std::string::npos);
    check(message.find(shown) != std::string::npos);
    return 0;
}
