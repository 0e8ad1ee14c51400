// Main and mirror list answers from the service, merged as a refresh merges them. The first
// byte chooses comments and whether a mirror answer exists; the next two give where the input
// splits into the main and the mirror answer. Checks the merge against one that searches the
// mirror answer once per snipe, on every input: the two differ only in how they find the mirror
// records, so the merge runs once and each of its searches is answered by both ways and must
// get the same answer (a second whole merge cost as much again for nothing more).
//
// fuzz: -max_len=8192 (a hundred rows and their mirror records)
// Every way a row and its mirror record pair up shows within a few rows; the table's limit of
// 4,095 rows takes over 200 KiB of list, which no input here could reach, and is the unit tests'
// and the merge benchmark's case. Longer inputs only cost more: at up to 64 KiB the rate fell to
// about 7,000 executions a second.

#include "lists/FirstOccurrences.h"
#include "lists/ListMerge.h"
#include "table/SnipeTable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    const bool includeComments = data[0] & 1;
    const bool mirrorAnswered = data[0] & 2;
    const std::size_t rest = size - 3;
    const std::size_t split = rest == 0 ? 0 : (std::size_t{data[1]} << 8 | data[2]) % (rest + 1);
    const char* text = reinterpret_cast<const char*>(data + 3);
    const SharedAnswer main = shareAnswer(std::string(text, split));
    const SharedAnswer mirror =
        mirrorAnswered ? shareAnswer(std::string(text + split, rest - split)) : nullptr;

    const MirrorLookup bothWays = [](const std::vector<std::string_view>& keys,
                                     std::string_view mirrorText) {
        std::vector<std::size_t> found = firstOccurrences(keys, mirrorText);
        if (found != literalFirstOccurrences(keys, mirrorText))
            __builtin_trap();
        return found;
    };
    const Result<MergedList> merged =
        mergeSnipeListsWith(main, mirror, includeComments, 1'700'000'000, bothWays);
    if (!merged.ok())
        return 0;
    for (const MergedRow& row : merged->rows) {
        for (std::string_view cell : row.cells) {
            if (cell.size() > 2 * kMaxFieldBytes + 1)
                __builtin_trap();
        }
    }

    static const auto table = std::make_unique<SnipeTable>();
    if (includeComments)
        table->useCommentColumn();
    table->rebuild(*merged);
    if (table->NextRow.load() != static_cast<int>(merged->rows.size()) + 1)
        __builtin_trap();
    return 0;
}
