// The blend rule of Bitmap32.h, exhaustively, and every drawing path that ends in it.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "gfx/Bitmap32.h"
#include "gfx/PixelKernels.h"

namespace glimmerbox {
namespace {

// Nearest integer to n / 255 computed another way than the library does: compare remainders.
uint32_t RoundedDiv255(uint32_t n) {
    uint32_t q = n / 255;
    return (n % 255) * 2 > 255 ? q + 1 : q;
}

std::vector<SimdLevel> LevelsHere() {
    std::vector<SimdLevel> levels = {SimdLevel::Scalar};
    if (BestSimdLevel() >= SimdLevel::Sse2) {
        levels.push_back(SimdLevel::Sse2);
    }
    if (BestSimdLevel() >= SimdLevel::Avx2) {
        levels.push_back(SimdLevel::Avx2);
    }
    if (BestSimdLevel() >= SimdLevel::Avx512) {
        levels.push_back(SimdLevel::Avx512);
    }
    return levels;
}

TEST(BlendRule, EffectiveAlphaIsTheRoundedProductForEveryPair) {
    // With an opaque white target and a black source, the red result is 255 - a exactly, so it
    // shows the effective alpha the rule computed.
    for (uint32_t sourceAlpha = 0; sourceAlpha < 256; ++sourceAlpha) {
        for (uint32_t master = 0; master < 256; ++master) {
            uint32_t a = RoundedDiv255(sourceAlpha * master);
            Color32 out = BlendPixel(sourceAlpha << 24, kWhite32, uint8_t(master));
            ASSERT_EQ(RedOf(out), 255 - a) << "alpha " << sourceAlpha << " master " << master;
        }
    }
}

TEST(BlendRule, EveryChannelRoundsToTheNearestForEveryCombination) {
    // All effective alphas, source and target values; each channel of the pixels carries a
    // different value so that a swapped or shifted channel shows.
    for (uint32_t a = 0; a < 256; ++a) {
        for (uint32_t s = 0; s < 256; ++s) {
            for (uint32_t d = 0; d < 256; ++d) {
                Color32 source =
                    MakeColor32(uint8_t(s), uint8_t(255 - s), uint8_t(s ^ 0x5A), uint8_t(a));
                Color32 target =
                    MakeColor32(uint8_t(d), uint8_t(d ^ 0xA5), uint8_t(255 - d), uint8_t(d));
                Color32 out = BlendPixel(source, target, 255);
                auto mix = [a](uint32_t src, uint32_t dst) {
                    return RoundedDiv255(src * a + dst * (255 - a));
                };
                Color32 expected = mix(255, d) << 24 | mix(s, d) << 16 |
                                   mix(255 - s, d ^ 0xA5) << 8 | mix(s ^ 0x5A, 255 - d);
                if (out != expected) {
                    FAIL() << std::hex << "source " << source << " target " << target << " gives "
                           << out << ", expected " << expected;
                }
            }
        }
    }
}

TEST(BlendRule, TransparentLeavesTheTargetAndOpaqueReplacesIt) {
    EXPECT_EQ(BlendPixel(0x00123456u, 0x80ABCDEFu, 255), 0x80ABCDEFu);
    EXPECT_EQ(BlendPixel(0xFF123456u, 0x80ABCDEFu, 0), 0x80ABCDEFu);
    EXPECT_EQ(BlendPixel(0xFF123456u, 0x80ABCDEFu, 255), 0xFF123456u);
    // Half over half: a = 128. Red (255 * 128 + 127) / 255 = 128, blue (255 * 127 + 127) / 255
    // = 127, alpha (255 * 128 + 128 * 127 + 127) / 255 = 192.
    EXPECT_EQ(BlendPixel(0x80FF0000u, 0x800000FFu, 255), 0xC080007Fu);
}

// Rows of every (source alpha, source value) pair against every target value, run through each
// vector level, must equal BlendPixel bit for bit: exhaustively with master alpha 255, and for a
// few other masters with every alpha and a spread of source values.
TEST(BlendRows, EveryLevelMatchesBlendPixelForEveryCombination) {
    std::vector<Color32> back(256), front(256), out(256), expected(256);
    for (uint32_t d = 0; d < 256; ++d) {
        back[d] = MakeColor32(uint8_t(d), uint8_t(255 - d), uint8_t(d * 7), uint8_t(d ^ 0x3C));
    }
    const std::vector<SimdLevel> levels = LevelsHere();
    for (uint32_t master : {255u, 254u, 128u, 1u}) {
        const uint32_t step = master == 255 ? 1 : 15;
        for (uint32_t a = 0; a < 256; ++a) {
            for (uint32_t s = 0; s < 256; s += step) {
                Color32 source =
                    MakeColor32(uint8_t(s), uint8_t(s + 85), uint8_t(255 - s), uint8_t(a));
                std::fill(front.begin(), front.end(), source);
                // Every fourth pixel another alpha, so vectors mix transparent and opaque.
                for (size_t i = 0; i < front.size(); i += 4) {
                    front[i] = (source & 0x00FFFFFFu) | Color32(i & 0xFF) << 24;
                }
                for (size_t i = 0; i < 256; ++i) {
                    expected[i] = BlendPixel(front[i], back[i], uint8_t(master));
                }
                for (SimdLevel level : levels) {
                    BlendRowAt(level, out.data(), back.data(), front.data(), out.size(),
                               uint8_t(master));
                    ASSERT_EQ(out, expected) << "level " << int(level) << " alpha " << a
                                             << " source " << s << " master " << master;
                }
            }
        }
    }
}

TEST(BlendRows, ShortRowsOddStartsAndInPlaceBlendingMatch) {
    std::mt19937 random(7);
    for (SimdLevel level : LevelsHere()) {
        for (size_t length : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 33u}) {
            for (size_t start : {0u, 1u, 2u, 3u}) {
                std::vector<Color32> back(start + length), front(start + length);
                for (size_t i = 0; i < back.size(); ++i) {
                    back[i] = random();
                    front[i] = random();
                }
                std::vector<Color32> expected = back;
                for (size_t i = start; i < back.size(); ++i) {
                    expected[i] = BlendPixel(front[i], back[i], 200);
                }
                BlendRowAt(level, back.data() + start, back.data() + start, front.data() + start,
                           length, 200);
                ASSERT_EQ(back, expected)
                    << "level " << int(level) << " length " << length << " start " << start;
            }
        }
    }
}

TEST(BlendFrames, EqualsCopyingTheBackThenDrawingTheFrontBlended) {
    std::mt19937 random(11);
    Bitmap32 back(37, 5), front(37, 5);
    for (Color32& p : back.Pixels()) {
        p = random() | 0xFF000000u;
    }
    for (Color32& p : front.Pixels()) {
        p = random();
    }
    for (uint8_t master : {uint8_t(0), uint8_t(1), uint8_t(77), uint8_t(255)}) {
        Bitmap32 expected;
        expected.Assign(back);
        front.SetDrawMode(DrawMode::Blend);
        front.SetMasterAlpha(master);
        expected.Draw(0, 0, front);
        Bitmap32 out;
        BlendFrames(out, back, front, master);
        EXPECT_EQ(out, expected) << int(master);
        Bitmap32 inPlace;
        inPlace.Assign(back);
        BlendFrames(inPlace, inPlace, front, master);
        EXPECT_EQ(inPlace, expected) << int(master);
    }
}

// Pixels that hold their own coordinates: a misplaced copy shows which pixel went where.
Bitmap32 CoordinatePicture(int32_t width, int32_t height, uint8_t alpha = 255) {
    Bitmap32 picture(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            picture.SetPixel(x, y, MakeColor32(uint8_t(x), uint8_t(y), uint8_t(x + 3 * y), alpha));
        }
    }
    return picture;
}

