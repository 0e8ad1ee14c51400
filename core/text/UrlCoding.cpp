/*
 * Percent-encodes and decodes text byte by byte. Encoding a single value and repairing a whole
 * address share the same escape writer but differ in what they keep. Multi-byte characters get one
 * escape per byte.
 */
#include "text/UrlCoding.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void appendPercent(std::string& out, unsigned char byte) {
    out += '%';
    // The high four bits come first: byte 0xE9 becomes "%E9". An unsigned byte keeps both indexes
    // within 0 to 15.
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
}

bool isUnreserved(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_';
}

int hexValue(unsigned char byte) {
    if (byte >= '0' && byte <= '9')
        return byte - '0';
    if (byte >= 'A' && byte <= 'F')
        return byte - 'A' + 10;
    if (byte >= 'a' && byte <= 'f')
        return byte - 'a' + 10;
    return -1;
}

} // namespace

std::string UrlEncode(std::string_view text) {
    std::string out;
    // Room for the worst case, where every byte becomes three.
    out.reserve(text.size() * 3);
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == ' ')
            out += '+';
        else if (isUnreserved(byte))
            out += c;
        else
            appendPercent(out, byte);
    }
    return out;
}

std::string UrlDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
            continue;
        }
        // At least two characters must follow the "%", so the reads below stay inside the text.
        if (c == '%' && text.size() - i >= 3) {
            const int high = hexValue(static_cast<unsigned char>(text[i + 1]));
            const int low = hexValue(static_cast<unsigned char>(text[i + 2]));
            if (high >= 0 && low >= 0) {
                // The decoded byte goes straight to the output and is not looked at again: "%2B"
                // gives "+", not a blank, and "%2541" gives "%41".
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Unlike UrlEncode, this keeps "%", "&", "=" and "/", so the address keeps its structure and
// existing escapes are not encoded twice: "/a b%20c" becomes "/a%20b%20c".
std::string wireSafeAddress(std::string_view address) {
    std::string out;
    out.reserve(address.size());
    for (char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        // A blank, a control byte or a byte outside ASCII is not valid in an address on the
        // wire; clients send them percent-encoded, which the service decodes to the same value.
        if (byte == ' ')
            out += "%20";
        else if (byte < 0x20 || byte == 0x7F || byte >= 0x80)
            appendPercent(out, byte);
        else
            out += c;
    }
    return out;
}
