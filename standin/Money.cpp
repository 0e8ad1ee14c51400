/*
 * Converts between decimal text and whole cents using integers alone, so no amount suffers binary
 * rounding. parse() reads the text one character at a time, and the three output forms share
 * grouped(), differing only in their separators.
 */
#include "Money.h"

#include <limits>

namespace money {

std::optional<std::int64_t> parse(std::string_view text) {
    std::int64_t whole = 0;
    std::int64_t fraction = 0;
    int fractionDigits = 0;
    bool seenDigit = false;
    bool inFraction = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            seenDigit = true;
            if (inFraction) {
                if (++fractionDigits > 2)
                    return std::nullopt;
                fraction = fraction * 10 + (c - '0');
            } else {
                // The bound leaves room for one more digit and for the cents, so neither this step
                // nor the final multiplication by 100 can overflow.
                if (whole > (std::numeric_limits<std::int64_t>::max() / 100 - 9) / 10)
                    return std::nullopt;
                whole = whole * 10 + (c - '0');
            }
        } else if (c == ',' && !inFraction) {
            continue;
        } else if (c == '.' && !inFraction) {
            inFraction = true;
        } else {
            return std::nullopt;
        }
    }
    if (!seenDigit)
        return std::nullopt;
    // A single decimal means tenths: "12.5" has fraction 5, which becomes 50 and gives 1250 cents.
    if (fractionDigits == 1)
        fraction *= 10;
    return whole * 100 + fraction;
}

namespace {

std::string grouped(std::int64_t cents, char thousands, char decimal) {
    const bool negative = cents < 0;
    // Adding 1 before negating keeps the lowest 64-bit value from overflowing.
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-(cents + 1)) + 1 : static_cast<std::uint64_t>(cents);
    std::string digits = std::to_string(magnitude / 100);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in where the digits left are a multiple of three: "12345" splits after
        // "12".
        if (thousands != '\0' && i > 0 && (digits.size() - i) % 3 == 0)
            out.push_back(thousands);
        out.push_back(digits[i]);
    }
    const unsigned rest = static_cast<unsigned>(magnitude % 100);
    out.push_back(decimal);
    out.push_back(static_cast<char>('0' + rest / 10));
    out.push_back(static_cast<char>('0' + rest % 10));
    return negative ? "-" + out : out;
}

} // namespace

std::string plain(std::int64_t cents) {
    return grouped(cents, '\0', '.');
}
std::string us(std::int64_t cents) {
    return grouped(cents, ',', '.');
}
std::string de(std::int64_t cents) {
    return grouped(cents, '.', ',');
}

} // namespace money
