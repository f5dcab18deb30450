/*
 * Maps each effect number to the routine that draws its family by scanning a table of inclusive
 * ranges. Only the fade family, 115 to 116, sets drawsWholeFrames.
 */
#include "saver/trans/EffectFamilies.h"

#include <array>

namespace glimmerbox {

namespace {

constexpr std::array kFamilies = {
    EffectFamily{1, 22, RunSlides},         EffectFamily{23, 42, RunUnfolds},
    EffectFamily{43, 46, RunSteppedLines},  EffectFamily{47, 56, RunLineSweeps},
    EffectFamily{57, 60, RunCrossLines},    EffectFamily{61, 64, RunSweeps},
    EffectFamily{65, 68, RunLineDrops},     EffectFamily{69, 70, RunBoxes},
    EffectFamily{71, 76, RunEllipses},      EffectFamily{77, 95, RunTriangles},
    EffectFamily{96, 100, RunRandomShapes}, EffectFamily{101, 102, RunSpirals},
    EffectFamily{103, 114, RunZooms},       EffectFamily{115, 116, RunFades, true},
    EffectFamily{117, 120, RunFadeUnfolds},
};

}  // namespace

const EffectFamily* FindEffectFamily(int32_t effectId) {
    for (const EffectFamily& family : kFamilies) {
        // Both bounds are inclusive: effect 73 falls in 71 to 76 and gets the ellipse routine,
        // while 0 or 121 match nothing.
        if (effectId >= family.first && effectId <= family.last) {
            return &family;
        }
    }
    return nullptr;
}

}  // namespace glimmerbox
