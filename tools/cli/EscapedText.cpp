/*
 * Copies a text byte by byte, replacing four characters. Backslash is among them so that an
 * escaped tab differs from a typed backslash followed by t.
 */
#include "EscapedText.h"

std::string escapedText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out;
}
