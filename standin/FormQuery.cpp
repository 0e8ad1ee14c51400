/*
 * Splits the raw text into pairs first and decodes each name and value afterwards, so an encoded
 * "%26" or "%3D" becomes data and never a separator. The pairs keep their order and repeats, and
 * the lookups scan them from the front.
 */
#include "FormQuery.h"

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string FormQuery::decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

FormQuery::FormQuery(std::string_view raw) {
    std::size_t start = 0;
    // Each round moves past one "&", so the loop ends even on empty text; empty pieces, as in
    // "a=1&&b=2", add no pair.
    while (start <= raw.size()) {
        std::size_t end = raw.find('&', start);
        if (end == std::string_view::npos)
            end = raw.size();
        const std::string_view piece = raw.substr(start, end - start);
        if (!piece.empty()) {
            // Only the first "=" splits: "a=b=c" gives "a" and "b=c". A piece without one gets an
            // empty value, so has() still finds it.
            const std::size_t equals = piece.find('=');
            if (equals == std::string_view::npos)
                m_pairs.emplace_back(decode(piece), std::string());
            else
                m_pairs.emplace_back(decode(piece.substr(0, equals)),
                                     decode(piece.substr(equals + 1)));
        }
        start = end + 1;
    }
}

std::optional<std::string> FormQuery::value(std::string_view name) const {
    for (const auto& [key, value] : m_pairs)
        if (key == name)
            return value;
    return std::nullopt;
}

std::string FormQuery::valueOr(std::string_view name, std::string_view fallback) const {
    std::optional<std::string> found = value(name);
    return found ? *found : std::string(fallback);
}
