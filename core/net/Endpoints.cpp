#include "net/Endpoints.h"

#include <cstdlib>

Endpoints productionEndpoints() {
    // The production service host is not ours to publish here; the reserved ".example" domain
    // keeps a build without the override from talking to anybody by accident.
    return Endpoints{"https://api.vemlo.example", "http://www.ebay.com", "http://cgi.ebay.com",
                     "http://www.ebay.de", ""};
}

static void overrideFrom(const char* variable, std::string& target) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
        target = value;
        while (!target.empty() && target.back() == '/')
            target.pop_back();
    }
}

Endpoints endpointsFromEnvironment() {
    Endpoints endpoints = productionEndpoints();
    overrideFrom("VEMLO_SERVICE_URL", endpoints.serviceUrl);
    overrideFrom("VEMLO_EBAY_US_URL", endpoints.ebayUsUrl);
    overrideFrom("VEMLO_EBAY_MOTORS_URL", endpoints.ebayMotorsUrl);
    overrideFrom("VEMLO_EBAY_DE_URL", endpoints.ebayDeUrl);
    const char* caFile = std::getenv("VEMLO_CA_FILE");
    if (caFile != nullptr)
        endpoints.caFile = caFile;
    return endpoints;
}

std::string hostOfUrl(const std::string& url) {
    std::string::size_type start = url.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    std::string::size_type end = url.find_first_of("/?#", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}
