// The names of the item pages kept for support. Two parts of one input, cut at its first zero
// byte:
// - an item id (the first part) and a time (the eight bytes after it, milliseconds around
//   1970, two centuries either way): a page is named exactly when the id is 1 to 32 ASCII digits;
//   the name is one plain file name (no '/', no zero byte, no leading dot), starts with the id, and
//   is a kept page's name again, with the time written in it;
// - a file name found in the folder (the rest): when it counts as a kept page, its time is 20
//   characters of it, and the name is digits, '_', that time, '_', a word and ".html.gz".
//
// fuzz: -max_len=512 (a file name has at most 255 bytes; an id past 32 digits is refused by its
// length alone)

#include "FuzzSupport.h"

#include "prices/SupportPages.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

using fuzz::check;

bool isDigits(std::string_view text) {
    return !text.empty() && text.size() <= kMaxSupportItemIdDigits &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Two centuries either side of 1970: within the range of the clock on every platform.
std::chrono::system_clock::time_point timeFrom(std::string_view bytes) {
    std::uint64_t raw = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(bytes.size(), 8); ++i)
        raw |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
    constexpr std::int64_t kSpanMs = std::int64_t{200} * 365 * 24 * 3600 * 1000;
    const std::int64_t ms = static_cast<std::int64_t>(raw % (2 * kSpanMs)) - kSpanMs;
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
}

void checkName(std::string_view itemId, std::string_view timeBytes) {
    const std::optional<std::string> name =
        supportPageName(itemId, timeFrom(timeBytes), PageReadKind::NoPriceStart);
    check(name.has_value() == isDigits(itemId));
    if (!name)
        return;
    check(name->find('/') == std::string::npos && name->find('\0') == std::string::npos);
    check(name->front() != '.' && name->starts_with(std::string(itemId) + "_"));
    const std::optional<std::string_view> time = supportPageTime(*name);
    check(time.has_value() && *time == std::string_view(*name).substr(itemId.size() + 1, 20));
}

void checkFoundName(std::string_view fileName) {
    const std::optional<std::string_view> time = supportPageTime(fileName);
    if (!time)
        return;
    check(time->size() == 20 && time->data() >= fileName.data() &&
          time->data() + time->size() <= fileName.data() + fileName.size());
    const std::size_t idEnd = static_cast<std::size_t>(time->data() - fileName.data()) - 1;
    check(fileName[idEnd] == '_' && isDigits(fileName.substr(0, idEnd)));
    check(fileName.ends_with(".html.gz") && fileName[idEnd + 21] == '_');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::asText(data, size);
    const std::size_t zero = input.find('\0');
    const std::string_view itemId = input.substr(0, zero);
    const std::string_view rest =
        zero == std::string_view::npos ? std::string_view() : input.substr(zero + 1);
    checkName(itemId, rest.substr(0, 8));
    checkFoundName(rest);
    return 0;
}
