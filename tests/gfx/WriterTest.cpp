// Writers: what is written reads back as the same pixels, and the bitmap headers say what the
// wallpaper file needs them to say.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "common/Bytes.h"
#include "gfx/codecs/PictureDecoder.h"
#include "gfx/codecs/PictureWriter.h"
#include "tests/support/TempFolder.h"

namespace glimmerbox {
namespace {

// The seed comes from the size, so the same size always gives the same pixels. In opaque mode,
// 0xFF000000 is ORed into every pixel.
Bitmap32 RandomPicture(int32_t width, int32_t height, bool opaque) {
    std::mt19937 random(uint32_t(width * 131 + height));
    Bitmap32 picture(width, height);
    for (Color32& p : picture.Pixels()) {
        p = random() | (opaque ? 0xFF000000u : 0u);
    }
    return picture;
}

TEST(PngWriter, WritesPixelsThatReadBackUnchanged) {
    Bitmap32 picture = RandomPicture(13, 7, false);
    // A PNG written with alpha must read back with the exact same pixels, alpha included.
    std::unique_ptr<PictureDecoder> png = DecodePicture(".png", EncodePng(picture));
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->Picture(), picture);
    EXPECT_TRUE(png->HasAlphaChannel());
    // Written without alpha: the colours stay, alpha becomes 255, and the file says so.
    std::unique_ptr<PictureDecoder> opaque =
        DecodePicture(".png", EncodePng(picture, PngChannels::Opaque));
    ASSERT_NE(opaque, nullptr);
    EXPECT_FALSE(opaque->HasAlphaChannel());
    Bitmap32 expected;
    expected.Assign(picture);
    // Writing as opaque keeps the colours, but the decoder reads alpha 255. The expected picture
    // is the original with its alpha reset.
    expected.ResetAlpha();
    EXPECT_EQ(opaque->Picture(), expected);
    // An empty bitmap encodes to no bytes at all.
    EXPECT_TRUE(EncodePng(Bitmap32()).empty());
}

TEST(BmpWriter, WritesTwentyFourAndThirtyTwoBitBitmaps) {
    // A row of five 24-bit pixels is 15 bytes, and BMP rows are padded to multiples of 4. So the
    // file is 54 + 3 × 16 = 102 bytes.
    Bitmap32 picture = RandomPicture(5, 3, false);  // 5 pixels: 24-bit rows need padding
    Bytes bmp24 = EncodeBmp(picture, BmpDepth::Bits24);
    Bytes bmp32 = EncodeBmp(picture, BmpDepth::Bits32);
    ASSERT_GE(bmp24.size(), 54u);
    ASSERT_GE(bmp32.size(), 54u);
    for (const Bytes* file : {&bmp24, &bmp32}) {
        EXPECT_EQ((*file)[0], 'B');
        EXPECT_EQ((*file)[1], 'M');
        // Offsets follow the BMP headers: offset 2 holds the file size, 18 the width, 22 the
        // height and 28 the bits per pixel.
        EXPECT_EQ(LoadUInt32(*file, 2), file->size());
        EXPECT_EQ(LoadInt32(*file, 18), 5);  // width
        EXPECT_EQ(LoadInt32(*file, 22), 3);  // height, positive: rows bottom up
    }
    EXPECT_EQ(LoadUInt16(bmp24, 28), 24);
    EXPECT_EQ(LoadUInt16(bmp32, 28), 32);
    EXPECT_EQ(bmp24.size(), 54u + 3 * 16);  // 15 bytes of pixels padded to 16 per row

    std::unique_ptr<PictureDecoder> read24 = DecodePicture(".bmp", bmp24);
    std::unique_ptr<PictureDecoder> read32 = DecodePicture(".bmp", bmp32);
    ASSERT_NE(read24, nullptr);
    ASSERT_NE(read32, nullptr);
    Bitmap32 opaque;
    opaque.Assign(picture);
    opaque.ResetAlpha();
    // 24-bit files carry no alpha, so they read back opaque. 32-bit files keep the source alpha.
    EXPECT_EQ(read24->Picture(), opaque);
    EXPECT_EQ(read32->Picture(), picture);
    EXPECT_TRUE(read32->HasAlphaChannel());
}

// No ".part" file may remain, and an overwrite must not leave a second file. Exactly two files
// must exist.
TEST(PictureFiles, AreWrittenWholeUnderTheirName) {
    testing::TempFolder folder;
    Bitmap32 picture = RandomPicture(9, 4, true);
    ASSERT_TRUE(WritePngFile(picture, folder.File("shot.png")));
    ASSERT_TRUE(WriteBmpFile(picture, folder.File("Screen Saver Wallpaper.bmp"), BmpDepth::Bits24));
    // Overwriting an existing file works too.
    ASSERT_TRUE(WriteBmpFile(picture, folder.File("Screen Saver Wallpaper.bmp"), BmpDepth::Bits24));
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        EXPECT_NE(entry.path().extension(), ".part");
        ++files;
    }
    EXPECT_EQ(files, 2u);
    EXPECT_EQ(LoadPictureFile(folder.File("shot.png"))->Picture(), picture);
    EXPECT_EQ(LoadPictureFile(folder.File("Screen Saver Wallpaper.bmp"))->Picture(), picture);
    // An empty picture, or a folder that doesn't exist, makes the write fail instead of creating a
    // file.
    EXPECT_FALSE(WritePngFile(Bitmap32(), folder.File("empty.png")));
    EXPECT_FALSE(WritePngFile(picture, folder.File("no/such/folder/x.png")));
}

}  // namespace
}  // namespace glimmerbox
