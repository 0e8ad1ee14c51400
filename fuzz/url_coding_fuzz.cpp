// URL coding of the login and of every value put into an address: decoding what was encoded
// gives the text back, and a wire-safe address holds no blank, control or 8-bit byte.

#include "text/UrlCoding.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)UrlDecode(text);
    if (UrlDecode(UrlEncode(text)) != text)
        __builtin_trap();
    for (char c : wireSafeAddress(text)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F)
            __builtin_trap();
    }
    return 0;
}
