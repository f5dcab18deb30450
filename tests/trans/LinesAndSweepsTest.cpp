// Stepped lines, line sweeps, cross lines, sweeps, downloads and line drops: their step counts,
// pauses and where the strips stand at given times.

#include <gtest/gtest.h>

#include <cmath>

#include "saver/devtools/TransitionRenderer.h"
#include "tests/trans/EffectTestSupport.h"

namespace glimmerbox {
namespace {

using testing::CountMatching;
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

TEST(SteppedLines, StepsPausesAndStripsFollowTheWidth) {
    // n = W div 4 steps of W / n, strips ceil(W / n / 2) wide, a pause of floor(D / n) per
    // step (the last step's frame is the final one). J is capped at 100 ms and skipped at 0.
    struct Case {
        int32_t duration;
        uint64_t pause;
    };
    const Case cases[] = {{4000, 25}, {500, 3}, {100, 0}, {20000, 100}};
    for (const Case& c : cases) {
        RecordOptions options;
        options.durationMs = c.duration;
        options.keep = [](size_t index, uint64_t) { return index < 2; };
        Recording run = RecordEffect(43, 640, 4, options);
        ASSERT_EQ(run.Count(), 160u) << c.duration;
        for (size_t i = 0; i < run.Count(); ++i) {
            ASSERT_EQ(run.times[i], i * c.pause) << c.duration << " frame " << i;
        }
        // The two strips, two pixels wide, four pixels apart, from both sides.
        Bitmap32 to = NewCoordinatePicture(640, 4);
        const Rect revealed[2][4] = {
            {{0, 0, 2, 4}, {638, 0, 640, 4}, {}, {}},
            {{0, 0, 2, 4}, {4, 0, 6, 4}, {634, 0, 636, 4}, {638, 0, 640, 4}}};
        for (size_t frame = 0; frame < 2; ++frame) {
            int64_t area = 0;
            for (const Rect& r : revealed[frame]) {
                EXPECT_TRUE(ShowsInPlace(run.frames[frame], to, r)) << frame;
                area += int64_t(r.Width()) * r.Height();
            }
            EXPECT_EQ(CountMatching(run.frames[frame], to, {0, 0, 640, 4}), area) << frame;
        }
    }
}

TEST(CrossLines, TheSecondPassTakesTwiceTheStepsOfTheFirst) {
    // 640 x 480: n = 120; the first pass takes 120 steps, the second 240; the pause is
    // floor((D - 120) / 240) ms.
    RecordOptions options;
    Recording run = RecordEffect(57, 640, 480, options);
    ASSERT_EQ(run.Count(), 240u);
    EXPECT_EQ(run.times[1] - run.times[0], uint64_t((4000 - 120) / 240));
    EXPECT_EQ(run.times[239], 239u * 16u);
    EXPECT_EQ(run.last, NewCoordinatePicture(640, 480));
}

TEST(LineSweeps, AtHalfTimeTheOddLinesAreCompleteAndNoEvenLineHasStarted) {
    // Lines of ceil(H / 32) = 2 rows; odd lines (rows 0-1, 4-5, ...) take D / 2, even lines
    // enter from one picture outside and start when the odd ones are done.
    struct Case {
        int32_t effectId;
        bool horizontal;
    };
    const Case cases[] = {{47, true}, {48, true}, {50, true}, {52, false}, {53, false}};
    Bitmap32 to = NewCoordinatePicture(kW, kH);
    Bitmap32 from = OldCoordinatePicture(kW, kH);
    for (const Case& c : cases) {
        Bitmap32 frame = FrameAt(c.effectId, 2000);
        const int32_t thickness = 2;  // ceil(48 / 32) and ceil(64 / 32) alike
        int32_t lines = (c.horizontal ? kH : kW) / thickness;
        for (int32_t i = 0; i < lines; ++i) {
            Rect line = c.horizontal ? Rect{0, i * thickness, kW, (i + 1) * thickness}
                                     : Rect{i * thickness, 0, (i + 1) * thickness, kH};
            EXPECT_TRUE(ShowsInPlace(frame, i % 2 == 0 ? to : from, line))
                << c.effectId << " line " << i + 1;
        }
    }
}

TEST(Sweeps, ColumnIOfSweepFromLeftIsCompleteAfterItsTenth) {
    // Columns of ceil(W / 10) = 7 at round(W (i - 1) / 10); column i crosses the picture
    // during the i-th tenth of the duration.
    Bitmap32 to = NewCoordinatePicture(kW, kH);
    Bitmap32 from = OldCoordinatePicture(kW, kH);
    for (int32_t i = 1; i <= 9; ++i) {
        int32_t x = int32_t(std::nearbyint(kW * (i - 1) / 10.0));
        const uint64_t moments[] = {uint64_t(400 * i - 20), uint64_t(400 * i)};
        std::vector<Bitmap32> frames = RenderTransitionFrames(61, from, to, 4000, moments);
        EXPECT_FALSE(ShowsInPlace(frames[0], to, {x, 0, x + 7, kH})) << i;
        EXPECT_TRUE(ShowsInPlace(frames[1], to, {0, 0, x + 7, kH})) << i;
        EXPECT_TRUE(ShowsInPlace(frames[1], from, {x + 7, 0, kW, kH})) << i;
    }
    // Column 10 completes with the transition.
    Bitmap32 beforeEnd = FrameAt(61, 3980);
    EXPECT_FALSE(ShowsInPlace(beforeEnd, to, {58, 0, kW, kH}));
}

TEST(Sweeps, DownloadsFillAQuarterOfEveryGroupPerPass) {
    // W = 64: c = 8 groups of 8 pixels, strips 2 wide; after the first pass (c steps) the
    // first quarter of every group is new and nothing else.
    RecordOptions options;
    options.keep = [](size_t index, uint64_t) { return index == 6 || index == 14; };
    Recording run = RecordEffect(63, kW, kH, options);
    Bitmap32 to = NewCoordinatePicture(kW, kH);
    // Frame index 6 is the 7th step: the first strip has covered 7 groups.
    EXPECT_EQ(CountMatching(run.frames[6], to, {0, 0, kW, kH}), 7 * 2 * kH);
    // After 15 steps the second strip has covered 7 groups' second quarters as well.
    for (int32_t group = 0; group < 8; ++group) {
        EXPECT_TRUE(ShowsInPlace(run.frames[14], to, {8 * group, 0, 8 * group + 2, kH})) << group;
    }
    EXPECT_EQ(CountMatching(run.frames[14], to, {0, 0, kW, kH}), (8 + 7) * 2 * kH);
}

TEST(LineDrops, AtHalfTimeTheRestOfThePictureRepeatsTheColumnAtTheFront) {
    Bitmap32 to = NewCoordinatePicture(kW, kH);
    Bitmap32 frame = FrameAt(65, 2000);
    EXPECT_TRUE(ShowsInPlace(frame, to, {0, 0, kW / 2, kH}));
    for (int32_t y = 0; y < kH; ++y) {
        for (int32_t x = kW / 2; x < kW; ++x) {
            ASSERT_EQ(frame.Pixel(x, y), to.Pixel(kW / 2, y)) << x << ", " << y;
        }
    }
    // From the bottom: the upper part repeats the row at the front.
    Bitmap32 up = FrameAt(68, 1000);
    int32_t front = kH - kH / 4;
    EXPECT_TRUE(ShowsInPlace(up, to, {0, front, kW, kH}));
    for (int32_t y = 0; y < front; ++y) {
        for (int32_t x = 0; x < kW; ++x) {
            ASSERT_EQ(up.Pixel(x, y), to.Pixel(x, front)) << x << ", " << y;
        }
    }
}

}  // namespace
}  // namespace glimmerbox
