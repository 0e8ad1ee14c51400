#pragma once

#include "net/Endpoints.h"
#include "service/ServiceCommand.h"

#include <optional>
#include <string_view>

// What a command that talks to the service takes from the environment.
struct ServiceAccess {
    Login login;         // URL-encoded, as the program stores it
    Endpoints endpoints; // the service's and eBay's addresses, as the program reads them
};

// The login in VEMLO_USER and VEMLO_PASSWORD and the addresses in the program's variables. The
// login comes from the environment only: a password on the command line would be visible to
// every user of the machine. When the login is not set, or the addresses cannot be used (a plain
// service address, for one), says why on stderr, naming `command`, and nothing is sent.
std::optional<ServiceAccess> serviceAccessFromEnvironment(std::string_view command);
