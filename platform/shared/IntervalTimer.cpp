/*
 * Each timer adds itself to its loop's list when built and removes itself when destroyed. The loop
 * asks NextDue how long it may sleep and FirstDue which timer to Fire. Due times come from the
 * clock the loop passed in. A creation counter shared by every list breaks ties, so timers with
 * equal deadlines fire in the order they were made.
 */
#include "platform/shared/IntervalTimer.h"

#include <algorithm>
#include <atomic>

namespace glimmerbox {

namespace {

// Atomic because timers of both loops may be built on different threads; only the relative order
// of the values matters.
std::atomic<uint64_t> created{0};

}  // namespace

IntervalTimer::IntervalTimer(std::vector<IntervalTimer*>& list, Now now, uint32_t interval,
                             std::function<void()> onTick)
    : list_(list),
      now_(std::move(now)),
      interval_(interval),
      onTick_(std::move(onTick)),
      order_(created++) {
    list_.push_back(this);
}

IntervalTimer::~IntervalTimer() {
    std::erase(list_, this);
}

void IntervalTimer::SetInterval(uint32_t ms) {
    interval_ = ms;
    if (enabled_) {
        Schedule();
    }
}

void IntervalTimer::SetEnabled(bool enabled) {
    // Enabling a timer that is already enabled keeps its due time; only a fresh enable restarts
    // the period from now.
    if (enabled && !enabled_) {
        enabled_ = true;
        Schedule();
    }
    enabled_ = enabled;
}

void IntervalTimer::Fire() {
    Schedule();
    onTick_();
}

void IntervalTimer::Schedule() {
    due_ = now_() + std::max(interval_, kTimerResolutionMs);
}

IntervalTimer* IntervalTimer::FirstDue(const std::vector<IntervalTimer*>& list, uint64_t now) {
    IntervalTimer* first = nullptr;
    for (IntervalTimer* timer : list) {
        if (timer->DueBy(now) && (first == nullptr || timer->due_ < first->due_ ||
                                  (timer->due_ == first->due_ && timer->order_ < first->order_))) {
            first = timer;
        }
    }
    return first;
}

bool IntervalTimer::NextDue(const std::vector<IntervalTimer*>& list, uint64_t& due) {
    bool any = false;
    for (const IntervalTimer* timer : list) {
        if (timer->Armed() && (!any || timer->due_ < due)) {
            due = timer->due_;
            any = true;
        }
    }
    return any;
}

}  // namespace glimmerbox
