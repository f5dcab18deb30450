#include <gtest/gtest.h>
#include <turbojpeg.h>

#include "common/Bytes.h"
#include "gfx/Bitmap32.h"
#include "saver/show/PictureDecoding.h"

namespace glimmerbox {
namespace {

Bytes Jpeg(int32_t width, int32_t height) {
    Bitmap32 picture(width, height, 0xFF808080u);
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    int result =
        tjCompress2(handle, reinterpret_cast<const unsigned char*>(picture.Pixels().data()), width,
                    width * 4, height, TJPF_BGRA, &jpeg, &size, TJSAMP_444, 80, 0);
    Bytes out;
    if (result == 0) {
        out.assign(jpeg, jpeg + size);
    }
    tjFree(jpeg);
    tjDestroy(handle);
    return out;
}

// The JPEG with an Exif APP1 segment (big-endian TIFF data, one entry: the orientation) right
// after its start marker, as a camera writes it.
Bytes WithOrientation(const Bytes& jpeg, uint8_t orientation) {
    const Bytes segment = {
        0xFF, 0xE1,        0, 34, 'E', 'x', 'i', 'f', 0, 0,  // marker, length, Exif header
        'M',  'M',         0, 42, 0,   0,   0,   8,          // TIFF header, first directory at 8
        0,    1,                                             // one entry
        0x01, 0x12,        0, 3,  0,   0,   0,   1,          // orientation, SHORT, one of them
        0,    orientation, 0, 0,                             // its value
        0,    0,           0, 0,                             // no further directory
    };
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// A landscape of 800 x 400 as stored. With orientation 5 to 8 it is a portrait of 400 x 800 as
// shown, and the DCT scale (n/8 of the stored size) must leave that portrait at least as large
// as it is drawn both ways, and no larger than the next smaller scale would.
TEST(DecodeForScreen, ScalesAJpegByTheSizeItIsShownAt) {
    const Bytes stored = Jpeg(800, 400);
    constexpr int32_t kStretch = 1;
    constexpr int32_t kFitIfTooBig = 4;
    constexpr int32_t kFill = 6;
    struct Case {
        uint8_t orientation;
        int32_t sizeMode;
        Size screen;
        Size decoded;  // as shown
    };
    const Case cases[] = {
        {1, kStretch, {200, 100}, {200, 100}},  // 1/4
        {3, kStretch, {200, 100}, {200, 100}},  // half a turn keeps the sides
        // Stretched over 200 x 100, the portrait needs 200 across: 1/2 (1/4 gives 100 x 200).
        {6, kStretch, {200, 100}, {200, 400}},
        {8, kStretch, {200, 100}, {200, 400}},
        {5, kStretch, {100, 200}, {100, 200}},  // already the portrait's shape: 1/4
        // Shrunk into 600 x 300 the portrait is drawn 150 x 300: 3/8, not the 3/4 the stored
        // landscape would take.
        {6, kFitIfTooBig, {600, 300}, {150, 300}},
        {7, kFitIfTooBig, {600, 300}, {150, 300}},
        {1, kFitIfTooBig, {600, 300}, {600, 300}},
        {6, kFill, {100, 100}, {100, 200}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<PictureDecoder> picture =
            DecodeForScreen(".jpg", WithOrientation(stored, c.orientation), c.screen, c.sizeMode);
        ASSERT_NE(picture, nullptr) << int(c.orientation);
        EXPECT_EQ((Size{picture->Width(), picture->Height()}), c.decoded)
            << "orientation " << int(c.orientation) << ", size mode " << c.sizeMode << ", screen "
            << c.screen.width << "x" << c.screen.height;
    }
}

}  // namespace
}  // namespace glimmerbox
