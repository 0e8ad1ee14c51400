#pragma once

#include <string>
#include <string_view>

// Form encoding of the login and of every value put into an address: a blank becomes "+",
// A-Z a-z 0-9 "-" "." "_" stay, every other byte becomes "%" and two upper-case hex digits.
std::string UrlEncode(std::string_view text);

// "+" becomes a blank; "%" and two hex digits (either case) become that byte; anything else,
// a "%" without two hex digits after it included, is copied unchanged.
std::string UrlDecode(std::string_view text);

// Makes a composed address valid on the wire without changing what it says: blanks become
// "%20", control bytes and bytes of 128 and above become "%XX"; everything else is kept.
std::string wireSafeAddress(std::string_view address);
