#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// Where a key does not occur in the text.
inline constexpr std::size_t kNoOccurrence = std::string_view::npos;

// Where each key first occurs in the text, one offset per key in the order given: exactly what
// text.find(key) gives, so keys inside other keys, keys that overlap and keys that run across
// fields are all found where a plain search finds them; an empty key occurs at 0. The text is
// read once for each distinct key length, so a mirror answer costs time in proportion to its
// length however many item ids are looked for.
std::vector<std::size_t> firstOccurrences(const std::vector<std::string_view>& keys,
                                          std::string_view text);

// The same answers from one plain substring search of the whole text per key: slow on long
// lists, kept as the reference the lookup above is checked and measured against.
std::vector<std::size_t> literalFirstOccurrences(const std::vector<std::string_view>& keys,
                                                 std::string_view text);
