// Decoders: the committed fixtures decode to the pixels they were made of, GIF frames compose
// by their disposal methods, and damaged or hostile files are refused or cut down, never read
// past their end.

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "gfx/codecs/GifDecoder.h"
#include "gfx/codecs/JpegDecoder.h"
#include "gfx/codecs/PictureDecoder.h"
#include "gfx/codecs/PictureHeader.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TempFolder.h"

namespace glimmerbox {
namespace {

using testing::HugeBmpHeader;
using testing::HugePngHeader;
using testing::PictureFixture;
using testing::WithJpegSize;

Bytes Fixture(const std::string& name) {
    return testing::ReadFile(PictureFixture(name));
}

// The colours make-fixtures gave the pixel at (x, y) of the 6 x 4 coordinate picture.
Color32 CoordinateColour(int32_t x, int32_t y, bool withAlpha) {
    // Worked: with alpha, pixel (5, 3) is red 200, green 180, blue 120, alpha 75; without alpha
    // its alpha is 255. On 6 x 4 every channel stays within 0 to 255.
    return MakeColor32(uint8_t(40 * x), uint8_t(60 * y), uint8_t(200 - 10 * (x + y)),
                       withAlpha ? uint8_t(255 - 30 * x - 10 * y) : 255);
}

TEST(PictureFormats, AreChosenByExtensionOrByTheFirstBytes) {
    struct Case {
        std::string_view extension;
        PictureFormat format;
    };
    // Extensions match whatever their case and with or without the leading dot; ".jpe" and ".tiff"
    // are not recognised.
    const Case cases[] = {{".gif", PictureFormat::Gif},     {".GIF", PictureFormat::Gif},
                          {"png", PictureFormat::Png},      {".Jpg", PictureFormat::Jpeg},
                          {".jpeg", PictureFormat::Jpeg},   {".bmp", PictureFormat::Bmp},
                          {".jpe", PictureFormat::Unknown}, {"", PictureFormat::Unknown},
                          {".tiff", PictureFormat::Unknown}};
    for (const Case& c : cases) {
        EXPECT_EQ(FormatFromExtension(c.extension), c.format) << c.extension;
        // CreateDecoderForExtension is expected to return a decoder even for Unknown, since
        // Format() is called on its result unchecked.
        EXPECT_EQ(CreateDecoderForExtension(c.extension)->Format(), c.format) << c.extension;
    }
    EXPECT_EQ(FormatFromSignature(Fixture("alpha.png")), PictureFormat::Png);
    EXPECT_EQ(FormatFromSignature(Fixture("once.gif")), PictureFormat::Gif);
    EXPECT_EQ(FormatFromSignature(Fixture("progressive.jpg")), PictureFormat::Jpeg);
    EXPECT_EQ(FormatFromSignature(Fixture("bmp24.bmp")), PictureFormat::Bmp);
    // A bare "GIF", shorter than a full signature, must not be taken as a GIF.
    EXPECT_EQ(FormatFromSignature(Bytes{'G', 'I', 'F'}), PictureFormat::Unknown);
}

TEST(PngDecoder, KeepsAlphaAndReportsIt) {
    std::unique_ptr<PictureDecoder> png = CreateDecoder(PictureFormat::Png);
    // From a stream whose position skips bytes that are not the file's.
    MemoryStream stream;
    // Three bytes that are not the file's come first and the stream starts past them, so the
    // decoder must read from the stream's position, not from its first byte.
    stream.data = {1, 2, 3};
    Bytes file = Fixture("alpha.png");
    stream.data.insert(stream.data.end(), file.begin(), file.end());
    stream.position = 3;
    ASSERT_TRUE(png->Decode(stream));
    EXPECT_TRUE(png->HasAlphaChannel());
    ASSERT_EQ(png->Width(), 6);
    ASSERT_EQ(png->Height(), 4);
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 6; ++x) {
            EXPECT_EQ(png->Picture().Pixel(x, y), CoordinateColour(x, y, true)) << x << "," << y;
        }
    }
    EXPECT_EQ(png->FrameCount(), 1);
    EXPECT_FALSE(png->Loops());
    // Transparency is reported false though the picture has alpha, so IsTransparent and
    // HasAlphaChannel answer different questions.
    EXPECT_FALSE(png->IsTransparent());
}

TEST(BmpDecoder, ReadsEightTwentyFourAndThirtyTwoBits) {
    struct Case {
        const char* file;
        bool alpha;
    };
    // Only the 32-bit bitmap carries alpha; the 8- and 24-bit ones come out opaque.
    for (const Case& c :
         {Case{"bmp8.bmp", false}, Case{"bmp24.bmp", false}, Case{"bmp32.bmp", true}}) {
        std::unique_ptr<PictureDecoder> bmp = CreateDecoder(PictureFormat::Bmp);
        ASSERT_TRUE(bmp->Decode(Fixture(c.file))) << c.file;
        EXPECT_EQ(bmp->HasAlphaChannel(), c.alpha) << c.file;
        ASSERT_EQ(bmp->Width(), 6);
        ASSERT_EQ(bmp->Height(), 4);
        for (int32_t y = 0; y < 4; ++y) {
            for (int32_t x = 0; x < 6; ++x) {
                EXPECT_EQ(bmp->Picture().Pixel(x, y), CoordinateColour(x, y, c.alpha))
                    << c.file << " " << x << "," << y;
            }
        }
    }
    // The bitmap decoder takes bitmaps only, though stb_image would read other things.
    EXPECT_FALSE(CreateDecoder(PictureFormat::Bmp)->Decode(Fixture("alpha.png")));
}

