#pragma once

#include "service/ServiceCommand.h"

#include <string_view>

// Sends one command that changes the list as a whole (purge, either import) as the program
// composes it, with the login from the environment, and prints the message the program would
// show on stderr. `name` is the command as typed, for messages.
int runListCommand(ServiceCommand command, std::string_view name);
