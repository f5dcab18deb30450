// The drawing behind a still picture's motion: the path for transformations without rotation,
// the one-pass drawing over a background, and drawings shared out over two cores, each against
// the rule drawn one pixel at a time.

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "gfx/Affine.h"
#include "gfx/Bitmap32.h"
#include "gfx/RowParallel.h"

namespace glimmerbox {
namespace {

Bitmap32 RandomPicture(int32_t width, int32_t height, uint32_t seed) {
    std::mt19937 random(seed);
    Bitmap32 picture(width, height);
    for (Color32& p : picture.Pixels()) {
        p = random();
    }
    return picture;
}

std::vector<SimdLevel> Levels() {
    std::vector<SimdLevel> levels;
    for (SimdLevel level : {SimdLevel::Sse2, SimdLevel::Avx2, SimdLevel::Avx512}) {
        if (level <= BestSimdLevel()) {
            levels.push_back(level);
        }
    }
    return levels;
}

// Each case only scales and then translates, so there is no rotation. At every available level,
// the drawing must match the reference drawing pixel for pixel. This includes the target pixels
// the source never reaches, because both targets start from the same random picture.
TEST(MotionDrawing, WithoutRotationEveryLevelMatchesTheRule) {
    struct Case {
        const char* what;
        double scaleX;
        double scaleY;
        PointF move;
        Rect srcRect;
        Size sourceSize;
    };
    // The cases cover enlarging, reducing and mirroring. They also cover a part of the source, a
    // source rectangle reaching past the source's edges, sources one or two pixels across, and a
    // drawing that lands entirely off the 53 by 37 target.
    const Case cases[] = {
        {"enlarged a little, off the pixel grid",
         1.06,
         1.06,
         {-1.3, 0.7},
         {0, 0, 40, 23},
         {40, 23}},
        {"reduced", 0.4, 0.45, {3.2, 1.1}, {0, 0, 40, 23}, {40, 23}},
        {"enlarged far, reaching out on every side",
         2.7,
         1.9,
         {-9.5, -6.25},
         {0, 0, 40, 23},
         {40, 23}},
        {"mirrored", -1.2, 1.1, {47, 2}, {0, 0, 40, 23}, {40, 23}},
        {"taller only", 1.0, 2.5, {0.5, -3}, {0, 0, 40, 23}, {40, 23}},
        {"part of the source", 1.3, 1.3, {-2, -1}, {5, 3, 31, 19}, {40, 23}},
        {"a rectangle beyond the source", 1.1, 1.1, {4, 4}, {-6, -3, 46, 27}, {40, 23}},
        {"a source two columns wide", 9.3, 1.2, {1, 1}, {0, 0, 2, 23}, {2, 23}},
        {"a source one column wide", 9.3, 1.2, {1, 1}, {0, 0, 1, 23}, {1, 23}},
        {"a source one row high", 1.2, 7.5, {1, 1}, {0, 0, 40, 1}, {40, 1}},
        {"wholly outside", 1.0, 1.0, {500, 0}, {0, 0, 40, 23}, {40, 23}},
    };
    // Only levels up to BestSimdLevel are run, so the test passes on machines without AVX2 or
    // AVX-512.
    for (SimdLevel level : Levels()) {
        for (const Case& c : cases) {
            Bitmap32 source = RandomPicture(c.sourceSize.width, c.sourceSize.height, 5);
            for (DrawMode mode : {DrawMode::Opaque, DrawMode::Blend}) {
                source.SetDrawMode(mode);
                // Master alpha 173 is set for both modes, so Opaque must also match the reference
                // when a partial alpha is present.
                source.SetMasterAlpha(173);
                AffineTransform t;
                t.Scale(c.scaleX, c.scaleY).Translate(c.move.x, c.move.y);
                Bitmap32 expected = RandomPicture(53, 37, 9);
                Bitmap32 actual;
                // Actual is made from expected before either is drawn on. A pixel therefore
                // compares equal only if both drawings treat it alike.
                actual.Assign(expected);
                DrawTransformedReference(expected, source, c.srcRect, t);
                DrawTransformedAt(level, actual, source, c.srcRect, t);
                EXPECT_EQ(actual, expected) << c.what << (mode == DrawMode::Blend ? " blended" : "")
                                            << " level " << int(level);
            }
        }
    }
}

// Expected is the background followed by a reference drawing. Actual starts as an unrelated random
// picture, so DrawTransformedOverAt must fill every target pixel itself, with either the
// background or the drawn result.
TEST(MotionDrawing, OverABackgroundEqualsCopyingItThenDrawing) {
    struct Case {
        const char* what;
        double angle;
        double scale;
        PointF move;
    };
    const Case cases[] = {
        {"zoom", 0, 1.07, {-2.5, -1.5}},
        {"tilt", -4, 1.12, {-3.25, -2}},
        {"tilt steep enough for three source rows in sixteen pixels", 5.5, 1.0, {-1, -2}},
        {"smaller than the screen", 2, 0.8, {6, 4}},
        {"out of view", 0, 1, {-400, 0}},
    };
    const Bitmap32 background = RandomPicture(61, 43, 21);
    for (SimdLevel level : Levels()) {
        for (const Case& c : cases) {
            Bitmap32 source = RandomPicture(55, 39, 22);
            for (DrawMode mode : {DrawMode::Opaque, DrawMode::Blend}) {
                source.SetDrawMode(mode);
                source.SetMasterAlpha(90);
                AffineTransform t;
                // The rotation centre (27.5, 19.5) is half of the 55 by 39 source. The picture
                // therefore turns about its own middle before being scaled and moved.
                t.Rotate(27.5, 19.5, c.angle).Scale(c.scale, c.scale).Translate(c.move.x, c.move.y);
                Bitmap32 expected;
                expected.Assign(background);
                DrawTransformedReference(expected, source, source.BoundsRect(), t);
                // Whatever the target held before is gone.
                Bitmap32 actual = RandomPicture(61, 43, 23);
                DrawTransformedOverAt(level, actual, background, source, t);
                EXPECT_EQ(actual, expected) << c.what << (mode == DrawMode::Blend ? " blended" : "")
                                            << " level " << int(level);
            }
        }
    }
    // A background of another size is copied where it reaches, as CopyRect would.
    Bitmap32 source = RandomPicture(20, 10, 24);
    AffineTransform t;
    // The 20 by 10 source turns 3 degrees about its centre (10, 5).
    t.Rotate(10, 5, 3).Translate(4, 4);
    Bitmap32 expected = RandomPicture(30, 30, 25);
    Bitmap32 actual;
    actual.Assign(expected);
    const Bitmap32 small = RandomPicture(12, 40, 26);
    // The 12 by 40 background covers only the first 12 columns of the 30 by 30 target, and its
    // rows past 30 are dropped. The remaining target pixels keep their starting random values in
    // both pictures.
    expected.CopyRect(0, 0, small, small.BoundsRect());
    DrawTransformedReference(expected, source, source.BoundsRect(), t);
    DrawTransformedOver(actual, small, source, t);
    EXPECT_EQ(actual, expected);
}

TEST(MotionDrawing, ADrawingSharedOverTwoCoresHasTheRulesPixels) {
    // Large enough to be split: the rows go to two threads in runs.
    const int32_t width = 2048;
    const int32_t height = 2050;
    // With 2048 by 2050 = 4,198,400 pixels, this assertion confirms that the drawing crosses the
    // threshold where rows are split between threads, rather than silently testing the
    // single-thread path.
    ASSERT_GE(int64_t(width) * height, kRowParallelWork);
    const Bitmap32 background = RandomPicture(width, height, 31);
    Bitmap32 source = RandomPicture(1900, 1000, 32);
    source.SetDrawMode(DrawMode::Blend);
    source.SetMasterAlpha(200);
    // Angle 0 gives a transform without rotation, and angle 3 one with rotation. Both are drawn
    // over the same background at the same large size.
    for (double angle : {0.0, 3.0}) {
        AffineTransform t;
        // The rotation centre (950, 500) is the middle of the 1900 by 1000 source.
        t.Rotate(950, 500, angle).Scale(1.06, 2.02).Translate(-20.5, 3.25);
        Bitmap32 expected;
        expected.Assign(background);
        DrawTransformedReference(expected, source, source.BoundsRect(), t);
        Bitmap32 actual(width, height);
        DrawTransformedOver(actual, background, source, t);
        EXPECT_EQ(actual, expected) << angle << " degrees";
    }
}

// The expected pixel is recomputed here by nearest-neighbour sampling. The product is taken in 64
// bits, and since x - dst.left and y - dst.top are never negative, the division truncates
// downward. For example, y = 0 gives y - dst.top = 21.
TEST(MotionDrawing, ALargeNearestStretchSharedOverTwoCoresPicksEachPixelByTheRule) {
    // A zoom over a large screen: rows repeat (enlarged) and are split between two threads.
    const Bitmap32 source = RandomPicture(700, 500, 41);
    const Rect dst{-37, -21, 2300, 2150};
    const Rect src{10, 5, 690, 480};
    for (DrawMode mode : {DrawMode::Opaque, DrawMode::Blend}) {
        Bitmap32 front;
        front.Assign(source);
        front.SetDrawMode(mode);
        front.SetMasterAlpha(120);
        const Bitmap32 before = RandomPicture(2048, 2050, 42);
        Bitmap32 actual;
        actual.Assign(before);
        actual.Draw(dst, src, front);
        // `same` stops both loops at the first mismatch, so a fault reports one pixel instead of
        // millions.
        bool same = true;
        for (int32_t y = 0; y < actual.Height() && same; ++y) {
            const int32_t sy =
                src.top + int32_t(int64_t(y - dst.top) * src.Height() / dst.Height());
            for (int32_t x = 0; x < actual.Width() && same; ++x) {
                const int32_t sx =
                    src.left + int32_t(int64_t(x - dst.left) * src.Width() / dst.Width());
                const Color32 s = source.Pixel(sx, sy);
                // In Blend mode the source pixel is mixed with the pixel the target held before
                // drawing, using the master alpha of 120. In Opaque mode it replaces that pixel
                // outright.
                const Color32 expected =
                    mode == DrawMode::Blend ? BlendPixel(s, before.Pixel(x, y), 120) : s;
                same = actual.Pixel(x, y) == expected;
                EXPECT_EQ(actual.Pixel(x, y), expected) << x << "," << y;
            }
        }
    }
}

// Two callers run DrawRowsInParallel at the same moment, one on a new thread and one on this
// thread. Each caller must have every row in [0, rows) handed to its callback exactly once, with
// no gaps and no overlaps between the runs.
TEST(RowParallel, EveryRowIsDrawnExactlyOnceWhoeverAsks) {
    struct Case {
        int32_t rows;
        int64_t work;
    };
    // Small drawings stay in one call; large ones are split, also while two callers draw at
    // once (the second then draws alone).
    const Case cases[] = {{0, kRowParallelWork},
                          {1, kRowParallelWork},
                          {1001, 1000},
                          {1001, kRowParallelWork},
                          {64, kRowParallelWork}};
    for (const Case& c : cases) {
        // Rows are counted separately per caller: caller 0 uses entries [0, rows) and caller 1
        // uses [rows, 2*rows). With 0 rows the vector is empty, so the check loop never takes i %
        // 0.
        std::vector<std::atomic<int32_t>> drawn(2 * size_t(c.rows));
        std::atomic<int32_t> calls[2] = {0, 0};
        auto caller = [&](size_t which) {
            DrawRowsInParallel(c.rows, c.work, [&](int32_t first, int32_t last) {
                // Each run must be non-empty and lie inside [0, rows).
                ASSERT_LE(0, first);
                ASSERT_LT(first, last);
                ASSERT_LE(last, c.rows);
                calls[which].fetch_add(1);
                for (int32_t y = first; y < last; ++y) {
                    drawn[which * size_t(c.rows) + size_t(y)].fetch_add(1);
                }
            });
        };
        std::thread other(caller, 1);
        caller(0);
        other.join();
        for (size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ(drawn[i].load(), 1) << c.rows << " rows, row " << i % size_t(c.rows);
        }
        // Below the work threshold, such as 1000, each caller's callback must run exactly once,
        // which means it received all its rows in a single run.
        if (c.work < kRowParallelWork) {
            EXPECT_EQ(calls[0].load(), 1);
            EXPECT_EQ(calls[1].load(), 1);
        }
    }
}

// DrawRowsOnThisThreadOnly is called on the worker before drawing. Although the work is 64 times
// the threshold, the callback must then get all 1000 rows in one call.
TEST(RowParallel, AThreadMarkedToDrawAloneNeverSharesItsRows) {
    std::atomic<int32_t> calls = 0;
    std::thread worker([&] {
        DrawRowsOnThisThreadOnly();
        DrawRowsInParallel(1000, 64 * kRowParallelWork, [&](int32_t first, int32_t last) {
            EXPECT_EQ(first, 0);
            EXPECT_EQ(last, 1000);
            calls.fetch_add(1);
        });
    });
    worker.join();
    EXPECT_EQ(calls.load(), 1);
    // The mark is the thread's own: this one still shares.
    std::atomic<int32_t> shared = 0;
    DrawRowsInParallel(1000, 64 * kRowParallelWork, [&](int32_t, int32_t) { shared.fetch_add(1); });
    // More than one call shows that this unmarked thread, given the same 1000 rows and work, did
    // split them.
    EXPECT_GT(shared.load(), 1);
}

}  // namespace
}  // namespace glimmerbox
