#include "text/AnswerText.h"

#include "text/Iconv.h"
#include "text/Windows1252.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::size_t kMaxCharsetName = 40;
constexpr std::size_t kWindowBytes = 4096;

std::string_view trim(std::string_view text) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string upperWithoutSeparators(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c != '-' && c != '_')
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool isUtf8Name(std::string_view charset) {
    return upperWithoutSeparators(charset) == "UTF8";
}

bool isWindows1252Name(std::string_view charset) {
    const std::string name = upperWithoutSeparators(charset);
    return name == "WINDOWS1252" || name == "CP1252" || name == "XCP1252" || name == "MSANSI";
}

// Only plain names reach iconv_open: a name from the answer must never be able to make iconv
// look for a module by a path or pick up options such as "//IGNORE".
bool isPlainCharsetName(std::string_view charset) {
    if (charset.empty() || charset.size() > kMaxCharsetName)
        return false;
    return std::all_of(charset.begin(), charset.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' ||
               c == ':';
    });
}

// The bytes of the well-formed UTF-8 sequence that starts at `i`, or 0 when there is none;
// then `invalid` is how many bytes its maximal invalid subpart takes (at least 1).
std::size_t sequenceAt(std::string_view text, std::size_t i, std::size_t& invalid) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80)
        return 1;
    std::size_t needed = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        invalid = 1;
        return 0;
    }
    std::size_t next = i + 1;
    for (std::size_t k = 0; k < needed; ++k, ++next) {
        const bool inRange = next < text.size() && static_cast<unsigned char>(text[next]) >= low &&
                             static_cast<unsigned char>(text[next]) <= high;
        if (!inRange) {
            invalid = next - i;
            return 0;
        }
        low = 0x80;
        high = 0xBF;
    }
    return next - i;
}

// Where the run of ASCII bytes that starts at `i` ends. Eight bytes are looked at together:
// answers are mostly ASCII, and this is the whole cost of reading one that is well-formed.
std::size_t endOfAscii(std::string_view text, std::size_t i) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    while (i + sizeof(std::uint64_t) <= text.size()) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, sizeof word);
        if ((word & kHighBits) != 0)
            break;
        i += sizeof word;
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80)
        ++i;
    return i;
}

// How many bytes from the start are well-formed UTF-8.
std::size_t wellFormedUtf8Length(std::string_view text) {
    std::size_t i = 0;
    std::size_t invalid = 0;
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            i = endOfAscii(text, i);
            continue;
        }
        const std::size_t length = sequenceAt(text, i, invalid);
        if (length == 0)
            return i;
        i += length;
    }
    return i;
}

// UTF-8 as it is, with every maximal invalid subpart replaced by one U+FFFD, the way web
// browsers read a broken page. A well-formed body is handed back as it came, without a copy:
// list answers run to several hundred kilobytes.
std::string sanitizeUtf8(std::string body) {
    if (std::string_view(body).substr(0, kUtf8Bom.size()) == kUtf8Bom)
        body.erase(0, kUtf8Bom.size());
    std::size_t run = wellFormedUtf8Length(body);
    if (run == body.size())
        return body;
    std::string out;
    out.reserve(body.size() + kReplacement.size());
    std::size_t i = 0;
    for (;;) {
        out.append(body, i, run);
        i += run;
        if (i == body.size())
            return out;
        std::size_t invalid = 0;
        sequenceAt(body, i, invalid);
        out.append(kReplacement);
        i += invalid;
        run = wellFormedUtf8Length(std::string_view(body).substr(i));
    }
}

bool isAscii(std::string_view text) {
    return endOfAscii(text, 0) == text.size();
}

Result<std::string> decodeWithIconv(std::string_view body, const std::string& charset) {
    Iconv converter("UTF-8", charset.c_str());
    if (!converter.isOpen())
        return Error{"The answer uses a character set that cannot be read: " + charset};

    std::string out;
    out.reserve(body.size() + body.size() / 2);
    char chunk[16384];
    // iconv takes a non-const input pointer but does not write through it.
    char* in = const_cast<char*>(body.data());
    const char* const end = body.data() + body.size();
    while (in < end) {
        // A bounded window per call keeps the work per broken byte small, so a body full of
        // bytes the charset lacks still takes time in proportion to its length.
        std::size_t windowLeft =
            std::min<std::size_t>(static_cast<std::size_t>(end - in), kWindowBytes);
        const bool lastWindow = in + windowLeft == end;
        const char* const windowStart = in;
        char* outPtr = chunk;
        std::size_t outLeft = sizeof chunk;
        const std::size_t rc = iconv(converter.get(), &in, &windowLeft, &outPtr, &outLeft);
        const int error = rc == static_cast<std::size_t>(-1) ? errno : 0;
        out.append(chunk, static_cast<std::size_t>(outPtr - chunk));
        if (error == 0 || error == E2BIG)
            continue;
        if (error == EILSEQ) {
            out.append(kReplacement);
            ++in;
            continue;
        }
        if (error == EINVAL && !lastWindow && in != windowStart)
            continue; // a sequence runs past the window: the next window starts with it
        // The body ends inside a sequence, or iconv cannot go on.
        out.append(kReplacement);
        break;
    }
    // Lets a stateful charset write out what it still holds.
    for (;;) {
        char* outPtr = chunk;
        std::size_t outLeft = sizeof chunk;
        const std::size_t rc = iconv(converter.get(), nullptr, nullptr, &outPtr, &outLeft);
        const int error = rc == static_cast<std::size_t>(-1) ? errno : 0;
        out.append(chunk, static_cast<std::size_t>(outPtr - chunk));
        if (error != E2BIG)
            break;
    }
    return out;
}

} // namespace

std::string charsetOfContentType(std::string_view contentType) {
    std::size_t start = contentType.find(';');
    while (start != std::string_view::npos) {
        const std::size_t end = contentType.find(';', start + 1);
        const std::string_view parameter =
            contentType.substr(start + 1, end == std::string_view::npos ? end : end - start - 1);
        start = end;
        const std::size_t equals = parameter.find('=');
        if (equals == std::string_view::npos)
            continue;
        if (!equalsIgnoringCase(trim(parameter.substr(0, equals)), "charset"))
            continue;
        std::string_view value = trim(parameter.substr(equals + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = trim(value.substr(1, value.size() - 2));
        return std::string(value);
    }
    return {};
}

Result<std::string> decodeAnswerBody(std::string body, std::string_view contentType) {
    const std::string charset = charsetOfContentType(contentType);
    if (charset.empty() || isUtf8Name(charset))
        return sanitizeUtf8(std::move(body));
    if (!isPlainCharsetName(charset))
        return Error{"The answer declares a character set that cannot be read."};
    if (isWindows1252Name(charset)) {
        // Windows-1252 agrees with UTF-8 on ASCII.
        if (isAscii(body))
            return body;
        return windows1252ToUtf8(body);
    }
    return decodeWithIconv(body, charset);
}
