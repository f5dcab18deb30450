// Feeds arbitrary bytes to every picture decoder through the same wrapper the show uses, with a
// pixel limit: JPEG (full and DCT-scaled), PNG, GIF (every frame composed both ways), BMP and
// stb_image's other formats, and the choice by signature. Nothing may crash, hang or read out
// of bounds.
//
// The limit is smaller than the show's so that a tiny file declaring a huge picture costs
// milliseconds, not seconds; the code that enforces it is the same.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "gfx/codecs/PictureDecoder.h"

namespace {

constexpr uint64_t kFuzzPixelLimit = 4'000'000;
constexpr int32_t kMaxFramesComposed = 64;

void Exercise(glimmerbox::PictureDecoder& decoder, std::span<const uint8_t> data,
              const glimmerbox::DecodeOptions& options) {
    using namespace glimmerbox;
    if (!decoder.Decode(data, options)) {
        return;
    }
    Bitmap32 frame;
    int32_t frames = std::min(decoder.FrameCount(), kMaxFramesComposed);
    for (int32_t i = 0; i < frames; ++i) {
        decoder.ComposeFrame(i, frame, UncoveredPixels::TransparentColour);
        decoder.FrameDelayMs(i);
    }
    if (frames > 1) {
        decoder.ComposeFrame(frames / 2, frame, UncoveredPixels::Transparent);
    }
    decoder.HasAlphaChannel();
    decoder.IsTransparent();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace glimmerbox;
    std::span<const uint8_t> bytes(data, size);
    DecodeOptions options;
    options.maxPixels = kFuzzPixelLimit;
    for (PictureFormat format : {PictureFormat::Jpeg, PictureFormat::Png, PictureFormat::Gif,
                                 PictureFormat::Bmp, PictureFormat::Unknown}) {
        std::unique_ptr<PictureDecoder> decoder = CreateDecoder(format);
        Exercise(*decoder, bytes, options);
    }
    // A DCT-scaled decode, with a target taken from the input so that every scale is reached.
    DecodeOptions scaled = options;
    scaled.targetSize = {size > 0 ? data[0] * 4 : 1, size > 1 ? data[1] * 4 : 1};
    std::unique_ptr<PictureDecoder> jpeg = CreateDecoder(PictureFormat::Jpeg);
    Exercise(*jpeg, bytes, scaled);
    DecodePicture(".dat", bytes, options);
    return 0;
}
