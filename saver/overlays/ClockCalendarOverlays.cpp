/*
 * Builds the clock and calendar overlays from the user's choice, keeps only the animations that
 * report themselves active, wraps each in a Layer and registers the layers with the overlay stack,
 * clock before calendar. When the stack draws screen 0, each layer hands its animation the
 * milliseconds since that layer's own previous draw. Teardown runs in reverse order: layers leave
 * the stack before anything they point to is freed, then the animations go, then the provider they
 * read through.
 */
#include "saver/overlays/ClockCalendarOverlays.h"

#include <algorithm>
#include <cstdint>

#include "platform/Clock.h"
#include "saver/overlays/AnalogClock.h"
#include "saver/overlays/MonthCalendar.h"

namespace glimmerbox {

void ClockCalendarOverlays::Layer::DrawOverlay(Bitmap32& target, int32_t screen) {
    if (screen != 0) {
        return;
    }
    const uint32_t now = clock_.MsClock();
    // The millisecond counter wraps; the difference of two readings does not.
    const uint32_t elapsed = lastDrawMs_ ? now - *lastDrawMs_ : 0;
    lastDrawMs_ = now;
    // The unsigned difference is capped at INT32_MAX before the signed cast. A gap of more than
    // about 24.8 days therefore reaches the animation as INT32_MAX, not as a negative number.
    animation_.Draw(target, UseDevice::No,
                    static_cast<int32_t>(std::min<uint32_t>(elapsed, INT32_MAX)),
                    ScreenKind::First);
}

ClockCalendarOverlays::ClockCalendarOverlays(std::unique_ptr<TOverlayDataProvider> provider,
                                             Clock& clock, TextRenderer* text,
                                             ClockCalendarChoice choice, OverlayStack& stack)
    : stack_(stack), provider_(std::move(provider)) {
    // Slot 0 always stands for the clock and slot 1 for the calendar, whether or not they are
    // filled. AnalogClock(), Calendar() and Empty() index by these slots.
    animations_.resize(2);
    if (!choice.hideClock) {
        animations_[0] = std::make_unique<TOverlayAnimationAnalogClock>(*provider_, clock);
    }
    if (!choice.hideCalendar) {
        animations_[1] = std::make_unique<TOverlayAnimationCalendar>(*provider_, clock, text);
    }
    std::vector<OverlayLayer> order;
    for (size_t slot = 0; slot < animations_.size(); ++slot) {
        std::unique_ptr<TOverlayAnimation>& animation = animations_[slot];
        // An inactive animation is dropped here, so the accessors return null for it just as they
        // do for a hidden one.
        if (animation && !animation->Active()) {
            animation.reset();
        }
        if (animation) {
            layers_.push_back(std::make_unique<Layer>(*animation, clock));
            order.push_back(slot == 0 ? OverlayLayer::Clock : OverlayLayer::Calendar);
        }
    }
    // A half-registered object that is never constructed would leave its layers in the stack.
    try {
        for (size_t i = 0; i < layers_.size(); ++i) {
            // Drawn on transition frames too, so the clock keeps going through a transition.
            stack_.Add(order[i], *layers_[i], TransitionFrames::Draw);
        }
    } catch (...) {
        for (const std::unique_ptr<Layer>& layer : layers_) {
            stack_.Remove(*layer);
        }
        throw;
    }
}

ClockCalendarOverlays::~ClockCalendarOverlays() {
    // Layers leave the stack first, so the stack cannot call DrawOverlay on a layer whose
    // animation is being freed.
    for (const std::unique_ptr<Layer>& layer : layers_) {
        stack_.Remove(*layer);
    }
    layers_.clear();
    // The clock before the calendar, both before their data source.
    for (std::unique_ptr<TOverlayAnimation>& animation : animations_) {
        animation.reset();
    }
    provider_.reset();
}

TOverlayAnimationAnalogClock* ClockCalendarOverlays::AnalogClock() const {
    // The static_cast holds because the constructor only ever fills slot 0 with a
    // TOverlayAnimationAnalogClock.
    return static_cast<TOverlayAnimationAnalogClock*>(animations_[0].get());
}

TOverlayAnimationCalendar* ClockCalendarOverlays::Calendar() const {
    return static_cast<TOverlayAnimationCalendar*>(animations_[1].get());
}

}  // namespace glimmerbox
