// Box, ellipse, triangle, random and spiral effects: the revealed shapes at given progress and
// the step-driven frame counts.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "gfx/regions/Region.h"
#include "saver/devtools/TransitionRenderer.h"
#include "tests/trans/EffectTestSupport.h"

namespace glimmerbox {
namespace {

using testing::NewCoordinatePicture;
using testing::OldCoordinatePicture;
using testing::RecordEffect;
using testing::Recording;
using testing::RecordOptions;
using testing::Source;
using testing::SourceOf;

constexpr int32_t kW = 64;
constexpr int32_t kH = 48;

Bitmap32 FrameAt(int32_t effectId, uint64_t moment, int32_t width = kW, int32_t height = kH) {
    const uint64_t moments[] = {moment};
    return RenderTransitionFrames(effectId, OldCoordinatePicture(width, height),
                                  NewCoordinatePicture(width, height), 4000, moments)[0];
}

// Every pixel is the new picture's exactly where the region holds, and the old one's elsewhere.
::testing::AssertionResult RevealsExactly(const Bitmap32& frame, const Region& region) {
    Bitmap32 to = NewCoordinatePicture(frame.Width(), frame.Height());
    Bitmap32 from = OldCoordinatePicture(frame.Width(), frame.Height());
    for (int32_t y = 0; y < frame.Height(); ++y) {
        for (int32_t x = 0; x < frame.Width(); ++x) {
            const Bitmap32& expected = region.Contains(x, y) ? to : from;
            if (frame.Pixel(x, y) != expected.Pixel(x, y)) {
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") should be "
                       << (region.Contains(x, y) ? "new" : "old");
            }
        }
    }
    return ::testing::AssertionSuccess();
}

Region Triangle(Point a, Point b, Point c) {
    const Point points[] = {a, b, c};
    return Region::Polygon(points, FillRule::Winding);
}

TEST(Boxes, BoxOutEndsCoveringThePictureAndBoxInLeavesNothingOld) {
    // The frame in which the half width first reaches W div 2 is still drawn.
    Recording out = RecordEffect(69, kW, kH);
    ASSERT_GE(out.Count(), 3u);
    EXPECT_EQ(out.beforeLast, NewCoordinatePicture(kW, kH));
    // The box keeps the picture's aspect ratio: at a quarter of the time 8 x 6 half sizes.
    Bitmap32 quarter = FrameAt(69, 1000);
    EXPECT_TRUE(RevealsExactly(quarter, Region(Rect{24, 18, 40, 30})));
    Recording in = RecordEffect(70, kW, kH);
    EXPECT_EQ(in.beforeLast, NewCoordinatePicture(kW, kH));
    // Box In at half time: the old picture in the centred box of half size.
    Bitmap32 half = FrameAt(70, 2000);
    Region oldBox(Rect{16, 12, 48, 36});
    EXPECT_TRUE(RevealsExactly(half, Region(Rect{0, 0, kW, kH}).Combine(oldBox, RegionOp::Xor)));
}

TEST(Ellipses, EllipseOutAtHalfTimeIsACentredEllipseOfThreeEighths) {
    // Half axes ceil(0.375 W) = 24 and ceil(0.375 H) = 18 around (W div 2, H div 2).
    Bitmap32 frame = FrameAt(71, 2000);
    EXPECT_TRUE(RevealsExactly(frame, Region::Ellipse({32 - 24, 24 - 18, 32 + 24, 24 + 18})));
    EXPECT_EQ(SourceOf(frame.Pixel(32, 24)), Source::New);
    EXPECT_EQ(SourceOf(frame.Pixel(32 + 23, 24)), Source::New);
    EXPECT_EQ(SourceOf(frame.Pixel(32 + 25, 24)), Source::Old);
    EXPECT_EQ(SourceOf(frame.Pixel(32, 24 - 19)), Source::Old);
}

TEST(Ellipses, FromLeftAndFromRightMirrorEachOtherAtEveryProgress) {
    // Both work on a canvas one pixel wider than the picture, so pixel x of one matches pixel
    // W - x of the other.
    for (uint64_t moment : {400u, 1200u, 2000u, 2800u, 3600u}) {
        Bitmap32 left = FrameAt(73, moment);
        Bitmap32 right = FrameAt(74, moment);
        for (int32_t y = 0; y < kH; ++y) {
            for (int32_t x = 1; x < kW; ++x) {
                ASSERT_EQ(SourceOf(left.Pixel(x, y)), SourceOf(right.Pixel(kW - x, y)))
                    << moment << " ms at (" << x << ", " << y << ")";
            }
        }
        Bitmap32 up = FrameAt(75, moment);
        Bitmap32 bottom = FrameAt(76, moment);
        for (int32_t y = 1; y < kH; ++y) {
            for (int32_t x = 0; x < kW; ++x) {
                ASSERT_EQ(SourceOf(up.Pixel(x, y)), SourceOf(bottom.Pixel(x, kH - y)))
                    << moment << " ms at (" << x << ", " << y << ")";
            }
        }
    }
}

TEST(Triangles, ClockAtThreeEighthsShowsTheTopAndTheUpperRightTriangles) {
    Bitmap32 frame = FrameAt(83, 1500);
    Point c{kW / 2, kH / 2};
    Region expected = Triangle({0, 0}, c, {kW, 0});
    expected |= Triangle({kW, 0}, c, {kW, kH / 2});
    EXPECT_TRUE(RevealsExactly(frame, expected));
    EXPECT_EQ(SourceOf(frame.Pixel(kW / 2, 2)), Source::New);
    EXPECT_EQ(SourceOf(frame.Pixel(kW - 2, kH / 4)), Source::New);
    EXPECT_EQ(SourceOf(frame.Pixel(kW - 2, 3 * kH / 4)), Source::Old);
    EXPECT_EQ(SourceOf(frame.Pixel(2, kH / 2)), Source::Old);
}

TEST(Triangles, TrianglesCoverEveryCellWithItsOwnTriangleAtTheEnd) {
    // At half time each sixth of the picture holds a right triangle in its top-left corner
    // whose long side passes near the middle of the cell: its corner pixel is new, its far
    // corner still old. At f = 1 the long side passes the far corner and all is new.
    Bitmap32 half = FrameAt(87, 2000);
    for (int32_t i = 0; i < 6; ++i) {
        for (int32_t j = 0; j < 6; ++j) {
            int32_t x0 = i * kW / 6;
            int32_t y0 = j * kH / 6;
            int32_t x1 = (i + 1) * kW / 6;
            int32_t y1 = (j + 1) * kH / 6;
            EXPECT_EQ(SourceOf(half.Pixel(x0, y0)), Source::New) << i << ", " << j;
            EXPECT_EQ(SourceOf(half.Pixel(x1 - 1, y1 - 1)), Source::Old) << i << ", " << j;
        }
    }
    Recording run = RecordEffect(87, kW, kH);
    EXPECT_EQ(run.beforeLast, NewCoordinatePicture(kW, kH));
}

TEST(Triangles, ChaosStarAlwaysTakesTwoHundredFiftySixSteps) {
    for (int32_t duration : {500, 4000, 15000}) {
        RecordOptions options;
        options.durationMs = duration;
        Recording run = RecordEffect(85, kW, kH, options);
        // 256 steps and the final frame.
        EXPECT_EQ(run.Count(), 257u) << duration;
        // The pauses spread the steps over the duration (each at most 100 ms).
        EXPECT_LE(run.times[255], uint64_t(std::max(duration, 256))) << duration;
        EXPECT_GE(run.times[255], uint64_t(duration) * 3 / 4) << duration;
    }
}

TEST(RandomShapes, RandomLargeEllipsesTakeOneCellPerFrame) {
    // A grid of 10: 121 cells, one per frame.
    for (int32_t duration : {1000, 4000}) {
        RecordOptions options;
        options.durationMs = duration;
        Recording run = RecordEffect(100, kW, kH, options);
        EXPECT_EQ(run.Count(), 122u) << duration;
    }
}

TEST(RandomShapes, RandomHorizontalLinesDrawEachLineOnceInRandomOrder) {
    // 480 rows: 240 lines of 2 rows.
    RecordOptions options;
    options.keep = testing::KeepAll;
    Recording run = RecordEffect(96, 8, 480, options);
    ASSERT_EQ(run.Count(), 241u);
    Bitmap32 to = NewCoordinatePicture(8, 480);
    Bitmap32 previous = OldCoordinatePicture(8, 480);
    std::set<int32_t> lines;
    std::vector<int32_t> order;
    for (size_t i = 0; i + 1 < run.Count(); ++i) {
        const Bitmap32& frame = run.frames[i];
        std::vector<int32_t> changedRows;
        for (int32_t y = 0; y < 480; ++y) {
            bool changed = false;
            for (int32_t x = 0; x < 8; ++x) {
                changed = changed || frame.Pixel(x, y) != previous.Pixel(x, y);
            }
            if (changed) {
                changedRows.push_back(y);
            }
        }
        ASSERT_EQ(changedRows.size(), 2u) << "frame " << i;
        ASSERT_EQ(changedRows[0] % 2, 0) << "frame " << i;
        ASSERT_EQ(changedRows[1], changedRows[0] + 1) << "frame " << i;
        EXPECT_TRUE(testing::ShowsInPlace(frame, to, {0, changedRows[0], 8, changedRows[0] + 2}));
        lines.insert(changedRows[0] / 2);
        order.push_back(changedRows[0] / 2);
        previous = frame;
    }
    EXPECT_EQ(lines.size(), 240u);
    EXPECT_FALSE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(previous, to);
}

TEST(Spirals, SweepFromOutsideInMovesABlockOfAnEighthByAStepPerFrame) {
    // 640 x 480: blocks of 80 x 60 moving ceil(480 / 64) = 8 pixels per frame, from the top
    // left corner to the right first.
    RecordOptions options;
    options.keep = [](size_t index, uint64_t) { return index < 5; };
    Recording run = RecordEffect(102, 640, 480, options);
    for (int32_t k = 0; k < 5; ++k) {
        EXPECT_TRUE(RevealsExactly(run.frames[size_t(k)], Region(Rect{0, 0, 8 * k + 80, 60}))) << k;
    }
    EXPECT_EQ(run.last, NewCoordinatePicture(640, 480));
}

TEST(Spirals, SweepFromInsideOutStartsNextToTheCentre) {
    RecordOptions options;
    options.keep = [](size_t index, uint64_t) { return index < 2; };
    Recording run = RecordEffect(101, 640, 480, options);
    // The block starts at (W div 2 - bw, H div 2 - bh) and moves right.
    EXPECT_TRUE(RevealsExactly(run.frames[0], Region(Rect{240, 180, 320, 240})));
    EXPECT_TRUE(RevealsExactly(run.frames[1], Region(Rect{240, 180, 328, 240})));
}

}  // namespace
}  // namespace glimmerbox
