// stb_image_write, for its BMP writer only.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include "gfx/codecs/StbImageWrite.h"

namespace glimmerbox::stb {

namespace {

// The writer calls this for each chunk of encoded bytes; context is the vector passed to WriteBmp,
// and chunks are appended in the order they arrive.
void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

bool WriteBmp(std::vector<uint8_t>& out, int32_t width, int32_t height, int32_t channels,
              const uint8_t* pixels) {
    // stb reports failure as zero.
    return stbi_write_bmp_to_func(Append, &out, width, height, channels, pixels) != 0;
}

}  // namespace glimmerbox::stb
