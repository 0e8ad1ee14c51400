#pragma once

#include <cstdint>
#include <string>

class ServiceClock;

// The local clock in whole seconds since 1970.
std::int64_t localClockSeconds();

// The service's time at local time `localNow`, for a clock `offset` seconds ahead of the
// service's (ServiceClock).
std::int32_t serviceTimeAt(std::int64_t localNow, std::int32_t offset);

// The offset to store for a service time read at local time `localNow`.
std::int32_t serverTimeOffsetFor(std::int64_t localNow, std::int64_t serviceNow);

// The time-left text for `secondsLeft`: "ENDED" below 0, otherwise the first of
// "%d d, %d h, %d m, %d s", "%d h, %d m, %d s", "%d m, %d s", "%d seconds" whose leading
// unit is not zero. Writes at most 64 bytes with the terminator into `out` and returns the
// length written.
std::size_t formatSecondsLeft(std::int32_t secondsLeft, char (&out)[64]);
std::string formatSecondsLeft(std::int32_t secondsLeft);

// The time-left text of an end time on the service's clock, read against `clock` once.
std::string FormatTimeLeft(std::int32_t endTime, const ServiceClock& clock);
// The same against a given "now" on the service's clock.
std::string FormatTimeLeftAt(std::int32_t endTime, std::int32_t serverNow);
