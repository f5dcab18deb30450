/*
 * Each Step advances the position by the time since the previous Step and snaps it to spec.to once
 * the duration is over. It then sets the rectangle from a reference point to the position, widened
 * by the sweep size. With FromStart the reference is the start point, so everything passed so far
 * is covered; otherwise the reference is the previous position, so only the part swept since the
 * last step is covered.
 */
#include "saver/trans/elements/TSmoothFold.h"

#include <algorithm>

namespace glimmerbox {

TSmoothFold::TSmoothFold(const SweepSpec& spec, int32_t width, int32_t height, uint32_t startTime)
    : spec_(spec),
      width_(width),
      height_(height),
      startTime_(startTime),
      previousStepTime_(startTime),
      position_{double(spec.from.x), double(spec.from.y)},
      previous_(position_) {}

bool TSmoothFold::Step(uint32_t now) {
    int64_t elapsed = MsBetween(startTime_, now);
    if (elapsed >= spec_.durationMs || elapsed < 0) {
        // Pinning to the end here keeps the summed increments from stopping short or overshooting.
        // A duration of 0 always lands here, so nothing divides by zero.
        position_ = {double(spec_.to.x), double(spec_.to.y)};
    } else {
        // Incremental, as the motion has always been: each step adds the distance covered
        // since the previous one.
        double sincePrevious = double(MsBetween(previousStepTime_, now));
        // With a duration of 1000 ms and x going from 0 to 500, a step 40 ms after the previous
        // one adds 20.
        position_.x += sincePrevious * (spec_.to.x - spec_.from.x) / spec_.durationMs;
        position_.y += sincePrevious * (spec_.to.y - spec_.from.y) / spec_.durationMs;
    }
    previousStepTime_ = now;
    PointF reference = spec_.cover == SweepCover::FromStart
                           ? PointF{double(spec_.from.x), double(spec_.from.y)}
                           : previous_;
    // Visibility tests the current and previous positions, not the FromStart reference.
    bool visible = (WithinSpan(position_.x, width_) || WithinSpan(previous_.x, width_)) &&
                   (WithinSpan(position_.y, height_) || WithinSpan(previous_.y, height_));
    if (visible) {
        Rect swept{RoundHalfEven(std::min(position_.x, reference.x)),
                   RoundHalfEven(std::min(position_.y, reference.y)),
                   RoundHalfEven(std::max(position_.x, reference.x) + spec_.sweepWidth),
                   RoundHalfEven(std::max(position_.y, reference.y) + spec_.sweepHeight)};
        rect_ = Intersect(swept, Rect{0, 0, width_, height_});
    } else {
        rect_ = Rect{};
    }
    previous_ = position_;
    // False from the step that reaches the end, which still sets a rectangle.
    return elapsed < spec_.durationMs;
}

}  // namespace glimmerbox
