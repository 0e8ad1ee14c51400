#pragma once

#include "base/Result.h"

#include <string>
#include <string_view>

// The charset named by a Content-Type value ("text/plain; charset=\"ISO-8859-1\"" gives
// "ISO-8859-1"); empty when none is declared.
std::string charsetOfContentType(std::string_view contentType);

// An answer body as the program's 8-bit text (UTF-8): decoded from the charset the
// Content-Type declares, UTF-8 when none; invalid sequences become U+FFFD. A charset that
// cannot be decoded makes the body unreadable (an Error). The body is taken rather than copied:
// one that needs no change comes back as it was given.
Result<std::string> decodeAnswerBody(std::string body, std::string_view contentType);
