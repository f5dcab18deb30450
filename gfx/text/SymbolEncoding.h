#pragma once
// The Symbol font's own encoding: texts drawn in "Symbol" hold its codes (0xB7 is the bullet,
// 0x61 is alpha), which an installed Unicode font shows through this table.

#include <cstdint>

namespace glimmerbox {

char32_t SymbolToUnicode(uint8_t code);

}  // namespace glimmerbox
