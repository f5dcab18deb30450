#pragma once
// The preview picture of a package: a 152 x 112 Windows bitmap of 32 bits per pixel, the form
// the run time stretches into the display settings' small window. Whatever picture the author
// gives is converted to it, so the preview never stays black for a format the run time would
// not read there.

#include <cstdint>
#include <optional>
#include <span>

#include "common/Bytes.h"
#include "gfx/Bitmap32.h"
#include "gfx/codecs/PictureDecoder.h"

namespace glimmerbox::sspack {

constexpr int32_t kPreviewWidth = 152;
constexpr int32_t kPreviewHeight = 112;

// How a picture is laid into the preview: an author's preview is stretched over the whole of
// it, as the run time stretches the preview it finds; a picture of the show is reduced to fit,
// as the show places it by default, on the background colour.
enum class PreviewFit { Stretch, Fit };

// The picture a JPEG, PNG, GIF (its first frame) or BMP file holds, by its first bytes; nothing
// when the bytes are none of these or do not decode.
std::optional<Bitmap32> DecodeAnyPicture(std::span<const uint8_t> data);

// The preview bitmap file of a decoded picture. Pixels with alpha are laid over `background`
// (an opaque pixel), so the result is opaque.
Bytes MakePreviewBitmap(const Bitmap32& picture, PreviewFit fit, Color32 background);

// A picture reduced or enlarged to `size`. Large reductions go through halvings, each of which
// averages 2 x 2 pixels, so a photo many times the preview's size does not alias into noise.
Bitmap32 ResizePicture(const Bitmap32& picture, Size size);

}  // namespace glimmerbox::sspack
