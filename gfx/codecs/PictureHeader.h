#pragma once
// A picture's size as its file's header states it, read without decoding anything: what a
// caller needs to decide, before any pixel memory is allocated, whether the picture is within
// its budget and at what size to decode it.

#include <cstdint>
#include <optional>
#include <span>

#include "gfx/Geometry.h"
#include "gfx/codecs/PictureDecoder.h"

namespace glimmerbox {

struct PictureHeaderInfo {
    Size size;
    // JPEG: the file is progressive; its decoder holds every coefficient of the full size at
    // once, however small it decodes the picture.
    bool progressive = false;
};

// PNG: the IHDR chunk; GIF: the logical screen; BMP: the bitmap header (height without its
// sign); JPEG: the first frame header (SOFn); Unknown: what stb_image reports. Nothing when the
// data does not start as that format says or states no positive size.
std::optional<PictureHeaderInfo> ReadPictureHeader(PictureFormat format,
                                                   std::span<const uint8_t> data);

}  // namespace glimmerbox
