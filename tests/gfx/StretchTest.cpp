// The linear filter: its integer rule against exact bilinear filtering, the fast path against
// the rule, and the mapping of pixel centres that decides where every sample comes from.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "gfx/Bitmap32.h"
#include "gfx/LinearFilter.h"
#include "gfx/PixelKernels.h"

namespace glimmerbox {
namespace {

// The generator is seeded with `seed`, so equal seeds give equal pictures. Each pixel takes a
// whole 32-bit random word, so all four channels, alpha included, are random and sharp from pixel
// to pixel.
Bitmap32 RandomPicture(int32_t width, int32_t height, uint32_t seed) {
    std::mt19937 random(seed);
    Bitmap32 picture(width, height);
    for (Color32& p : picture.Pixels()) {
        p = random();
    }
    return picture;
}

// Bilinear filtering in real numbers: pixel centres at i + 0.5, edge pixels repeated.
Color32 IdealSample(const Bitmap32& source, const Rect& src, double fx, double fy) {
    // Subtracting a half puts pixel i's centre at i. Clamping to the first and last centre of
    // `src` repeats the edge pixels. For example, fx = 0.25 gives -0.25, which clamps to
    // `src.left`, so the result is the edge colour.
    double x = std::clamp(fx - 0.5, double(src.left), double(src.right - 1));
    double y = std::clamp(fy - 0.5, double(src.top), double(src.bottom - 1));
    int32_t x0 = int32_t(std::floor(x));
    int32_t y0 = int32_t(std::floor(y));
    // On the last column or row both taps are the same pixel. The clamp keeps the read inside
    // `src`, and the fractional weight there is zero anyway.
    int32_t x1 = std::min(x0 + 1, src.right - 1);
    int32_t y1 = std::min(y0 + 1, src.bottom - 1);
    double wx = x - x0;
    double wy = y - y0;
    Color32 out = 0;
    // Each byte is filtered on its own, at shifts 0, 8, 16 and 24, so no channel can carry into
    // its neighbour.
    for (int shift = 0; shift < 32; shift += 8) {
        auto c = [&](int32_t px, int32_t py) {
            return double((source.Pixel(px, py) >> shift) & 255);
        };
        double v = (c(x0, y0) * (1 - wx) + c(x1, y0) * wx) * (1 - wy) +
                   (c(x0, y1) * (1 - wx) + c(x1, y1) * wx) * wy;
        // v stays between 0 and 255 because the weights sum to one. Rounding to the nearest level
        // therefore always fits in the byte.
        out |= Color32(std::lround(v)) << shift;
    }
    return out;
}

// Returns the largest absolute difference over the four bytes, so one bad channel is enough to
// show.
int32_t LargestChannelDifference(Color32 a, Color32 b) {
    int32_t most = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        most = std::max(most, std::abs(int32_t((a >> shift) & 255) - int32_t((b >> shift) & 255)));
    }
    return most;
}

// The source rectangle may reach outside the source picture, and the destination rectangle may
// reach outside the target. The cases below use both.
struct StretchCase {
    const char* what;
    Size source;
    Rect srcRect;
    Size target;
    Rect dstRect;
};

// The last two cases are the large ones. Every test that loops over `kCases` meets them too, so
// the threaded row split is checked against each reference.
const StretchCase kCases[] = {
    {"enlarged 3x", {7, 5}, {0, 0, 7, 5}, {21, 15}, {0, 0, 21, 15}},
    {"reduced far below 1", {97, 61}, {0, 0, 97, 61}, {5, 3}, {0, 0, 5, 3}},
    {"enlarged far above 1", {3, 2}, {0, 0, 3, 2}, {40, 31}, {0, 0, 40, 31}},
    {"different scales per axis", {16, 16}, {0, 0, 16, 16}, {37, 9}, {0, 0, 37, 9}},
    {"negative origin", {20, 14}, {0, 0, 20, 14}, {30, 20}, {-11, -7, 25, 18}},
    {"reaching out right and bottom", {20, 14}, {0, 0, 20, 14}, {30, 20}, {12, 9, 50, 40}},
    {"wholly outside", {20, 14}, {0, 0, 20, 14}, {30, 20}, {31, 0, 60, 20}},
    {"part of the source", {20, 14}, {3, 2, 15, 11}, {30, 20}, {1, 1, 29, 19}},
    {"source rectangle outside the source", {20, 14}, {-5, -4, 25, 18}, {30, 20}, {0, 0, 30, 20}},
    {"one source column", {1, 9}, {0, 0, 1, 9}, {13, 20}, {0, 0, 13, 20}},
    {"one source row", {9, 1}, {0, 0, 9, 1}, {20, 13}, {0, 0, 20, 13}},
    {"one target pixel", {9, 9}, {0, 0, 9, 9}, {5, 5}, {2, 2, 3, 3}},
    {"4000 x 3000 to 1920 x 1080 in miniature",
     {400, 300},
     {0, 0, 400, 300},
     {192, 108},
     {0, 0, 192, 108}},
    {"1024 x 768 to 1920 x 1080 in miniature",
     {102, 77},
     {0, 0, 102, 77},
     {192, 108},
     {0, 0, 192, 108}},
    {"same height, narrower", {50, 20}, {0, 0, 50, 20}, {31, 20}, {0, 0, 31, 20}},
    // Large enough for the rows to be shared out over two cores.
    {"a zoom into part of a screen",
     {640, 360},
     {100, 60, 580, 330},
     {1280, 720},
     {0, 0, 1280, 720}},
    {"reduced by half, in place",
     {2400, 1350},
     {0, 0, 2400, 1350},
     {1300, 720},
     {20, 10, 1220, 685}},
};

// Weights in 1/128 are at most 1/256 from the exact ones on each axis; with random (sharp)
// pictures that may cost two levels, rarely.
TEST(LinearFilterRule, IsWithinTwoLevelsOfExactBilinearFiltering) {
    for (const StretchCase& c : kCases) {
        Bitmap32 source = RandomPicture(c.source.width, c.source.height, 3);
        Bitmap32 target(c.target.width, c.target.height, 0);
        StretchLinearReference(target, c.dstRect, source, c.srcRect);
        // Only the ideal sampler's clamping uses the clipped source rectangle. The mapping below
        // keeps the unclipped `srcRect`, so pixels whose centres fall outside the source take its
        // edge colour.
        Rect src = Intersect(c.srcRect, source.BoundsRect());
        Rect clipped = Intersect(c.dstRect, target.BoundsRect());
        // The scales come from the unclipped rectangles. Target pixel x maps to `srcRect.left + (x
        // - dstRect.left + 0.5) * scaleX`. For "enlarged 3x" the scale is 7 / 21, so x = 0 samples
        // at about 0.167, which is clamped to column 0.
        double scaleX = double(c.srcRect.Width()) / c.dstRect.Width();
        double scaleY = double(c.srcRect.Height()) / c.dstRect.Height();
        int32_t worst = 0;
        int64_t offByTwo = 0;
        for (int32_t y = clipped.top; y < clipped.bottom; ++y) {
            for (int32_t x = clipped.left; x < clipped.right; ++x) {
                Color32 ideal =
                    IdealSample(source, src, c.srcRect.left + (x - c.dstRect.left + 0.5) * scaleX,
                                c.srcRect.top + (y - c.dstRect.top + 0.5) * scaleY);
                int32_t difference = LargestChannelDifference(target.Pixel(x, y), ideal);
                worst = std::max(worst, difference);
                // This counts the pixels that are off by more than one level in any channel.
                offByTwo += difference > 1 ? 1 : 0;
            }
        }
        EXPECT_LE(worst, 2) << c.what;
        // At most one percent of the checked pixels may be two levels off. Multiplying by 100
        // avoids integer division.
        EXPECT_LE(offByTwo * 100, int64_t(clipped.Width()) * clipped.Height()) << c.what;
    }
}

TEST(LinearFilterRule, MapsPixelCentresOntoPixelCentres) {
    // Black and white stretched to four pixels: the centres of the outer target pixels lie
    // beyond the source's centres (edge colour), the inner ones a quarter and three quarters of
    // the way: 255 * 32 / 128 and 255 * 96 / 128, rounded.
    Bitmap32 source(2, 1);
    source.SetPixel(0, 0, 0xFF000000u);
    source.SetPixel(1, 0, 0xFFFFFFFFu);
    Bitmap32 target(4, 1);
    // Each target pixel steps half a source pixel. Pixel 1's centre 1.5 maps to 0.75, minus 0.5
    // gives 0.25, and 255 * 32 / 128 = 63.75 rounds to 0x40. Pixel 2 maps to 0.75, giving 191.25,
    // which becomes 0xBF.
    StretchLinear(target, {0, 0, 4, 1}, source, {0, 0, 2, 1});
    EXPECT_EQ(target.Pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(target.Pixel(1, 0), 0xFF404040u);
    EXPECT_EQ(target.Pixel(2, 0), 0xFFBFBFBFu);
    EXPECT_EQ(target.Pixel(3, 0), 0xFFFFFFFFu);
    // Halving takes the mean of each pair of columns: channels stay in their places.
    Bitmap32 pairs(4, 1);
    pairs.SetPixel(0, 0, MakeColor32(10, 20, 30, 40));
    pairs.SetPixel(1, 0, MakeColor32(30, 60, 90, 120));
    pairs.SetPixel(2, 0, MakeColor32(0, 0, 0, 0));
    pairs.SetPixel(3, 0, MakeColor32(200, 100, 50, 255));
    Bitmap32 half(2, 1);
    // Each target pixel spans two source columns. Pixel 0's centre 0.5 maps to 1.0, and minus 0.5
    // gives 0.5, halfway between columns 0 and 1. For pixel 1, the alpha of 0 and 255 averages to
    // 127.5, which must round up to 128.
    StretchLinear(half, {0, 0, 2, 1}, pairs, {0, 0, 4, 1});
    EXPECT_EQ(half.Pixel(0, 0), MakeColor32(20, 40, 60, 80));
    EXPECT_EQ(half.Pixel(1, 0), MakeColor32(100, 50, 25, 128));
}

// This collects every SIMD level up to the best one the running machine reports, relying on
// `SimdLevel` comparing in order. The scalar level is not included.
std::vector<SimdLevel> LevelsHere() {
    std::vector<SimdLevel> levels;
    for (SimdLevel level : {SimdLevel::Sse2, SimdLevel::Avx2, SimdLevel::Avx512}) {
        if (BestSimdLevel() >= level) {
            levels.push_back(level);
        }
    }
    return levels;
}

// Both targets start as the same random picture (seed 9), copied with `Assign`. Pixels outside the
// destination and the background under blending must therefore agree as well.
TEST(LinearFilterFastPath, EveryLevelMatchesTheRulePixelForPixel) {
    for (SimdLevel level : LevelsHere()) {
        for (const StretchCase& c : kCases) {
            for (DrawMode mode : {DrawMode::Opaque, DrawMode::Blend}) {
                Bitmap32 source = RandomPicture(c.source.width, c.source.height, 5);
                source.SetDrawMode(mode);
                // A master alpha below 255 makes the blended mode mix source and background rather
                // than copy.
                source.SetMasterAlpha(190);
                Bitmap32 expected = RandomPicture(c.target.width, c.target.height, 9);
                Bitmap32 actual;
                actual.Assign(expected);
                StretchLinearReference(expected, c.dstRect, source, c.srcRect);
                StretchLinearAt(level, actual, c.dstRect, source, c.srcRect);
                EXPECT_EQ(actual, expected) << c.what << (mode == DrawMode::Blend ? " blended" : "")
                                            << " level " << int(level);
            }
        }
    }
}

// The destination starts left of the target and the source rectangle is a part of the source.
// `Draw` must clip and map both exactly as the reference does.
TEST(LinearFilterFastPath, IsWhatDrawUsesWhenAskedToStretchLinearly) {
    Bitmap32 source = RandomPicture(13, 7, 21);
    Bitmap32 viaDraw(40, 30, 0), direct(40, 30, 0);
    viaDraw.Draw({-3, 2, 37, 29}, {1, 1, 12, 7}, source, StretchFilter::Linear);
    StretchLinearReference(direct, {-3, 2, 37, 29}, source, {1, 1, 12, 7});
    EXPECT_EQ(viaDraw, direct);
}

// A zone plate: rings whose frequency grows with the distance from the top-left corner, up to
// nearly the highest a picture can hold; reduced carelessly it shows rings that are not there.
Bitmap32 ZonePlate(int32_t size) {
    Bitmap32 picture(size, size);
    // The phase is k (x² + y²). Along x it grows by about π x / size per pixel, which reaches π,
    // half a cycle per pixel, at the far edge. For size 256 it is π / 2 at x = 128.
    const double k = 3.14159265358979323846 / (2.0 * size);
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            // The cosine sets a grey level between 0 and 255, the same in all three colour
            // channels.
            auto level = uint8_t(std::lround(127.5 + 127.5 * std::cos(k * (x * x + y * y))));
            picture.SetPixel(x, y, MakeColor32(level, level, level));
        }
    }
    return picture;
}

