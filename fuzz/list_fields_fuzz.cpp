// The small readers of the list answers: the service's time, group fields, lenient numbers
// and the time-left text of whatever number comes out.

#include "lists/ListMerge.h"
#include "table/TimeLeft.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const std::optional<std::int64_t> time = readServiceTime(text)) {
        const std::int32_t offset = serverTimeOffsetFor(1'700'000'000, *time);
        if (offset == 1 || offset == -1)
            __builtin_trap();
    }

    const Result<GroupField> group = parseGroupField(text);
    if (group.ok() && group->cellText.rfind(text == "0" ? "Not grouped" : "Group ", 0) != 0)
        __builtin_trap();

    const std::int64_t number = readLenientNumber(text);
    char out[64];
    const std::size_t length = formatSecondsLeft(static_cast<std::int32_t>(number), out);
    if (length >= sizeof out || std::strlen(out) != length)
        __builtin_trap();
    (void)FormatTimeLeftAt(static_cast<std::int32_t>(number),
                           static_cast<std::int32_t>(number >> 32));
    return 0;
}
