#include "ServiceEnvironment.h"

#include "EscapedText.h"
#include "ProgramName.h"
#include "text/UrlCoding.h"

#include <cstdlib>

std::optional<Login> loginFromEnvironment(std::string_view command) {
    const char* user = std::getenv("VEMLO_USER");
    const char* password = std::getenv("VEMLO_PASSWORD");
    if (user == nullptr || password == nullptr) {
        complain(command) << "set VEMLO_USER and VEMLO_PASSWORD to the login\n";
        return std::nullopt;
    }
    return Login{UrlEncode(user), UrlEncode(password)};
}

std::optional<Endpoints> serviceEndpointsFromEnvironment(std::string_view command) {
    Result<Endpoints> endpoints = endpointsFromEnvironment();
    if (!endpoints) {
        complain(command) << escapedText(endpoints.error().message) << '\n';
        return std::nullopt;
    }
    return std::move(endpoints).value();
}
