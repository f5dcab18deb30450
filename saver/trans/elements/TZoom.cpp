/*
 * Interpolates each field of the zoom box linearly by elapsed time and rounds the box's edges half
 * to even into the destination. The source part never changes.
 */
#include "saver/trans/elements/TZoom.h"

#include "saver/trans/elements/ElementMath.h"

namespace glimmerbox {

TZoom::TZoom(const ZoomSpec& spec, uint32_t startTime)
    : spec_(spec), startTime_(startTime), current_(spec.from) {}

bool TZoom::Step(uint32_t now) {
    int64_t elapsed = MsBetween(startTime_, now);
    // Outside 0 <= elapsed < duration nothing is recomputed, which also keeps the division away
    // from a zero duration.
    if (elapsed >= spec_.durationMs || elapsed < 0) {
        return false;
    }
    auto along = [&](double from, double to) {
        return from + (to - from) * double(elapsed) / spec_.durationMs;
    };
    current_.x = along(spec_.from.x, spec_.to.x);
    current_.y = along(spec_.from.y, spec_.to.y);
    current_.width = along(spec_.from.width, spec_.to.width);
    current_.height = along(spec_.from.height, spec_.to.height);
    destination_ = {RoundHalfEven(current_.x), RoundHalfEven(current_.y),
                    RoundHalfEven(current_.x + current_.width),
                    RoundHalfEven(current_.y + current_.height)};
    return true;
}

}  // namespace glimmerbox
