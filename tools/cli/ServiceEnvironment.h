#pragma once

#include "net/Endpoints.h"
#include "service/ServiceCommand.h"

#include <optional>
#include <string_view>

// The login in VEMLO_USER and VEMLO_PASSWORD, URL-encoded as the program stores it. The login
// comes from the environment only: a password on the command line would be visible to every
// user of the machine. Says what is missing on stderr, naming `command`, when it is not set.
std::optional<Login> loginFromEnvironment(std::string_view command);

// The service's and eBay's addresses from the environment, as the program reads them. Says on
// stderr, naming `command`, why they cannot be used (a plain service address, for one): nothing
// is then sent.
std::optional<Endpoints> serviceEndpointsFromEnvironment(std::string_view command);
