#pragma once
// Which routine draws which effect: each family covers a range of effect numbers and receives
// the number within its family, counted from 1.

#include <cstdint>

namespace glimmerbox {

class TTransThread;

using FamilyRoutine = void (*)(TTransThread& thread, int32_t member);

struct EffectFamily {
    int32_t first;
    int32_t last;
    FamilyRoutine routine;
};

// The family of an effect number 1 to 120; nothing for a number no family draws.
const EffectFamily* FindEffectFamily(int32_t effectId);

// Family routines.
void RunFades(TTransThread& thread, int32_t member);  // 115 crossfade, 116 fade to black

}  // namespace glimmerbox