// The mean of the source over the area each target pixel covers, in real numbers, with the
// source's edge pixels repeated outside it.
Bitmap32 AreaAverage(const Bitmap32& source, const Rect& src, Size target) {
    // Target pixel (tx, ty) covers the source span [x0, x1) by [y0, y1). Every source pixel it
    // touches is weighted by its overlapped area, and the sum is divided by the whole area sx ·
    // sy.
    Bitmap32 out(target.width, target.height);
    const double sx = double(src.Width()) / target.width;
    const double sy = double(src.Height()) / target.height;
    for (int32_t ty = 0; ty < target.height; ++ty) {
        for (int32_t tx = 0; tx < target.width; ++tx) {
            double sum[4] = {};
            const double x0 = src.left + tx * sx, x1 = x0 + sx;
            const double y0 = src.top + ty * sy, y1 = y0 + sy;
            // Floor and ceiling take in the partly covered pixels at both ends. With sx = 301 / 70
            // ≈ 4.3 and tx = 1, the span is 4.3 to 8.6: column 4 weighs 0.7, columns 5 to 7 weigh
            // 1, and column 8 weighs 0.6.
            for (int32_t y = int32_t(std::floor(y0)); y < int32_t(std::ceil(y1)); ++y) {
                const double wy = std::min(y1, y + 1.0) - std::max(y0, double(y));
                for (int32_t x = int32_t(std::floor(x0)); x < int32_t(std::ceil(x1)); ++x) {
                    const double wx = std::min(x1, x + 1.0) - std::max(x0, double(x));
                    // Clamping is to the picture, not to `src`, so parts of a source rectangle
                    // lying outside the picture read the repeated edge pixels.
                    Color32 c = source.Pixel(std::clamp(x, 0, source.Width() - 1),
                                             std::clamp(y, 0, source.Height() - 1));
                    for (int i = 0; i < 4; ++i) {
                        sum[i] += wx * wy * ((c >> (8 * i)) & 255);
                    }
                }
            }
            Color32 p = 0;
            for (int i = 0; i < 4; ++i) {
                // Each channel becomes its weighted mean, rounded to the nearest level.
                p |= Color32(std::lround(sum[i] / (sx * sy))) << (8 * i);
            }
            out.SetPixel(tx, ty, p);
        }
    }
    return out;
}

