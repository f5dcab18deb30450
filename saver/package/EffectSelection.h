#pragma once
// The stored form of the user's effect choice: one character per chosen effect, its code the
// effect number 1 to 120, in ascending order.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace glimmerbox {

constexpr int32_t kEffectCount = 120;
using EffectTicks = std::array<bool, kEffectCount>;  // index = effect number - 1

std::string EffectListToString(const EffectTicks& ticks);
// Codes outside 1 to 120 tick nothing.
EffectTicks EffectStringToList(std::string_view selection);

// Transition durations by speed 1 to 10; a speed outside that range counts as the nearest end.
int32_t EffectDurations(int32_t speed);

}  // namespace glimmerbox
