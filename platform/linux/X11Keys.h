#pragma once
// X key symbols as the Windows virtual-key numbers the exit filter and the presentation speak.

#include <cstdint>

namespace glimmerbox {

// 0 for symbols without a virtual key.
uint32_t VirtualKeyFromKeysym(unsigned long keysym);

}  // namespace glimmerbox
