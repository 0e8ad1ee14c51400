// A list answer's separators, listed at once in both vector widths and walked one by one from a
// position taken from the input: each must find what a plain search finds.

#include "lists/SeparatorIndex.h"
#include "lists/SeparatorScanner.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kSeparator = "|#!#|";

// Matches don't overlap: each search resumes past the whole separator. In "|#!#|#!#|" a walk from
// 0 finds only 0, while one from 1 finds 4.
std::vector<std::size_t> searchedFrom(std::string_view text, std::size_t from) {
    std::vector<std::size_t> found;
    for (std::size_t at = text.find(kSeparator, from); at != std::string_view::npos;
         at = text.find(kSeparator, at + kSeparator.size()))
        found.push_back(at);
    return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    // Ranges from 0 to one past the text's end, so a start beyond the text is tried too; the
    // divisor is at least 2.
    const std::size_t from = (std::size_t{data[0]} << 8 | data[1]) % (text.size() + 2);

    const std::vector<std::size_t> expected = searchedFrom(text, 0);
    for (VectorWidth width : {VectorWidth::Widest, VectorWidth::Portable}) {
        const SeparatorIndex index(text, width);
        if (index.size() != expected.size())
            __builtin_trap();
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (index[i] != expected[i])
                __builtin_trap();
        }
        // Must be the lower bound: the entry there is at or after `from`, the one before it is
        // below, and size() means none is left.
        const std::size_t first = index.firstAtOrAfter(from);
        if (first > index.size() || (first < index.size() && index[first] < from) ||
            (first > 0 && index[first - 1] >= from))
            __builtin_trap();
        // The tail of the full list equals a fresh search only when no separators overlap;
        // otherwise a start inside one can find a position the list lacks, as 4 above.
        if (index.searchesFromAnywhereAgree() &&
            searchedFrom(text, from) !=
                std::vector<std::size_t>(expected.begin() + static_cast<std::ptrdiff_t>(first),
                                         expected.end()))
            __builtin_trap();
    }

    SeparatorScanner scanner(text, from);
    std::vector<std::size_t> walked;
    for (std::size_t at = scanner.next(); at != SeparatorScanner::npos; at = scanner.next())
        walked.push_back(at);
    // The scanner starts at `from` itself, so it is held to a fresh search from there, whatever
    // the overlaps.
    if (walked != searchedFrom(text, from))
        __builtin_trap();
    return 0;
}
