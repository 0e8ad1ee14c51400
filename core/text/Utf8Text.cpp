#include "text/Utf8Text.h"

namespace {

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Length a lead byte announces; 1 for ASCII and for bytes that cannot start a sequence.
std::size_t announcedLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF7)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

} // namespace

std::string_view cutUtf8(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    if (!isContinuation(static_cast<unsigned char>(text[maxBytes])))
        return text.substr(0, maxBytes);
    // The byte after the cut continues a sequence: find its lead (at most three bytes back)
    // and drop the sequence when it does not end within the limit.
    for (std::size_t back = 1; back <= 3 && back <= maxBytes; ++back) {
        const std::size_t leadAt = maxBytes - back;
        const auto byte = static_cast<unsigned char>(text[leadAt]);
        if (isContinuation(byte))
            continue;
        const std::size_t length = announcedLength(byte);
        return text.substr(0, leadAt + length <= maxBytes ? maxBytes : leadAt);
    }
    // Stray continuation bytes without a lead belong to no sequence: cut where asked.
    return text.substr(0, maxBytes);
}
