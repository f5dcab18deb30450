#include "saver/trans/FadeSteps.h"

#include <cmath>

namespace glimmerbox {

FadeSteps ComputeFadeSteps(int32_t durationMs) {
    FadeSteps steps;
    int32_t d = 0;
    // The search ends for every real duration; for a duration too short (or too long) to reach
    // the window it would run forever, so it stops once the step alone would end the fade in
    // one frame (or could no longer move it).
    for (int round = 0; round < 1000; ++round) {
        steps.q = d < 26 ? steps.q * 1.1 : steps.q / 1.1;
        d = static_cast<int32_t>(std::floor(durationMs / (255.0 / steps.q)));
        if ((d >= 10 && d <= 25) || steps.q > 255 || steps.q < 1e-3) {
            break;
        }
    }
    steps.pauseMs = d;
    return steps;
}

}  // namespace glimmerbox
