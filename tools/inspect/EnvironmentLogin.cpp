/*
 * Reads the login from two environment variables and returns it URL-encoded; if either is unset,
 * it names both on stderr and returns nothing.
 */
#include "EnvironmentLogin.h"

#include "text/UrlCoding.h"

#include <cstdlib>
#include <iostream>

std::optional<Login> loginFromEnvironment(std::string_view command) {
    const char* user = std::getenv("VEMLO_USER");
    const char* password = std::getenv("VEMLO_PASSWORD");
    // std::getenv gives null only for an unset variable, so an empty one passes.
    if (user == nullptr || password == nullptr) {
        std::cerr << "vemlo-inspect " << command
                  << ": set VEMLO_USER and VEMLO_PASSWORD to the login\n";
        return std::nullopt;
    }
    return Login{UrlEncode(user), UrlEncode(password)};
}
