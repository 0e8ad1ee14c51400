/*
 * Reads prices out of cell text and compares two of them. The reader takes the leading run of
 * digits and separators, decides which separator is the decimal one, and rebuilds the number with
 * a plain "." because from_chars accepts no other form, whatever the locale.
 */
#include "table/BidAmount.h"

#include <charconv>
#include <string>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isSeparator(char c) {
    return c == '.' || c == ',';
}

} // namespace

double readBidAmount(std::string_view text) {
    text = text.substr(0, kBidTextExamined);
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        negative = text[at] == '-';
        ++at;
    }
    std::size_t end = at;
    while (end < text.size() && (isDigit(text[end]) || isSeparator(text[end])))
        ++end;
    const std::string_view number = text.substr(at, end - at);

    // The decimal separator, if any, is the last separator with one or two digits after it and
    // nothing else up to the end of the number.
    std::size_t decimal = std::string_view::npos;
    const std::size_t last = number.find_last_of(".,");
    if (last != std::string_view::npos) {
        // In "1,234.56" two digits follow the last separator, so it is the decimal one; "1,234"
        // has three and "12." none, so theirs is dropped.
        const std::size_t digitsAfter = number.size() - last - 1;
        if (digitsAfter == 1 || digitsAfter == 2)
            decimal = last;
    }

    std::string plain;
    for (std::size_t i = 0; i < number.size(); ++i) {
        if (i == decimal)
            plain += '.';
        else if (isDigit(number[i]))
            plain += number[i];
    }
    double value = 0;
    if (plain.empty() || plain == ".")
        return 0;
    std::from_chars(plain.data(), plain.data() + plain.size(), value);
    return negative ? -value : value;
}

bool isOutbid(std::string_view highBid, std::string_view maxBid) {
    // An empty text would read as 0, and any positive high bid would then beat a missing maximum.
    if (highBid.empty() || maxBid.empty())
        return false;
    return readBidAmount(highBid) > readBidAmount(maxBid);
}
