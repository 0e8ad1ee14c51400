#pragma once

#include <ostream>
#include <string>
#include <string_view>

// The name the tool was started under, as other command-line tools name themselves: every
// message on standard error and the usage text start with it.
void setProgramName(std::string_view argv0);
const std::string& programName();

// Standard error, after "NAME COMMAND: " (or "NAME: " without a command).
std::ostream& complain(std::string_view command = {});
