/*
 * Gathers the login and service addresses, or explains on stderr why it cannot.
 */
#include "ServiceEnvironment.h"

#include "EscapedText.h"
#include "ProgramName.h"
#include "text/UrlCoding.h"

#include <cstdlib>
#include <utility>

std::optional<ServiceAccess> serviceAccessFromEnvironment(std::string_view command) {
    const char* user = std::getenv("VEMLO_USER");
    const char* password = std::getenv("VEMLO_PASSWORD");
    // Only unset variables are refused here; one set to an empty text passes.
    if (user == nullptr || password == nullptr) {
        complain(command) << "set VEMLO_USER and VEMLO_PASSWORD to the login\n";
        return std::nullopt;
    }
    Result<Endpoints> endpoints = endpointsFromEnvironment();
    if (!endpoints) {
        complain(command) << escapedText(endpoints.error().message) << '\n';
        return std::nullopt;
    }
    // Callers must not encode the login again: a second pass would turn "%26" into "%2526".
    return ServiceAccess{Login{UrlEncode(user), UrlEncode(password)}, std::move(endpoints).value()};
}
