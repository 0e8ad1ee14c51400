#include "grid/SnipeSortKeys.h"

#include "table/BidAmount.h"
#include "table/SnipeTable.h"

#include <algorithm>
#include <bit>
#include <charconv>

namespace {

constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;
// Amounts keep the top 51 bits of their ordered form: far finer than a cent at any price.
constexpr int kDroppedAmountBits = 13;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

char folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A double's bits turned so that unsigned comparison follows the numbers' order.
std::uint64_t orderedBits(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    return (bits & kSignBit) != 0 ? ~bits : bits | kSignBit;
}

std::optional<std::uint64_t> amountKey(std::string_view text) {
    // A text without a digit ("", "N/A") holds no amount, though it reads as 0.
    if (std::none_of(text.begin(), text.end(), isDigit))
        return std::nullopt;
    return orderedBits(readBidAmount(text)) >> kDroppedAmountBits;
}

} // namespace

bool isNumericSortColumn(int column) {
    return column == ColTimeToEnd || column == ColHighBid || column == ColMaxBid ||
           column == ColGroup;
}

std::optional<std::uint64_t> numericSortKey(const SnipeTable& table, int column, int row) {
    switch (column) {
    case ColTimeToEnd: {
        const std::uint32_t endTime = table.EndTimes[row].load(std::memory_order_relaxed);
        if (endTime == 0)
            return std::nullopt;
        return endTime;
    }
    case ColHighBid:
    case ColMaxBid:
        return amountKey(table.cell(column, row));
    case ColGroup:
        return groupNumberOf(table.cell(column, row));
    default:
        return std::nullopt;
    }
}

std::optional<std::uint32_t> groupNumberOf(std::string_view cell) {
    if (cell == "Not grouped")
        return 0;
    constexpr std::string_view kPrefix = "Group ";
    if (!cell.starts_with(kPrefix))
        return std::nullopt;
    const std::string_view number = cell.substr(kPrefix.size());
    std::uint32_t group = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), group);
    if (error != std::errc() || end == number.data())
        return std::nullopt;
    return group;
}

int compareNaturally(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            // Leading zeros say nothing of the value; then the longer run is the larger number,
            // and runs of one length compare digit by digit.
            while (i < a.size() && a[i] == '0')
                ++i;
            while (j < b.size() && b[j] == '0')
                ++j;
            std::size_t endA = i;
            std::size_t endB = j;
            while (endA < a.size() && isDigit(a[endA]))
                ++endA;
            while (endB < b.size() && isDigit(b[endB]))
                ++endB;
            if (endA - i != endB - j)
                return endA - i < endB - j ? -1 : 1;
            if (const int digits = a.substr(i, endA - i).compare(b.substr(j, endB - j)))
                return digits;
            i = endA;
            j = endB;
            continue;
        }
        const auto left = static_cast<unsigned char>(folded(a[i]));
        const auto right = static_cast<unsigned char>(folded(b[j]));
        if (left != right)
            return left < right ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}
