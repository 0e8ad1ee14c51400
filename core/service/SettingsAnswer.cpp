#include "service/SettingsAnswer.h"

#include "text/Utf8Text.h"

#include <array>

namespace {

constexpr std::size_t kPrefixBytes = 3; // "OK "
constexpr std::size_t kFieldCount = 5;

bool isHostByte(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.';
}

bool isDigit(unsigned char byte) {
    return byte >= '0' && byte <= '9';
}

constexpr std::size_t kMaxPortDigits = 5;
constexpr unsigned kMaxPort = 65535;

} // namespace

SettingsAnswer parseSettingsAnswer(std::string_view answer) {
    std::array<std::string, kFieldCount> fields;
    std::string_view rest = answer.size() > kPrefixBytes ? answer.substr(kPrefixBytes) : "";
    // A field that has no space after it runs to the end of the answer; the fields after it are
    // then empty. A field longer than the buffer it was meant for is cut on a character
    // boundary and the rest of it is skipped, so it never spills into the next field.
    for (std::size_t i = 0; i < kFieldCount && !rest.empty(); ++i) {
        const std::size_t space = rest.find(' ');
        const std::string_view field = rest.substr(0, space);
        fields[i] = std::string(cutUtf8(field, kMaxSettingsFieldBytes));
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }

    SettingsAnswer settings;
    settings.ebaySite = std::move(fields[0]);
    settings.defaultOffsetMain = std::move(fields[1]);
    settings.defaultOffsetMirror = std::move(fields[2]);
    settings.includeComments = fields[3] == "t";
    settings.mirrorSubscriber = fields[4] == "1";
    return settings;
}

bool isPlainHostName(std::string_view text) {
    const std::size_t colon = text.find(':');
    const std::string_view host = text.substr(0, colon);
    if (host.empty())
        return false;
    for (char c : host) {
        if (!isHostByte(static_cast<unsigned char>(c)))
            return false;
    }
    if (colon == std::string_view::npos)
        return true;

    const std::string_view port = text.substr(colon + 1);
    if (port.empty() || port.size() > kMaxPortDigits)
        return false;
    unsigned value = 0;
    for (char c : port) {
        if (!isDigit(static_cast<unsigned char>(c)))
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value >= 1 && value <= kMaxPort;
}

int offsetChoicePosition(std::string_view text) {
    static constexpr std::array<std::string_view, 6> kChoices = {"3", "6", "8", "10", "12", "15"};
    for (std::size_t i = 0; i < kChoices.size(); ++i) {
        if (text == kChoices[i])
            return static_cast<int>(i);
    }
    return 1;
}
