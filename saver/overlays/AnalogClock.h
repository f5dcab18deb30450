#pragma once
// The analog clock: a face and three hands from the package, turned to the local time. The face
// with its hands is composed in software once a second and blended onto every picture.

#include <cstdint>
#include <optional>

#include "platform/Clock.h"
#include "saver/overlays/OverlayAnimation.h"

namespace glimmerbox {

// Angles in radians, clockwise from 12 o'clock. Seconds jump in whole steps.
struct HandAngles {
    double hour = 0;
    double minute = 0;
    double second = 0;
};
HandAngles HandAnglesAt(const LocalDateTime& time);

class TOverlayAnimationAnalogClock : public TOverlayAnimation {
  public:
    // Reads the clock's entries when the package holds a face; Active tells whether it did.
    TOverlayAnimationAnalogClock(TOverlayDataProvider& provider, Clock& clock);

    void Draw(Bitmap32& target, UseDevice useDevice, int32_t elapsed,
              ScreenKind screenKind) override;

    const TBitmapOverlay& Face() const { return face_; }
    const Bitmap32& Composed() const { return composed_; }
    int32_t Position() const { return position_; }
    int32_t Spacing() const { return spacing_; }
    bool Placed() const { return placed_; }
    // How often the face and hands were composed: once a second at most.
    int32_t RenderCount() const { return renderCount_; }

  private:
    void Render(const LocalDateTime& now);

    int32_t position_ = 0;
    int32_t spacing_ = 0;
    bool placed_ = false;
    TBitmapOverlay face_;
    TBitmapOverlay secondHand_;
    TBitmapOverlay minuteHand_;
    TBitmapOverlay hourHand_;
    Bitmap32 composed_;
    std::optional<LocalDateTime> lastRendered_;
    int32_t renderCount_ = 0;
};

}  // namespace glimmerbox
