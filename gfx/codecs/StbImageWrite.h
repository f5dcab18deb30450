#pragma once
// The one file that compiles stb_image_write.

#include <cstdint>
#include <vector>

namespace glimmerbox::stb {

// Pixels as R, G, B (and A when channels is 4) bytes, rows top to bottom.
bool WriteBmp(std::vector<uint8_t>& out, int32_t width, int32_t height, int32_t channels,
              const uint8_t* pixels);

}  // namespace glimmerbox::stb
