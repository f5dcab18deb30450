#pragma once
// JPEG through TurboJPEG, with DCT-scaled decoding when the caller only needs a smaller picture.

#include "gfx/codecs/PictureDecoder.h"

namespace glimmerbox {

class JpegDecoder : public PictureDecoder {
  public:
    PictureFormat Format() const override { return PictureFormat::Jpeg; }
    bool Decode(std::span<const uint8_t> data, const DecodeOptions& options = {}) override;

    // The size a decode with this target size gives for a picture of `full` size.
    static Size ScaledSize(Size full, Size target);
};

}  // namespace glimmerbox
