/*
 * The constructor fills a per-line alpha table once. Each Step places the strip by linear
 * interpolation of elapsed time, cuts it to the new picture, copies that part of the new picture
 * into the strip picture at the matching offset, and stamps the table's alpha into those pixels.
 * ScreenRect and StripRect then give the caller the two matching rectangles to blend.
 */
#include "saver/trans/elements/TFoldFade.h"

#include <algorithm>

namespace glimmerbox {

namespace {

bool Horizontal(FadeEdge edge) {
    return edge == FadeEdge::OpaqueLeft || edge == FadeEdge::OpaqueRight;
}

}  // namespace

uint8_t TFoldFade::EdgeAlpha(FadeEdge edge, int32_t index, int32_t size) {
    // A strip one pixel across has no gradient to spread; its only line lies at the revealed
    // edge and is shown opaque (the ramp would divide by zero there).
    if (size <= 1) {
        return 255;
    }
    int64_t span = size - 1;
    // For size 5, span is 4. With OpaqueLeft, index 0 gives steps 4 and (1020+3)/4 = 255, index 1
    // gives (765+3)/4 = 192, and index 4 gives 0.
    int64_t steps =
        (edge == FadeEdge::OpaqueLeft || edge == FadeEdge::OpaqueTop) ? span - index : index;
    // ceil(steps * 255 / span) for non-negative integers.
    return uint8_t((steps * 255 + span - 1) / span);
}

TFoldFade::TFoldFade(const FoldFadeSpec& spec, const Bitmap32& newPicture, uint32_t startTime)
    : spec_(spec),
      newPicture_(newPicture),
      startTime_(startTime),
      strip_(spec.stripWidth, spec.stripHeight) {
    int32_t size = Horizontal(spec.edge) ? spec.stripWidth : spec.stripHeight;
    // A negative size gives an empty table.
    alphaBits_.resize(size_t(std::max(size, 0)));
    for (int32_t i = 0; i < size; ++i) {
        alphaBits_[size_t(i)] = uint32_t(EdgeAlpha(spec.edge, i, size)) << 24;
    }
}

void TFoldFade::Step(uint32_t now) {
    int64_t elapsed = MsBetween(startTime_, now);
    // This covers a clock that went backwards and a duration of 0, so nothing divides by zero.
    // ScreenRect and StripRect keep their previous values.
    if (elapsed >= spec_.durationMs || elapsed < 0) {
        return;
    }
    double x = spec_.from.x + (spec_.to.x - spec_.from.x) * double(elapsed) / spec_.durationMs;
    double y = spec_.from.y + (spec_.to.y - spec_.from.y) * double(elapsed) / spec_.durationMs;
    int32_t width = newPicture_.Width();
    int32_t height = newPicture_.Height();
    bool visible = (WithinSpan(x, width) || WithinSpan(x + spec_.stripWidth, width)) &&
                   (WithinSpan(y, height) || WithinSpan(y + spec_.stripHeight, height));
    Rect screen{RoundHalfEven(std::min(x, x + spec_.stripWidth)),
                RoundHalfEven(std::min(y, y + spec_.stripHeight)),
                RoundHalfEven(std::max(x, x + spec_.stripWidth)),
                RoundHalfEven(std::max(y, y + spec_.stripHeight))};
    Rect cut = Intersect(screen, newPicture_.BoundsRect());
    if (!visible || cut.Empty()) {
        screen_ = inner_ = Rect{};
        return;
    }
    // The strip's own rectangle, shrunk by as much as the cut trimmed on each side. A strip 100
    // wide at screen left -30 is cut at 0, so inner.left becomes 30 and columns 30 to 100 are
    // used.
    Rect inner = screen.Offset(-screen.left, -screen.top);
    inner.left += cut.left - screen.left;
    inner.top += cut.top - screen.top;
    inner.right -= screen.right - cut.right;
    inner.bottom -= screen.bottom - cut.bottom;
    screen_ = cut;
    inner_ = inner;
    strip_.CopyRect(inner.left, inner.top, newPicture_, cut);
    ApplyAlpha(inner);
}

void TFoldFade::ApplyAlpha(const Rect& area) {
    // Only the part just copied is ever drawn, so only it needs its alpha.
    Rect r = Intersect(area, strip_.BoundsRect());
    bool horizontal = Horizontal(spec_.edge);
    for (int32_t y = r.top; y < r.bottom; ++y) {
        Color32* row = strip_.Row(y);
        for (int32_t x = r.left; x < r.right; ++x) {
            uint32_t alpha = alphaBits_[size_t(horizontal ? x : y)];
            // The color bits are kept and only the alpha byte is replaced.
            row[x] = (row[x] & 0x00FFFFFFu) | alpha;
        }
    }
}

}  // namespace glimmerbox
