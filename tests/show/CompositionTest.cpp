#include <gtest/gtest.h>

#include "gfx/LinearFilter.h"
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

// What the first animation tick draws: the background, and the item's layer over it.
Bitmap32 TickPicture(const Bitmap32& background, const Bitmap32& picture, Rect placed,
                     const Rect& keep) {
    Bitmap32 buffer;
    buffer.Assign(background);
    Point cut;
    Bitmap32 frame =
        BuildImageFrame(picture, placed, FrameBorder::None, FrameRotation::None, keep, cut);
    buffer.Draw(placed.left + cut.x, placed.top + cut.y, frame);
    return buffer;
}

TEST(DrawPlaced, SoftEdgesComposeAsTheAnimationDrawsThem) {
    // Half-transparent pixels are blended once: the composed picture (the transition's new
    // picture) equals what the animation ticks draw afterwards, and both show the picture's
    // colour at half strength over the background.
    struct Case {
        const char* name;
        uint8_t pictureAlpha;
        bool masked;
        AlphaReset reset;
        uint8_t alpha;  // the alpha the picture ends up with
    };
    const Case cases[] = {
        {"png at alpha 128", 128, false, AlphaReset::Keep, 128},
        {"opaque picture under a grey mask", 255, true, AlphaReset::Reset, 128},
        {"png at alpha 128 under a darker mask", 128, true, AlphaReset::Keep, 64},
    };
    const Color32 background = MakeColor32(0, 0, 40);
    for (const Case& c : cases) {
        Bitmap32 picture(6, 4, MakeColor32(200, 100, 0, c.pictureAlpha));
        if (c.masked) {
            const uint8_t grey = c.pictureAlpha == 255 ? 128 : 64;
            MaskPicture(picture, c.reset, Bitmap32(3, 2, MakeColor32(grey, grey, grey)));
        }
        const Rect placed{3, 2, 15, 10};
        const Rect keep = FrameKeepArea(20, 14);
        Bitmap32 composed(20, 14, background);
        DrawPlaced(picture, composed, placed, DrawOpacity::Blend, AlphaReset::Keep, nullptr);
        Bitmap32 ticked = TickPicture(Bitmap32(20, 14, background), picture, placed, keep);
        EXPECT_EQ(composed, ticked) << c.name;
        const Color32 expected = BlendPixel(MakeColor32(200, 100, 0, c.alpha), background, 255);
        EXPECT_EQ(composed.Pixel(8, 5), expected) << c.name;
        EXPECT_EQ(composed.Pixel(1, 1), background) << c.name;
    }
}

TEST(DrawPlaced, APictureFarLargerThanTheScreenComposesOnlyWhatLandsOnIt) {
    // A 20 x 100,000 picture in the fill mode is placed 320 x 1,600,000 on a 320 x 240 screen;
    // its layer is cut to the screen and the motion's margin, and the screen shows the middle.
    const int32_t w = 20;
    const int32_t h = 100000;
    Bitmap32 picture(w, h, MakeColor32(0, 0, 255));
    for (int32_t y = h / 2 - 200; y < h / 2 + 200; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            picture.SetPixel(x, y, MakeColor32(255, 0, 0));
        }
    }
    // And under a mask of its own size that cuts the middle rows to alpha 0.
    Bitmap32 masked;
    masked.Assign(picture);
    Bitmap32 mask(w, h, kWhite32);
    for (int32_t y = h / 2 - 2; y < h / 2 + 2; ++y) {
        mask.FillRect({0, y, w, y + 1}, kBlack32);
    }
    MaskPicture(masked, AlphaReset::Reset, mask);
    ASSERT_EQ(masked.Width(), w);
    ASSERT_EQ(masked.Height(), h);
    mask = Bitmap32();

    const Rect placed{0, 120 - 800000, 320, 120 + 800000};
    const Rect keep = FrameKeepArea(320, 240);
    EXPECT_EQ(keep, (Rect{-80, -60, 400, 300}));
    for (Bitmap32* item : {&picture, &masked}) {
        Rect framed = placed;
        Point cut;
        Bitmap32 frame =
            BuildImageFrame(*item, framed, FrameBorder::None, FrameRotation::Rotated, keep, cut);
        EXPECT_EQ(frame.Width(), 322);  // the whole width and the one-pixel margins
        EXPECT_EQ(frame.Height(), keep.Height());
        EXPECT_EQ(cut, (Point{0, 800000 - 120 - 60 + 1}));

        Bitmap32 composed(320, 240, kBlack32);
        DrawPlaced(*item, composed, placed, DrawOpacity::Blend, AlphaReset::Keep, nullptr);
        EXPECT_EQ(composed, TickPicture(Bitmap32(320, 240, kBlack32), *item, placed, keep));
        EXPECT_EQ(composed.Pixel(160, 10), MakeColor32(255, 0, 0));
    }
    // The mask's rows 49,998 to 50,001 land 16 times as tall around the screen's middle.
    Bitmap32 composed(320, 240, kBlack32);
    DrawPlaced(masked, composed, placed, DrawOpacity::Blend, AlphaReset::Keep, nullptr);
    EXPECT_EQ(composed.Pixel(160, 120), kBlack32);
    EXPECT_EQ(composed.Pixel(160, 60), MakeColor32(255, 0, 0));
}

TEST(MaskPicture, EqualsTheMaskStretchedOverThePictureBandByBand) {
    // A mask of another size is stretched over the whole picture; the bands it is stretched in
    // must not show (a band's edge falls inside the picture here).
    Bitmap32 picture = Coordinates(7, 150);
    Bitmap32 mask(3, 5);
    for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 0; x < 3; ++x) {
            const auto level = uint8_t(x * 100 + y * 30);
            mask.SetPixel(x, y, MakeColor32(0, 0, level));
        }
    }
    Bitmap32 stretched(7, 150, kBlack32);
    StretchSmoothReference(stretched, stretched.BoundsRect(), mask, mask.BoundsRect(),
                           DrawMode::Opaque);
    Bitmap32 masked;
    masked.Assign(picture);
    MaskPicture(masked, AlphaReset::Keep, mask);
    for (int32_t y = 0; y < 150; ++y) {
        for (int32_t x = 0; x < 7; ++x) {
            uint32_t alpha = std::min(AlphaOf(picture.Pixel(x, y)), BlueOf(stretched.Pixel(x, y)));
            alpha = alpha > 250 ? 255 : alpha;
            ASSERT_EQ(masked.Pixel(x, y), (picture.Pixel(x, y) & 0xFFFFFFu) | alpha << 24)
                << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace glimmerbox
