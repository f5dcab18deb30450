#pragma once
// Drawing a large picture on two cores: the rows are handed out in small runs to the calling
// thread and to one helper thread, whichever is free first. Every row must be computed on its
// own (from the inputs alone, never from rows drawn before it), so the pixels are the same
// whatever the split; the split only changes who draws them.

#include <cstdint>
#include <functional>

namespace glimmerbox {

// Rows [first, last) of some drawing.
using RowRangeDrawing = std::function<void(int32_t first, int32_t last)>;

// A drawing's work is counted in pixels copied: one whose pixels each cost about k times a copy
// counts its pixels k times. Below this much work (about two copies of a 1920 x 1080 frame,
// under half a millisecond) the hand-over costs more than it saves: a 1920 x 1080 copy stays on
// the calling thread, a 1920 x 1080 crossfade, zoom or tilt, several times that work, is split.
constexpr int64_t kRowParallelWork = 4'000'000;

// A blend reads two pictures and weighs every channel: about three times a copy (gfx_bench).
constexpr int64_t kBlendWorkPerPixel = 3;

// A squeeze picks its source pixels one by one: about two and a half times a copy (a 4K door
// zoom), so a quarter of a 4K screen squeezed is worth sharing out.
constexpr int64_t kGatherWorkPerPixel = 2;

// Runs `draw` over rows [0, rowCount), each row exactly once. The drawing is split only when
// `work` reaches kRowParallelWork, the processor has a second core, the calling thread may share
// and the helper thread is not serving another caller at the moment; otherwise it runs here in
// one call. Returns when every
// row is drawn.
void DrawRowsInParallel(int32_t rowCount, int64_t work, const RowRangeDrawing& draw);

// Marks the calling thread as one whose drawings are never split: a background worker (the next
// item's decoding and placing) would otherwise hand half its rows to the helper thread, which
// runs at the show's priority and would take a core from the show's own drawing.
void DrawRowsOnThisThreadOnly();

}  // namespace glimmerbox
