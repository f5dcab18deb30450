#include <gtest/gtest.h>

#include "common/Random.h"
#include "saver/show/Placement.h"

namespace glimmerbox {
namespace {

TEST(Placement, SizeModesPlaceAsDocumented) {
    RandomSource random(1);
    struct Case {
        int32_t mode;
        int32_t w;
        int32_t h;
        Rect expected;
    };
    const Case cases[] = {
        {0, 1000, 500, {0, 128, 1024, 640}},
        {0, 1001, 501, {0, 128, 1024, 640}},   // h' = 512; each half truncated
        {6, 1001, 501, {-255, 0, 1279, 768}},  // w' = 1534
        {2, 2000, 1000, {-488, -116, 1512, 884}},
        {4, 2000, 1000, {0, 128, 1024, 640}},
        {4, 200, 100, {412, 334, 612, 434}},
        {1, 13, 7, {0, 0, 1024, 768}},
        {3, 1024, 768, {0, 0, 1024, 768}},   // exactly the screen: at (0, 0)
        {0, 100, 75, {0, 0, 1024, 768}},     // fit also enlarges
        {0, 333, 1000, {385, 0, 639, 768}},  // w' = 255
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaceBySizeMode(c.mode, 1024, 768, c.w, c.h, random), c.expected)
            << "mode " << c.mode << " " << c.w << "x" << c.h;
    }
}

TEST(Placement, RandomPlacesStayWhereTheRulesAllow) {
    RandomSource random(4);
    for (int i = 0; i < 200; ++i) {
        Rect small = PlaceBySizeMode(3, 1024, 768, 100, 50, random);
        EXPECT_GE(small.left, 0);
        EXPECT_LT(small.left, 924);
        EXPECT_GE(small.top, 0);
        EXPECT_LT(small.top, 718);
        EXPECT_EQ(small.Width(), 100);
        // Larger than the screen: the picture slides over it, never leaving a gap at the left.
        Rect big = PlaceBySizeMode(3, 1024, 768, 1500, 500, random);
        EXPECT_LE(big.left, 0);
        EXPECT_GT(big.left, -476);
        // Mode 5 with a too big picture: fitted, then moved within its free band.
        Rect fitted = PlaceBySizeMode(5, 1024, 768, 2000, 1000, random);
        EXPECT_EQ(fitted.Width(), 1024);
        EXPECT_EQ(fitted.left, 0);
        EXPECT_GE(fitted.top, 0);
        EXPECT_LT(fitted.top, 256);
    }
}

TEST(Placement, FitAndCoverKeepTheAspectRatio) {
    EXPECT_EQ(FitRect(1024, 768, 2000, 1000), (Rect{0, 128, 1024, 640}));
    EXPECT_EQ(FitRect(1024, 768, 500, 1000), (Rect{320, 0, 704, 768}));
    EXPECT_EQ(FitRect(1024, 768, 0, 10), (Rect{0, 0, 1024, 768}));
    EXPECT_EQ(CoverRect(1024, 768, 2000, 1000), (Rect{-256, 0, 1280, 768}));
    EXPECT_EQ(CoverRect(1024, 768, 500, 1000), (Rect{0, -640, 1024, 1408}));
    // Halves round to even: 3 x 1024 / 2 = 1536 exactly, 5 x 3 / 2 = 7.5 -> 8, 7 x 3 / 2 -> 10.
    EXPECT_EQ(FitRect(3, 100, 2, 5).Height(), 8);
    EXPECT_EQ(FitRect(3, 100, 2, 7).Height(), 10);
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
}

}  // namespace
}  // namespace glimmerbox