// Reads the bitmap's pixels as BGRA bytes, four per pixel with rows Width() * 4 bytes apart, at
// 4:4:4 so colour keeps full resolution; gives empty bytes if compression fails, and frees the
// library's buffer and handle in either case.
Bytes CompressJpeg(const Bitmap32& picture, int quality) {
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    int result = tjCompress2(
        handle, reinterpret_cast<const unsigned char*>(picture.Pixels().data()), picture.Width(),
        picture.Width() * 4, picture.Height(), TJPF_BGRA, &jpeg, &size, TJSAMP_444, quality, 0);
    Bytes out;
    if (result == 0) {
        out.assign(jpeg, jpeg + size);
    }
    tjFree(jpeg);
    tjDestroy(handle);
    return out;
}

TEST(JpegDecoder, DecodesAProgressiveFileWithItsChannelsInPlace) {
    Bytes file = Fixture("progressive.jpg");
    // The fixture is what it claims: a progressive frame header (SOF2).
    bool progressive = false;
    // Checks every adjacent byte pair for 0xFF 0xC2; the bound keeps i + 1 inside the file.
    for (size_t i = 0; i + 1 < file.size(); ++i) {
        progressive = progressive || (file[i] == 0xFF && file[i + 1] == 0xC2);
    }
    ASSERT_TRUE(progressive);
    JpegDecoder jpeg;
    ASSERT_TRUE(jpeg.Decode(file));
    ASSERT_EQ(jpeg.Width(), 64);
    ASSERT_EQ(jpeg.Height(), 48);
    EXPECT_FALSE(jpeg.HasAlphaChannel());
    // The gradient runs from #f0e020 on the left to #2040c0 on the right.
    Color32 left = jpeg.Picture().Pixel(0, 24);
    Color32 right = jpeg.Picture().Pixel(63, 24);
    // A tolerance of 8 per channel allows for JPEG's lossy rounding.
    EXPECT_NEAR(RedOf(left), 0xF0, 8);
    EXPECT_NEAR(BlueOf(left), 0x20, 8);
    EXPECT_NEAR(RedOf(right), 0x20, 8);
    EXPECT_NEAR(BlueOf(right), 0xC0, 8);
    EXPECT_EQ(AlphaOf(left), 255);
    EXPECT_TRUE(testing::MatchesGolden(jpeg.Picture(), "gfx/progressive-jpeg", {3, 0.0}));
}

TEST(JpegDecoder, ScaledDecodingPicksTheSmallestScaleStillLargeEnough) {
    struct Case {
        Size full;
        Size target;
        Size expected;
    };
    // Worked: for 64 x 48 to 17 x 12, a quarter gives 16 wide, under 17, so 3/8 at 24 x 18 is the
    // smallest scale wide and tall enough.
    const Case cases[] = {
        {{4000, 3000}, {1920, 1080}, {2000, 1500}},  // 1/2; 3/8 would be 1500 wide
        {{4000, 3000}, {1440, 1080}, {1500, 1125}},  // 3/8
        {{4000, 3000}, {500, 375}, {500, 375}},      // 1/8 exactly
        {{4000, 3000}, {100, 100}, {500, 375}},      // never below 1/8
        {{640, 480}, {1920, 1080}, {640, 480}},      // never enlarged
        {{64, 48}, {17, 12}, {24, 18}},              // 3/8, rounded up
        {{64, 48}, {0, 0}, {64, 48}},                // no target: full size
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JpegDecoder::ScaledSize(c.full, c.target), c.expected)
            << c.full.width << "x" << c.full.height << " to " << c.target.width << "x"
            << c.target.height;
    }
    // Red on the left, blue on the right, decoded at a quarter.
    Bitmap32 halves(80, 64, 0xFFFF0000u);
    halves.FillRect({40, 0, 80, 64}, 0xFF0000FFu);
    JpegDecoder jpeg;
    DecodeOptions options;
    options.targetSize = {20, 16};
    ASSERT_TRUE(jpeg.Decode(CompressJpeg(halves, 95), options));
    ASSERT_EQ(jpeg.Width(), 20);
    ASSERT_EQ(jpeg.Height(), 16);
    EXPECT_GT(RedOf(jpeg.Picture().Pixel(2, 8)), 240);
    EXPECT_LT(BlueOf(jpeg.Picture().Pixel(2, 8)), 16);
    EXPECT_GT(BlueOf(jpeg.Picture().Pixel(17, 8)), 240);
    EXPECT_LT(RedOf(jpeg.Picture().Pixel(17, 8)), 16);
}

