#include "platform/win32/Win32Clock.h"

#include <windows.h>

namespace glimmerbox {

uint32_t Win32Clock::MsClock() {
    // The 64-bit count never wraps; its low 32 bits wrap as the classic tick count does.
    return static_cast<uint32_t>(GetTickCount64());
}

LocalDateTime Win32Clock::Now() {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    LocalDateTime result;
    result.year = local.wYear;
    result.month = local.wMonth;
    result.day = local.wDay;
    result.hour = local.wHour;
    result.minute = local.wMinute;
    result.second = local.wSecond;
    result.millisecond = local.wMilliseconds;
    result.dayOfWeek = local.wDayOfWeek;
    return result;
}

void Win32Clock::Sleep(uint32_t ms) {
    ::Sleep(ms);
}

}  // namespace glimmerbox
