#include "platform/headless/VirtualClock.h"

#include <chrono>

namespace glimmerbox {

namespace {

// The classic tick count starts well above zero; so does ours, so that code which treats 0 as
// "never" keeps working on virtual time.
constexpr uint32_t kTickAtStart = 100000;

}  // namespace

VirtualClock::VirtualClock(LocalDateTime start) : start_(start) {}

uint32_t VirtualClock::MsClock() {
    return static_cast<uint32_t>(kTickAtStart + ElapsedMs());
}

LocalDateTime VirtualClock::Now() {
    using namespace std::chrono;
    sys_days startDay =
        year_month_day{year{start_.year}, month{static_cast<unsigned>(start_.month)},
                       day{static_cast<unsigned>(start_.day)}};
    milliseconds startOfDay = hours{start_.hour} + minutes{start_.minute} + seconds{start_.second} +
                              milliseconds{start_.millisecond};
    sys_time<milliseconds> now = startDay + startOfDay + milliseconds{ElapsedMs()};
    sys_days today = floor<days>(now);
    year_month_day date{today};
    hh_mm_ss<milliseconds> time{now - today};
    LocalDateTime result;
    result.year = static_cast<int32_t>(date.year());
    result.month = static_cast<int32_t>(static_cast<unsigned>(date.month()));
    result.day = static_cast<int32_t>(static_cast<unsigned>(date.day()));
    result.hour = static_cast<int32_t>(time.hours().count());
    result.minute = static_cast<int32_t>(time.minutes().count());
    result.second = static_cast<int32_t>(time.seconds().count());
    result.millisecond = static_cast<int32_t>(time.subseconds().count());
    result.dayOfWeek = static_cast<int32_t>(weekday{today}.c_encoding());
    return result;
}

void VirtualClock::Sleep(uint32_t ms) {
    Advance(ms);
}

void VirtualClock::Advance(uint64_t ms) {
    elapsed_.fetch_add(ms, std::memory_order_relaxed);
}

}  // namespace glimmerbox
