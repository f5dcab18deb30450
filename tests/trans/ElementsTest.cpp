// The moving elements on their own: where they stand at given times, what they reveal and when
// they report themselves finished.

#include <gtest/gtest.h>

#include <limits>

#include "saver/trans/elements/ElementMath.h"
#include "saver/trans/elements/TFold.h"
#include "saver/trans/elements/TFoldFade.h"
#include "saver/trans/elements/TSmoothFold.h"
#include "saver/trans/elements/TSmoothSlide.h"
#include "saver/trans/elements/TZoom.h"
#include "tests/trans/EffectTestSupport.h"

namespace glimmerbox {
namespace {

constexpr uint32_t kStart = 100000;

TEST(ElementMath, RoundsHalfToEvenAndBoundsWhatItConverts) {
    struct Case {
        double value;
        int32_t rounded;
    };
    const Case cases[] = {{0.5, 0},
                          {1.5, 2},
                          {2.5, 2},
                          {-0.5, 0},
                          {-1.5, -2},
                          {2.4999, 2},
                          {-2.6, -3},
                          {1e300, 1000000000},
                          {-1e300, -1000000000}};
    for (const Case& c : cases) {
        EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
    }
    EXPECT_EQ(CeilToInt(2.0000001), 3);
    EXPECT_EQ(FloorToInt(-0.5), -1);
    EXPECT_EQ(CeilToInt(std::numeric_limits<double>::infinity()), 1000000000);
    EXPECT_EQ(MsBetween(0xFFFFFFF0u, 0x10u), 32);
    EXPECT_EQ(MsBetween(20, 10), -10);
}

TEST(TSmoothSlide, TheWindowShowsThePictureDisplacedAndCutToIt) {
    // A window (10, 0, 50, 20) whose content moves over 100 ms.
    struct Case {
        PointF from;
        int64_t at;  // ms after the start
        bool running;
        bool sourceEmpty;
        Rect destination;
        Rect source;
    };
    const Case cases[] = {
        // From the left: at the start the content is a whole window away.
        {{-40, 0}, 0, true, true, {10, 0, 10, 20}, {50, 0, 50, 20}},
        {{-40, 0}, 50, true, false, {10, 0, 30, 20}, {30, 0, 50, 20}},
        {{-40, 0}, 100, false, false, {10, 0, 50, 20}, {10, 0, 50, 20}},
        {{-40, 0}, 250, false, false, {10, 0, 50, 20}, {10, 0, 50, 20}},
        // From the bottom right: positive offsets push the content right and down.
        {{30, 16}, 50, true, false, {25, 8, 50, 20}, {10, 0, 35, 12}},
        // Further out than the window is wide: nothing to show.
        {{-80, 0}, 25, true, true, {0, 0, 0, 0}, {0, 0, 0, 0}},
        // A clock that went backwards shows the end offset.
        {{-40, 0}, -5, true, false, {10, 0, 50, 20}, {10, 0, 50, 20}},
        // Half-pixel offsets round to even: -20.5 puts the edge at 29.5 -> 30 (and 30.5 -> 30).
        {{-41, 0}, 50, true, false, {10, 0, 30, 20}, {30, 0, 50, 20}},
    };
    for (const Case& c : cases) {
        TSmoothSlide slide({SlidePicture::New, {10, 0, 50, 20}, c.from, {0, 0}, 100}, kStart);
        EXPECT_EQ(slide.Step(uint32_t(int64_t(kStart) + c.at)), c.running) << c.at;
        EXPECT_EQ(slide.SourceEmpty(), c.sourceEmpty) << c.from.x << " at " << c.at;
        EXPECT_EQ(slide.Destination(), c.destination) << c.from.x << " at " << c.at;
        EXPECT_EQ(slide.Source(), c.source) << c.from.x << " at " << c.at;
    }
}

TEST(TSmoothSlide, WithoutTimeTheWindowStandsAtItsEndAtOnce) {
    for (int32_t duration : {0, -250}) {
        TSmoothSlide slide({SlidePicture::Old, {0, 0, 8, 8}, {-8, 0}, {4, 0}, duration}, kStart);
        EXPECT_FALSE(slide.Step(kStart));
        EXPECT_EQ(slide.Offset().x, 4);
        EXPECT_EQ(slide.Destination(), (Rect{4, 0, 8, 8}));
        EXPECT_EQ(slide.Picture(), SlidePicture::Old);
    }
}

TEST(TSmoothFold, EachStepCoversTheBandSweptSinceThePreviousOne) {
    TSmoothFold band({{0, 0}, {100, 0}, 0, 10, SweepCover::Band, 100}, 100, 10, kStart);
    EXPECT_TRUE(band.Step(kStart + 30));
    EXPECT_EQ(band.Rectangle(), (Rect{0, 0, 30, 10}));
    EXPECT_TRUE(band.Step(kStart + 50));
    EXPECT_EQ(band.Rectangle(), (Rect{30, 0, 50, 10}));
    // The last step reaches the end and reports the element finished.
    EXPECT_FALSE(band.Step(kStart + 150));
    EXPECT_EQ(band.Rectangle(), (Rect{50, 0, 100, 10}));
}

TEST(TSmoothFold, FromStartCoversEverythingSinceTheStartWithTheSweepSizeAdded) {
    // From the bottom right corner to the top left, one pixel of sweep size each way.
    TSmoothFold corner({{40, 20}, {0, 0}, 1, 1, SweepCover::FromStart, 200}, 40, 20, kStart);
    EXPECT_TRUE(corner.Step(kStart + 50));
    EXPECT_EQ(corner.Rectangle(), (Rect{30, 15, 40, 20}));
    EXPECT_TRUE(corner.Step(kStart + 100));
    EXPECT_EQ(corner.Rectangle(), (Rect{20, 10, 40, 20}));
}

TEST(TSmoothFold, ASweepOutsideThePictureRevealsNothing) {
    // Starts a whole picture above and falls in: nothing until it enters.
    TSmoothFold falling({{0, -20}, {0, 20}, 10, 0, SweepCover::Band, 400}, 10, 20, kStart);
    EXPECT_TRUE(falling.Step(kStart + 100));  // at -10
    EXPECT_TRUE(falling.Rectangle().Empty());
    EXPECT_TRUE(falling.Step(kStart + 250));  // from -10 to 5: the part inside
    EXPECT_EQ(falling.Rectangle(), (Rect{0, 0, 10, 5}));
    // Without time it jumps to its end in the first step.
    TSmoothFold instant({{0, 0}, {10, 0}, 0, 20, SweepCover::Band, 0}, 10, 20, kStart);
    EXPECT_FALSE(instant.Step(kStart));
    EXPECT_EQ(instant.Rectangle(), (Rect{0, 0, 10, 20}));
}

TEST(TFold, StepsAFixedAmountForAFixedCount) {
    // Two pixels wide, leftward from x = 10, three steps of 4.
    TFold fold({10, 0, -2, 5, -4, 0, 3}, 12, 5);
    EXPECT_TRUE(fold.Step());
    EXPECT_EQ(fold.Rectangle(), (Rect{8, 0, 10, 5}));
    EXPECT_TRUE(fold.Step());
    EXPECT_EQ(fold.Rectangle(), (Rect{4, 0, 6, 5}));
    EXPECT_FALSE(fold.Step());
    EXPECT_EQ(fold.Rectangle(), (Rect{0, 0, 2, 5}));
    EXPECT_TRUE(fold.Finished());
    // A finished fold changes nothing.
    EXPECT_FALSE(fold.Step());
    EXPECT_EQ(fold.Rectangle(), (Rect{0, 0, 2, 5}));
}

TEST(TFold, AFoldBeyondThePictureRevealsNothingUntilItEntersIt) {
    // From one picture beyond the right edge, moving left.
    TFold fold({24, 0, -3, 5, -8, 0, 3}, 12, 5);
    EXPECT_TRUE(fold.Step());
    EXPECT_TRUE(fold.Rectangle().Empty());
    EXPECT_TRUE(fold.Step());  // 16 - 3 .. 16: still outside
    EXPECT_TRUE(fold.Rectangle().Empty());
    EXPECT_FALSE(fold.Step());  // 5 .. 8
    EXPECT_EQ(fold.Rectangle(), (Rect{5, 0, 8, 5}));
}

TEST(TZoom, TheRectangleGrowsLinearlyAndStaysWhenFinished) {
    TZoom zoom({{0, 0, 40, 20}, {20, 10, 0, 0}, {0, 0, 40, 20}, 100}, kStart);
    EXPECT_TRUE(zoom.Step(kStart + 50));
    EXPECT_EQ(zoom.Destination(), (Rect{10, 5, 30, 15}));
    EXPECT_TRUE(zoom.Step(kStart + 25));
    EXPECT_EQ(zoom.Destination(), (Rect{15, 8, 25, 12}));  // 7.5 -> 8, 12.5 -> 12
    EXPECT_FALSE(zoom.Step(kStart + 100));
    EXPECT_EQ(zoom.Destination(), (Rect{15, 8, 25, 12}));
    EXPECT_EQ(zoom.Source(), (Rect{0, 0, 40, 20}));
}

TEST(TFoldFade, EdgeAlphaFallsFromOpaqueToTransparentAcrossTheStrip) {
    struct Case {
        FadeEdge edge;
        int32_t index;
        int32_t size;
        uint8_t alpha;
    };
    const Case cases[] = {
        {FadeEdge::OpaqueLeft, 0, 7, 255},
        {FadeEdge::OpaqueLeft, 3, 7, 128},
        {FadeEdge::OpaqueLeft, 5, 7, 43},
        {FadeEdge::OpaqueLeft, 6, 7, 0},
        {FadeEdge::OpaqueRight, 0, 7, 0},
        {FadeEdge::OpaqueRight, 6, 7, 255},
        {FadeEdge::OpaqueRight, 1, 7, 43},
        {FadeEdge::OpaqueTop, 0, 3, 255},
        {FadeEdge::OpaqueTop, 1, 3, 128},
        {FadeEdge::OpaqueBottom, 1, 3, 128},
        {FadeEdge::OpaqueBottom, 2, 3, 255},
        // A strip one pixel across has nothing to fade: opaque (instead of dividing by zero).
        {FadeEdge::OpaqueLeft, 0, 1, 255},
        {FadeEdge::OpaqueBottom, 0, 1, 255},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TFoldFade::EdgeAlpha(c.edge, c.index, c.size), c.alpha)
            << int(c.edge) << " " << c.index << "/" << c.size;
    }
}

TEST(TFoldFade, TheStripIsCutToThePictureAndFilledFromTheNewPicture) {
    Bitmap32 to = testing::NewCoordinatePicture(40, 10);
    TFoldFade fade({FadeEdge::OpaqueLeft, 4, 10, {-4, 0}, {44, 0}, 480}, to, kStart);
    fade.Step(kStart + 20);  // x = -2: half the strip inside
    EXPECT_EQ(fade.ScreenRect(), (Rect{0, 0, 2, 10}));
    EXPECT_EQ(fade.StripRect(), (Rect{2, 0, 4, 10}));
    EXPECT_EQ(fade.Strip().Pixel(2, 3) & 0x00FFFFFFu, to.Pixel(0, 3) & 0x00FFFFFFu);
    EXPECT_EQ(AlphaOf(fade.Strip().Pixel(2, 3)), TFoldFade::EdgeAlpha(FadeEdge::OpaqueLeft, 2, 4));
    fade.Step(kStart + 200);  // x = 16
    EXPECT_EQ(fade.ScreenRect(), (Rect{16, 0, 20, 10}));
    EXPECT_EQ(fade.StripRect(), (Rect{0, 0, 4, 10}));
    EXPECT_EQ(fade.Strip().Pixel(0, 9), to.Pixel(16, 9));
    // Past its time nothing changes.
    fade.Step(kStart + 900);
    EXPECT_EQ(fade.ScreenRect(), (Rect{16, 0, 20, 10}));
}

}  // namespace
}  // namespace glimmerbox
