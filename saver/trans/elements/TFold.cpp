/*
 * Each Step records where the rectangle stands, cut to the picture, then moves it by (dx, dy), so
 * the caller reads Rectangle after each Step.
 */
#include "saver/trans/elements/TFold.h"

#include <algorithm>

#include "saver/trans/elements/ElementMath.h"

namespace glimmerbox {

TFold::TFold(const FoldSpec& spec, int32_t width, int32_t height)
    : x_(spec.x),
      y_(spec.y),
      w_(spec.width),
      h_(spec.height),
      dx_(spec.dx),
      dy_(spec.dy),
      count_(spec.count),
      width_(width),
      height_(height) {}

bool TFold::Step() {
    if (count_ <= 0) {
        return false;
    }
    --count_;
    bool visible = (WithinSpan(x_, width_) || WithinSpan(x_ + w_, width_)) &&
                   (WithinSpan(y_, height_) || WithinSpan(y_ + h_, height_));
    if (visible) {
        // Min and max order the corners for negative sizes, e.g. x 10 with width -4 gives left 6,
        // right 10.
        Rect r{RoundHalfEven(std::min(x_, x_ + w_)), RoundHalfEven(std::min(y_, y_ + h_)),
               RoundHalfEven(std::max(x_, x_ + w_)), RoundHalfEven(std::max(y_, y_ + h_))};
        rect_ = Intersect(r, Rect{0, 0, width_, height_});
    } else {
        rect_ = Rect{};
    }
    x_ += dx_;
    y_ += dy_;
    // False from the last step, which still sets rect_.
    return count_ > 0;
}

}  // namespace glimmerbox
