#include <gtest/gtest.h>

#include "saver/show/Composition.h"

namespace glimmerbox {
namespace {

// Each pixel tells its own position: a wrong offset or a swapped axis shows.
Bitmap32 Coordinates(int32_t w, int32_t h) {
    Bitmap32 picture(w, h);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            picture.SetPixel(x, y, MakeColor32(uint8_t(x * 10), uint8_t(y * 10), 77));
        }
    }
    return picture;
}

TEST(PictureEffects, MirrorFlipAndGreyInThatOrder) {
    Bitmap32 mirrored = Coordinates(4, 3);
    ApplyPictureEffects(mirrored, 1);
    EXPECT_EQ(mirrored.Pixel(0, 1), Coordinates(4, 3).Pixel(3, 1));
    Bitmap32 flipped = Coordinates(4, 3);
    ApplyPictureEffects(flipped, 2);
    EXPECT_EQ(flipped.Pixel(1, 0), Coordinates(4, 3).Pixel(1, 2));
    EXPECT_EQ(flipped.Pixel(1, 1), Coordinates(4, 3).Pixel(1, 1));
    Bitmap32 both = Coordinates(4, 3);
    ApplyPictureEffects(both, 3);
    EXPECT_EQ(both.Pixel(0, 0), Coordinates(4, 3).Pixel(3, 2));

    // Grey = round(0.3 blue + 0.6 green + 0.1 red), halves to even; alpha stays.
    struct Case {
        Color32 in;
        uint8_t grey;
    };
    const Case cases[] = {
        {MakeColor32(0, 0, 255, 40), 76},  // 76.5 rounds to even 76
        {MakeColor32(0, 255, 0), 153},
        {MakeColor32(255, 0, 0), 26},  // 25.5 rounds to even 26
        {MakeColor32(10, 20, 30), 22},
    };
    for (const Case& c : cases) {
        Bitmap32 one(1, 1, c.in);
        ApplyPictureEffects(one, 4);
        EXPECT_EQ(one.Pixel(0, 0), MakeColor32(c.grey, c.grey, c.grey, AlphaOf(c.in)))
            << std::hex << c.in;
    }
}

TEST(WhiteBorder, TwentyFramesAroundThePictureClippedToTheScreen) {
    Bitmap32 screen(100, 100, kBlack32);
    DrawWhiteBorder(screen, {30, 30, 60, 60});
    EXPECT_EQ(screen.Pixel(29, 40), kWhite32);
    EXPECT_EQ(screen.Pixel(10, 40), kWhite32);  // 20 pixels out
    EXPECT_EQ(screen.Pixel(9, 40), kBlack32);
    EXPECT_EQ(screen.Pixel(60, 40), kWhite32);
    EXPECT_EQ(screen.Pixel(79, 40), kWhite32);
    EXPECT_EQ(screen.Pixel(80, 40), kBlack32);
    EXPECT_EQ(screen.Pixel(40, 40), kBlack32);  // the picture's own area is untouched
    Bitmap32 edge(50, 50, kBlack32);
    DrawWhiteBorder(edge, {-10, -10, 60, 60});  // reaches outside: no harm
    EXPECT_EQ(edge.Pixel(25, 25), kBlack32);
}

TEST(ImageFrame, SizesAndMarginsFollowBorderAndRotation) {
    Bitmap32 picture = Coordinates(8, 6);
    struct Case {
        FrameBorder border;
        FrameRotation rotation;
        Rect placedAfter;
        int32_t w;
        int32_t h;
        Point firstPicturePixel;
    };
    const Case cases[] = {
        {FrameBorder::None, FrameRotation::None, {50, 40, 58, 46}, 8, 6, {0, 0}},
        {FrameBorder::White, FrameRotation::None, {30, 20, 78, 66}, 48, 46, {20, 20}},
        {FrameBorder::None, FrameRotation::Rotated, {50, 40, 58, 46}, 10, 8, {1, 1}},
        {FrameBorder::White, FrameRotation::Rotated, {30, 20, 78, 66}, 50, 48, {21, 21}},
    };
    for (const Case& c : cases) {
        Rect placed{50, 40, 58, 46};
        Bitmap32 frame = BuildImageFrame(picture, placed, c.border, c.rotation);
        EXPECT_EQ(placed, c.placedAfter);
        ASSERT_EQ(frame.Width(), c.w);
        ASSERT_EQ(frame.Height(), c.h);
        EXPECT_EQ(frame.Pixel(c.firstPicturePixel.x, c.firstPicturePixel.y), picture.Pixel(0, 0));
        EXPECT_EQ(frame.GetDrawMode(), DrawMode::Blend);
        if (c.rotation == FrameRotation::Rotated) {
            EXPECT_EQ(frame.Pixel(0, 0), 0u);  // the transparent margin
        }
        if (c.border == FrameBorder::White) {
            int32_t m = c.rotation == FrameRotation::Rotated ? 1 : 0;
            EXPECT_EQ(frame.Pixel(m, frame.Height() / 2), kWhite32);
            EXPECT_EQ(frame.Pixel(m + 19, frame.Height() / 2), kWhite32);
        }
    }
}

