// A comment as typed, in its comment form for the service. The form is at most 255 bytes and
// holds only what the rules allow: kept characters, "%20" for a blank, and single blanks that
// stand for runs of other characters, never two such blanks without a kept character between
// them. Read back, its kept characters and blanks are those of the comment, in order: all of
// them when the comment is short enough to fit, else a start of them. So it never holds a byte
// that would start a parameter or a fragment of the request ("&", "=", "#").

#include "FuzzSupport.h"

#include "text/CommentEncoding.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using fuzz::check;

bool isKept(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           (c >= '(' && c <= '/') || c == '!' || c == '$';
}

// The comment's kept characters and blanks: what its form carries over. A byte below 128 is
// always a character of its own, and no byte of a longer character is kept.
std::string carriedOver(std::string_view comment) {
    std::string out;
    for (char c : comment) {
        if (isKept(c) || c == ' ')
            out += c;
    }
    return out;
}

// The form read back: "%20" is a blank, a lone blank stood for other characters and is dropped.
// Checks on the way that nothing else is there and that the blanks for other characters are
// apart.
std::string readBack(std::string_view encoded) {
    std::string out;
    bool keptSinceGap = true;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '%') {
            check(encoded.substr(i, 3) == "%20");
            out += ' ';
            i += 2;
        } else if (c == ' ') {
            check(keptSinceGap);
            keptSinceGap = false;
        } else {
            check(isKept(c));
            out += c;
            keptSinceGap = true;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view comment = fuzz::asText(data, size);
    const std::string encoded = EncodeComment(comment);
    check(encoded.size() <= kEncodedCommentMaxBytes);

    // The characters examined lie within the first 1024 bytes, four at most to a character.
    const std::string carried = carriedOver(comment.substr(0, 4 * kCommentCharactersExamined));
    const std::string back = readBack(encoded);
    check(std::string_view(carried).starts_with(back));
    // Nothing is left out of a comment of at most 256 characters whose form still had room for
    // one more piece.
    if (comment.size() <= kCommentCharactersExamined &&
        encoded.size() + 3 <= kEncodedCommentMaxBytes)
        check(back == carried);

    return 0;
}
