// Many keys and one text: the mirror lookup must give what a plain substring search gives.
// Keys are the zero-separated pieces before the last zero byte; the text is what follows it.

#include "lists/FirstOccurrences.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t last = input.rfind('\0');
    if (last == std::string_view::npos)
        return 0;
    std::vector<std::string_view> keys;
    std::size_t start = 0;
    while (start <= last && keys.size() < 64) {
        const std::size_t end = input.find('\0', start);
        keys.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    const std::string_view text = input.substr(last + 1);
    if (firstOccurrences(keys, text) != literalFirstOccurrences(keys, text))
        __builtin_trap();
    return 0;
}