// Expected composed frames of the disposal fixtures, built pixel by pixel.
// A JPEG with an Exif segment that records `orientation`, in the byte order given ("II" or
// "MM"), right after the start of the file.
Bytes WithExifOrientation(const Bytes& jpeg, int orientation, bool bigEndian) {
    // Writes a 16-bit value as two bytes in the chosen order: 42 is 0x00, 0x2A big-endian and
    // 0x2A, 0x00 little-endian.
    auto u16 = [&](uint16_t v) {
        return bigEndian ? Bytes{uint8_t(v >> 8), uint8_t(v)} : Bytes{uint8_t(v), uint8_t(v >> 8)};
    };
    // Splits the value into 16-bit halves and puts the high half first only for big-endian.
    auto u32 = [&](uint32_t v) {
        Bytes high = u16(uint16_t(v >> 16));
        Bytes low = u16(uint16_t(v));
        Bytes out = bigEndian ? high : low;
        const Bytes& second = bigEndian ? low : high;
        out.insert(out.end(), second.begin(), second.end());
        return out;
    };
    Bytes tiff = bigEndian ? Bytes{'M', 'M'} : Bytes{'I', 'I'};
    // Offset 8 points just past the 8-byte TIFF header, where the one directory starts; u16(0)
    // pads the short value to its four-byte field.
    for (const Bytes& part : {u16(42), u32(8), u16(1),                        // header, one entry
                              u16(0x0112), u16(3), u32(1),                    // orientation, SHORT
                              u16(uint16_t(orientation)), u16(0), u32(0)}) {  // value, no IFD1
        tiff.insert(tiff.end(), part.begin(), part.end());
    }
    // The length counts its own two bytes, the six bytes of "Exif" and its two zeros, and the TIFF
    // data: 2 + 6 + 26 = 34. Only the low byte is written, so this holds while the total stays
    // under 256.
    Bytes segment = {0xFF, 0xE1, 0, uint8_t(2 + 6 + tiff.size()), 'E', 'x', 'i', 'f', 0, 0};
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    // The segment goes right after the two-byte start-of-image marker, before every other segment.
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

TEST(JpegDecoder, TurnsAPictureByItsExifOrientation) {
    // Stored 32 x 16: red top-left, green top-right, blue bottom-left, white bottom-right.
    Bitmap32 stored(32, 16, 0xFFFF0000u);
    stored.FillRect({16, 0, 32, 8}, 0xFF00FF00u);
    stored.FillRect({0, 8, 16, 16}, 0xFF0000FFu);
    stored.FillRect({16, 8, 32, 16}, 0xFFFFFFFFu);
    const Bytes plain = CompressJpeg(stored, 95);
    enum Corner : Color32 {
        Red = 0xFFFF0000u,
        Green = 0xFF00FF00u,
        Blue = 0xFF0000FFu,
        White = 0xFFFFFFFFu
    };
    struct Case {
        int orientation;
        bool bigEndian;
        Size size;
        Color32 topLeft, topRight, bottomLeft, bottomRight;
    };
    // Orientations 5 to 8 swap the sides to 16 x 32; orientations 3 and 6 come in "MM" order too,
    // so both byte orders must be read.
    const Case cases[] = {
        {1, false, {32, 16}, Red, Green, Blue, White},
        {2, false, {32, 16}, Green, Red, White, Blue},  // mirrored
        {3, true, {32, 16}, White, Blue, Green, Red},   // half a turn
        {4, false, {32, 16}, Blue, White, Red, Green},  // flipped
        {5, false, {16, 32}, Red, Blue, Green, White},  // transposed
        {6, true, {16, 32}, Blue, Red, White, Green},   // a quarter turn clockwise
        {6, false, {16, 32}, Blue, Red, White, Green},
        {7, false, {16, 32}, White, Green, Blue, Red},  // transposed the other way
        {8, false, {16, 32}, Green, White, Red, Blue},  // a quarter turn anticlockwise
        {9, false, {32, 16}, Red, Green, Blue, White},  // not an orientation: as stored
    };
    // Each of the four channels may differ by up to 12, since JPEG shifts even solid colours a
    // little.
    auto near = [](Color32 a, Color32 b) {
        for (int shift = 0; shift < 32; shift += 8) {
            if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > 12) {
                return false;
            }
        }
        return true;
    };
    for (const Case& c : cases) {
        JpegDecoder jpeg;
        ASSERT_TRUE(jpeg.Decode(WithExifOrientation(plain, c.orientation, c.bigEndian)))
            << c.orientation;
        const Bitmap32& shown = jpeg.Picture();
        ASSERT_EQ(jpeg.Width(), c.size.width) << c.orientation;
        ASSERT_EQ(jpeg.Height(), c.size.height) << c.orientation;
        // Each corner sample lies two pixels inside its edges, away from the very border.
        const int32_t r = shown.Width() - 3;
        const int32_t b = shown.Height() - 3;
        EXPECT_TRUE(near(shown.Pixel(2, 2), c.topLeft)) << c.orientation;
        EXPECT_TRUE(near(shown.Pixel(r, 2), c.topRight)) << c.orientation;
        EXPECT_TRUE(near(shown.Pixel(2, b), c.bottomLeft)) << c.orientation;
        EXPECT_TRUE(near(shown.Pixel(r, b), c.bottomRight)) << c.orientation;
    }
    // Exif data whose first directory lies past its end is ignored.
    Bytes astray = WithExifOrientation(plain, 6, false);
    // The TIFF header starts at 2 + 10 = 12 and its directory offset four bytes later; in "II"
    // order byte 16 is the offset's low byte, so 8 becomes 240, past the 26 bytes of TIFF data,
    // and the picture stays 32 wide.
    astray[2 + 10 + 4] = 0xF0;  // the TIFF header's offset of that directory
    JpegDecoder jpeg;
    ASSERT_TRUE(jpeg.Decode(astray));
    EXPECT_EQ(jpeg.Width(), 32);
}

