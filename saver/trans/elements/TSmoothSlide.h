#pragma once
// A moving window: a picture's content shown inside a fixed window, displaced by an offset that
// moves linearly from a start offset to an end offset over the element's duration, and cut to
// the window. Slides are built from these.

#include <cstdint>

#include "gfx/Geometry.h"
#include "saver/trans/elements/ElementMath.h"

namespace glimmerbox {

enum class SlidePicture { New, Old };

struct SlideWindow {
    SlidePicture picture = SlidePicture::New;
    Rect window;
    PointF from;             // start offset
    PointF to;               // end offset
    int32_t durationMs = 0;  // zero or negative: the end offset from the first step on
};

class TSmoothSlide {
  public:
    TSmoothSlide(const SlideWindow& spec, uint32_t startTime);

    // Moves the offset to where it is at `now` and recomputes the rectangles; true while the
    // element is still moving.
    bool Step(uint32_t now);

    SlidePicture Picture() const { return spec_.picture; }
    PointF Offset() const { return offset_; }
    // Nothing to draw in this frame: the window has moved wholly out of itself.
    bool SourceEmpty() const {
        return source_.right <= source_.left || source_.bottom <= source_.top;
    }
    const RectF& SourceF() const { return source_; }
    const RectF& DestinationF() const { return destination_; }
    Rect Source() const;
    Rect Destination() const;

  private:
    SlideWindow spec_;
    uint32_t startTime_;
    PointF offset_;
    RectF source_;
    RectF destination_;
};

}  // namespace glimmerbox
