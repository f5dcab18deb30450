// stb_image with only the formats the generic loader hands it; JPEG, PNG and GIF have their own
// decoders, and fewer formats are fewer ways for hostile data in.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_NO_JPEG
#define STBI_NO_PNG
#define STBI_NO_GIF
#define STBI_NO_PSD
#define STBI_NO_HDR
#define STBI_NO_PIC
#define STBI_NO_LINEAR
#include <stb/stb_image.h>

#include "gfx/codecs/StbImage.h"

#include <climits>

namespace glimmerbox::stb {

bool Info(const uint8_t* data, size_t size, int32_t& width, int32_t& height) {
    if (size == 0 || size > size_t(INT_MAX)) {
        return false;
    }
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, int(size), &w, &h, &channels)) {
        return false;
    }
    width = w;
    height = h;
    return true;
}

uint8_t* Load(const uint8_t* data, size_t size, int32_t& width, int32_t& height) {
    if (size == 0 || size > size_t(INT_MAX)) {
        return nullptr;
    }
    int w = 0, h = 0, channels = 0;
    uint8_t* pixels = stbi_load_from_memory(data, int(size), &w, &h, &channels, 4);
    width = w;
    height = h;
    return pixels;
}

void Free(uint8_t* pixels) {
    stbi_image_free(pixels);
}

}  // namespace glimmerbox::stb
