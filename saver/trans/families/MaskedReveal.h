#pragma once
// The mask families (ellipses, triangles, random shapes) build their result in Scratch: it
// starts as the old picture, each frame copies the new picture into it through that frame's
// shapes (their union is the frame's region), and the whole of Scratch becomes the frame. What
// earlier frames revealed stays.

#include <span>
#include <vector>

#include "gfx/regions/Region.h"
#include "saver/trans/TTransThread.h"

namespace glimmerbox {

// What a frame's shapes have in common with the previous frame's. Growing: shape i of a frame
// is mostly shape i of the previous frame, already copied, so only the rest of it is copied
// (the result is the same whatever the shapes are, because only the new picture is ever copied
// into Scratch). Fresh: every frame brings shapes of its own; each is copied whole.
enum class MaskShapes { Growing, Fresh };

// A shape drawn at an offset: many equal shapes are one region placed many times.
struct PlacedShape {
    size_t shape;  // index into the frame's shapes
    Point offset;
};

class MaskedReveal {
  public:
    // Scratch := the old picture; the progress starts now.
    MaskedReveal(TTransThread& t, MaskShapes shapes);

    // The new picture through the shapes onto Scratch, then Scratch as the frame (not yet
    // presented).
    void DrawFrame(std::span<const Region> shapes);
    void DrawFrame(const Region& region) { DrawFrame(std::span<const Region>(&region, 1)); }
    // The same with each shape drawn where the placements say (and only there).
    void DrawFrame(std::span<const Region> shapes, std::span<const PlacedShape> placements);

  private:
    // A shape's pixels on the picture as runs [left, right) of rows, rows ascending, runs
    // ascending within a row.
    struct Run {
        int32_t y;
        int32_t left;
        int32_t right;
    };
    using Runs = std::vector<Run>;

    void CopyRun(int32_t y, int32_t left, int32_t right);
    // Copies what of `current` is not in `previous`.
    void CopyNewPart(const Runs& current, const Runs& previous);

    TTransThread& t_;
    MaskShapes kind_;
    std::vector<Runs> shapeRuns_;
    std::vector<Runs> previous_;  // per placement, what the last frame copied
    std::vector<Runs> current_;
    std::vector<PlacedShape> inPlace_;
};

}  // namespace glimmerbox
