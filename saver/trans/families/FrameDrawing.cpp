/*
 * Implements the frame shortcuts behind one process-wide switch. Each helper checks the switch and
 * the draw modes, then either runs the plain primitives or a cheaper path giving the same frame.
 */
#include "saver/trans/families/FrameDrawing.h"

#include <algorithm>
#include <atomic>

#include "gfx/regions/Region.h"
#include "gfx/regions/RegionDrawing.h"

namespace glimmerbox {

namespace {

std::atomic<FrameShortcuts> gShortcuts{FrameShortcuts::Take};

}  // namespace

void SetFrameShortcuts(FrameShortcuts shortcuts) {
    gShortcuts.store(shortcuts, std::memory_order_relaxed);
}

bool TakingShortcuts() {
    return gShortcuts.load(std::memory_order_relaxed) == FrameShortcuts::Take;
}

void RestoreFrameOutside(TTransThread& t, std::span<const Rect> covered) {
    if (!TakingShortcuts()) {
        t.RestoreFrame();
        return;
    }
    const Rect whole{0, 0, t.Width, t.Height};
    Region exposed(whole);
    bool anyCovered = false;
    for (const Rect& rect : covered) {
        Rect inside = Intersect(rect, whole);
        if (!inside.Empty()) {
            // Subtracting overlapping rectangles removes the same pixels twice, which is harmless.
            exposed -= Region(inside);
            anyCovered = true;
        }
    }
    // When nothing inside the picture is covered, a full restore gives the same frame without the
    // region copy.
    if (!anyCovered) {
        t.RestoreFrame();
        return;
    }
    CopyThroughRegion(t.Frame, t.Backdrop, exposed);
}

void DrawWholeScratch(TTransThread& t) {
    // A non-opaque Scratch blends with what the frame holds, so the backdrop must be there first.
    // An opaque Scratch overwrites every pixel, so no restore is needed.
    if (!TakingShortcuts() || t.Scratch.GetDrawMode() != DrawMode::Opaque) {
        t.RestoreFrame();
    }
    t.SrcRect = t.DstRect = Rect{0, 0, t.Width, t.Height};
    t.DrawScratchPart();
}

void DrawPartThroughScratch(TTransThread& t, const Bitmap32& picture) {
    if (TakingShortcuts() && t.Scratch.GetDrawMode() == DrawMode::Opaque &&
        picture.GetDrawMode() == DrawMode::Opaque) {
        t.Frame.Draw(t.DstRect, t.SrcRect, picture);
    } else {
        t.Scratch.Draw(t.DstRect, t.SrcRect, picture);
        // The drawn part of Scratch now sits at DstRect, which becomes the source for the copy
        // into the frame.
        t.SrcRect = t.DstRect;
        t.DrawScratchPart();
    }
    t.SrcRect = t.DstRect;
}

Rect CoveredBy(const TTransThread& t, const Rect& destination, const Rect& source,
               const Bitmap32& picture) {
    // A blending picture, an empty source, or a source reaching outside the picture cannot be
    // counted on to cover every destination pixel.
    if (picture.GetDrawMode() != DrawMode::Opaque || source.Empty() ||
        Intersect(source, picture.BoundsRect()) != source) {
        return {};
    }
    return Intersect(destination, Rect{0, 0, t.Width, t.Height});
}

}  // namespace glimmerbox