TEST(DrawPlaced, AMaskCutsAlphaByItsBlueAndSnapsNearlyOpaquePixels) {
    Bitmap32 source(4, 1, MakeColor32(200, 100, 50));
    Bitmap32 mask(4, 1);
    mask.SetPixel(0, 0, MakeColor32(0, 0, 0));
    mask.SetPixel(1, 0, MakeColor32(0, 0, 100));
    mask.SetPixel(2, 0, MakeColor32(0, 0, 251));
    mask.SetPixel(3, 0, MakeColor32(9, 9, 250));
    Bitmap32 target(4, 1, 0);
    DrawPlaced(source, target, {0, 0, 4, 1}, DrawOpacity::Opaque, AlphaReset::Reset, &mask);
    EXPECT_EQ(AlphaOf(target.Pixel(0, 0)), 0);
    EXPECT_EQ(AlphaOf(target.Pixel(1, 0)), 100);
    EXPECT_EQ(AlphaOf(target.Pixel(2, 0)), 255);  // above 250 becomes opaque
    EXPECT_EQ(AlphaOf(target.Pixel(3, 0)), 250);
    EXPECT_EQ(target.Pixel(1, 0) & 0xFFFFFF, 0xC86432u);

    // Blended, without a mask: the picture lands in its rectangle only.
    Bitmap32 screen(6, 6, kBlack32);
    Bitmap32 red(2, 2, MakeColor32(255, 0, 0));
    DrawPlaced(red, screen, {1, 1, 5, 5}, DrawOpacity::Blend, AlphaReset::Keep, nullptr);
    EXPECT_EQ(screen.Pixel(0, 0), kBlack32);
    EXPECT_EQ(screen.Pixel(3, 3), MakeColor32(255, 0, 0));
    EXPECT_EQ(screen.Pixel(5, 5), kBlack32);
}

TEST(MakeTransparent, TurnsTheColourIntoTransparentBackground) {
    Bitmap32 picture(2, 1);
    picture.SetPixel(0, 0, MakeColor32(1, 2, 3));
    picture.SetPixel(1, 0, MakeColor32(4, 5, 6));
    MakeTransparent(picture, MakeColor32(1, 2, 3), MakeColor32(200, 100, 0));
    EXPECT_EQ(picture.Pixel(0, 0), MakeColor32(200, 100, 0, 0));
    EXPECT_EQ(picture.Pixel(1, 0), MakeColor32(4, 5, 6));
}

TEST(BackPicture, LaidByItsMode) {
    Bitmap32 picture = Coordinates(4, 3);
    // Tiled from the top-left corner.
    Bitmap32 tiled(10, 7, kBlack32);
    LayBackPicture(tiled, picture, 0);
    EXPECT_EQ(tiled.Pixel(5, 4), picture.Pixel(1, 1));
    EXPECT_EQ(tiled.Pixel(9, 6), picture.Pixel(1, 0));
    // Centred at its own size; one pixel larger than the area still counts as fitting.
    Bitmap32 centred(10, 7, kBlack32);
    LayBackPicture(centred, picture, 2);
    EXPECT_EQ(centred.Pixel(3, 2), picture.Pixel(0, 0));
    EXPECT_EQ(centred.Pixel(2, 2), kBlack32);
    Bitmap32 tight(3, 3, kBlack32);
    LayBackPicture(tight, picture, 2);
    EXPECT_EQ(tight.Pixel(0, 0), picture.Pixel(0, 0));
    // Fitted: bands stay; covering: the whole area is painted.
    Bitmap32 fitted(8, 8, kBlack32);
    LayBackPicture(fitted, picture, 1);
    EXPECT_EQ(fitted.Pixel(4, 0), kBlack32);
    EXPECT_NE(fitted.Pixel(4, 4), kBlack32);
    Bitmap32 covered(8, 8, kBlack32);
    LayBackPicture(covered, picture, 3);
    for (Color32 p : covered.Pixels()) {
        ASSERT_NE(p, kBlack32);
    }
}

}  // namespace
}  // namespace glimmerbox