// This walks `a`'s size and reads `b` at the same coordinates.
int32_t LargestDifference(const Bitmap32& a, const Bitmap32& b) {
    int32_t most = 0;
    for (int32_t y = 0; y < a.Height(); ++y) {
        for (int32_t x = 0; x < a.Width(); ++x) {
            most = std::max(most, LargestChannelDifference(a.Pixel(x, y), b.Pixel(x, y)));
        }
    }
    return most;
}

TEST(SmoothFilter, AZonePlateReducedFourTimesIsItsAreaAverage) {
    const Bitmap32 plate = ZonePlate(256);
    const Bitmap32 reference = AreaAverage(plate, plate.BoundsRect(), {64, 64});
    Bitmap32 smooth(64, 64);
    // A 256-to-64 reduction is a factor of four on each axis. The smooth filter must land within
    // one level of the exact area average everywhere.
    StretchSmooth(smooth, smooth.BoundsRect(), plate, plate.BoundsRect(), DrawMode::Opaque);
    EXPECT_LE(LargestDifference(smooth, reference), 1);
    // The linear filter's two taps skip half the rings and draw others (the fault this filter
    // is there for).
    Bitmap32 linear(64, 64);
    StretchLinear(linear, linear.BoundsRect(), plate, plate.BoundsRect());
    // More than 60 levels away from the average shows the aliasing that the two-tap filter makes.
    EXPECT_GT(LargestDifference(linear, reference), 60);
}

