/*
 * Decodes through stb_image in two passes. stb::Info reads only the size, which is checked against
 * the pixel limit, and only then does stb::Load decode to R, G, B, A bytes that are repacked into
 * a Bitmap32.
 */
#include "gfx/codecs/StbDecoder.h"

#include <memory>

#include "gfx/codecs/StbImage.h"

namespace glimmerbox {

bool StbDecoder::Decode(std::span<const uint8_t> data, const DecodeOptions& options) {
    Reset();
    int32_t width = 0, height = 0;
    if (!stb::Info(data.data(), data.size(), width, height) ||
        !WithinLimit(width, height, options)) {
        return false;
    }
    int32_t loadedWidth = 0, loadedHeight = 0;
    // The deleter hands the buffer back to stb_image on every return path.
    std::unique_ptr<uint8_t, void (*)(uint8_t*)> rgba(
        stb::Load(data.data(), data.size(), loadedWidth, loadedHeight), stb::Free);
    // The header read twice must agree, or the buffer is not the size checked above.
    if (!rgba || loadedWidth != width || loadedHeight != height) {
        return false;
    }
    Bitmap32 picture(width, height);
    const uint8_t* from = rgba.get();
    bool hasAlpha = false;
    // Alpha is reported only when some pixel is not fully opaque, so a 32-bit file whose alpha is
    // all 255 counts as opaque.
    for (Color32& p : picture.Pixels()) {
        p = MakeColor32(from[0], from[1], from[2], from[3]);
        hasAlpha = hasAlpha || from[3] != 255;
        from += 4;
    }
    picture_ = std::move(picture);
    hasAlpha_ = hasAlpha;
    return true;
}

}  // namespace glimmerbox
