#pragma once

#include <cstddef>
#include <string_view>

// The longest prefix of `text` of at most `maxBytes` bytes that does not end inside a UTF-8
// sequence. Every byte limit of the program cuts through this.
std::string_view cutUtf8(std::string_view text, std::size_t maxBytes);
