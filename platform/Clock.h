#pragma once
// Time as the program sees it. Every wait goes through Sleep, so the headless platform can run a
// whole show on virtual time, instantly and repeatably.

#include <cstdint>

namespace glimmerbox {

struct LocalDateTime {
    int32_t year = 2000;
    int32_t month = 1;  // 1 to 12
    int32_t day = 1;    // 1 to 31
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t millisecond = 0;
    int32_t dayOfWeek = 6;  // 0 Sunday to 6 Saturday
};

class Clock {
  public:
    virtual ~Clock() = default;
    // Monotonic milliseconds; wraps around after 49.7 days like the classic tick count, so
    // users compare differences, never absolute values.
    virtual uint32_t MsClock() = 0;
    virtual LocalDateTime Now() = 0;
    virtual void Sleep(uint32_t ms) = 0;
};

}  // namespace glimmerbox
