#pragma once

#include "platform/Clock.h"

namespace glimmerbox {

// Real time: a monotonic millisecond counter, the local date and time, and real sleeps.
class SystemClock : public Clock {
  public:
    uint32_t MsClock() override;
    LocalDateTime Now() override;
    void Sleep(uint32_t ms) override;
};

}  // namespace glimmerbox
