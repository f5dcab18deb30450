/*
 * Converts between the tick array and the stored selection string, and maps a speed setting to a
 * transition duration.
 */
#include "saver/package/EffectSelection.h"

#include <algorithm>

namespace glimmerbox {

std::string EffectListToString(const EffectTicks& ticks) {
    std::string selection;
    for (int32_t index = 0; index < kEffectCount; ++index) {
        if (ticks[static_cast<size_t>(index)]) {
            // Index 4 (effect 5) becomes the character with code 5, and scanning indexes upward
            // keeps the string ascending and free of repeats.
            selection += static_cast<char>(index + 1);
        }
    }
    return selection;
}

EffectTicks EffectStringToList(std::string_view selection) {
    EffectTicks ticks{};
    for (char c : selection) {
        int32_t code = static_cast<unsigned char>(c);
        if (code >= 1 && code <= kEffectCount) {
            ticks[static_cast<size_t>(code - 1)] = true;
        }
    }
    return ticks;
}

int32_t EffectDurations(int32_t speed) {
    static constexpr int32_t kDurations[] = {15000, 10000, 6000, 4000, 3000,
                                             3500,  2000,  1500, 1000, 500};
    // Speed 3 reads kDurations[2], giving 6000. Speed 0 clamps to 1, giving 15000, and speed 15
    // clamps to 10, giving 500.
    return kDurations[std::clamp(speed, 1, 10) - 1];
}

}  // namespace glimmerbox
