/*
 * Turns an author's picture or a picture of the show into the fixed-size preview bitmap.
 * DecodeAnyPicture picks a decoder from the data's first bytes and composes the first frame.
 * MakePreviewBitmap fills the preview with the background colour and then draws the picture over
 * it, either stretched over the whole preview or reduced to fit and centred. It then encodes the
 * result as a 32-bit BMP. ResizePicture does the scaling: it halves the picture while the target
 * still fits in the half, then stretches it once to the exact size.
 */
#include "tools/sspack/PreviewPicture.h"

#include <algorithm>

#include "gfx/LinearFilter.h"
#include "gfx/codecs/PictureWriter.h"

namespace glimmerbox::sspack {

std::optional<Bitmap32> DecodeAnyPicture(std::span<const uint8_t> data) {
    PictureFormat format = FormatFromSignature(data);
    if (format == PictureFormat::Unknown) {
        return std::nullopt;
    }
    std::unique_ptr<PictureDecoder> decoder = CreateDecoder(format);
    DecodeOptions options;
    // A camera's JPEG decodes far faster at the smallest DCT scale that still covers the preview.
    options.targetSize = {kPreviewWidth, kPreviewHeight};
    if (!decoder->Decode(data, options)) {
        return std::nullopt;
    }
    Bitmap32 picture;
    // A GIF's transparent pixels stay transparent, so the background shows through them.
    if (!decoder->ComposeFrame(0, picture, UncoveredPixels::Transparent)) {
        return std::nullopt;
    }
    return picture;
}

Bitmap32 ResizePicture(const Bitmap32& picture, Size size) {
    Bitmap32 current;
    current.Assign(picture);
    // Halves only while both halved sides still reach the target and stay above zero. For example,
    // 4000 x 3000 down to 152 x 112 goes through 2000 x 1500, 1000 x 750, 500 x 375 and 250 x 187,
    // then stops because 125 < 152. A single stretch then takes 250 x 187 to 152 x 112. When
    // enlarging, the loop never runs.
    while (current.Width() / 2 >= size.width && current.Height() / 2 >= size.height &&
           current.Width() / 2 > 0 && current.Height() / 2 > 0) {
        Bitmap32 half(current.Width() / 2, current.Height() / 2);
        StretchLinear(half, half.BoundsRect(), current, current.BoundsRect());
        current = std::move(half);
    }
    Bitmap32 result(size.width, size.height);
    StretchLinear(result, result.BoundsRect(), current, current.BoundsRect());
    return result;
}

Bytes MakePreviewBitmap(const Bitmap32& picture, PreviewFit fit, Color32 background) {
    Bitmap32 preview(kPreviewWidth, kPreviewHeight, background | kBlack32);
    // An empty picture leaves a preview of the background colour alone.
    if (!picture.Empty()) {
        Rect target = preview.BoundsRect();
        if (fit == PreviewFit::Fit) {
            // The larger of the two reductions wins; each side keeps at least one pixel.
            int64_t width = picture.Width();
            int64_t height = picture.Height();
            // Compares the aspect ratios by cross-multiplying in 64 bits, so no division is
            // needed. Example: 4000 x 3000 gives 448000 against 456000, so it is not wider than
            // the preview. Its width becomes (448000 + 1500) / 3000 = 149 with height 112, and it
            // is placed at left 1, top 0.
            if (width * kPreviewHeight > height * kPreviewWidth) {
                // Adding half the divisor rounds to the nearest pixel. A 10000 x 1 strip would
                // round to 0 and is held at 1.
                height = std::max<int64_t>(1, (height * kPreviewWidth + width / 2) / width);
                width = kPreviewWidth;
            } else {
                width = std::max<int64_t>(1, (width * kPreviewHeight + height / 2) / height);
                height = kPreviewHeight;
            }
            int32_t left = static_cast<int32_t>((kPreviewWidth - width) / 2);
            int32_t top = static_cast<int32_t>((kPreviewHeight - height) / 2);
            target = {left, top, left + static_cast<int32_t>(width),
                      top + static_cast<int32_t>(height)};
        }
        Bitmap32 resized = ResizePicture(picture, {target.Width(), target.Height()});
        // Blend mode mixes pixels that have alpha with the background, so transparent GIF pixels
        // show the background colour.
        resized.SetDrawMode(DrawMode::Blend);
        preview.Draw(target.left, target.top, resized);
    }
    return EncodeBmp(preview, BmpDepth::Bits32);
}

}  // namespace glimmerbox::sspack
