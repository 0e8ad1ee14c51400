/*
 * Rewrites a comment character by character into the service's limited form. Each pass measures
 * one UTF-8 character, picks the piece that stands for it, possibly none, and appends it while the
 * byte limit allows.
 */
#include "text/CommentEncoding.h"

namespace {

bool isKept(unsigned char byte) {
    // "%" is not kept, so a "%20" in the result always comes from a blank.
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           (byte >= '0' && byte <= '9') || (byte >= '(' && byte <= '/') || byte == '!' ||
           byte == '$';
}

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length in bytes of the character that starts at `at`: a lead byte and the continuation
// bytes after it (at most three), or a single byte.
std::size_t characterLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    if (lead >= 0xC0) {
        while (length < 4 && at + length < text.size() &&
               isContinuation(static_cast<unsigned char>(text[at + length])))
            ++length;
    }
    return length;
}

} // namespace

std::string EncodeComment(std::string_view comment) {
    std::string out;
    // True until a run has written its blank; only a kept character sets it again. "a##b" gives "a
    // b", and "# #" gives " %20" because the blank between leaves it false.
    bool gapAllowed = true;
    std::size_t at = 0;
    for (std::size_t examined = 0; examined < kCommentCharactersExamined && at < comment.size();
         ++examined) {
        const std::size_t length = characterLength(comment, at);
        const auto byte = static_cast<unsigned char>(comment[at]);
        at += length;
        std::string_view piece;
        if (length == 1 && isKept(byte)) {
            // The position has already moved past the character, hence the step back by one.
            piece = std::string_view(&comment[at - 1], 1);
            gapAllowed = true;
        } else if (length == 1 && byte == ' ') {
            piece = "%20";
        } else if (gapAllowed) {
            piece = " ";
            gapAllowed = false;
        }
        // After 252 bytes a "%20" still fits; after 253 it ends the comment.
        if (out.size() + piece.size() > kEncodedCommentMaxBytes)
            break;
        out += piece;
    }
    return out;
}
