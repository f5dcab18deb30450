#pragma once
// The clock and the calendar as layers of the show: created when the show starts (each unless
// the user hid it and only when the package holds its pictures), drawn on the first screen over
// every picture, every animation tick and every frame of a transition, and freed before the
// data source they read from.

#include <cstdint>
#include <memory>
#include <optional>

#include "saver/overlays/OverlayAnimation.h"
#include "saver/overlays/OverlayStack.h"

namespace glimmerbox {

class Clock;
class TextRenderer;
class TOverlayAnimationAnalogClock;
class TOverlayAnimationCalendar;

// The user's "HideClock" and "HideCalendar".
struct ClockCalendarChoice {
    bool hideClock = false;
    bool hideCalendar = false;
};

class ClockCalendarOverlays {
  public:
    // Registers the active animations with the stack, which must outlive this object.
    ClockCalendarOverlays(std::unique_ptr<TOverlayDataProvider> provider, Clock& clock,
                          TextRenderer* text, ClockCalendarChoice choice, OverlayStack& stack);
    ~ClockCalendarOverlays();
    ClockCalendarOverlays(const ClockCalendarOverlays&) = delete;
    ClockCalendarOverlays& operator=(const ClockCalendarOverlays&) = delete;

    // Nothing when the feature is hidden or its data is absent.
    TOverlayAnimationAnalogClock* AnalogClock() const;
    TOverlayAnimationCalendar* Calendar() const;
    bool Empty() const { return !animations_[0] && !animations_[1]; }

  private:
    // One animation as a layer of the stack: it draws on the first screen only and tells the
    // animation the time since its previous drawing.
    class Layer : public ShowOverlay {
      public:
        Layer(TOverlayAnimation& animation, Clock& clock) : animation_(animation), clock_(clock) {}
        void DrawOverlay(Bitmap32& target, int32_t screen) override;

      private:
        TOverlayAnimation& animation_;
        Clock& clock_;
        std::optional<uint32_t> lastDrawMs_;
    };

    OverlayStack& stack_;
    // Freed last: the animations read through it.
    std::unique_ptr<TOverlayDataProvider> provider_;
    // The first screen's animations: the clock, then the calendar. Only the first screen has
    // any, so the other screens keep no list.
    TOverlayAnimations animations_;
    std::vector<std::unique_ptr<Layer>> layers_;
};

}  // namespace glimmerbox
