/*
 * Makes small test pictures: PNG encodings of solid or given bitmaps, the bounding box of a
 * colour, and animated GIFs that giflib writes into memory through a write callback. Each GIF
 * frame is filled with one palette index, so frame i shows palette colour i.
 */
#include "tests/support/TestPictures.h"

#include <gif_lib.h>

#include <algorithm>
#include <stdexcept>

#include "gfx/codecs/PictureWriter.h"

namespace glimmerbox::testing {

Bytes SolidPng(int32_t width, int32_t height, Color32 colour) {
    return EncodePng(Bitmap32(width, height, colour));
}

Bytes PicturePng(const Bitmap32& picture) {
    return EncodePng(picture);
}

Rect BoundsOfColour(const Bitmap32& picture, Color32 colour) {
    // Starts inverted (left=width, right=0) so that any match shrinks it inward; with no match
    // left exceeds right, which is the empty result.
    Rect box{picture.Width(), picture.Height(), 0, 0};
    for (int32_t y = 0; y < picture.Height(); ++y) {
        for (int32_t x = 0; x < picture.Width(); ++x) {
            // Forcing the alpha byte to all ones on both sides compares RGB only.
            if ((picture.Pixel(x, y) | 0xFF000000u) == (colour | 0xFF000000u)) {
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
            }
        }
    }
    return box;
}

namespace {

// The giflib output callback appends to the Bytes held in UserData and reports every byte as
// written.
int WriteToBytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

}  // namespace

Bytes AnimatedGif(int32_t width, int32_t height, const std::vector<GifFrameSpec>& frames,
                  bool loops) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteToBytes, &error);
    if (!gif) {
        throw std::runtime_error("giflib cannot open a writer");
    }
    std::vector<GifColorType> colours(256);
    // Frame i takes palette entry i, so only the first 256 frames get their own colour; unused
    // entries stay black.
    for (size_t i = 0; i < frames.size() && i < 256; ++i) {
        colours[i] = {RedOf(frames[i].colour), GreenOf(frames[i].colour), BlueOf(frames[i].colour)};
    }
    ColorMapObject* palette = GifMakeMapObject(256, colours.data());
    // GIF89 is needed for the extensions written below.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, width, height, 8, 0, palette);
    if (loops) {
        const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        // Loop count 0 in the NETSCAPE2.0 block means repeat for ever.
        const GifByteType loopForever[] = {1, 0, 0};
        EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
        EGifPutExtensionBlock(gif, sizeof netscape, netscape);
        EGifPutExtensionBlock(gif, sizeof loopForever, loopForever);
        EGifPutExtensionTrailer(gif);
    }
    std::vector<GifPixelType> row(static_cast<size_t>(width));
    for (size_t i = 0; i < frames.size(); ++i) {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        // GIF delays are in hundredths of a second, truncated: 105 ms becomes 10 and anything
        // under 10 ms becomes 0.
        control.DelayTime = frames[i].delayMs / 10;
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        size_t length = EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
        EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
        // The cast wraps, so frames past 255 reuse index i mod 256.
        std::fill(row.begin(), row.end(), static_cast<GifPixelType>(i));
        for (int32_t y = 0; y < height; ++y) {
            EGifPutLine(gif, row.data(), width);
        }
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(palette);
    return out;
}

}  // namespace glimmerbox::testing
