#pragma once
// Pictures read by stb_image: Windows bitmaps of every common kind (1 to 32 bits, bit fields,
// 32-bit with alpha; not run-length encoded ones), and for the generic loader TGA and PNM.

#include "gfx/codecs/PictureDecoder.h"

namespace glimmerbox {

class StbDecoder : public PictureDecoder {
  public:
    PictureFormat Format() const override { return PictureFormat::Unknown; }
    bool Decode(std::span<const uint8_t> data, const DecodeOptions& options = {}) override;
};

}  // namespace glimmerbox
