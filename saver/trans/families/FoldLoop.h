#pragma once
// The frame loop of everything made of stepped and sweeping rectangles (unfolds, stepped and
// swept lines, cross lines, sweeps and downloads): each frame restores the backdrop, steps every
// element and reveals the new picture in place where it stands, presents the frame while any
// element still moves, and pauses.

#include <cstdint>
#include <vector>

#include "saver/trans/TTransThread.h"
#include "saver/trans/elements/TFold.h"
#include "saver/trans/elements/TSmoothFold.h"

namespace glimmerbox {

struct FoldPlan {
    std::vector<FoldSpec> steps;    // stepped rectangles, stepped first in each frame
    std::vector<SweepSpec> sweeps;  // sweeping rectangles, after them
    int32_t pauseMs = 2;            // between frames; nothing when not positive
};

void RunFoldLoop(TTransThread& t, const FoldPlan& plan);

}  // namespace glimmerbox