TEST(SmoothFilter, AveragesAreasAtAnyFactorAndKeepsTheLinearFilterOtherwise) {
    struct Case {
        const char* what;
        Size source;
        Rect srcRect;
        Size target;
    };
    const Case reduced[] = {
        {"4.3 times", {301, 215}, {0, 0, 301, 215}, {70, 50}},
        {"three times across only", {90, 40}, {0, 0, 90, 40}, {30, 40}},
        {"part of the source", {120, 90}, {17, 9, 117, 89}, {23, 19}},
        {"a hundred times", {1000, 7}, {0, 0, 1000, 7}, {10, 2}},
    };
    for (const Case& c : reduced) {
        Bitmap32 source = RandomPicture(c.source.width, c.source.height, 3);
        Bitmap32 smooth(c.target.width, c.target.height);
        StretchSmoothReference(smooth, smooth.BoundsRect(), source, c.srcRect, DrawMode::Opaque);
        Bitmap32 reference = AreaAverage(source, c.srcRect, c.target);
        // (Where only one axis is reduced, the other keeps the linear filter, here at 1:1.)
        EXPECT_LE(LargestDifference(smooth, reference), 1) << c.what;
    }
    // Reduced by two or less, or enlarged: exactly the linear filter.
    for (const StretchCase& c : kCases) {
        // Cases reduced more than twice on either axis are skipped. For example, "reduced far
        // below 1" (97 to 5) is skipped. The remaining cases must match the linear filter bit for
        // bit.
        if (c.srcRect.Width() > 2 * c.dstRect.Width() ||
            c.srcRect.Height() > 2 * c.dstRect.Height()) {
            continue;
        }
        Bitmap32 source = RandomPicture(c.source.width, c.source.height, 5);
        Bitmap32 linear = RandomPicture(c.target.width, c.target.height, 9);
        Bitmap32 smooth;
        // Both targets start from the same picture, so pixels outside the destination rectangle
        // compare equal as well.
        smooth.Assign(linear);
        StretchLinearReference(linear, c.dstRect, source, c.srcRect);
        StretchSmoothReference(smooth, c.dstRect, source, c.srcRect, DrawMode::Opaque);
        EXPECT_EQ(smooth, linear) << c.what;
    }
}

