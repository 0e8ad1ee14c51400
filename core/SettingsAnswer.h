#pragma once

#include "Result.h"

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
// byte on. Never reads outside the answer; fields are cut to 127 bytes.
SettingsAnswer parseSettingsAnswer(std::string_view answer);

// True for a bare host name the browser may be sent to: letters, digits, "-" and ".", optionally
// followed by ":" and a port number.
bool isPlainHostName(std::string_view text);

// The position of an offset text among "3", "6", "8", "10", "12", "15"; 1 ("6") when it is none.
int offsetChoicePosition(std::string_view text);
