#pragma once

#include <atomic>
#include <cstdint>

// The service's clock as this program knows it: the local clock less the offset the last
// refresh learned from the service's time. One per session, handed to whoever needs the
// service's "now"; the refresh writes it while other threads read it.
class ServiceClock {
public:
    // The service's current time in whole seconds since 1970.
    std::int32_t now() const;

    // Local clock minus the service's clock, in seconds; 0 until the service's time is known
    // and whenever the two differ by less than 2 seconds.
    std::int32_t offset() const { return m_offset.load(); }
    void setOffset(std::int32_t offset) { m_offset.store(offset); }

    // Holds the local clock still at `at` (seconds since 1970), so that pictures of the
    // program taken twice match; 0 lets it run again.
    void holdLocalClock(std::int64_t at) { m_heldLocalTime.store(at); }
    // The local clock this clock counts from, in whole seconds since 1970.
    std::int64_t localNow() const;

private:
    std::atomic<std::int32_t> m_offset{0};
    std::atomic<std::int64_t> m_heldLocalTime{0};
};