TEST(SmoothFilterFastPath, EveryLevelMatchesTheRulePixelForPixel) {
    const StretchCase cases[] = {
        {"reduced both ways", {301, 215}, {0, 0, 301, 215}, {70, 50}, {0, 0, 70, 50}},
        {"reduced across, enlarged down", {90, 5}, {0, 0, 90, 5}, {20, 17}, {0, 0, 20, 17}},
        {"reduced down, kept across", {33, 90}, {0, 0, 33, 90}, {33, 20}, {0, 0, 33, 20}},
        {"reaching outside the target", {200, 150}, {0, 0, 200, 150}, {40, 30}, {-9, -7, 41, 29}},
        {"source rectangle outside the source",
         {100, 80},
         {-30, -20, 130, 100},
         {40, 30},
         {2, 1, 38, 27}},
        {"part of the source", {120, 90}, {17, 9, 117, 89}, {40, 30}, {3, 3, 26, 22}},
        {"one source row", {500, 1}, {0, 0, 500, 1}, {30, 4}, {0, 0, 30, 4}},
        {"a thousand times down", {3, 4000}, {0, 0, 3, 4000}, {5, 4}, {0, 0, 5, 4}},
    };
    std::vector<SimdLevel> levels = LevelsHere();
    // Unlike the linear fast-path test, the scalar level is checked here too.
    levels.push_back(SimdLevel::Scalar);
    for (SimdLevel level : levels) {
        for (const StretchCase& c : cases) {
            for (DrawMode mode : {DrawMode::Opaque, DrawMode::Blend}) {
                Bitmap32 source = RandomPicture(c.source.width, c.source.height, 5);
                // The draw mode is not set on the picture. The mode is passed to both stretch
                // calls directly.
                source.SetMasterAlpha(190);
                Bitmap32 expected = RandomPicture(c.target.width, c.target.height, 9);
                Bitmap32 actual;
                actual.Assign(expected);
                StretchSmoothReference(expected, c.dstRect, source, c.srcRect, mode);
                StretchSmoothAt(level, actual, c.dstRect, source, c.srcRect, mode);
                EXPECT_EQ(actual, expected) << c.what << (mode == DrawMode::Blend ? " blended" : "")
                                            << " level " << int(level);
            }
        }
    }
}

}  // namespace
}  // namespace glimmerbox
