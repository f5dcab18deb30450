#pragma once
// The one file that compiles stb_image, and the narrow calls the decoders make into it.

#include <cstddef>
#include <cstdint>

namespace glimmerbox::stb {

// Size of a picture stb_image can read, without decoding it.
bool Info(const uint8_t* data, size_t size, int32_t& width, int32_t& height);
// Decoded as R, G, B, A bytes; free with Free.
uint8_t* Load(const uint8_t* data, size_t size, int32_t& width, int32_t& height);
void Free(uint8_t* pixels);

}  // namespace glimmerbox::stb
