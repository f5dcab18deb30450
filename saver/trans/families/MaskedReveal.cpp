/*
 * Turns each frame's regions into row runs, shifts and clips them per placement, and copies the
 * new picture's pixels under those runs into Scratch before drawing all of Scratch. In Growing
 * mode each placement's runs are kept for the next frame, so only pixels outside that placement's
 * earlier runs get copied. previous_ and current_ swap roles every frame, so their buffers are
 * reused.
 */
#include "saver/trans/families/MaskedReveal.h"

#include <algorithm>

#include "gfx/regions/RegionDrawing.h"
#include "saver/trans/families/FrameDrawing.h"

namespace glimmerbox {

// Growing is kept only when TakingShortcuts() holds; otherwise every shape is copied whole.
// Scratch is seeded with the old picture here, before any frame draws into it.
MaskedReveal::MaskedReveal(TTransThread& t, MaskShapes shapes)
    : t_(t), kind_(TakingShortcuts() ? shapes : MaskShapes::Fresh) {
    t_.Scratch.CopyRect(0, 0, t_.OldPicture, t_.OldPicture.BoundsRect());
    t_.MarkStart();
}

void MaskedReveal::CopyRun(int32_t y, int32_t left, int32_t right) {
    const Color32* from = t_.NewPicture.Row(y);
    std::copy(from + left, from + right, t_.Scratch.Row(y) + left);
}

void MaskedReveal::CopyNewPart(const Runs& current, const Runs& previous) {
    size_t j = 0;
    for (const Run& run : current) {
        // Previous runs wholly before this one are done with: later runs lie further on.
        while (j < previous.size() && (previous[j].y < run.y ||
                                       (previous[j].y == run.y && previous[j].right <= run.left))) {
            ++j;
        }
        int32_t x = run.left;
        // Both lists are ordered by row, then by left edge, so one forward pass over this row's
        // overlapping previous runs finds the gaps. For example, run [2,10) against previous [4,6)
        // and [8,12) copies [2,4) and [6,8); x then reaches 12 and nothing more is copied.
        for (size_t k = j; x < run.right && k < previous.size() && previous[k].y == run.y &&
                           previous[k].left < run.right;
             ++k) {
            if (previous[k].left > x) {
                CopyRun(run.y, x, previous[k].left);
            }
            x = std::max(x, previous[k].right);
        }
        if (x < run.right) {
            CopyRun(run.y, x, run.right);
        }
    }
}

void MaskedReveal::DrawFrame(std::span<const Region> shapes) {
    inPlace_.clear();
    for (size_t i = 0; i < shapes.size(); ++i) {
        inPlace_.push_back({i, Point{0, 0}});
    }
    DrawFrame(shapes, inPlace_);
}

void MaskedReveal::DrawFrame(std::span<const Region> shapes,
                             std::span<const PlacedShape> placements) {
    // Copying clips to both pictures, which is all the cutting the shapes need.
    const Rect canvas = Intersect(Rect{0, 0, t_.Width, t_.Height}, t_.NewPicture.BoundsRect());
    shapeRuns_.resize(shapes.size());
    for (size_t i = 0; i < shapes.size(); ++i) {
        shapeRuns_[i].clear();
        shapes[i].ForEachRun([&](int32_t y, int32_t left, int32_t right) {
            shapeRuns_[i].push_back({y, left, right});
        });
    }
    current_.resize(placements.size());
    static const Runs kNone;
    for (size_t k = 0; k < placements.size(); ++k) {
        const PlacedShape& placed = placements[k];
        Runs& runs = current_[k];
        runs.clear();
        // A placement naming a shape index past the end gets no runs.
        if (placed.shape < shapeRuns_.size()) {
            for (const Run& run : shapeRuns_[placed.shape]) {
                int32_t y = run.y + placed.offset.y;
                int32_t left = std::max(run.left + placed.offset.x, canvas.left);
                int32_t right = std::min(run.right + placed.offset.x, canvas.right);
                if (y >= canvas.top && y < canvas.bottom && left < right) {
                    runs.push_back({y, left, right});
                }
            }
        }
        // Only placements that also existed last frame have anything to subtract; any others are
        // copied whole.
        bool growing = kind_ == MaskShapes::Growing && k < previous_.size();
        CopyNewPart(runs, growing ? previous_[k] : kNone);
    }
    std::swap(previous_, current_);
    DrawWholeScratch(t_);
}

}  // namespace glimmerbox
