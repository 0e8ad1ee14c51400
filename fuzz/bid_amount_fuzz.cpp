// Bid amounts as the "High Bid" and "Max Bid" cells hold them, and the outbid test that colours a
// row. Two parts of one input:
// - any text (the input up to its first zero byte is the high bid, the rest the maximum bid):
//   the amount is finite, has the sign the text starts with, depends only on the first 255
//   bytes and not on a word after the number; no bid is above itself, and of two bids at most
//   one is above the other;
// - two amounts from the input's first bytes, each written the way some site writes prices
//   ("1,234.56", "1.234,56", "1234,5", with blanks, a sign, a currency after): each reads back
//   as the amount it was written from, and the outbid test compares the amounts, whichever way
//   each was written.

#include "FuzzSupport.h"

#include "table/BidAmount.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using fuzz::check;

// Few enough digits that the written amount and the one computed here are the same double.
constexpr std::uint64_t kAmountLimit = 1'000'000'000'000'000; // 10^15 units

struct WrittenAmount {
    std::string text;
    double value = 0;
};

// The style byte chooses: bits 0-1 the decimals (0, 1, 2, 2), bit 2 a decimal comma, bit 3
// thousands grouped by the other separator, bits 4-5 leading blanks, bit 6 a minus sign, bit 7 a
// currency after the number.
WrittenAmount writeAmount(std::uint64_t raw, std::uint8_t style) {
    const std::uint64_t units = raw % kAmountLimit;
    const int decimals = (style & 3) == 3 ? 2 : style & 3;
    const char decimalSeparator = (style & 4) != 0 ? ',' : '.';
    const char groupSeparator = decimalSeparator == ',' ? '.' : ',';
    const bool grouped = (style & 8) != 0;
    const bool negative = (style & 64) != 0;

    std::uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const std::string whole = std::to_string(units / scale);
    std::string text((style >> 4) & 3, ' ');
    if (negative)
        text += '-';
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (grouped && i > 0 && (whole.size() - i) % 3 == 0)
            text += groupSeparator;
        text += whole[i];
    }
    if (decimals > 0) {
        const std::string fraction = std::to_string(units % scale + scale).substr(1);
        text += decimalSeparator;
        text += fraction;
    }
    if ((style & 128) != 0)
        text += " EUR";
    const double value = static_cast<double>(units) / static_cast<double>(scale);
    return {text, negative ? -value : value};
}

std::uint64_t readUint64(const std::uint8_t* bytes) {
    std::uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

bool startsNegative(std::string_view text) {
    text = text.substr(0, kBidTextExamined);
    const std::size_t first = text.find_first_not_of(" \t");
    return first != std::string_view::npos && text[first] == '-';
}

void checkAnyText(std::string_view text) {
    const double amount = readBidAmount(text);
    check(std::isfinite(amount));
    check(startsNegative(text) ? amount <= 0 : amount >= 0);
    check(readBidAmount(text.substr(0, kBidTextExamined)) == amount);
    // A currency or a word after the number is no part of it.
    const std::string_view start = text.substr(0, kBidTextExamined - 5);
    check(readBidAmount(std::string(start) + " EUR") == readBidAmount(start));
}

void checkWrittenAmounts(const std::uint8_t* data) {
    const WrittenAmount high = writeAmount(readUint64(data + 2), data[0]);
    const WrittenAmount max = writeAmount(readUint64(data + 10), data[1]);
    check(readBidAmount(high.text) == high.value);
    check(readBidAmount(max.text) == max.value);
    check(isOutbid(high.text, max.text) == (high.value > max.value));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::asText(data, size);
    const std::vector<std::string_view> cells = fuzz::pieces(input, 2);
    const std::string_view highBid = cells[0];
    const std::string_view maxBid = cells[1];

    checkAnyText(highBid);
    checkAnyText(maxBid);
    check(!isOutbid(highBid, highBid));
    check(!(isOutbid(highBid, maxBid) && isOutbid(maxBid, highBid)));
    check(!isOutbid(highBid, "") && !isOutbid("", maxBid));

    if (size >= 18)
        checkWrittenAmounts(data);
    return 0;
}
