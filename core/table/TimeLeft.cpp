#include "table/TimeLeft.h"

#include "table/ServiceClock.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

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

std::int32_t serviceTimeAt(std::int64_t localNow, std::int32_t offset) {
    return wrappedDifference(localNow, offset);
}

std::int32_t serverTimeOffsetFor(std::int64_t localNow, std::int64_t serviceNow) {
    const std::int32_t offset = wrappedDifference(localNow, serviceNow);
    // Clocks a second apart are the same clock read at slightly different moments.
    if (offset > -2 && offset < 2)
        return 0;
    return offset;
}

std::size_t formatSecondsLeft(std::int32_t secondsLeft, char (&out)[64]) {
    if (secondsLeft < 0) {
        std::memcpy(out, "ENDED", 6);
        return 5;
    }
    const std::int32_t days = secondsLeft / 86400;
    const std::int32_t hours = secondsLeft / 3600 % 24;
    const std::int32_t minutes = secondsLeft / 60 % 60;
    const std::int32_t seconds = secondsLeft % 60;
    // The longest text ("24855 d, 3 h, 14 m, 7 s") takes 23 bytes of the 64.
    char* p = out;
    const auto append = [&p, &out](std::int32_t number, std::string_view unit) {
        p = std::to_chars(p, std::end(out), number).ptr;
        p = std::copy(unit.begin(), unit.end(), p);
    };
    if (days != 0)
        append(days, " d, ");
    if (days != 0 || hours != 0)
        append(hours, " h, ");
    if (days != 0 || hours != 0 || minutes != 0) {
        append(minutes, " m, ");
        append(seconds, " s");
    } else {
        append(seconds, " seconds");
    }
    *p = '\0';
    return static_cast<std::size_t>(p - out);
}

std::string formatSecondsLeft(std::int32_t secondsLeft) {
    char buffer[64];
    const std::size_t length = formatSecondsLeft(secondsLeft, buffer);
    return std::string(buffer, length);
}

std::string FormatTimeLeft(std::int32_t endTime, const ServiceClock& clock) {
    return FormatTimeLeftAt(endTime, clock.now());
}

std::string FormatTimeLeftAt(std::int32_t endTime, std::int32_t serverNow) {
    return formatSecondsLeft(wrappedDifference(endTime, serverNow));
}