// Frame 0 is the red 16 x 16 screen and frame 1 adds a green square from (4, 4) to (12, 12).
// Before frame 2's yellow square from (10, 10) to (14, 14), that green square becomes transparent
// under RestoreBackground, red again under RestorePrevious, or stays green.
Bitmap32 ExpectedDisposalFrame(GifDisposal middle, int32_t frame) {
    Bitmap32 picture(16, 16, 0xFFFF0000u);
    if (frame >= 1) {
        picture.FillRect({4, 4, 12, 12}, 0xFF00FF00u);
    }
    if (frame >= 2) {
        if (middle == GifDisposal::RestoreBackground) {
            picture.FillRect({4, 4, 12, 12}, 0);
        } else if (middle == GifDisposal::RestorePrevious) {
            picture.FillRect({4, 4, 12, 12}, 0xFFFF0000u);
        }
        picture.FillRect({10, 10, 14, 14}, 0xFFFFFF00u);
    }
    return picture;
}

TEST(GifDecoder, ComposesFramesByEachDisposalMethod) {
    struct Case {
        const char* file;
        GifDisposal middle;
    };
    const Case cases[] = {{"dispose-none.gif", GifDisposal::None},
                          {"dispose-background.gif", GifDisposal::RestoreBackground},
                          {"dispose-previous.gif", GifDisposal::RestorePrevious}};
    for (const Case& c : cases) {
        GifDecoder gif;
        ASSERT_TRUE(gif.Decode(Fixture(c.file))) << c.file;
        ASSERT_EQ(gif.FrameCount(), 3);
        EXPECT_EQ(gif.ScreenSize(), (Size{16, 16}));
        EXPECT_EQ(gif.FrameRect(1), (Rect{4, 4, 12, 12}));
        // GifDisposal::None written in the fixture is expected back as GifDisposal::Keep; the
        // other two methods come back as written.
        EXPECT_EQ(gif.FrameDisposal(1),
                  c.middle == GifDisposal::None ? GifDisposal::Keep : c.middle)
            << c.file;
        // Delays are in milliseconds; an index past the last frame gives 0 rather than failing.
        EXPECT_EQ(gif.FrameDelayMs(0), 100);
        EXPECT_EQ(gif.FrameDelayMs(1), 200);
        EXPECT_EQ(gif.FrameDelayMs(2), 300);
        EXPECT_EQ(gif.FrameDelayMs(3), 0);
        EXPECT_TRUE(gif.Loops());
        EXPECT_EQ(gif.LoopCount(), 0);
        EXPECT_FALSE(gif.IsTransparent());
        // Forwards, then back to the start and forwards again through the cached screen.
        for (int32_t index : {0, 1, 2, 0, 2, 1}) {
            Bitmap32 frame;
            ASSERT_TRUE(gif.ComposeFrame(index, frame, UncoveredPixels::Transparent));
            EXPECT_EQ(frame, ExpectedDisposalFrame(c.middle, index))
                << c.file << " frame " << index;
        }
        // Picture() still holds frame 0 after composing others, so ComposeFrame writes only into
        // the bitmap it is given.
        EXPECT_EQ(gif.Picture(), ExpectedDisposalFrame(c.middle, 0));
        Bitmap32 none;
        // Indexes past either end are refused.
        EXPECT_FALSE(gif.ComposeFrame(3, none));
        EXPECT_FALSE(gif.ComposeFrame(-1, none));
    }
    // Without transparency, what the background disposal uncovers shows the background colour.
    GifDecoder gif;
    ASSERT_TRUE(gif.Decode(Fixture("dispose-background.gif")));
    Bitmap32 frame;
    ASSERT_TRUE(gif.ComposeFrame(2, frame));
    // (5, 5) and (11, 4) both lie in frame 1's square outside the yellow one, so both were
    // uncovered by the disposal and must be opaque and alike.
    EXPECT_EQ(AlphaOf(frame.Pixel(5, 5)), 255);
    EXPECT_EQ(frame.Pixel(5, 5), frame.Pixel(11, 4));
}

TEST(GifDecoder, ReportsTheTransparentColourAndTheLoopFlag) {
    GifDecoder gif;
    ASSERT_TRUE(gif.Decode(Fixture("transparent.gif")));
    EXPECT_TRUE(gif.IsTransparent());
    // The transparent colour comes back as opaque black and stays in Picture(), while composing
    // with UncoveredPixels::Transparent turns those pixels to 0.
    EXPECT_EQ(gif.TransparentColor(), 0xFF000000u);
    EXPECT_EQ(gif.FrameCount(), 1);
    EXPECT_EQ(gif.Picture().Pixel(0, 0), gif.TransparentColor());
    EXPECT_EQ(gif.Picture().Pixel(3, 3), 0xFF0000FFu);
    Bitmap32 clear;
    ASSERT_TRUE(gif.ComposeFrame(0, clear, UncoveredPixels::Transparent));
    EXPECT_EQ(clear.Pixel(0, 0), 0u);
    EXPECT_EQ(clear.Pixel(7, 7), 0u);
    EXPECT_EQ(clear.Pixel(2, 2), 0xFF0000FFu);
    EXPECT_EQ(clear.Pixel(5, 5), 0xFF0000FFu);
    EXPECT_EQ(clear.Pixel(6, 5), 0u);

    GifDecoder once;
    ASSERT_TRUE(once.Decode(Fixture("once.gif")));
    EXPECT_EQ(once.FrameCount(), 2);
    // This file does not loop, and its second frame waits 50 ms.
    EXPECT_FALSE(once.Loops());
    EXPECT_EQ(once.FrameDelayMs(1), 50);
}

