/*
 * Moves a slide window's offset linearly with time and derives, on each axis, the span the content
 * fills inside the window and the span of the picture that shows there. The rectangles are kept as
 * floats and rounded half to even only when read as integers.
 */
#include "saver/trans/elements/TSmoothSlide.h"

namespace glimmerbox {

namespace {

struct Span {
    double begin = 0;
    double end = 0;
};

// Along one axis: the window's span displaced by the offset and cut to the window, and the
// part of the picture that shows there.
void SpansAlong(double offset, int32_t winBegin, int32_t winEnd, Span& destination, Span& source) {
    // A positive offset pushes the content toward the window's end. With window 0..100 and offset
    // 30, the destination is 30..100 and the source 0..70; offset -30 gives destination 0..70 and
    // source 30..100. Both spans keep the same length.
    if (offset >= 0) {
        destination = {offset + winBegin, double(winEnd)};
        source = {double(winBegin), winEnd - offset};
    } else {
        destination = {double(winBegin), winEnd + offset};
        source = {winBegin - offset, double(winEnd)};
    }
}

Rect RoundRect(const RectF& r) {
    return {RoundHalfEven(r.left), RoundHalfEven(r.top), RoundHalfEven(r.right),
            RoundHalfEven(r.bottom)};
}

}  // namespace

TSmoothSlide::TSmoothSlide(const SlideWindow& spec, uint32_t startTime)
    : spec_(spec), startTime_(startTime), offset_(spec.from) {}

bool TSmoothSlide::Step(uint32_t now) {
    int64_t elapsed = MsBetween(startTime_, now);
    // A time before the start, or at or past the duration, puts the offset at its end, so the
    // division below only runs with a positive duration.
    if (elapsed >= spec_.durationMs || elapsed < 0) {
        offset_ = spec_.to;
    } else {
        offset_.x = spec_.from.x + (spec_.to.x - spec_.from.x) * double(elapsed) / spec_.durationMs;
        offset_.y = spec_.from.y + (spec_.to.y - spec_.from.y) * double(elapsed) / spec_.durationMs;
    }
    Span dx;
    Span sx;
    Span dy;
    Span sy;
    SpansAlong(offset_.x, spec_.window.left, spec_.window.right, dx, sx);
    SpansAlong(offset_.y, spec_.window.top, spec_.window.bottom, dy, sy);
    // An offset larger than the window makes a span run backwards (130 in window 0..100 gives
    // destination 130..100), so both rectangles are emptied.
    if (dx.end < dx.begin || dy.end < dy.begin) {
        destination_ = source_ = RectF{};
    } else {
        destination_ = {dx.begin, dy.begin, dx.end, dy.end};
        source_ = {sx.begin, sy.begin, sx.end, sy.end};
    }
    return elapsed < spec_.durationMs;
}

Rect TSmoothSlide::Source() const {
    return RoundRect(source_);
}

Rect TSmoothSlide::Destination() const {
    return RoundRect(destination_);
}

}  // namespace glimmerbox
