// Affine drawing: the transformation's algebra, exact cases (identity, whole-pixel moves,
// quarter turns) and the fast path against the rule.

#include <gtest/gtest.h>

#include <random>

#include "gfx/Affine.h"
#include "gfx/Bitmap32.h"

namespace glimmerbox {
namespace {

// Checks the affine transformation and drawing through it. It covers the order in which Scale,
// Translate and Rotate compose, inversion, and exact results for identity, whole-pixel moves and
// quarter turns. It also checks that only target pixels whose centres map into the source are
// drawn, and that every vector level matches DrawTransformedReference bit for bit.
// CoordinatePicture gives pixels that hold their own coordinates, so a misplaced pixel shows.
// RandomPicture fills sources and targets with seeded noise, so any wrong pixel differs. Draw mode
// and master alpha are set on the source bitmap before each drawing call.
Bitmap32 CoordinatePicture(int32_t width, int32_t height) {
    Bitmap32 picture(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            picture.SetPixel(x, y,
                             MakeColor32(uint8_t(10 * x), uint8_t(10 * y), uint8_t(x ^ y),
                                         uint8_t(255 - x - y)));
        }
    }
    return picture;
}

// Each 32-bit word from the seeded generator becomes one whole pixel, alpha included, so blending
// meets every kind of alpha; the same seed gives the same picture on every run.
Bitmap32 RandomPicture(int32_t width, int32_t height, uint32_t seed) {
    std::mt19937 random(seed);
    Bitmap32 picture(width, height);
    for (Color32& p : picture.Pixels()) {
        p = random();
    }
    return picture;
}

TEST(AffineTransform, StepsApplyInOrderAndPositiveAnglesTurnClockwise) {
    AffineTransform t;
    // Steps apply in call order: (1, 1) is scaled to (2, 3), then moved by (5, -1) to (7, 2).
    t.Scale(2, 3).Translate(5, -1);
    PointF p = t.Map({1, 1});
    EXPECT_DOUBLE_EQ(p.x, 7);
    EXPECT_DOUBLE_EQ(p.y, 2);
    // On screen (y down) a clockwise quarter turn takes "right" to "down".
    AffineTransform turn;
    // The point one unit right of the centre (10, 10) must land one unit below it.
    turn.Rotate(10, 10, 90);
    PointF q = turn.Map({11, 10});
    EXPECT_NEAR(q.x, 10, 1e-12);
    EXPECT_NEAR(q.y, 11, 1e-12);
    AffineTransform inverse;
    // Rotate appends to t, so the inverse undoes scale, move and turn together; mapping forth and
    // back must return the point within rounding.
    ASSERT_TRUE(t.Rotate(3, 4, 33).Inverse(inverse));
    PointF back = inverse.Map(t.Map({-7.5, 12.25}));
    EXPECT_NEAR(back.x, -7.5, 1e-9);
    EXPECT_NEAR(back.y, 12.25, 1e-9);
    AffineTransform flat;
    // A zero scale flattens every point onto one line, so no inverse exists and Inverse must
    // report failure.
    flat.Scale(0, 1);
    EXPECT_FALSE(flat.Inverse(inverse));
}

TEST(AffineDrawing, IdentityAndWholePixelMovesCopyExactly) {
    Bitmap32 source = CoordinatePicture(9, 7);
    for (DrawMode mode : {DrawMode::Opaque, DrawMode::Blend}) {
        source.SetDrawMode(mode);
        // A master alpha of 100 in Blend mode means a whole-pixel move must blend as Draw does,
        // not merely copy.
        source.SetMasterAlpha(100);
        for (Point offset : {Point{0, 0}, Point{3, -2}, Point{-4, 5}}) {
            // Both targets start equal, larger than the source and opaque, so the moves clip at
            // edges and blending shows against a known colour.
            Bitmap32 expected(12, 10, 0xFF406080u), actual(12, 10, 0xFF406080u);
            expected.Draw(offset.x, offset.y, source);
            AffineTransform move;
            move.Translate(offset.x, offset.y);
            DrawTransformed(actual, source, move);
            EXPECT_EQ(actual, expected) << offset.x << "," << offset.y;
        }
    }
}

TEST(AffineDrawing, AQuarterTurnMovesEveryPixelWhereItBelongs) {
    Bitmap32 source = CoordinatePicture(6, 4);
    // Clockwise about (0, 0), then moved back into view: source (x, y) lands on (3 - y, x).
    AffineTransform turn;
    // Worked for pixel centres: source (x + 0.5, y + 0.5) turns to (-y - 0.5, x + 0.5), then moves
    // to (3.5 - y, x + 0.5), the centre of target pixel (3 - y, x).
    turn.Rotate(0, 0, 90).Translate(4, 0);
    // 4 x 6 is exactly the turned 6 x 4 source, so every target pixel is covered once.
    Bitmap32 target(4, 6, 0);
    DrawTransformed(target, source, turn);
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 6; ++x) {
            EXPECT_EQ(target.Pixel(3 - y, x), source.Pixel(x, y)) << x << "," << y;
        }
    }
}

