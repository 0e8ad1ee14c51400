/*
 * Turns what is known about a failed libcurl transfer into one message: a plain sentence for the
 * user, then libcurl's own text in parentheses. transferErrorText joins the two halves: wordsFor
 * picks the sentence by CURLcode, with helpers for certificate, CA file and timeout failures, and
 * libcurlText supplies the rest. The address and host are quoted just as TransferFailure holds
 * them, so they must already be free of query and user part, as addressForMessages and
 * hostForMessages leave them. Nothing here keeps state between calls.
 */
#include "net/TransferErrorText.h"

#include <curl/curl.h>

#include <algorithm>
#include <string_view>

namespace {

// Rounds up, so that a limit below one second does not read as "0 seconds": 1 ms gives (1 + 999) /
// 1000 = 1 second, 1500 ms gives 2 seconds.
std::string seconds(std::chrono::milliseconds value) {
    const long long whole = (value.count() + 999) / 1000;
    return std::to_string(whole) + (whole == 1 ? " second" : " seconds");
}

// libcurl's detail texts name hosts and ports, and at times a whole address: a detail that
// could quote a query or a user part is left out, the code's own text stays.
bool detailIsSafe(const std::string& detail) {
    return detail.find_first_of("?@") == std::string::npos;
}

// Compares plain ASCII ranges instead of calling std::isalnum, whose answer depends on the locale
// and which is undefined for a negative char.
bool isSchemeCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

// Where the host (with any user part before it) starts: after the scheme's "://", after the
// "//" of an address without a scheme, or at the start of a bare "user@host/path". Only a "://"
// that ends a scheme counts: one further on belongs to the path, and taking it for the
// scheme's would leave a user part in the message.
std::size_t hostStartOf(std::string_view address) {
    if (address.starts_with("//"))
        return 2;
    const std::size_t schemeEnd = address.find("://");
    if (schemeEnd == std::string_view::npos)
        return 0;
    const std::string_view scheme = address.substr(0, schemeEnd);
    return std::all_of(scheme.begin(), scheme.end(), isSchemeCharacter) ? schemeEnd + 3 : 0;
}

std::string libcurlText(const TransferFailure& failure) {
    std::string text = curl_easy_strerror(static_cast<CURLcode>(failure.curlCode));
    // The detail is left out when it merely repeats the text of the code; the text of the code
    // itself is there in either case.
    if (!failure.curlDetail.empty() && failure.curlDetail != text &&
        detailIsSafe(failure.curlDetail))
        text += ": " + failure.curlDetail;
    return " (libcurl: " + text + ")";
}

// The address is the one asked for, the host the one whose certificate was refused. After a
// redirect the two can differ, so the sentence names both.
std::string untrustedText(const TransferFailure& failure) {
    std::string text = "Could not connect to " + failure.address + ": the certificate of " +
                       failure.host + " is not trusted";
    if (failure.caFile.empty())
        text += " by this system's certificate authorities";
    else
        text += " by the certificate authorities in " + failure.caFile + " (VEMLO_CA_FILE)";
    return text + ", so nothing was sent. If " + failure.host +
           " rightly uses another certificate authority, set VEMLO_CA_FILE to that "
           "authority's certificate (a PEM file) and start the program again.";
}

// Here the check could not be made at all, so the message points at the local authorities and not
// at the server's certificate. The advice to set VEMLO_CA_FILE appears just when a bundle was
// named.
std::string unreadableCaText(const TransferFailure& failure) {
    if (failure.caFile.empty())
        return "Could not connect to " + failure.address +
               ": this system's certificate authorities cannot be read, so the certificate of " +
               failure.host + " cannot be checked.";
    return "Could not connect to " + failure.address + ": the certificate authorities in " +
           failure.caFile + " cannot be read, so the certificate of " + failure.host +
           " cannot be checked. Set VEMLO_CA_FILE to a readable PEM file.";
}

// libcurl ends a transfer with the same CURLE_OPERATION_TIMEDOUT whichever time limit ran out, so
// timeLimit has to say which one it was, and limitValue has to hold that same limit: 60'000 ms
// reads as "60 seconds".
std::string timedOutText(const TransferFailure& failure) {
    switch (failure.timeLimit) {
    case TimeLimit::Connect:
        return "Could not connect to " + failure.address + ": " + failure.host +
               " did not answer within " + seconds(failure.limitValue) + ".";
    case TimeLimit::LowSpeed:
        return "The answer from " + failure.address + " came too slowly (less than " +
               std::to_string(failure.lowSpeedBytesPerSecond) + " bytes a second for " +
               seconds(failure.limitValue) + "), so the request was stopped.";
    // A timeout whose limit was not identified shares the wording of the total deadline. The
    // sentence quotes limitValue, so it must be set for None as well.
    case TimeLimit::Total:
    case TimeLimit::None:
        break;
    }
    return "No complete answer from " + failure.address + " within " + seconds(failure.limitValue) +
           ", so the request was stopped.";
}

std::string wordsFor(const TransferFailure& failure) {
    const std::string& address = failure.address;
    // The first words tell how far the request got: "Could not connect to" covers name lookup,
    // connecting and TLS, "The exchange with" a connection that failed later. A new case should
    // keep to that.
    switch (static_cast<CURLcode>(failure.curlCode)) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return untrustedText(failure);
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
        return unreadableCaText(failure);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
        return "Could not connect to " + address + ": a secure connection with " + failure.host +
               " could not be set up.";
    case CURLE_COULDNT_RESOLVE_HOST:
        return "Could not connect to " + address + ": the host name " + failure.host +
               " could not be found. Check the address and the network connection.";
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "Could not connect to " + address +
               ": the proxy's host name could not be found. Check the proxy settings (the "
               "http_proxy, https_proxy and all_proxy variables).";
    case CURLE_COULDNT_CONNECT:
        return "Could not connect to " + address + ": " + failure.host +
               " did not accept the connection. The server may be down, or a firewall or "
               "proxy may be in the way.";
    case CURLE_UNSUPPORTED_PROTOCOL:
        if (failure.redirected)
            return "Could not connect to " + address +
                   ": the server sent the request on to an address the program does not "
                   "follow (a secure request never moves to a plain one).";
        return "Could not connect to " + address +
               ": the address does not start with http:// or https://.";
    case CURLE_URL_MALFORMAT:
        return "Could not connect to " + address + ": the address is not valid.";
    case CURLE_TOO_MANY_REDIRECTS:
        return "No answer from " + address +
               ": the server sent the request on to other addresses too many times.";
    case CURLE_OPERATION_TIMEDOUT:
        return timedOutText(failure);
    case CURLE_GOT_NOTHING:
        return "The exchange with " + address +
               " broke off: the server closed the connection without answering.";
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return "The exchange with " + address +
               " broke off: the connection ended before the answer was complete.";
    case CURLE_OUT_OF_MEMORY:
        return "The exchange with " + address + " failed: the program ran out of memory.";
    // Any other code gets this general sentence; the libcurl text that transferErrorText appends
    // then carries the actual reason.
    default:
        return "The exchange with " + address + " failed.";
    }
}

} // namespace

std::string addressForMessages(const std::string& url) {
    // The query and fragment go first, because a '/', '@' or "://" inside them would mislead the
    // searches below.
    std::string address = url.substr(0, url.find_first_of("?#"));
    const std::size_t hostStart = hostStartOf(address);
    const std::size_t pathStart = address.find('/', hostStart);
    const std::size_t at = address.rfind('@', pathStart);
    // The lower bound keeps the unsigned erase count from wrapping round.
    if (at != std::string::npos && at >= hostStart)
        address.erase(hostStart, at + 1 - hostStart);
    return address;
}

std::string hostForMessages(const std::string& url) {
    const std::string address = addressForMessages(url);
    const std::size_t hostStart = hostStartOf(address);
    return address.substr(hostStart, address.find('/', hostStart) - hostStart);
}

std::string transferErrorText(const TransferFailure& failure) {
    // libcurlText brings its own leading space, so the sentences of wordsFor end without one.
    return wordsFor(failure) + libcurlText(failure);
}
