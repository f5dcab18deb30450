#pragma once
// A sweeping rectangle: a position that moves from a start to an end position over the
// element's duration, in increments from one step to the next, and reveals the new picture in
// place over the band it swept. Unfolds, line sweeps, line drops and fade unfolds use it.

#include <cstdint>

#include "gfx/Geometry.h"
#include "saver/trans/elements/ElementMath.h"

namespace glimmerbox {

// Band: each step covers what was swept since the previous step (earlier bands are already in
// the backdrop). FromStart: each step covers everything from the start position on.
enum class SweepCover { Band, FromStart };

struct SweepSpec {
    Point from;
    Point to;
    int32_t sweepWidth = 0;   // added to the far side of the covered span along x
    int32_t sweepHeight = 0;  // and along y
    SweepCover cover = SweepCover::Band;
    int32_t durationMs = 0;
};

class TSmoothFold {
  public:
    TSmoothFold(const SweepSpec& spec, int32_t width, int32_t height, uint32_t startTime);

    // Advances to `now` and recomputes the rectangle; true while the element is still moving.
    bool Step(uint32_t now);

    PointF Position() const { return position_; }
    // What this step reveals, cut to the picture; empty when the sweep is outside it.
    const Rect& Rectangle() const { return rect_; }

  private:
    SweepSpec spec_;
    int32_t width_;
    int32_t height_;
    uint32_t startTime_;
    uint32_t previousStepTime_;
    PointF position_;
    PointF previous_;
    Rect rect_;
};

}  // namespace glimmerbox
