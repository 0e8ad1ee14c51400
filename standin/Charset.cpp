/*
 * Converts UTF-8 text to a named charset through iconv, opening a converter for each call; UTF-8
 * itself bypasses iconv, and a name iconv refuses leaves the text unchanged, so only known() tells
 * a caller that nothing was converted.
 */
#include "Charset.h"

#include <cerrno>
#include <iconv.h>
#include <strings.h>

namespace {

class Converter {
public:
    explicit Converter(const std::string& to) : m_handle(iconv_open(to.c_str(), "UTF-8")) {}
    ~Converter() {
        if (valid())
            iconv_close(m_handle);
    }
    // A copy would close the same iconv handle twice.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // iconv_open reports failure as -1, not null.
    bool valid() const { return m_handle != reinterpret_cast<iconv_t>(-1); }
    iconv_t handle() const { return m_handle; }

private:
    iconv_t m_handle;
};

bool isUtf8(const std::string& name) {
    return strcasecmp(name.c_str(), "UTF-8") == 0 || strcasecmp(name.c_str(), "UTF8") == 0;
}

} // namespace

namespace charset {

bool known(const std::string& name) {
    return isUtf8(name) || Converter(name).valid();
}

std::string fromUtf8(const std::string& text, const std::string& name) {
    if (isUtf8(name))
        return text;
    Converter converter(name);
    if (!converter.valid())
        return text;
    std::string out;
    char buffer[1024];
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = iconv(converter.handle(), &in, &inLeft, &outPtr, &outLeft);
        // Kept before the error check: iconv may have written converted characters before it
        // stopped.
        out.append(buffer, sizeof buffer - outLeft);
        if (result == static_cast<std::size_t>(-1)) {
            // Only the buffer was full; iconv has advanced `in` and `inLeft`, so the next round
            // carries on from there.
            if (errno == E2BIG)
                continue;
            // A character the charset lacks, or broken UTF-8: one "?" for the character, then
            // skip its continuation bytes.
            out.push_back('?');
            ++in;
            --inLeft;
            // For a charset without the euro sign, E2 82 AC gives one "?": E2 is stepped over
            // above, 82 and AC here.
            while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) {
                ++in;
                --inLeft;
            }
        }
    }
    return out;
}

} // namespace charset