// The nearest-neighbour rule of Bitmap32.h, one pixel at a time, with the target's original
// pixels kept where nothing is drawn.
Bitmap32 NearestReference(const Bitmap32& target, const Rect& dst, const Rect& src,
                          const Bitmap32& source) {
    Bitmap32 out;
    out.Assign(target);
    for (int32_t y = std::max(dst.top, 0); y < std::min(dst.bottom, target.Height()); ++y) {
        for (int32_t x = std::max(dst.left, 0); x < std::min(dst.right, target.Width()); ++x) {
            int64_t sx = src.left + (int64_t(x) - dst.left) * src.Width() / dst.Width();
            int64_t sy = src.top + (int64_t(y) - dst.top) * src.Height() / dst.Height();
            if (sx < 0 || sy < 0 || sx >= source.Width() || sy >= source.Height()) {
                continue;
            }
            Color32 s = source.Pixel(int32_t(sx), int32_t(sy));
            out.SetPixel(x, y,
                         source.GetDrawMode() == DrawMode::Blend
                             ? BlendPixel(s, out.Pixel(x, y), source.MasterAlpha())
                             : s);
        }
    }
    return out;
}

TEST(BitmapDraw, NearestStretchAndClippingFollowTheReference) {
    struct Case {
        Rect dst;
        Rect src;
    };
    const Case cases[] = {
        {{0, 0, 12, 9}, {0, 0, 12, 9}},      // 1:1
        {{-5, -3, 7, 6}, {0, 0, 12, 9}},     // 1:1 reaching out left and top
        {{10, 7, 22, 16}, {0, 0, 12, 9}},    // 1:1 reaching out right and bottom
        {{0, 0, 30, 20}, {0, 0, 12, 9}},     // enlarged
        {{2, 1, 7, 4}, {0, 0, 12, 9}},       // reduced
        {{-20, -8, 31, 19}, {3, 2, 10, 8}},  // part of the source, enlarged, clipped
        {{0, 0, 16, 12}, {-4, -3, 12, 9}},   // source rectangle reaching outside the source
        {{0, 0, 16, 12}, {6, 5, 18, 14}},   {{3, 3, 4, 4}, {0, 0, 12, 9}},  // one pixel
    };
    Bitmap32 source = CoordinatePicture(12, 9, 170);
    for (DrawMode mode : {DrawMode::Opaque, DrawMode::Blend}) {
        source.SetDrawMode(mode);
        source.SetMasterAlpha(201);
        for (const Case& c : cases) {
            Bitmap32 target(16, 12, 0xFF102030u);
            Bitmap32 expected = NearestReference(target, c.dst, c.src, source);
            target.Draw(c.dst, c.src, source);
            EXPECT_EQ(target, expected) << "mode " << int(mode) << " dst " << c.dst.left << ","
                                        << c.dst.top << "," << c.dst.right << "," << c.dst.bottom;
        }
    }
}

