#pragma once
// Windows bitmaps, read by stb_image; only data that starts as a bitmap file does is taken.

#include "gfx/codecs/StbDecoder.h"

namespace glimmerbox {

class BmpDecoder : public StbDecoder {
  public:
    PictureFormat Format() const override { return PictureFormat::Bmp; }
    bool Decode(std::span<const uint8_t> data, const DecodeOptions& options = {}) override;
};

}  // namespace glimmerbox
