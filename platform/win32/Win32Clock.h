#pragma once

#include "platform/Clock.h"

namespace glimmerbox {

// Real time on Windows: the system tick count, the local time and real sleeps.
class Win32Clock : public Clock {
  public:
    uint32_t MsClock() override;
    LocalDateTime Now() override;
    void Sleep(uint32_t ms) override;
};

}  // namespace glimmerbox
