#pragma once
// The 120 transition effects by number, as the configuration panel lists them: each with its
// name, character for character, and the letter of its family.
//   S slide, U unfold, L stepped lines, N line sweeps, C cross lines, W sweeps and downloads,
//   R line drops, B box, E ellipse, T triangle mask, X random shapes, P spiral, Z zoom, F fade,
//   G fade unfold.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace glimmerbox {

struct EffectEntry {
    int32_t id;
    std::string_view name;
    char family;
};

// Effects 1 to 120 in order.
std::span<const EffectEntry> EffectCatalog();
// The entry of an effect number; nothing outside 1 to 120.
const EffectEntry* FindEffect(int32_t effectId);
// The number of the effect with exactly this name (letter case ignored).
std::optional<int32_t> FindEffectByName(std::string_view name);

}  // namespace glimmerbox