TEST(BitmapDraw, DrawAtAPointBlendsWithTheMasterAlpha) {
    Bitmap32 target(4, 3, 0xFF000000u);
    Bitmap32 source(2, 2, 0xFFFFFFFFu);
    source.SetDrawMode(DrawMode::Blend);
    source.SetMasterAlpha(128);
    target.Draw(-1, 2, source);  // only pixel (0, 2) is inside
    EXPECT_EQ(target.Pixel(0, 2), 0xFF808080u);
    EXPECT_EQ(target.Pixel(1, 2), 0xFF000000u);
    EXPECT_EQ(target.Pixel(0, 1), 0xFF000000u);
    source.SetMasterAlpha(0);
    target.Draw(0, 0, source);
    EXPECT_EQ(target.Pixel(0, 0), 0xFF000000u);
}

TEST(BitmapDraw, CopyRectIsOpaqueAndKeepsTheOffsetOfAClippedSource) {
    Bitmap32 source = CoordinatePicture(6, 5, 10);
    source.SetDrawMode(DrawMode::Blend);
    Bitmap32 target(5, 5, 0xFFFFFFFFu);
    target.CopyRect(1, 1, source, {-1, -1, 3, 2});  // the source's (0, 0) lands at (2, 2)
    EXPECT_EQ(target.Pixel(2, 2), source.Pixel(0, 0));
    EXPECT_EQ(target.Pixel(4, 3), source.Pixel(2, 1));
    EXPECT_EQ(target.Pixel(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(target.Pixel(2, 4), 0xFFFFFFFFu);
}

TEST(BitmapDraw, DrawingAPictureOntoItselfReadsTheOriginal) {
    Bitmap32 picture = CoordinatePicture(8, 1);
    Bitmap32 original;
    original.Assign(picture);
    picture.Draw({1, 0, 8, 1}, {0, 0, 7, 1}, picture);
    for (int32_t x = 1; x < 8; ++x) {
        EXPECT_EQ(picture.Pixel(x, 0), original.Pixel(x - 1, 0)) << x;
    }
}

TEST(BitmapPixels, ResetAlphaAndReplaceColorTouchOnlyWhatTheySay) {
    Bitmap32 picture(3, 1);
    picture.SetPixel(0, 0, 0x00112233u);
    picture.SetPixel(1, 0, 0x7F112233u);
    picture.SetPixel(2, 0, 0xFF445566u);
    picture.ReplaceColor(0x7F112233u, 0x00ABCDEFu);
    EXPECT_EQ(picture.Pixel(0, 0), 0x00112233u);
    EXPECT_EQ(picture.Pixel(1, 0), 0x00ABCDEFu);
    picture.ResetAlpha();
    EXPECT_EQ(picture.Pixel(0, 0), 0xFF112233u);
    EXPECT_EQ(picture.Pixel(1, 0), 0xFFABCDEFu);
    EXPECT_EQ(picture.Pixel(2, 0), 0xFF445566u);
    EXPECT_EQ(Color32FromWindows(0x00332211u), 0xFF112233u);
}

// ResetAlpha skips runs that are opaque already, AssignOpaque is Assign and ResetAlpha in one
// pass, AssignTwice copies on two cores when the picture is large: each must still give what the
// plain rule gives, wherever the translucent pixels lie.
TEST(BitmapPixels, OpaqueCopiesAndTwoCopiesMatchThePlainRules) {
    struct Case {
        int32_t width, height;
        std::vector<size_t> translucent;  // pixel indexes with alpha below 255
    };
    const Case cases[] = {
        {37, 3, {}},     // opaque, with a tail shorter than a run
        {37, 3, {0}},    // the first pixel
        {37, 3, {21}},   // inside a run
        {37, 3, {110}},  // in the tail
        {1920, 1080, {5, 1920 * 540 + 7, 1920 * 1080 - 1}},  // large enough to be split
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << ", "
                                        << c.translucent.size() << " translucent");
        Bitmap32 source(c.width, c.height);
        std::mt19937 random(7);
        for (Color32& p : source.Pixels()) {
            p = random() | 0xFF000000u;
        }
        for (size_t at : c.translucent) {
            source.Pixels()[at] &= 0x40FFFFFFu;
        }
        std::vector<Color32> opaque(source.Pixels().begin(), source.Pixels().end());
        for (Color32& p : opaque) {
            p |= 0xFF000000u;
        }

        Bitmap32 reset;
        reset.Assign(source);
        reset.ResetAlpha();
        EXPECT_TRUE(std::equal(opaque.begin(), opaque.end(), reset.Pixels().begin()));

        for (Bitmap32 target :
             {Bitmap32(), Bitmap32(3, 2, 0x12345678u), Bitmap32(c.width, c.height, 0x12345678u)}) {
            target.AssignOpaque(source);
            ASSERT_EQ(target.Width(), c.width);
            ASSERT_EQ(target.Height(), c.height);
            EXPECT_TRUE(std::equal(opaque.begin(), opaque.end(), target.Pixels().begin()));
        }

        Bitmap32 first(5, 5, 0x12345678u);
        Bitmap32 second(c.width, c.height, 0x12345678u);
        AssignTwice(first, second, source);
        for (const Bitmap32* copy : {&first, &second}) {
            ASSERT_EQ(copy->Width(), c.width);
            ASSERT_EQ(copy->Height(), c.height);
            EXPECT_TRUE(
                std::equal(source.Pixels().begin(), source.Pixels().end(), copy->Pixels().begin()));
        }
    }
}

}  // namespace
}  // namespace glimmerbox
