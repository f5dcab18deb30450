/*
 * Decodes a bitmap through the stb_image path, but only once the data's opening bytes mark it as
 * BMP.
 */
#include "gfx/codecs/BmpDecoder.h"

namespace glimmerbox {

bool BmpDecoder::Decode(std::span<const uint8_t> data, const DecodeOptions& options) {
    Reset();
    if (FormatFromSignature(data) != PictureFormat::Bmp) {
        return false;
    }
    return StbDecoder::Decode(data, options);
}

}  // namespace glimmerbox
