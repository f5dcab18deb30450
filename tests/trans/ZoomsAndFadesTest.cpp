// Zooms, the fade through black and the fade unfolds at given times.

#include <gtest/gtest.h>

#include <cmath>

#include "saver/trans/FadeSteps.h"
#include "saver/trans/elements/TFoldFade.h"
#include "saver/devtools/TransitionRenderer.h"
#include "tests/trans/EffectTestSupport.h"

namespace glimmerbox {
namespace {

using testing::NewCoordinatePicture;
using testing::OldCoordinatePicture;
using testing::RecordEffect;
using testing::Recording;
using testing::RecordOptions;
using testing::ShowsInPlace;

constexpr int32_t kW = 64;
constexpr int32_t kH = 48;

Bitmap32 FrameAt(int32_t effectId, uint64_t moment) {
    const uint64_t moments[] = {moment};
    return RenderTransitionFrames(effectId, OldCoordinatePicture(kW, kH),
                                  NewCoordinatePicture(kW, kH), 4000, moments)[0];
}

// Every pixel of `dst` shows `source` of the new picture shrunk by the whole factor `scale`
// (nearest neighbour: destination pixel i takes source pixel scale * i).
::testing::AssertionResult ShowsShrunk(const Bitmap32& frame, const Rect& dst, const Rect& source,
                                       int32_t scaleX, int32_t scaleY) {
    Bitmap32 to = NewCoordinatePicture(kW, kH);
    for (int32_t y = dst.top; y < dst.bottom; ++y) {
        for (int32_t x = dst.left; x < dst.right; ++x) {
            Color32 expected = to.Pixel(source.left + scaleX * (x - dst.left),
                                        source.top + scaleY * (y - dst.top));
            if (frame.Pixel(x, y) != expected) {
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ")";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(Zooms, ZoomInAtHalfTimeShowsTheWholePictureAtHalfSizeInTheCentre) {
    Bitmap32 frame = FrameAt(103, 2000);
    EXPECT_TRUE(ShowsShrunk(frame, {16, 12, 48, 36}, {0, 0, kW, kH}, 2, 2));
    // Nothing is written back: outside the rectangle the old picture is untouched.
    Bitmap32 from = OldCoordinatePicture(kW, kH);
    EXPECT_EQ(testing::CountMatching(frame, from, {0, 0, kW, kH}), kW * kH - 32 * 24);
}

TEST(Zooms, ZoomDoorCloseHorizontalSqueezesEachHalfIntoAQuarter) {
    Bitmap32 frame = FrameAt(112, 2000);
    EXPECT_TRUE(ShowsShrunk(frame, {0, 0, kW / 4, kH}, {0, 0, kW / 2, kH}, 2, 1));
    EXPECT_TRUE(ShowsShrunk(frame, {3 * kW / 4, 0, kW, kH}, {kW / 2, 0, kW, kH}, 2, 1));
    EXPECT_TRUE(ShowsInPlace(frame, OldCoordinatePicture(kW, kH), {kW / 4, 0, 3 * kW / 4, kH}));
}

TEST(Zooms, QuattroZoomInGrowsEachQuarterFromItsOwnCentre) {
    Bitmap32 frame = FrameAt(114, 2000);
    // Each quarter (32 x 24) at half size, centred in its quarter of the picture.
    const Rect quarters[] = {{0, 0, 32, 24}, {32, 0, 64, 24}, {0, 24, 32, 48}, {32, 24, 64, 48}};
    for (const Rect& q : quarters) {
        EXPECT_TRUE(ShowsShrunk(frame, {q.left + 8, q.top + 6, q.left + 24, q.top + 18}, q, 2, 2))
            << q.left << ", " << q.top;
    }
}

TEST(Fades, FadeToBlackIsDarkestAroundTheMiddleStep) {
    // The old picture fades out while p < 127, the new one in from p = 127: the frames on
    // either side of p = 127 are both nearly black.
    RecordOptions options;
    options.keep = testing::KeepAll;
    Bitmap32 from(kW, kH, MakeColor32(250, 250, 250));
    Bitmap32 to(kW, kH, MakeColor32(240, 240, 240));
    Recording run = RecordEffect(116, from, to, options);
    double q = ComputeFadeSteps(4000).q;
    size_t below = size_t(std::floor((127 - 1) / q));  // the last frame with p < 127
    double pBelow = 1 + below * q;
    ASSERT_LT(pBelow, 127);
    ASSERT_GE(pBelow + q, 127);
    int32_t fadedOld = 255 - int32_t(std::nearbyint(2 * pBelow));
    EXPECT_EQ(RedOf(run.frames[below].Pixel(5, 5)), (250 * fadedOld + 127) / 255);
    EXPECT_LE(RedOf(run.frames[below].Pixel(5, 5)), 3);
    int32_t risingNew = (int32_t(std::nearbyint(pBelow + q)) - 127) * 2;
    EXPECT_EQ(RedOf(run.frames[below + 1].Pixel(5, 5)), (240 * risingNew + 127) / 255);
    EXPECT_LE(RedOf(run.frames[below + 1].Pixel(5, 5)), 3);
    EXPECT_EQ(run.last, to);
}

TEST(FadeUnfolds, FromLeftAtHalfTimeHasASoftEdgeATenthWide) {
    // The new picture left of W/2, then a strip of ceil(W / 10) = 7 columns blending from new
    // to old, then the old picture.
    Bitmap32 frame = FrameAt(117, 2000);
    Bitmap32 to = NewCoordinatePicture(kW, kH);
    Bitmap32 from = OldCoordinatePicture(kW, kH);
    EXPECT_TRUE(ShowsInPlace(frame, to, {0, 0, kW / 2, kH}));
    EXPECT_TRUE(ShowsInPlace(frame, from, {kW / 2 + 7, 0, kW, kH}));
    for (int32_t i = 0; i < 7; ++i) {
        uint8_t alpha = TFoldFade::EdgeAlpha(FadeEdge::OpaqueLeft, i, 7);
        for (int32_t y = 0; y < kH; ++y) {
            int32_t x = kW / 2 + i;
            Color32 strip = (to.Pixel(x, y) & 0x00FFFFFFu) | uint32_t(alpha) << 24;
            ASSERT_EQ(frame.Pixel(x, y), BlendPixel(strip, from.Pixel(x, y), 255))
                << x << ", " << y;
        }
    }
}

TEST(FadeUnfolds, FromRightRunsTheSoftEdgeAheadOfTheLine) {
    // The line comes from W + sw to 0 and the strip from W to -sw, both over D: at a quarter
    // of the time the line stands at 71 - 17.75 and the strip just left of it, opaque at its
    // right end and transparent at its left.
    Bitmap32 frame = FrameAt(118, 1000);
    Bitmap32 to = NewCoordinatePicture(kW, kH);
    Bitmap32 from = OldCoordinatePicture(kW, kH);
    EXPECT_TRUE(ShowsInPlace(frame, to, {53, 0, kW, kH}));
    EXPECT_TRUE(ShowsInPlace(frame, from, {0, 0, 47, kH}));
    for (int32_t y = 0; y < kH; ++y) {
        ASSERT_EQ(frame.Pixel(52, y), to.Pixel(52, y)) << y;
        ASSERT_NE(frame.Pixel(49, y), to.Pixel(49, y)) << y;
        ASSERT_NE(frame.Pixel(49, y), from.Pixel(49, y)) << y;
    }
}

}  // namespace
}  // namespace glimmerbox
