#pragma once
// The window timer both event loops keep: an interval, an enabled flag and the next due time,
// with the classic timer's rules (an interval change restarts the period, an interval of 0
// never fires, no timer fires faster than the resolution). Each loop supplies its own clock
// in milliseconds and keeps its list of timers.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/EventLoop.h"

namespace glimmerbox {

class IntervalTimer : public WindowTimer {
  public:
    using Now = std::function<uint64_t()>;

    IntervalTimer(std::vector<IntervalTimer*>& list, Now now, uint32_t interval,
                  std::function<void()> onTick);
    ~IntervalTimer() override;

    void SetInterval(uint32_t ms) override;
    uint32_t Interval() const override { return interval_; }
    void SetEnabled(bool enabled) override;
    bool Enabled() const override { return enabled_; }

    bool Armed() const { return enabled_ && interval_ > 0; }
    bool DueBy(uint64_t now) const { return Armed() && due_ <= now; }
    uint64_t Due() const { return due_; }
    uint64_t Order() const { return order_; }
    // Schedules the next period, then runs the callback (which may change the timer).
    void Fire();

    // The armed timer due first (the earliest created among equals), if any is due by `now`.
    static IntervalTimer* FirstDue(const std::vector<IntervalTimer*>& list, uint64_t now);
    static bool NextDue(const std::vector<IntervalTimer*>& list, uint64_t& due);

  private:
    void Schedule();

    std::vector<IntervalTimer*>& list_;
    Now now_;
    uint32_t interval_;
    std::function<void()> onTick_;
    uint64_t order_;
    bool enabled_ = false;
    uint64_t due_ = 0;
};

}  // namespace glimmerbox
