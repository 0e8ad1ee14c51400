#include "net/Endpoints.h"

#include "net/TransferErrorText.h"

#include <curl/curl.h>

#include <cstdlib>

Endpoints productionEndpoints() {
    // The production service host is not ours to publish here; the reserved ".example" domain
    // keeps a build without the override from talking to anybody by accident.
    // Item pages over HTTPS: eBay answers a plain request only with a redirect to it, and a plain
    // page is one anybody on the way can put another price into.
    return Endpoints{"https://api.vemlo.example", "https://www.ebay.com", "https://cgi.ebay.com",
                     "https://www.ebay.de", ""};
}

static void overrideFrom(const char* variable, std::string& target) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
        target = value;
        while (!target.empty() && target.back() == '/')
            target.pop_back();
    }
}

Status checkServiceUrl(const std::string& serviceUrl) {
    constexpr std::string_view kSecureScheme = "https://";
    if (serviceUrl.size() > kSecureScheme.size() &&
        curl_strnequal(serviceUrl.c_str(), kSecureScheme.data(), kSecureScheme.size()))
        return Done{};
    return Error{"VEMLO_SERVICE_URL is " + addressForMessages(serviceUrl) +
                 ", which is not an https:// address. The service is only ever reached over "
                 "HTTPS, since every request carries the password; set VEMLO_SERVICE_URL to "
                 "the service's https:// address. Nothing was sent."};
}

Result<Endpoints> endpointsFromEnvironment() {
    Endpoints endpoints = productionEndpoints();
    overrideFrom("VEMLO_SERVICE_URL", endpoints.serviceUrl);
    overrideFrom("VEMLO_EBAY_US_URL", endpoints.ebayUsUrl);
    overrideFrom("VEMLO_EBAY_MOTORS_URL", endpoints.ebayMotorsUrl);
    overrideFrom("VEMLO_EBAY_DE_URL", endpoints.ebayDeUrl);
    const char* caFile = std::getenv("VEMLO_CA_FILE");
    if (caFile != nullptr)
        endpoints.caFile = caFile;
    if (Status secure = checkServiceUrl(endpoints.serviceUrl); !secure)
        return secure.error();
    return endpoints;
}

std::string hostOfUrl(const std::string& url) {
    std::string::size_type start = url.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    std::string::size_type end = url.find_first_of("/?#", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}
