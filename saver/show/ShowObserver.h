#pragma once
// What a show reports as it runs: the pictures it shows, the transitions and timers it starts,
// the addresses it opens, its end. The headless runner writes these as a log; a real show
// ignores them.

#include <cstdint>
#include <string_view>

namespace glimmerbox {

class ShowObserver {
  public:
    virtual ~ShowObserver() = default;
    virtual void ItemShown(int32_t /*item*/, int32_t /*screen*/) {}
    virtual void TransitionStarted(int32_t /*effect*/, int32_t /*durationMs*/, int32_t /*screen*/) {
    }
    virtual void SlideTimerStarted(uint32_t /*intervalMs*/) {}
    virtual void AddressOpened(std::string_view /*address*/) {}
    virtual void ShowClosed() {}
};

}  // namespace glimmerbox
