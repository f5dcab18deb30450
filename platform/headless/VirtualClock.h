#pragma once
// Virtual time for headless runs: nothing waits for real, Sleep moves time forward at once, and
// the local date starts at a chosen moment.

#include <atomic>
#include <cstdint>

#include "platform/Clock.h"

namespace glimmerbox {

class VirtualClock : public Clock {
  public:
    explicit VirtualClock(LocalDateTime start = {});

    uint32_t MsClock() override;
    LocalDateTime Now() override;
    void Sleep(uint32_t ms) override;

    void Advance(uint64_t ms);
    uint64_t ElapsedMs() const { return elapsed_.load(std::memory_order_relaxed); }

  private:
    LocalDateTime start_;
    std::atomic<uint64_t> elapsed_{0};
};

}  // namespace glimmerbox