TEST(GifDecoder, PutsInterlacedRowsWhereTheyBelong) {
    GifDecoder interlaced, plain;
    ASSERT_TRUE(interlaced.Decode(Fixture("interlaced.gif")));
    ASSERT_TRUE(plain.Decode(Fixture("interlaced-plain.gif")));
    // Thirteen rows give every interlace pass some rows, row 12 among them, and each row differs
    // from the one above, so a row put in the wrong place changes the picture.
    ASSERT_EQ(plain.Height(), 13);
    EXPECT_EQ(interlaced.Picture(), plain.Picture());
    for (int32_t y = 1; y < 13; ++y) {
        EXPECT_NE(plain.Picture().Pixel(0, y), plain.Picture().Pixel(0, y - 1)) << y;
    }
}

// A GIF written with giflib: frames of palette indices at any place, on a screen whose size
// is written afterwards so that frames may lie outside it.
struct GifFrameSpec {
    Rect rect;
    uint8_t index;
    int transparent = NO_TRANSPARENT_COLOR;
    int disposal = DISPOSAL_UNSPECIFIED;
};

Bytes WriteGif(Size screen, const std::vector<GifFrameSpec>& frames) {
    Bytes out;
    // giflib hands every block of output to this callback; it appends the block to the Bytes held
    // as user data and reports the whole length as written.
    auto write = [](GifFileType* gif, const GifByteType* data, int length) {
        auto* bytes = static_cast<Bytes*>(gif->UserData);
        bytes->insert(bytes->end(), data, data + length);
        return length;
    };
    int error = 0;
    GifFileType* gif = EGifOpen(&out, write, &error);
    // A palette of four colours, black, red, green and blue, so indices 1 to 3 give red, green and
    // blue frames.
    GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    // Asks for the GIF89 version, which graphics control extensions need.
    EGifSetGifVersion(gif, true);
    // The screen is written as 1000 x 1000 so that frames beyond the wanted screen are accepted;
    // the real size is patched in afterwards.
    EGifPutScreenDesc(gif, 1000, 1000, 2, 0, map);
    for (const GifFrameSpec& frame : frames) {
        // Disposal method, no user input, zero delay, and the transparent index.
        GraphicsControlBlock control{frame.disposal, false, 0, frame.transparent};
        GifByteType extension[4];
        size_t length = EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension);
        EGifPutImageDesc(gif, frame.rect.left, frame.rect.top, frame.rect.Width(),
                         frame.rect.Height(), false, nullptr);
        std::vector<GifPixelType> line(size_t(frame.rect.Width()), frame.index);
        for (int32_t y = 0; y < frame.rect.Height(); ++y) {
            EGifPutLine(gif, line.data(), frame.rect.Width());
        }
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    // Bytes 6 to 9, just after the six-byte signature, hold the screen width and height, low byte
    // first: width 10001, that is 0x2711, is stored as 0x11, 0x27.
    out[6] = uint8_t(screen.width);
    out[7] = uint8_t(screen.width >> 8);
    out[8] = uint8_t(screen.height);
    out[9] = uint8_t(screen.height >> 8);
    return out;
}

TEST(GifDecoder, CutsFramesToTheLogicalScreen) {
    // A full red screen, then a green frame across the bottom-right corner, a blue frame wholly
    // outside, and a blue frame across the bottom edge.
    Bytes file =
        WriteGif({16, 16}, {{{0, 0, 16, 16}, 1},
                            {{12, 12, 20, 20}, 2},
                            {{40, 40, 48, 48}, 3},
                            {{-0, 14, 16, 40}, 3, NO_TRANSPARENT_COLOR, DISPOSAL_UNSPECIFIED}});
    GifDecoder gif;
    ASSERT_TRUE(gif.Decode(file));
    ASSERT_EQ(gif.FrameCount(), 4);
    // Frames reaching past the screen are cut to it; one wholly outside becomes empty.
    EXPECT_EQ(gif.FrameRect(1), (Rect{12, 12, 16, 16}));
    EXPECT_TRUE(gif.FrameRect(2).Empty());
    EXPECT_EQ(gif.FrameRect(3), (Rect{0, 14, 16, 16}));
    Bitmap32 frame;
    // The empty frame draws nothing, so frame 2 shows what frame 1 left.
    ASSERT_TRUE(gif.ComposeFrame(2, frame));
    Bitmap32 expected(16, 16, 0xFFFF0000u);
    expected.FillRect({12, 12, 16, 16}, 0xFF00FF00u);
    EXPECT_EQ(frame, expected);
    ASSERT_TRUE(gif.ComposeFrame(3, frame));
    expected.FillRect({0, 14, 16, 16}, 0xFF0000FFu);
    EXPECT_EQ(frame, expected);
}

TEST(GifDecoder, RefusesScreensOverThePixelLimit) {
    // 16 x 16 is 256 pixels: a limit of 255 refuses it and 256 takes it, so the limit is
    // inclusive.
    Bytes small = WriteGif({16, 16}, {{{0, 0, 4, 4}, 1}});
    GifDecoder gif;
    DecodeOptions tight;
    tight.maxPixels = 255;
    EXPECT_FALSE(gif.Decode(small, tight));
    tight.maxPixels = 256;
    EXPECT_TRUE(gif.Decode(small, tight));
    // 10001 x 10000 is far over the limit; the header alone decides.
    Bytes huge = WriteGif({10001, 10000}, {{{0, 0, 4, 4}, 1}});
    // The same decoder decoded a file just before, so a refusal must also clear its frames and
    // picture.
    EXPECT_FALSE(gif.Decode(huge));
    EXPECT_EQ(gif.FrameCount(), 0);
    EXPECT_TRUE(gif.Picture().Empty());
}

