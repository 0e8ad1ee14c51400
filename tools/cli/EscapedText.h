#pragma once

#include <string>
#include <string_view>

// A text made safe for one tab-separated output line: tab, line end, carriage return and
// backslash become \t, \n, \r and \\; every other byte is kept.
std::string escapedText(std::string_view text);
