#pragma once
// The step of the fade level and the pause between fade frames for a duration: the step grows
// or shrinks by a factor 1.1 until the pause lies between 10 and 25 ms.

#include <cstdint>

namespace glimmerbox {

struct FadeSteps {
    double q = 1.1;       // added to the fade level (1 to 255) per frame
    int32_t pauseMs = 0;  // sleep after each frame (capped at 100 ms when used)
};

FadeSteps ComputeFadeSteps(int32_t durationMs);

}  // namespace glimmerbox