TEST(PictureDecoders, RefusePicturesOverTheLimitBeforeDecoding) {
    DecodeOptions tight;
    tight.maxPixels = 23;  // the coordinate pictures are 24 pixels
    for (std::string name : {"alpha.png", "bmp8.bmp", "bmp24.bmp", "bmp32.bmp"}) {
        std::string extension = name.substr(name.rfind('.'));
        EXPECT_EQ(DecodePicture(extension, Fixture(name), tight), nullptr) << name;
        EXPECT_NE(DecodePicture(extension, Fixture(name)), nullptr) << name;
    }
    // One pixel under the fixture's 64 x 48 = 3072.
    tight.maxPixels = 64 * 48 - 1;
    EXPECT_FALSE(JpegDecoder().Decode(Fixture("progressive.jpg"), tight));
    // A JPEG whose frame header claims 40000 x 40000 is refused without decoding.
    Bytes jpeg = Fixture("progressive.jpg");
    // After the two marker bytes come two length bytes and one precision byte, so the height sits
    // at i + 5 and i + 6 and the width at i + 7 and i + 8; the loop bound keeps those writes
    // inside the file.
    for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC2) {
            jpeg[i + 5] = 0x9C;  // height 0x9C40
            jpeg[i + 6] = 0x40;
            jpeg[i + 7] = 0x9C;  // width 0x9C40
            jpeg[i + 8] = 0x40;
            break;
        }
    }
    EXPECT_FALSE(JpegDecoder().Decode(jpeg));
}

// Every prefix of every fixture, through every decoder: refused or decoded, never a crash or a
// read past the end (the sanitizer build watches for that).
TEST(PictureDecoders, SurviveEveryTruncation) {
    const char* names[] = {"alpha.png",       "bmp8.bmp",        "bmp24.bmp",
                           "bmp32.bmp",       "progressive.jpg", "dispose-previous.gif",
                           "transparent.gif", "interlaced.gif"};
    const PictureFormat formats[] = {PictureFormat::Png, PictureFormat::Bmp, PictureFormat::Jpeg,
                                     PictureFormat::Gif, PictureFormat::Unknown};
    for (const char* name : names) {
        Bytes file = Fixture(name);
        // Every proper prefix, from zero bytes up to one byte short of the whole file.
        for (size_t length = 0; length < file.size(); ++length) {
            // A copy of exactly that length, so reading one byte further is caught.
            Bytes prefix(file.begin(), file.begin() + ptrdiff_t(length));
            // Every decoder gets every prefix, including files of another format.
            for (PictureFormat format : formats) {
                std::unique_ptr<PictureDecoder> decoder = CreateDecoder(format);
                // A success must leave a picture and frames that all compose; a refusal must leave
                // the picture empty.
                if (decoder->Decode(prefix)) {
                    EXPECT_FALSE(decoder->Picture().Empty());
                    Bitmap32 frame;
                    for (int32_t i = 0; i < decoder->FrameCount(); ++i) {
                        EXPECT_TRUE(decoder->ComposeFrame(i, frame));
                    }
                } else {
                    EXPECT_TRUE(decoder->Picture().Empty());
                }
            }
        }
    }
}

