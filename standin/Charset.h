#pragma once

#include <string>

// The stand-in writes its texts in UTF-8; an account may be answered in another charset, as
// older services did.
namespace charset {

// Whether a converter from UTF-8 into the charset exists.
bool known(const std::string& name);

// The text in the charset; characters the charset lacks become "?". UTF-8 is passed through.
// An unknown charset leaves the text unchanged (scenarios are checked with known() first).
std::string fromUtf8(const std::string& text, const std::string& name);

} // namespace charset
