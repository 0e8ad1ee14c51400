// Main and mirror list answers from the service, merged as a refresh merges them. The first
// byte chooses comments and whether a mirror answer exists; the next two give where the input
// splits into the main and the mirror answer. Checks the merge against one that searches the
// mirror answer once per snipe, on every input.

#include "lists/ListMerge.h"
#include "table/SnipeTable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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

    const Result<MergedList> fast = mergeSnipeLists(main, mirror, includeComments, 1'700'000'000);
    const Result<MergedList> slow =
        mergeSnipeListsWith(main, mirror, includeComments, 1'700'000'000, literalFirstOccurrences);
    if (fast.ok() != slow.ok())
        __builtin_trap();
    if (!fast.ok())
        return 0;
    if (fast->rows.size() != slow->rows.size() || fast->droppedCount != slow->droppedCount)
        __builtin_trap();
    for (std::size_t i = 0; i < fast->rows.size(); ++i) {
        const MergedRow& a = fast->rows[i];
        const MergedRow& b = slow->rows[i];
        if (a.cells != b.cells || a.mirrorOffset != b.mirrorOffset || a.comment != b.comment)
            __builtin_trap();
        for (std::string_view cell : a.cells) {
            if (cell.size() > 2 * kMaxFieldBytes + 1)
                __builtin_trap();
        }
    }

    static const auto table = std::make_unique<SnipeTable>();
    if (includeComments)
        table->useCommentColumn();
    table->rebuild(*fast);
    if (table->NextRow.load() != static_cast<int>(fast->rows.size()) + 1)
        __builtin_trap();
    return 0;
}
