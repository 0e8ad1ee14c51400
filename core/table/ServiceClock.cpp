/*
 * Derives the service's time from the running or held local clock and the stored offset.
 */
#include "table/ServiceClock.h"

#include "table/TimeLeft.h"

std::int32_t ServiceClock::now() const {
    return serviceTimeAt(localNow(), offset());
}

std::int64_t ServiceClock::localNow() const {
    const std::int64_t held = m_heldLocalTime.load();
    return held != 0 ? held : localClockSeconds();
}
