#pragma once

#include "base/Result.h"

#include <string>
#include <string_view>

inline constexpr std::size_t kMaxSettingsFieldBytes = 127;

// The account's settings as the service answers them: "OK " then five fields, each followed by
// one space: eBay site, default main offset, default mirror offset, "t" for comments, "1" for a
// mirror subscription.
struct SettingsAnswer {
    std::string ebaySite;
    std::string defaultOffsetMain;
    std::string defaultOffsetMirror;
    bool includeComments = false;
    bool mirrorSubscriber = false;
};

// Parses an answer already known to contain "OK " somewhere; fields are read from the fourth
// byte on, each up to the next space. A field with no space after it runs to the end of the
// answer and the fields after it are empty. Never reads outside the answer; a field is cut to
// 127 bytes on a character boundary (the rest of it is skipped, not taken as the next field).
// "t" and "1" count only as whole fields.
SettingsAnswer parseSettingsAnswer(std::string_view answer);

// True for a bare host name the browser may be sent to: letters, digits, "-" and ".", optionally
// followed by ":" and a port number (1 to 65535). Anything that could carry a user, a path or a
// second host ("@", "/", a blank...) is refused.
bool isPlainHostName(std::string_view text);

// The position of an offset text among "3", "6", "8", "10", "12", "15"; 1 ("6") when it is none.
int offsetChoicePosition(std::string_view text);
