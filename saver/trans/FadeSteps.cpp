#include "saver/trans/FadeSteps.h"

#include <cmath>

namespace glimmerbox {

FadeSteps ComputeFadeSteps(int32_t durationMs) {
    FadeSteps steps;
    int32_t d = 0;
    // Every positive duration reaches the window, however short or long: the pause changes by a
    // tenth each round, too little to jump across it. A duration of 0 never would; its fade ends
    // once the step alone covers every level.
    for (;;) {
        steps.q = d < 26 ? steps.q * 1.1 : steps.q / 1.1;
        d = static_cast<int32_t>(std::floor(durationMs / (255.0 / steps.q)));
        if ((d >= 10 && d <= 25) || (durationMs <= 0 && steps.q > 255)) {
            break;
        }
    }
    steps.pauseMs = d;
    return steps;
}

}  // namespace glimmerbox
