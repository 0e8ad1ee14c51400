#pragma once

#include <string>
#include <string_view>

// Windows-1252 text as UTF-8, read the way web browsers read it: the five bytes the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1 controls of the same value.
// Done here rather than through iconv, which stops at each of those bytes.
std::string windows1252ToUtf8(std::string_view bytes);