TEST(AffineDrawing, CoversOnlyTargetPixelsWhoseCentresMapIntoTheSource) {
    // Scaled by 2.5 from a 2 x 2 source: 5 x 5 target pixels; the sixth column's centre maps to
    // x = 2.2, outside.
    Bitmap32 source(2, 2, 0xFFFFFFFFu);
    AffineTransform grow;
    // Target centres map back through (c - 1) / 2.5: column 0's 0.5 gives -0.2, outside, while
    // column 1's 1.5 gives 0.2, inside; rows work the same way.
    grow.Scale(2.5, 2.5).Translate(1, 1);
    Bitmap32 target(9, 9, 0);
    DrawTransformed(target, source, grow);
    for (int32_t y = 0; y < 9; ++y) {
        for (int32_t x = 0; x < 9; ++x) {
            bool inside = x >= 1 && x < 6 && y >= 1 && y < 6;
            EXPECT_EQ(target.Pixel(x, y), inside ? 0xFFFFFFFFu : 0u) << x << "," << y;
        }
    }
}

TEST(AffineDrawing, FastPathMatchesTheRulePixelForPixel) {
    struct Case {
        const char* what;
        double angle;
        double scale;
        PointF move;
        Rect srcRect;
    };
    const Case cases[] = {
        {"tilt of 3 degrees, slightly enlarged", 3, 1.08, {2.5, -1.25}, {0, 0, 40, 23}},
        {"tilt the other way", -2.25, 1.02, {-0.4, 0.3}, {0, 0, 40, 23}},
        {"45 degrees, reduced far", 45, 0.3, {11, 3}, {0, 0, 40, 23}},
        {"turned, enlarged far", 130, 3.7, {30, 20}, {0, 0, 40, 23}},
        {"reaching out on every side", 10, 1.6, {-9, -6}, {0, 0, 40, 23}},
        {"part of the source", 17, 1.0, {4, 2}, {5, 3, 31, 19}},
        {"wholly outside", 0, 1.0, {500, 0}, {0, 0, 40, 23}},
    };
    Bitmap32 source = RandomPicture(40, 23, 13);
    // Levels this processor lacks are skipped, so only the levels it can run are compared.
    for (SimdLevel level : {SimdLevel::Sse2, SimdLevel::Avx2, SimdLevel::Avx512}) {
        if (BestSimdLevel() < level) {
            continue;
        }
        for (const Case& c : cases) {
            for (DrawMode mode : {DrawMode::Opaque, DrawMode::Blend}) {
                source.SetDrawMode(mode);
                source.SetMasterAlpha(211);
                AffineTransform t;
                // The turn is about the centre of the 40 x 23 source, (20, 11.5), before the
                // uniform scale and move.
                t.Rotate(20, 11.5, c.angle).Scale(c.scale, c.scale).Translate(c.move.x, c.move.y);
                // The target is noise from another seed, so a pixel left alone wrongly or written
                // wrongly differs from the reference.
                Bitmap32 expected = RandomPicture(47, 31, 17);
                Bitmap32 actual;
                actual.Assign(expected);
                DrawTransformedReference(expected, source, c.srcRect, t);
                DrawTransformedAt(level, actual, source, c.srcRect, t);
                EXPECT_EQ(actual, expected) << c.what << (mode == DrawMode::Blend ? " blended" : "")
                                            << " level " << int(level);
            }
        }
        // A source of one column, and one narrower than eight pixels' vector.
        for (Size size : {Size{1, 9}, Size{9, 1}, Size{3, 3}}) {
            Bitmap32 thin = RandomPicture(size.width, size.height, 3);
            AffineTransform t;
            // Scales of 4.5 and 3.5 spread each source pixel over several target pixels, so the
            // edges of a one-pixel-wide source are crossed many times.
            t.Rotate(1, 1, 21).Scale(4.5, 3.5).Translate(6, 2);
            Bitmap32 expected(40, 40, 0), actual(40, 40, 0);
            DrawTransformedReference(expected, thin, thin.BoundsRect(), t);
            DrawTransformedAt(level, actual, thin, thin.BoundsRect(), t);
            EXPECT_EQ(actual, expected) << size.width << "x" << size.height;
        }
    }
}

TEST(AffineDrawing, DegenerateTransformationsDrawNothing) {
    Bitmap32 source(4, 4, 0xFFFFFFFFu);
    Bitmap32 target(8, 8, 0);
    AffineTransform flat;
    // The scale is not zero, yet the transformation is expected to draw nothing, leaving the
    // target all zero.
    flat.Scale(1e-15, 1);
    DrawTransformed(target, source, flat);
    EXPECT_EQ(target, Bitmap32(8, 8, 0));
}

}  // namespace
}  // namespace glimmerbox
