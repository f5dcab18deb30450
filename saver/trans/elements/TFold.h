#pragma once
// A stepped rectangle: moves by a fixed step per frame for a fixed number of frames and reveals
// the new picture in place where it stands in each. The stepped lines, cross lines and
// downloads are made of these.

#include <cstdint>

#include "gfx/Geometry.h"

namespace glimmerbox {

struct FoldSpec {
    double x = 0;
    double y = 0;
    // Negative sizes extend the rectangle left of or above the position.
    double width = 0;
    double height = 0;
    double dx = 0;
    double dy = 0;
    int32_t count = 0;  // steps
};

class TFold {
  public:
    TFold(const FoldSpec& spec, int32_t width, int32_t height);

    // Takes one step: the rectangle where the fold stands now, then moves on. True while steps
    // are left; a fold with no steps left changes nothing.
    bool Step();

    bool Finished() const { return count_ <= 0; }
    const Rect& Rectangle() const { return rect_; }

  private:
    double x_;
    double y_;
    double w_;
    double h_;
    double dx_;
    double dy_;
    int32_t count_;
    int32_t width_;
    int32_t height_;
    Rect rect_;
};

}  // namespace glimmerbox
