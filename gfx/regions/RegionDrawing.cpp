#include "gfx/regions/RegionDrawing.h"

#include <algorithm>

#include "gfx/RowParallel.h"

namespace glimmerbox {

void FillRegion(Bitmap32& target, const Region& region, Color32 colour) {
    region.ForEachRunIn(target.BoundsRect(), [&](int32_t y, int32_t left, int32_t right) {
        std::fill(target.Row(y) + left, target.Row(y) + right, colour);
    });
}

void FillPolygon(Bitmap32& target, std::span<const Point> points, Color32 colour, FillRule rule) {
    FillRegion(target, Region::Polygon(points, rule), colour);
}

void FillEllipse(Bitmap32& target, const Rect& bounds, Color32 colour) {
    FillRegion(target, Region::Ellipse(bounds), colour);
}

void FillRoundRect(Bitmap32& target, const Rect& bounds, int32_t cornerWidth, int32_t cornerHeight,
                   Color32 colour) {
    FillRegion(target, Region::RoundRect(bounds, cornerWidth, cornerHeight), colour);
}

void FrameRect(Bitmap32& target, const Rect& rect, Color32 colour) {
    if (rect.Empty()) {
        return;
    }
    target.FillRect({rect.left, rect.top, rect.right, rect.top + 1}, colour);
    target.FillRect({rect.left, rect.bottom - 1, rect.right, rect.bottom}, colour);
    target.FillRect({rect.left, rect.top, rect.left + 1, rect.bottom}, colour);
    target.FillRect({rect.right - 1, rect.top, rect.right, rect.bottom}, colour);
}

void CopyThroughRegion(Bitmap32& target, const Bitmap32& source, const Region& region) {
    const Rect clip =
        Intersect(Intersect(target.BoundsRect(), source.BoundsRect()), region.Bounds());
    if (clip.Empty()) {
        return;
    }
    // At 4K an effect restores most of a 33 MB frame through its region: two cores copy it
    // sooner, each row's runs on their own. What lies outside the pictures is not copied, so a
    // region reaching far beyond them counts for no more than the pictures hold.
    const int64_t copied = std::min(region.Area(), int64_t(clip.Width()) * clip.Height());
    DrawRowsInParallel(clip.Height(), copied, [&](int32_t first, int32_t last) {
        const Rect rows{clip.left, clip.top + first, clip.right, clip.top + last};
        region.ForEachRunIn(rows, [&](int32_t y, int32_t left, int32_t right) {
            std::copy(source.Row(y) + left, source.Row(y) + right, target.Row(y) + left);
        });
    });
}

}  // namespace glimmerbox
