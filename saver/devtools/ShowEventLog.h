#pragma once
// The log of a show on virtual time: what it showed, the transitions and timers it started, the
// addresses it opened and its end, each stamped with the virtual time. Tests read the events;
// `saver --headless --events FILE` writes the same events as JSON lines.

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "saver/show/ShowObserver.h"

namespace glimmerbox {

struct ShowEvent {
    uint64_t t = 0;
    std::string kind;  // show, transition, timer, open, exit
    int64_t a = 0;     // the item shown, the effect, the timer's interval
    int64_t b = 0;     // the screen shown on, the transition's duration
    int64_t c = 0;     // the screen of a transition
    std::string url;   // the address opened
};

// One JSON object on one line, without the line end.
std::string ShowEventJson(const ShowEvent& event);

class ShowEventLog : public ShowObserver {
  public:
    // `now` gives the virtual milliseconds since the show's start.
    explicit ShowEventLog(std::function<uint64_t()> now) : now_(std::move(now)) {}

    // From now on every event is also written to the file, one line each.
    void WriteTo(const std::string& path);
    // False when the file could not be written.
    bool Good() const { return !out_.is_open() || out_.good(); }

    const std::vector<ShowEvent>& Events() const { return events_; }
    std::vector<ShowEvent> Of(std::string_view kind) const;

    void ItemShown(int32_t item, int32_t screen) override;
    void TransitionStarted(int32_t effect, int32_t durationMs, int32_t screen) override;
    void SlideTimerStarted(uint32_t intervalMs) override;
    void AddressOpened(std::string_view address) override;
    void ShowClosed() override;

  private:
    void Add(ShowEvent event);

    std::function<uint64_t()> now_;
    std::vector<ShowEvent> events_;
    std::ofstream out_;
};

}  // namespace glimmerbox
