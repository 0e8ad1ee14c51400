#pragma once

#include "base/Result.h"

#include <chrono>
#include <string>

// The User-Agent every request of the program sends.
inline constexpr const char* kUserAgent = "Embarcadero URI Client/1.0";

// Where the program talks to: the service (API and upload) and the three eBay sites.
// Each URL is scheme, host and optional port, without a trailing slash.
struct Endpoints {
    std::string serviceUrl;
    std::string ebayUsUrl;
    std::string ebayMotorsUrl;
    std::string ebayDeUrl;
    // A CA bundle to trust instead of the system's; empty means the system's bundle.
    std::string caFile;
    // Waits shorter than the program's own, for a program that plays stalled servers against
    // the windows; zero keeps the program's own. Never read from the environment.
    std::chrono::milliseconds connectTimeout{0};
    std::chrono::milliseconds answerTimeout{0};
};

// The production addresses, kept in this one place.
Endpoints productionEndpoints();

// The production addresses with the VEMLO_SERVICE_URL, VEMLO_EBAY_US_URL, VEMLO_EBAY_MOTORS_URL,
// VEMLO_EBAY_DE_URL and VEMLO_CA_FILE overrides applied (each optional). Read once at start;
// nothing here can turn certificate verification off. A service address that is not https://
// is refused with a message for the user: every service request carries the password. eBay's own
// sites are HTTPS; an override may name a plain HTTP stand-in for them.
Result<Endpoints> endpointsFromEnvironment();

// The same refusal for an address already in hand.
Status checkServiceUrl(const std::string& serviceUrl);

// "host" or "host:port" of a URL such as "http://127.0.0.1:8081"; used as the default of the
// user's eBay site, which is a bare host.
std::string hostOfUrl(const std::string& url);
