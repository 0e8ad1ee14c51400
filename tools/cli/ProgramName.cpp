/*
 * Keeps the tool's name, cut to what follows the last slash, and starts error messages with it.
 * setProgramName must run first, or the name is empty.
 */
#include "ProgramName.h"

#include <iostream>

namespace {

std::string& storedName() {
    static std::string name;
    return name;
}

} // namespace

void setProgramName(std::string_view argv0) {
    const std::size_t slash = argv0.rfind('/');
    storedName() = std::string(slash == std::string_view::npos ? argv0 : argv0.substr(slash + 1));
}

const std::string& programName() {
    return storedName();
}

std::ostream& complain(std::string_view command) {
    std::cerr << programName();
    if (!command.empty())
        std::cerr << ' ' << command;
    return std::cerr << ": ";
}
