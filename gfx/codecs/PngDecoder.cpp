#include "gfx/codecs/PngDecoder.h"

#include <png.h>

namespace glimmerbox {

namespace {

// Frees libpng's state however the decode ends.
struct ImageGuard {
    png_image& image;
    ~ImageGuard() { png_image_free(&image); }
};

}  // namespace

bool PngDecoder::Decode(std::span<const uint8_t> data, const DecodeOptions& options) {
    Reset();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ImageGuard guard{image};
    if (data.empty() || !png_image_begin_read_from_memory(&image, data.data(), data.size())) {
        return false;
    }
    if (!WithinLimit(image.width, image.height, options)) {
        return false;
    }
    // An alpha channel or a tRNS chunk; libpng reports both as alpha.
    bool hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_BGRA;
    Bitmap32 picture(int32_t(image.width), int32_t(image.height));
    if (!png_image_finish_read(&image, nullptr, picture.Pixels().data(),
                               png_int_32(image.width * 4), nullptr)) {
        return false;
    }
    picture_ = std::move(picture);
    hasAlpha_ = hasAlpha;
    return true;
}

}  // namespace glimmerbox
