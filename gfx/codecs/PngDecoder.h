#pragma once
// PNG through libpng's simplified reader: every colour type and depth comes out as 8-bit BGRA,
// not premultiplied, with gamma converted to sRGB.

#include "gfx/codecs/PictureDecoder.h"

namespace glimmerbox {

class PngDecoder : public PictureDecoder {
  public:
    PictureFormat Format() const override { return PictureFormat::Png; }
    bool Decode(std::span<const uint8_t> data, const DecodeOptions& options = {}) override;
};

}  // namespace glimmerbox
