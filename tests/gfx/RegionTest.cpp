// Regions: GDI's coverage at pixel centres checked against plain per-pixel predicates written
// with exact integer arithmetic, the combining operations against per-pixel logic, and the
// fills and masked copies that paint with them.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "gfx/regions/Region.h"
#include "gfx/regions/RegionDrawing.h"
#include "tests/support/GoldenImage.h"

namespace glimmerbox {
namespace {

// Winding number of the centre of pixel (x, y): edges crossing the line y + 1/2 (upper end
// included, lower end not) at or left of x + 1/2, compared in exact integers.
int32_t WindingAt(const std::vector<Point>& polygon, int32_t x, int32_t y) {
    int32_t winding = 0;
    for (size_t k = 0; k < polygon.size(); ++k) {
        Point p = polygon[k];
        Point q = polygon[(k + 1) % polygon.size()];
        if (p.y == q.y) {
            continue;
        }
        int32_t direction = q.y > p.y ? 1 : -1;
        if (direction < 0) {
            std::swap(p, q);
        }
        if (y < p.y || y >= q.y) {
            continue;
        }
        // Crossing x = p.x + (y + 1/2 - p.y) (q.x - p.x) / (q.y - p.y) <= x + 1/2, times 2 dy.
        int64_t dy = int64_t(q.y) - p.y;
        int64_t crossing =
            2 * int64_t(p.x) * dy + (2 * int64_t(y) + 1 - 2 * int64_t(p.y)) * (int64_t(q.x) - p.x);
        if (crossing <= (2 * int64_t(x) + 1) * dy) {
            winding += direction;
        }
    }
    return winding;
}

bool PolygonCovers(const std::vector<Point>& polygon, FillRule rule, int32_t x, int32_t y) {
    int32_t w = WindingAt(polygon, x, y);
    return rule == FillRule::Winding ? w != 0 : (w & 1) != 0;
}

// The inscribed ellipse in integers: ((2x + 1 - (l + r)) / w)^2 + ((2y + 1 - (t + b)) / h)^2 <= 1.
bool EllipseCovers(const Rect& r, int32_t x, int32_t y) {
    int64_t w = r.Width(), h = r.Height();
    int64_t dx = 2 * int64_t(x) + 1 - (int64_t(r.left) + r.right);
    int64_t dy = 2 * int64_t(y) + 1 - (int64_t(r.top) + r.bottom);
    return dx * dx * h * h + dy * dy * w * w <= w * w * h * h;
}

// A rounded rectangle in integers: inside the rectangle and, in a corner zone, inside that
// corner's ellipse (all doubled so that the half-pixel centres are whole numbers).
bool RoundRectCovers(const Rect& r, int32_t cw, int32_t ch, int32_t x, int32_t y) {
    if (!r.Contains(x, y)) {
        return false;
    }
    int64_t w = std::min(cw, r.Width()), h = std::min(ch, r.Height());
    int64_t px = 2 * int64_t(x) + 1, py = 2 * int64_t(y) + 1;
    int64_t left = 2 * int64_t(r.left) + w, right = 2 * int64_t(r.right) - w;
    int64_t top = 2 * int64_t(r.top) + h, bottom = 2 * int64_t(r.bottom) - h;
    int64_t dx = px < left ? left - px : (px > right ? px - right : 0);
    int64_t dy = py < top ? top - py : (py > bottom ? py - bottom : 0);
    if (dx == 0 || dy == 0) {
        return dy * dy * w * w <= w * w * h * h && dx * dx * h * h <= w * w * h * h;
    }
    return dx * dx * h * h + dy * dy * w * w <= w * w * h * h;
}

template <typename Predicate>
void ExpectSameCoverage(const Region& region, const Rect& window, Predicate covers,
                        const std::string& what) {
    int64_t mismatches = 0;
    for (int32_t y = window.top; y < window.bottom; ++y) {
        for (int32_t x = window.left; x < window.right; ++x) {
            if (region.Contains(x, y) != covers(x, y) && ++mismatches <= 5) {
                ADD_FAILURE() << what << ": pixel " << x << "," << y << " region "
                              << region.Contains(x, y);
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << what;
}

TEST(RegionCoverage, FollowsGdiForRectanglesAndTheSmallestEllipse) {
    EXPECT_EQ(Region(Rect{0, 0, 10, 10}).Area(), 100);
    EXPECT_EQ(Region(Rect{-3, 5, 7, 15}).Area(), 100);
    EXPECT_EQ(Region::Ellipse({0, 0, 1, 1}).Area(), 1);
    EXPECT_TRUE(Region::Ellipse({0, 0, 1, 1}).Contains(0, 0));
    EXPECT_EQ(Region::Ellipse({0, 0, 2, 2}).Area(), 4);
    EXPECT_EQ(Region::Ellipse({5, 5, 5, 9}).Area(), 0);
    const Point square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_EQ(Region::Polygon(square).Area(), 100);
    EXPECT_EQ(Region::Polygon(square).Bounds(), (Rect{0, 0, 10, 10}));
    // Centres exactly on the diagonal belong to the left side only: 9 + 8 + ... + 0.
    const Point triangle[] = {{0, 0}, {10, 0}, {0, 10}};
    EXPECT_EQ(Region::Polygon(triangle).Area(), 45);
}

TEST(RegionCoverage, PolygonsMatchTheWindingReference) {
    const std::vector<std::vector<Point>> polygons = {
        {{0, 0}, {17, 3}, {5, 13}},                     // triangle
        {{3, 1}, {1, 14}, {18, 9}},                     // the other way round
        {{0, 0}, {20, 0}, {20, 16}, {10, 6}, {0, 16}},  // concave
        {{10, 0}, {13, 19}, {0, 6}, {20, 6}, {7, 19}},  // self-crossing star
        {{-6, -4}, {30, 2}, {4, 25}},                   // reaching past the window
        {{2, 2}, {2, 2}, {9, 2}, {9, 2}, {5, 12}},      // repeated points
        {{0, 0}, {16, 0}, {16, 16}, {0, 16}, {0, 0}, {8, 4}, {12, 12}, {4, 12}, {8, 4}},  // hole
    };
    for (size_t i = 0; i < polygons.size(); ++i) {
        for (FillRule rule : {FillRule::Winding, FillRule::Alternate}) {
            Region region = Region::Polygon(polygons[i], rule);
            ExpectSameCoverage(
                region, {-8, -8, 34, 30},
                [&](int32_t x, int32_t y) { return PolygonCovers(polygons[i], rule, x, y); },
                "polygon " + std::to_string(i) +
                    (rule == FillRule::Winding ? " winding" : " alternate"));
        }
    }
}

TEST(RegionCoverage, EllipsesAndRoundedRectanglesMatchTheIntegerReference) {
    const Rect boxes[] = {{0, 0, 1, 1},   {0, 0, 3, 1},   {0, 0, 2, 7}, {-4, 3, 17, 12},
                          {0, 0, 16, 16}, {5, 2, 20, 23}, {1, 1, 30, 4}};
    for (const Rect& box : boxes) {
        ExpectSameCoverage(
            Region::Ellipse(box), {-6, -2, 34, 27},
            [&](int32_t x, int32_t y) { return EllipseCovers(box, x, y); }, "ellipse");
        for (Size corner : {Size{0, 0}, Size{4, 4}, Size{6, 3}, Size{200, 200}}) {
            Region region = Region::RoundRect(box, corner.width, corner.height);
            ExpectSameCoverage(
                region, {-6, -2, 34, 27},
                [&](int32_t x, int32_t y) {
                    return corner.width == 0
                               ? box.Contains(x, y)
                               : RoundRectCovers(box, corner.width, corner.height, x, y);
                },
                "round rect " + std::to_string(corner.width) + "x" + std::to_string(corner.height));
        }
    }
    // A corner as large as the rectangle makes the ellipse; corner 0 the rectangle.
    EXPECT_EQ(Region::RoundRect({2, 3, 19, 11}, 500, 500), Region::Ellipse({2, 3, 19, 11}));
    EXPECT_EQ(Region::RoundRect({2, 3, 19, 11}, 0, 5), Region(Rect{2, 3, 19, 11}));
}

TEST(RegionCombine, OperationsMatchPerPixelLogicAndKeepOneForm) {
    std::mt19937 random(5);
    auto randomRegion = [&]() {
        Region region;
        for (int i = 0; i < 4; ++i) {
            int32_t l = int32_t(random() % 20) - 2, t = int32_t(random() % 20) - 2;
            Rect r{l, t, l + 1 + int32_t(random() % 12), t + 1 + int32_t(random() % 12)};
            region |= (i % 2 == 0) ? Region(r) : Region::Ellipse(r);
        }
        return region;
    };
    for (int round = 0; round < 40; ++round) {
        Region a = randomRegion(), b = randomRegion();
        const std::pair<RegionOp, bool (*)(bool, bool)> ops[] = {
            {RegionOp::Union, [](bool p, bool q) { return p || q; }},
            {RegionOp::Intersect, [](bool p, bool q) { return p && q; }},
            {RegionOp::Xor, [](bool p, bool q) { return p != q; }},
            {RegionOp::Difference, [](bool p, bool q) { return p && !q; }},
        };
        for (const auto& entry : ops) {
            RegionOp op = entry.first;
            bool (*logic)(bool, bool) = entry.second;
            Region c = a.Combine(b, op);
            ExpectSameCoverage(
                c, {-4, -4, 36, 36},
                [&](int32_t x, int32_t y) { return logic(a.Contains(x, y), b.Contains(x, y)); },
                "op " + std::to_string(int(op)));
        }
    }
    // Two halves united are the whole, in the same form.
    Region halves = Region(Rect{0, 0, 5, 8});
    halves |= Region(Rect{5, 0, 10, 8});
    EXPECT_EQ(halves, Region(Rect{0, 0, 10, 8}));
    Region rows = Region(Rect{0, 0, 10, 3});
    rows |= Region(Rect{0, 3, 10, 8});
    EXPECT_EQ(rows, Region(Rect{0, 0, 10, 8}));
    Region none = Region(Rect{0, 0, 10, 8});
    none ^= Region(Rect{0, 0, 10, 8});
    EXPECT_TRUE(none.Empty());
    Region moved = Region::Ellipse({0, 0, 6, 4});
    moved.Offset(10, -3);
    EXPECT_EQ(moved, Region::Ellipse({10, -3, 16, 1}));
}

TEST(RegionDrawing, FillsAndCopiesOnlyInsideTheRegionAndThePicture) {
    // A small picture, and one whose region is large enough for the copy to be shared out over
    // two cores: an ellipse partly outside it and a rectangle over its lower right corner.
    struct Case {
        int32_t width;
        int32_t height;
    };
    for (const Case c : {Case{12, 10}, Case{3000, 2500}}) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        Bitmap32 source(c.width, c.height);
        for (int32_t y = 0; y < c.height; ++y) {
            for (int32_t x = 0; x < c.width; ++x) {
                source.SetPixel(x, y, MakeColor32(uint8_t(x), uint8_t(y), uint8_t(x >> 8), 200));
            }
        }
        const int32_t w = c.width;
        const int32_t h = c.height;
        Region region = Region::Ellipse({-w / 4, -h / 5, w * 3 / 4, h * 4 / 5});
        region |= Region(Rect{w * 2 / 3, h * 3 / 5, w * 5 / 2, h * 3});
        Bitmap32 target(w, h, 0xFF000000u);
        CopyThroughRegion(target, source, region);
        Bitmap32 filled(w, h, 0xFF000000u);
        FillRegion(filled, region, 0xFF00FF00u);
        // Which pixels lie inside, run by run; on the small picture also pixel by pixel.
        std::vector<uint8_t> insideMask(size_t(w) * size_t(h), 0);
        region.ForEachRunIn({0, 0, w, h}, [&](int32_t y, int32_t left, int32_t right) {
            std::fill_n(insideMask.begin() + ptrdiff_t(size_t(y) * size_t(w) + size_t(left)),
                        right - left, uint8_t(1));
        });
        int64_t wrong = 0;
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                const bool inside = insideMask[size_t(y) * size_t(w) + size_t(x)] != 0;
                if (w * h < 1000) {
                    EXPECT_EQ(inside, region.Contains(x, y)) << x << "," << y;
                }
                if (target.Pixel(x, y) != (inside ? source.Pixel(x, y) : 0xFF000000u) ||
                    filled.Pixel(x, y) != (inside ? 0xFF00FF00u : 0xFF000000u)) {
                    ADD_FAILURE_AT(__FILE__, __LINE__) << "at " << x << "," << y;
                    if (++wrong == 5) {
                        return;
                    }
                }
            }
        }
    }
    Bitmap32 framed(6, 5, 0);
    FrameRect(framed, {1, 1, 5, 4}, 0xFFFFFFFFu);
    int32_t lit = 0;
    for (Color32 p : framed.Pixels()) {
        lit += p != 0 ? 1 : 0;
    }
    EXPECT_EQ(lit, 10);  // a 4 x 3 outline
    EXPECT_EQ(framed.Pixel(2, 2), 0u);
}

TEST(RegionDrawing, ShapesLookAsTheGoldenPicture) {
    Bitmap32 picture(64, 48, 0xFF202020u);
    FillEllipse(picture, {2, 2, 30, 20}, 0xFFE04040u);
    FillRoundRect(picture, {34, 2, 62, 20}, 12, 8, 0xFF40E040u);
    const Point star[] = {{16, 22}, {22, 46}, {4, 30}, {28, 30}, {10, 46}};
    FillPolygon(picture, star, 0xFF4080FFu, FillRule::Alternate);
    const Point triangle[] = {{34, 46}, {62, 24}, {62, 46}};
    FillPolygon(picture, triangle, 0xFFFFE040u);
    FillEllipse(picture, {40, 26, 41, 27}, 0xFFFFFFFFu);
    FrameRect(picture, {0, 0, 64, 48}, 0xFFFFFFFFu);
    EXPECT_TRUE(testing::MatchesGolden(picture, "gfx/regions", {0, 0.0}));
}

}  // namespace
}  // namespace glimmerbox
