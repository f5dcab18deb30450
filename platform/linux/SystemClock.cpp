/*
 * Gives the program real time: a monotonic millisecond count, the local date and time split into
 * fields, and a sleep that blocks the calling thread.
 */
#include "platform/linux/SystemClock.h"

#include <sys/time.h>
#include <time.h>

#include <chrono>
#include <thread>

namespace glimmerbox {

uint32_t SystemClock::MsClock() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Adding half a million nanoseconds rounds to the nearest millisecond: 1 s plus 999,600,000 ns
    // gives 2000.
    uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000 +
                  static_cast<uint64_t>(now.tv_nsec + 500000) / 1000000;
    // Keeping the low 32 bits makes the count wrap after about 49.7 days.
    return static_cast<uint32_t>(ms);
}

LocalDateTime SystemClock::Now() {
    timeval now{};
    ::gettimeofday(&now, nullptr);
    time_t seconds = now.tv_sec;
    tm local{};
    ::localtime_r(&seconds, &local);
    LocalDateTime result;
    result.year = local.tm_year + 1900;
    result.month = local.tm_mon + 1;
    result.day = local.tm_mday;
    result.hour = local.tm_hour;
    result.minute = local.tm_min;
    result.second = local.tm_sec;
    result.millisecond = static_cast<int32_t>(now.tv_usec / 1000);
    result.dayOfWeek = local.tm_wday;
    return result;
}

void SystemClock::Sleep(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace glimmerbox
