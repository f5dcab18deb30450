/*
 * Checks the gradient painter and its helpers: MulDiv's rounding and failure value, the table from
 * style index to style code, the bands and symmetry of the painted styles, painting into a larger
 * target, anchor placement under extreme offsets, and a bitmap overlay blended at its bounds.
 * Colours given as plain integers go through the same conversion as Color32FromWindows, while
 * Color32 values are compared pixel for pixel.
 */
#include <gtest/gtest.h>

#include "saver/overlays/BitmapOverlay.h"
#include "saver/overlays/GradientPainter.h"

namespace glimmerbox {
namespace {

constexpr uint32_t kBlackColour = 0x000000;
constexpr uint32_t kWhiteColour = 0xFFFFFF;

// MulDiv rounds a*b/c to nearest with halves away from zero: 3/2 is 1.5 and gives 2, -3/2 gives
// -2, 2/3 gives 1 and 1/3 gives 0. A quotient beyond int32, such as 4e18/1e9, and a zero divisor
// both give -1.
TEST(MulDiv, RoundsHalvesAwayFromZero) {
    EXPECT_EQ(MulDiv(128, 255, 255), 128);
    EXPECT_EQ(MulDiv(1, 3, 2), 2);
    EXPECT_EQ(MulDiv(-1, 3, 2), -2);
    EXPECT_EQ(MulDiv(1, 1, 3), 0);
    EXPECT_EQ(MulDiv(2, 1, 3), 1);
    EXPECT_EQ(MulDiv(2000000000, 2000000000, 1000000000), -1);  // overflow
    EXPECT_EQ(MulDiv(5, 5, 0), -1);
}

TEST(Gradient, StyleIndexesMapThroughTheTable) {
    // Indexes 0 and 2 both map to style 0, and any index outside 0 to 8 falls back to 0.
    const int32_t expected[] = {0, 1, 0, 2, 3, 4, 5, 10, 12};
    for (int32_t i = 0; i < 9; ++i) {
        EXPECT_EQ(GradientStyleOfIndex(i), expected[i]);
    }
    EXPECT_EQ(GradientStyleOfIndex(9), 0);
    EXPECT_EQ(GradientStyleOfIndex(-1), 0);
}

// With 256 steps over 512 pixels, step k covers exactly columns 2k and 2k+1 in every row.
TEST(Gradient, HorizontalBandsOfExactlyTwoPixelsOn512) {
    Bitmap32 area(512, 4);
    PaintGradient(area, 0, 0x0000FF, 0xFF0000, 512, 4);  // red to blue
    for (int32_t k = 0; k < 256; ++k) {
        Color32 c = GradientStep(0x0000FF, 0xFF0000, k, 255);
        EXPECT_EQ(area.Pixel(2 * k, 2), c) << k;
        EXPECT_EQ(area.Pixel(2 * k + 1, 3), c) << k;
    }
    EXPECT_EQ(area.Pixel(0, 0), MakeColor32(255, 0, 0));
    EXPECT_EQ(area.Pixel(511, 0), MakeColor32(0, 0, 255));
}

TEST(Gradient, VerticalBlackToWhiteReachesMidGreyAtBand128) {
    Bitmap32 area(3, 256);
    PaintGradient(area, 1, kBlackColour, kWhiteColour, 3, 256);
    // Row 128 of 256 is step 128 of 255, and MulDiv(128, 255, 255) is 128 in each channel.
    EXPECT_EQ(area.Pixel(1, 128), MakeColor32(128, 128, 128));
    EXPECT_EQ(area.Pixel(1, 0), kBlack32);
    EXPECT_EQ(area.Pixel(1, 255), kWhite32);
}

TEST(Gradient, EqualColoursGiveAPlainAreaInEveryStyle) {
    for (int32_t style : {0, 1, 2, 3, 4, 5, 10, 12}) {
        Bitmap32 area(97, 61);
        PaintGradient(area, style, 0x336699, 0x336699, 97, 61);
        for (Color32 p : area.Pixels()) {
            ASSERT_EQ(p, Color32FromWindows(0x336699)) << "style " << style;
        }
    }
}

TEST(Gradient, MirroredStylesPutColourTwoInTheMiddle) {
    // Style 4 runs colour 1, colour 2, colour 1 down the rows and style 5 does the same across the
    // columns, so the middle holds colour 2 and rows at equal distance from both ends match.
    Bitmap32 odd(5, 9);
    PaintGradient(odd, 4, kBlackColour, kWhiteColour, 5, 9);
    EXPECT_EQ(odd.Pixel(2, 4), kWhite32);  // the middle row of an odd height
    EXPECT_EQ(odd.Pixel(2, 0), kBlack32);
    EXPECT_EQ(odd.Pixel(2, 8), kBlack32);
    EXPECT_EQ(odd.Pixel(2, 1), odd.Pixel(2, 7));
    Bitmap32 wide(9, 2);
    PaintGradient(wide, 5, kBlackColour, kWhiteColour, 9, 2);
    EXPECT_EQ(wide.Pixel(4, 1), kWhite32);
    EXPECT_EQ(wide.Pixel(0, 1), kBlack32);
    EXPECT_EQ(wide.Pixel(8, 0), kBlack32);
}

TEST(Gradient, InnerShapesCarryColourTwo) {
    for (int32_t style : {2, 3, 12}) {
        Bitmap32 area(200, 100);
        PaintGradient(area, style, kBlackColour, kWhiteColour, 200, 100);
        EXPECT_GE(RedOf(area.Pixel(100, 50)), 230) << "style " << style;
    }
    Bitmap32 rect(200, 100);
    PaintGradient(rect, 3, kBlackColour, kWhiteColour, 200, 100);
    // The box shrinks by less than a pixel per step and its sides are truncated: the top-left
    // corner keeps the third step, the bottom-right one the first.
    EXPECT_EQ(rect.Pixel(0, 0), GradientStep(kBlackColour, kWhiteColour, 2, 255));
    EXPECT_EQ(rect.Pixel(199, 99), kBlack32);
    Bitmap32 ridge(200, 100);
    PaintGradient(ridge, 12, kBlackColour, kWhiteColour, 200, 100);
    EXPECT_LE(RedOf(ridge.Pixel(1, 1)), 10);      // colour 1 in the top-left corner
    EXPECT_LE(RedOf(ridge.Pixel(198, 98)), 10);   // and the bottom-right one
    EXPECT_GE(RedOf(ridge.Pixel(100, 50)), 240);  // colour 2 on the rising diagonal
    // The sweep turns from colour 1 to colour 2 along each edge.
    Bitmap32 sweep(200, 100);
    PaintGradient(sweep, 10, kBlackColour, kWhiteColour, 200, 100);
    EXPECT_LE(RedOf(sweep.Pixel(0, 2)), 10);
    EXPECT_GE(RedOf(sweep.Pixel(0, 97)), 240);
    EXPECT_LE(RedOf(sweep.Pixel(2, 0)), 10);
    EXPECT_GE(RedOf(sweep.Pixel(197, 0)), 240);
}

TEST(Gradient, ALargerTargetGetsTheSameAreaAndKeepsTheRest) {
    // A target of the area's size is painted in place; any other through a picture of its own.
    for (int32_t style : {0, 1, 2, 3, 4, 5, 10, 12}) {
        Bitmap32 exact(61, 37);
        PaintGradient(exact, style, 0x203040, 0xF0E0D0, 61, 37);
        Bitmap32 larger(70, 40, kWhite32);
        PaintGradient(larger, style, 0x203040, 0xF0E0D0, 61, 37);
        for (int32_t y = 0; y < 40; ++y) {
            for (int32_t x = 0; x < 70; ++x) {
                // Only the top-left 61 by 37 pixels may change; the rest keeps the target's white
                // fill.
                const Color32 expected = x < 61 && y < 37 ? exact.Pixel(x, y) : kWhite32;
                ASSERT_EQ(larger.Pixel(x, y), expected)
                    << "style " << style << " at " << x << "," << y;
            }
        }
    }
}

TEST(Gradient, AnUnknownStyleLeavesTheAreaBlack) {
    Bitmap32 area(10, 10, kWhite32);
    // Style 7 is not a drawn style, so the area ends black although both colours and the fill are
    // white.
    PaintGradient(area, 7, kWhiteColour, kWhiteColour, 10, 10);
    EXPECT_EQ(area.Pixel(5, 5), kBlack32);
}

// Anchor 1 gives x = 1024 - 100 - 10 = 914, anchor 2 gives (1024 - 100) / 2 + 10 = 472, anchor 3
// gives y = 768 - 50 - 20 = 698 and anchor 6 gives y = (768 - 50) / 2 + 20 = 379; codes 7 and -3
// fall back to anchor 6.
TEST(Anchor, PlacesByCodeAndOffsets) {
    struct Case {
        int32_t anchor;
        Point expected;
    };
    // A 100 x 50 picture on 1024 x 768 with offsets 10, 20.
    const Case cases[] = {
        {0, {10, 20}},   {1, {914, 20}},  {2, {472, 20}},  {3, {10, 698}},   {4, {914, 698}},
        {5, {472, 698}}, {6, {472, 379}}, {7, {472, 379}}, {-3, {472, 379}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaceByAnchor(c.anchor, 1024, 768, 100, 50, 10, 20), c.expected) << c.anchor;
    }
}

TEST(Anchor, ExtremeOffsetsFromAPackageStayInRange) {
    const int32_t extremes[] = {INT32_MIN, INT32_MAX};
    for (int32_t anchor = 0; anchor <= 6; ++anchor) {
        for (int32_t offset : extremes) {
            Point p = PlaceByAnchor(anchor, 1024, 768, 100, 50, offset, offset);
            // Offsets at both int32 ends must not overflow; each coordinate stays within 2^28 of
            // zero.
            EXPECT_LE(std::abs(int64_t{p.x}), int64_t{1} << 28) << anchor;
            EXPECT_LE(std::abs(int64_t{p.y}), int64_t{1} << 28) << anchor;
        }
    }
}

TEST(BitmapOverlay, DrawsBlendedAtItsPlace) {
    TBitmapOverlay overlay;
    overlay.SetBounds({3, 2, 5, 4});
    overlay.Bitmap.Fill(MakeColor32(255, 0, 0, 128));
    Bitmap32 target(8, 8, kBlack32);
    overlay.DrawTo(target);
    EXPECT_EQ(target.Pixel(3, 2), BlendPixel(MakeColor32(255, 0, 0, 128), kBlack32, 255));
    // Bounds are left, top, right, bottom with the right edge exclusive, so x 5 is outside the
    // overlay and stays black.
    EXPECT_EQ(target.Pixel(5, 2), kBlack32);
    EXPECT_EQ(overlay.GetBounds(), (Rect{3, 2, 5, 4}));
}

}  // namespace
}  // namespace glimmerbox
