// Slides and unfolds: where the windows and the swept areas stand at given times.

#include <gtest/gtest.h>

#include <cmath>

#include "gfx/regions/Region.h"
#include "saver/devtools/TransitionRenderer.h"
#include "tests/trans/EffectTestSupport.h"

namespace glimmerbox {
namespace {

using testing::NewCoordinatePicture;
using testing::OldCoordinatePicture;
using testing::ShowsInPlace;

constexpr int32_t kW = 64;
constexpr int32_t kH = 48;

Bitmap32 FrameAt(int32_t effectId, uint64_t moment, int32_t width = kW, int32_t height = kH,
                 int32_t duration = 4000) {
    const uint64_t moments[] = {moment};
    return RenderTransitionFrames(effectId, OldCoordinatePicture(width, height),
                                  NewCoordinatePicture(width, height), duration, moments)[0];
}

// Every pixel of `rect` in the frame shows `picture` displaced by (dx, dy): frame(x, y) =
// picture(x - dx, y - dy).
::testing::AssertionResult ShowsShifted(const Bitmap32& frame, const Bitmap32& picture,
                                        const Rect& rect, int32_t dx, int32_t dy) {
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        for (int32_t x = rect.left; x < rect.right; ++x) {
            if (frame.Pixel(x, y) != picture.Pixel(x - dx, y - dy)) {
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is not the picture's (" << x - dx
                       << ", " << y - dy << ")";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(Slides, SlideFromLeftAtHalfTimeShowsTheNewPicturesRightHalfOnTheLeft) {
    Bitmap32 frame = FrameAt(5, 2000);
    EXPECT_TRUE(ShowsShifted(frame, NewCoordinatePicture(kW, kH), {0, 0, kW / 2, kH}, -kW / 2, 0));
    EXPECT_TRUE(ShowsInPlace(frame, OldCoordinatePicture(kW, kH), {kW / 2, 0, kW, kH}));
}

TEST(Slides, WholePictureSlidesComeFromTheirSideOrCorner) {
    // At a quarter of the time the new picture has moved in by a quarter: its far part shows
    // at the edge it comes from.
    struct Case {
        int32_t effectId;
        int32_t dx;  // where the new picture stands at a quarter of the time
        int32_t dy;
        Rect newPart;
    };
    const int32_t qx = 3 * kW / 4;
    const int32_t qy = 3 * kH / 4;
    const Case cases[] = {
        {1, -qx, -qy, {0, 0, kW / 4, kH / 4}}, {2, qx, -qy, {qx, 0, kW, kH / 4}},
        {3, qx, qy, {qx, qy, kW, kH}},         {4, -qx, qy, {0, qy, kW / 4, kH}},
        {5, -qx, 0, {0, 0, kW / 4, kH}},       {6, qx, 0, {qx, 0, kW, kH}},
        {7, 0, qy, {0, qy, kW, kH}},           {8, 0, -qy, {0, 0, kW, kH / 4}},
    };
    for (const Case& c : cases) {
        Bitmap32 frame = FrameAt(c.effectId, 1000);
        EXPECT_TRUE(ShowsShifted(frame, NewCoordinatePicture(kW, kH), c.newPart, c.dx, c.dy))
            << c.effectId;
        // Everything else is still old (the slide has only passed over its part so far).
        int64_t oldCount =
            testing::CountMatching(frame, OldCoordinatePicture(kW, kH), {0, 0, kW, kH});
        EXPECT_EQ(oldCount, int64_t(kW) * kH - int64_t(c.newPart.Width()) * c.newPart.Height())
            << c.effectId;
    }
}

TEST(Slides, DoorOpenAtHalfTimeShiftsTheOldHalvesOutAndShowsTheNewPictureBetween) {
    Bitmap32 frame = FrameAt(10, 2000);
    Bitmap32 from = OldCoordinatePicture(kW, kH);
    // The halves moved out by W/4; the columns at the gap's edges (where the sweep's front is
    // a rounding away) are left out.
    EXPECT_TRUE(ShowsShifted(frame, from, {0, 0, kW / 4 - 1, kH}, -kW / 4, 0));
    EXPECT_TRUE(ShowsShifted(frame, from, {3 * kW / 4 + 1, 0, kW, kH}, kW / 4, 0));
    EXPECT_TRUE(ShowsInPlace(frame, NewCoordinatePicture(kW, kH), {kW / 4 + 1, 0, 3 * kW / 4, kH}));
}

TEST(Slides, StaggeredWindowsWithoutTimeJumpToTheirEnd) {
    // In Falling Columns column k runs (H div 10)(k + 1) + D - H ms. On a picture 400 high
    // with a duration of 100 ms that is 40 (k + 1) - 300: up to k = 6 zero or less, so those
    // columns stand in place from the first frame; the later ones still move.
    const int32_t height = 400;
    Bitmap32 first = FrameAt(14, 0, 40, height, 100);
    Bitmap32 to = NewCoordinatePicture(40, height);
    for (int32_t k = 0; k < 10; ++k) {
        Rect column{40 * k / 10, 0, 40 * (k + 1) / 10, height};
        EXPECT_EQ(bool(ShowsInPlace(first, to, column)), k <= 6) << k;
    }
}

TEST(Unfolds, UnfoldFromUpLeftShowsTheNewPictureInTheGrowingCorner) {
    for (double f : {0.25, 0.5, 0.75}) {
        Bitmap32 frame = FrameAt(27, uint64_t(f * 4000));
        int32_t w = int32_t(std::lround(f * kW));
        int32_t h = int32_t(std::lround(f * kH));
        EXPECT_TRUE(ShowsInPlace(frame, NewCoordinatePicture(kW, kH), {0, 0, w - 1, h - 1})) << f;
        EXPECT_EQ(testing::CountMatching(frame, NewCoordinatePicture(kW, kH), {0, 0, kW, kH}),
                  testing::CountMatching(frame, NewCoordinatePicture(kW, kH), {0, 0, w + 1, h + 1}))
            << f;
    }
}

TEST(Unfolds, FallingColumnsStartHalfAPictureApartAndLandAtTheirTenth) {
    // Column k at x = round(W k / 10), ceil(W / 10) wide, starts (H / 2) k above the top and
    // reaches the bottom edge at (k + 1) D div 10 ms.
    Bitmap32 to = NewCoordinatePicture(kW, kH);
    Bitmap32 from = OldCoordinatePicture(kW, kH);
    for (int32_t k = 0; k < 9; ++k) {
        int32_t x = int32_t(std::nearbyint(kW * k / 10.0));
        Rect column{x, 0, x + 7, kH};
        uint64_t lands = uint64_t(k + 1) * 4000 / 10;
        const uint64_t moments[] = {lands - 20, lands};
        std::vector<Bitmap32> frames = RenderTransitionFrames(36, from, to, 4000, moments);
        EXPECT_NE(frames[0].Pixel(x + 3, kH - 1), to.Pixel(x + 3, kH - 1)) << k;
        EXPECT_TRUE(ShowsInPlace(frames[1], to, column)) << k;
        // It enters the picture when it has fallen (H / 2) k of its (H / 2) k + H.
        if (k > 0) {
            double enters = double(lands) * (kH / 2.0 * k) / (kH / 2.0 * k + kH);
            const uint64_t around[] = {uint64_t(enters) - 4, uint64_t(enters) + 16};
            std::vector<Bitmap32> edge = RenderTransitionFrames(36, from, to, 4000, around);
            EXPECT_EQ(edge[0].Pixel(x + 3, 0), from.Pixel(x + 3, 0)) << k;
            EXPECT_EQ(edge[1].Pixel(x + 3, 0), to.Pixel(x + 3, 0)) << k;
        }
    }
}

TEST(Unfolds, TwoSidedMembersMeetInTheMiddle) {
    // Both Sides meets at W/2 from the edges; Middle To Sides starts there.
    Bitmap32 to = NewCoordinatePicture(kW, kH);
    Bitmap32 bothSides = FrameAt(31, 1000);
    EXPECT_TRUE(ShowsInPlace(bothSides, to, {0, 0, 7, kH}));
    EXPECT_TRUE(ShowsInPlace(bothSides, to, {kW - 7, 0, kW, kH}));
    EXPECT_TRUE(ShowsInPlace(bothSides, OldCoordinatePicture(kW, kH), {9, 0, kW - 9, kH}));
    Bitmap32 middle = FrameAt(32, 1000);
    EXPECT_TRUE(ShowsInPlace(middle, to, {kW / 2 - 7, 0, kW / 2 + 7, kH}));
    EXPECT_TRUE(ShowsInPlace(middle, OldCoordinatePicture(kW, kH), {0, 0, kW / 2 - 9, kH}));
}

}  // namespace
}  // namespace glimmerbox
