#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The service keeps comments in a form of their own: letters, digits, "(" to "/", "!" and "$"
// stay, a blank becomes "%20", and every run of other characters (symbols, accented letters)
// becomes one blank. Only the first 256 characters of the comment are looked at (a UTF-8
// sequence counts as one character), and the result holds at most 255 bytes: a piece that
// would not fit whole (a "%20" included) ends the comment there.
inline constexpr std::size_t kCommentCharactersExamined = 256;
inline constexpr std::size_t kEncodedCommentMaxBytes = 255;

std::string EncodeComment(std::string_view comment);