TEST(PictureLoader, PicksTheDecoderByExtensionThenBySignature) {
    testing::TempFolder folder;
    testing::WriteFile(folder.File("picture.png"), Fixture("alpha.png"));
    // ".dat" is no known extension, so the format comes from the file's first bytes.
    testing::WriteFile(folder.File("picture.dat"), Fixture("alpha.png"));
    testing::WriteFile(folder.File("animation.png"), Fixture("dispose-none.gif"));
    testing::WriteFile(folder.File("animation.GIF"), Fixture("dispose-none.gif"));
    // An uncompressed 32-bit TGA of 2 x 1, bottom-up: blue then translucent red.
    Bytes tga = {0, 0, 2, 0,  0, 0,   0, 0, 0,   0, 0, 0,   2,
                 0, 1, 0, 32, 8, 255, 0, 0, 255, 0, 0, 255, 128};
    // ".tga" is neither a known extension nor one of the four formats' signatures, yet the file is
    // expected to load, rows bottom-up and with alpha.
    testing::WriteFile(folder.File("picture.tga"), tga);

    std::unique_ptr<PictureDecoder> png = LoadPictureFile(folder.File("picture.png"));
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->Format(), PictureFormat::Png);
    std::unique_ptr<PictureDecoder> sniffed = LoadPictureFile(folder.File("picture.dat"));
    ASSERT_NE(sniffed, nullptr);
    EXPECT_EQ(sniffed->Picture(), png->Picture());
    // A known extension decides, whatever the bytes hold.
    EXPECT_EQ(LoadPictureFile(folder.File("animation.png")), nullptr);
    std::unique_ptr<PictureDecoder> gif = LoadPictureFile(folder.File("animation.GIF"));
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(gif->FrameCount(), 3);
    std::unique_ptr<PictureDecoder> other = LoadPictureFile(folder.File("picture.tga"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->Picture().Pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(other->Picture().Pixel(1, 0), 0x80FF0000u);
    EXPECT_TRUE(other->HasAlphaChannel());
    // A missing file gives a null loader result and a failed DecodeFile, not an exception.
    EXPECT_EQ(LoadPictureFile(folder.File("missing.png")), nullptr);
    EXPECT_FALSE(CreateDecoder(PictureFormat::Png)->DecodeFile(folder.File("missing.png")));
}

// Every fixture decoded, enlarged four times on a grey and white checkerboard, in one golden
// picture to look at.
TEST(PictureDecoders, FixturesLookAsTheGoldenPicture) {
    // Five 64-pixel slots (16 pixels enlarged four times) with six 4-pixel gaps give 344 across;
    // two rows with three gaps give 140 down.
    Bitmap32 sheet(4 * 16 * 5 + 6 * 4, 4 * 16 * 2 + 3 * 4);
    for (int32_t y = 0; y < sheet.Height(); ++y) {
        for (int32_t x = 0; x < sheet.Width(); ++x) {
            // Squares of 4 x 4 pixels alternate, so translucent pixels show against both grey and
            // white.
            sheet.SetPixel(x, y, ((x / 4 + y / 4) & 1) ? 0xFFC0C0C0u : 0xFFFFFFFFu);
        }
    }
    int32_t slot = 0;
    auto place = [&](const Bitmap32& picture) {
        Bitmap32 copy;
        // A copy, since the decoder's picture is const and SetDrawMode changes the bitmap.
        copy.Assign(picture);
        copy.SetDrawMode(DrawMode::Blend);
        // Worked: slot 7 sits at left 4 + 2 * 68 = 140 and top 4 + 68 = 72.
        int32_t left = 4 + (slot % 5) * (64 + 4);
        int32_t top = 4 + (slot / 5) * (64 + 4);
        // Drawing into a rectangle four times the picture's size enlarges it by nearest neighbour.
        sheet.Draw({left, top, left + 4 * copy.Width(), top + 4 * copy.Height()}, copy.BoundsRect(),
                   copy);
        ++slot;
    };
    for (const char* name : {"alpha.png", "bmp8.bmp", "bmp24.bmp", "bmp32.bmp"}) {
        place(LoadPictureFile(PictureFixture(name))->Picture());
    }
    JpegDecoder jpeg;
    DecodeOptions quarter;
    // A quarter of 64 x 48 is exactly 16 x 12, which fits a slot.
    quarter.targetSize = {16, 12};
    jpeg.Decode(Fixture("progressive.jpg"), quarter);
    place(jpeg.Picture());
    for (const char* name :
         {"dispose-none.gif", "dispose-background.gif", "dispose-previous.gif"}) {
        GifDecoder gif;
        gif.Decode(Fixture(name));
        Bitmap32 frame;
        // Frame 2 shows each disposal method's result.
        gif.ComposeFrame(2, frame, UncoveredPixels::Transparent);
        place(frame);
    }
    GifDecoder transparent;
    transparent.Decode(Fixture("transparent.gif"));
    Bitmap32 frame;
    transparent.ComposeFrame(0, frame, UncoveredPixels::Transparent);
    place(frame);
    EXPECT_TRUE(testing::MatchesGolden(sheet, "gfx/decoded-fixtures", {3, 0.0}));
}

TEST(PictureHeaders, StateTheSizeWithoutDecoding) {
    // A sequential (baseline) JPEG, whose size is then rewritten by WithJpegSize for the header
    // cases.
    Bytes baseline = CompressJpeg(Bitmap32(64, 48, 0xFF336699u), 90);
    struct Case {
        const char* what;
        PictureFormat format;
        Bytes data;
        std::optional<Size> size;
        bool progressive;
    };
    // Only the header is read: a bitmap stored top row first has a negative height yet reports a
    // positive size, a GIF reports its logical screen, and data not of the format named, or a
    // width of 0, gives no size.
    const Case cases[] = {
        {"png", PictureFormat::Png, Fixture("alpha.png"), Size{6, 4}, false},
        {"png header only", PictureFormat::Png, HugePngHeader(10000, 10000), Size{10000, 10000},
         false},
        {"bmp", PictureFormat::Bmp, Fixture("bmp24.bmp"), Size{6, 4}, false},
        {"bmp stored top row first", PictureFormat::Bmp, HugeBmpHeader(10000, -10000),
         Size{10000, 10000}, false},
        {"gif logical screen", PictureFormat::Gif, WriteGif({10000, 10000}, {{{0, 0, 4, 4}, 1}}),
         Size{10000, 10000}, false},
        {"sequential jpeg", PictureFormat::Jpeg, WithJpegSize(baseline, 10000, 9000),
         Size{10000, 9000}, false},
        {"progressive jpeg", PictureFormat::Jpeg, Fixture("progressive.jpg"), Size{64, 48}, true},
        {"jpeg cut before its frame header", PictureFormat::Jpeg,
         Bytes(baseline.begin(), baseline.begin() + 20), std::nullopt, false},
        {"png named but a gif", PictureFormat::Png, Fixture("once.gif"), std::nullopt, false},
        {"bmp of width 0", PictureFormat::Bmp, HugeBmpHeader(0, 10), std::nullopt, false},
    };
    for (const Case& c : cases) {
        std::optional<PictureHeaderInfo> header = ReadPictureHeader(c.format, c.data);
        ASSERT_EQ(header.has_value(), c.size.has_value()) << c.what;
        if (header) {
            EXPECT_EQ(header->size, *c.size) << c.what;
            EXPECT_EQ(header->progressive, c.progressive) << c.what;
        }
    }
}

TEST(PictureDecoders, RefuseHugeHeadersWithoutDecoding) {
    struct Case {
        const char* extension;
        Bytes data;
    };
    const Case cases[] = {
        {".png", HugePngHeader(10000, 10000)},
        {".bmp", HugeBmpHeader(10000, 10000)},
        {".gif", WriteGif({10000, 10000}, {{{0, 0, 4, 4}, 1}})},
        {".jpg", WithJpegSize(Fixture("progressive.jpg"), 10000, 10000)},
    };
    for (const Case& c : cases) {
        // Each decoder must refuse 10000 x 10000 and leave no picture and no frames behind.
        std::unique_ptr<PictureDecoder> decoder = CreateDecoderForExtension(c.extension);
        EXPECT_FALSE(decoder->Decode(c.data)) << c.extension;
        EXPECT_TRUE(decoder->Picture().Empty()) << c.extension;
        EXPECT_EQ(decoder->FrameCount(), 0) << c.extension;
    }
}

TEST(JpegDecoder, DecodesAHugeSequentialFileOnlyAtAReducedScale) {
    // A sequential file is read a few rows at a time: 10,000 x 10,000 decodes at 1/8 for a
    // screen-sized target, within a budget it could never meet at its full size.
    Bytes huge = WithJpegSize(CompressJpeg(Bitmap32(64, 48, 0xFF336699u), 90), 10000, 10000);
    DecodeOptions options;
    options.maxPixels = 16'000'000;
    options.targetSize = {1024, 768};
    JpegDecoder jpeg;
    ASSERT_TRUE(jpeg.Decode(huge, options));
    // Worked: 1/8 of 10000 is 1250, still at least 1024 x 768, and 1250 x 1250 is about 1.6
    // million pixels, well within the 16 million budget.
    EXPECT_EQ(jpeg.Width(), 1250);
    EXPECT_EQ(jpeg.Height(), 1250);

    // Without a target its full size is over the budget; past the work bound it is refused
    // at any scale; and a progressive file's full size always counts.
    DecodeOptions full = options;
    full.targetSize = {};
    // Without a target the full 100 million pixels count, far over the budget.
    EXPECT_FALSE(jpeg.Decode(huge, full));
    EXPECT_TRUE(jpeg.Picture().Empty());
    DecodeOptions littleWork = options;
    // One under the source's 100,000,000 pixels, so even a 1/8 decode is refused.
    littleWork.maxScaledSourcePixels = 99'999'999;
    EXPECT_FALSE(jpeg.Decode(huge, littleWork));
    // The progressive file is refused even with a target, since its full size counts.
    EXPECT_FALSE(jpeg.Decode(WithJpegSize(Fixture("progressive.jpg"), 10000, 10000), options));
}

TEST(GifDecoder, KeepsTheFramesWithinTheAnimationBudget) {
    // A thousand and one frames of one pixel: the count stops at the budget's frames (giflib
    // grows its frame list one at a time, so many more make a slow test, not a stronger one).
    std::vector<GifFrameSpec> dots(1001, GifFrameSpec{{0, 0, 1, 1}, 1});
    GifDecoder gif;
    DecodeOptions thousand;
    thousand.maxFrames = 1000;
    ASSERT_TRUE(gif.Decode(WriteGif({16, 16}, dots), thousand));
    // Frames past the budget are dropped and the decode still succeeds.
    EXPECT_EQ(gif.FrameCount(), 1000);

    // Frames of 10 x 10: a budget of 1000 pixels keeps ten, and those compose as before.
    std::vector<GifFrameSpec> squares;
    for (int i = 0; i < 30; ++i) {
        // The squares cycle through columns 0, 10 and 20 with indices 1, 2 and 3: red, green and
        // blue.
        squares.push_back({{i % 3 * 10, 0, i % 3 * 10 + 10, 10}, uint8_t(1 + i % 3)});
    }
    DecodeOptions options;
    options.maxAnimationPixels = 1000;
    ASSERT_TRUE(gif.Decode(WriteGif({30, 10}, squares), options));
    // Ten frames of 100 pixels fill the 1000-pixel budget exactly; an eleventh would make 1100.
    EXPECT_EQ(gif.FrameCount(), 10);
    Bitmap32 frame;
    // Frames 0 to 9 have covered all three columns, so the last kept frame shows red, green and
    // blue side by side.
    EXPECT_TRUE(gif.ComposeFrame(9, frame));
    EXPECT_EQ(frame.Pixel(5, 5), 0xFFFF0000u);
    EXPECT_EQ(frame.Pixel(15, 5), 0xFF00FF00u);
    EXPECT_EQ(frame.Pixel(25, 5), 0xFF0000FFu);
    EXPECT_FALSE(gif.ComposeFrame(10, frame));

    // Resetting the options puts every other limit back to its default before only the frame count
    // is tightened.
    options = {};
    options.maxFrames = 4;
    ASSERT_TRUE(gif.Decode(WriteGif({30, 10}, squares), options));
    EXPECT_EQ(gif.FrameCount(), 4);
}

}  // namespace
}  // namespace glimmerbox
