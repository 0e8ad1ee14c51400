#include "table/TimeLeft.h"

#include "table/TimeLeftText.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>

std::atomic<std::int32_t> ServerTimeOffset{0};

namespace {

// Differences of clock values wrap like the 32-bit seconds the service and the table keep;
// computing them on unsigned values and converting back keeps that wrap without overflow.
std::int32_t wrappedDifference(std::int64_t a, std::int64_t b) {
    const auto difference = static_cast<std::uint32_t>(static_cast<std::uint64_t>(a)) -
                            static_cast<std::uint32_t>(static_cast<std::uint64_t>(b));
    return static_cast<std::int32_t>(difference);
}

} // namespace

std::int64_t localClockSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::int32_t ServerNow() {
    return wrappedDifference(localClockSeconds(), ServerTimeOffset.load());
}

std::int32_t serverTimeOffsetFor(std::int64_t localNow, std::int64_t serviceNow) {
    const std::int32_t offset = wrappedDifference(localNow, serviceNow);
    // Clocks a second apart are the same clock read at slightly different moments.
    if (offset > -2 && offset < 2)
        return 0;
    return offset;
}

std::size_t formatSecondsLeft(std::int32_t secondsLeft, char (&out)[64]) {
    return writeSecondsLeft(secondsLeft, out);
}

std::string formatSecondsLeft(std::int32_t secondsLeft) {
    char buffer[64];
    const std::size_t length = formatSecondsLeft(secondsLeft, buffer);
    return std::string(buffer, length);
}

std::string FormatTimeLeft(std::int32_t endTime) {
    return FormatTimeLeftAt(endTime, ServerNow());
}

std::string FormatTimeLeftAt(std::int32_t endTime, std::int32_t serverNow) {
    return formatSecondsLeft(wrappedDifference(endTime, serverNow));
}
