// Triangle masks: the new picture appears through a union of triangles rebuilt from the
// progress every frame: diagonals, propellers, clock hands, a star, a window washer, a grid of
// small triangles, quarter clocks and diamonds. Every member is the list of its triangles at
// progress f; lengths are rounded up after multiplying by f. The clocks keep only the quarter
// being swept and the one just completed in the region: the earlier quarters are already in
// Scratch.
//
// Chaos Star is step-driven instead: 256 frames whatever the duration, each adding a triangle
// from the centre that turns by a radian per step and grows, the pauses spreading the frames
// over the remaining time.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "saver/trans/EffectFamilies.h"
#include "saver/trans/families/MaskedReveal.h"
#include "saver/trans/families/MemberGeometry.h"

namespace glimmerbox {

namespace {

using Triangle = std::array<Point, 3>;
using Triangles = std::vector<Triangle>;
using TriangleMember = Triangles (*)(const MemberGeometry& g, double f);

// A length of the picture scaled by the progress, rounded up.
int32_t Scaled(double length, double f) {
    return CeilToInt(length * f);
}

Point Centre(const MemberGeometry& g) {
    return {g.W / 2, g.H / 2};
}

// The quarter clocks: L = ceil((W + H) f) travels along two edges in turn.
int32_t CornerTravel(const MemberGeometry& g, double f) {
    return Scaled(double(g.W) + g.H, f);
}

constexpr int32_t kChaosStarMember = 9;  // 85 within the family
constexpr int32_t kChaosStarSteps = 256;

constexpr std::array<TriangleMember, 19> kMembers = {
    // 77-80 Diagonal Unfold from a corner.
    [](const MemberGeometry& g, double f) {
        return Triangles{{{{0, 0}, {0, Scaled(2.0 * g.H, f)}, {Scaled(2.0 * g.W, f), 0}}}};
    },
    [](const MemberGeometry& g, double f) {
        return Triangles{
            {{{g.W, 0}, {g.W, Scaled(2.0 * g.H, f)}, {g.W - Scaled(2.0 * g.W, f), 0}}}};
    },
    [](const MemberGeometry& g, double f) {
        return Triangles{
            {{{g.W, g.H}, {g.W, g.H - Scaled(2.0 * g.H, f)}, {g.W - Scaled(2.0 * g.W, f), g.H}}}};
    },
    [](const MemberGeometry& g, double f) {
        return Triangles{
            {{{0, g.H}, {0, g.H - Scaled(2.0 * g.H, f)}, {Scaled(2.0 * g.W, f), g.H}}}};
    },
    // 81 Propeller Clockwise.
    [](const MemberGeometry& g, double f) {
        Point c = Centre(g);
        int32_t x = Scaled(g.W, f);
        int32_t y = Scaled(g.H, f);
        return Triangles{{{{0, 0}, c, {x, 0}}},
                         {{{0, g.H}, c, {0, g.H - y}}},
                         {{{g.W, g.H}, c, {g.W - x, g.H}}},
                         {{{g.W, 0}, c, {g.W, y}}}};
    },
    // 82 Propeller Counter-Clockwise.
    [](const MemberGeometry& g, double f) {
        Point c = Centre(g);
        int32_t x = Scaled(g.W, f);
        int32_t y = Scaled(g.H, f);
        return Triangles{{{{g.W, 0}, c, {g.W - x, 0}}},
                         {{{0, 0}, c, {0, y}}},
                         {{{0, g.H}, c, {x, g.H}}},
                         {{{g.W, g.H}, c, {g.W, g.H - y}}}};
    },
    // 83 Clock: a hand from the centre sweeping the edges clockwise from the top-left corner.
    [](const MemberGeometry& g, double f) {
        Point c = Centre(g);
        if (f <= 0.25) {
            return Triangles{{{{0, 0}, c, {Scaled(4.0 * g.W, f), 0}}}};
        }
        if (f <= 0.5) {
            return Triangles{{{{0, 0}, c, {g.W, 0}}},
                             {{{g.W, 0}, c, {g.W, Scaled(4.0 * g.H, f - 0.25)}}}};
        }
        if (f <= 0.75) {
            return Triangles{{{{g.W, 0}, c, {g.W, g.H}}},
                             {{{g.W, g.H}, c, {g.W - Scaled(4.0 * g.W, f - 0.5), g.H}}}};
        }
        return Triangles{{{{g.W, g.H}, c, {0, g.H}}},
                         {{{0, g.H}, c, {0, g.H - Scaled(4.0 * g.H, f - 0.75)}}}};
    },
    // 84 Clock Counter-Clockwise.
    [](const MemberGeometry& g, double f) {
        Point c = Centre(g);
        if (f <= 0.25) {
            return Triangles{{{{0, 0}, c, {0, Scaled(4.0 * g.H, f)}}}};
        }
        if (f <= 0.5) {
            return Triangles{{{{0, 0}, c, {0, g.H}}},
                             {{{0, g.H}, c, {Scaled(4.0 * g.W, f - 0.25), g.H}}}};
        }
        if (f <= 0.75) {
            return Triangles{{{{0, g.H}, c, {g.W, g.H}}},
                             {{{g.W, g.H}, c, {g.W, g.H - Scaled(4.0 * g.H, f - 0.5)}}}};
        }
        return Triangles{{{{g.W, g.H}, c, {g.W, 0}}},
                         {{{g.W, 0}, c, {g.W - Scaled(4.0 * g.W, f - 0.75), 0}}}};
    },
    // 85 Chaos Star: step-driven, see RunChaosStar.
    [](const MemberGeometry&, double) { return Triangles{}; },
    // 86 Window Washer.
    [](const MemberGeometry& g, double f) {
        int32_t x = Scaled(g.W, f);
        int32_t y = Scaled(g.H, f);
        return Triangles{{{{0, 0}, {0, g.H}, {x, g.H - y}}},
                         {{{g.W, g.H}, {g.W, 0}, {g.W - x, y}}}};
    },
    // 87 Triangles: a right triangle at the corner of every sixth of the picture, its legs
    // growing to a third of the picture.
    [](const MemberGeometry& g, double f) {
        Triangles triangles;
        int32_t legX = CeilToInt(g.W * f / 3);
        int32_t legY = CeilToInt(g.H * f / 3);
        for (int32_t i = 0; i <= 6; ++i) {
            for (int32_t j = 0; j <= 6; ++j) {
                int32_t x = i * g.W / 6;
                int32_t y = j * g.H / 6;
                triangles.push_back({{{x, y}, {x, y + legY}, {x + legX, y}}});
            }
        }
        return triangles;
    },
    // 88 Quarter Clock To Bottom Right.
    [](const MemberGeometry& g, double f) {
        int32_t l = CornerTravel(g, f);
        if (l <= g.W) {
            return Triangles{{{{0, 0}, {0, g.H}, {l, 0}}}};
        }
        return Triangles{{{{0, 0}, {0, g.H}, {g.W, 0}}}, {{{g.W, 0}, {0, g.H}, {g.W, l - g.W}}}};
    },
    // 89 Quarter Clock To Up Left 1.
    [](const MemberGeometry& g, double f) {
        int32_t l = CornerTravel(g, f);
        if (l <= g.H) {
            return Triangles{{{{g.W, g.H}, {0, g.H}, {g.W, g.H - l}}}};
        }
        return Triangles{{{{0, g.H}, {g.W, g.H}, {g.W, 0}}},
                         {{{g.W, 0}, {0, g.H}, {g.W - (l - g.H), 0}}}};
    },
    // 90 Quarter Clock To Up Left 2.
    [](const MemberGeometry& g, double f) {
        int32_t l = CornerTravel(g, f);
        if (l <= g.W) {
            return Triangles{{{{g.W, g.H}, {g.W, 0}, {g.W - l, g.H}}}};
        }
        return Triangles{{{{g.W, g.H}, {g.W, 0}, {0, g.H}}},
                         {{{0, g.H}, {g.W, 0}, {0, g.H - (l - g.W)}}}};
    },
    // 91 Quarter Clock To Bottom Left.
    [](const MemberGeometry& g, double f) {
        int32_t l = CornerTravel(g, f);
        if (l <= g.H) {
            return Triangles{{{{0, 0}, {g.W, 0}, {0, l}}}};
        }
        return Triangles{{{{g.W, 0}, {0, 0}, {0, g.H}}}, {{{0, g.H}, {g.W, 0}, {l - g.H, g.H}}}};
    },
    // 92 Diamond In: the four corners grow toward the centre.
    [](const MemberGeometry& g, double f) {
        int32_t x = Scaled(g.W, f);
        int32_t y = Scaled(g.H, f);
        return Triangles{{{{0, 0}, {0, y}, {x, 0}}},
                         {{{g.W, 0}, {g.W, y}, {g.W - x, 0}}},
                         {{{g.W, g.H}, {g.W, g.H - y}, {g.W - x, g.H}}},
                         {{{0, g.H}, {0, g.H - y}, {x, g.H}}}};
    },
    // 93 Diamond Out: a diamond grows from the centre.
    [](const MemberGeometry& g, double f) {
        Point c = Centre(g);
        int32_t x = Scaled(g.W, f);
        int32_t y = Scaled(g.H, f);
        return Triangles{{{c, {c.x, c.y - y}, {c.x - x, c.y}}},
                         {{c, {c.x, c.y - y}, {c.x + x, c.y}}},
                         {{c, {c.x, c.y + y}, {c.x + x, c.y}}},
                         {{c, {c.x, c.y + y}, {c.x - x, c.y}}}};
    },
    // 94 Diagonal Unfold From Corners 1 (top left and bottom right).
    [](const MemberGeometry& g, double f) {
        int32_t x = Scaled(g.W, f);
        int32_t y = Scaled(g.H, f);
        return Triangles{{{{0, 0}, {0, y}, {x, 0}}},
                         {{{g.W, g.H}, {g.W, g.H - y}, {g.W - x, g.H}}}};
    },
    // 95 Diagonal Unfold From Corners 2 (top right and bottom left).
    [](const MemberGeometry& g, double f) {
        int32_t x = Scaled(g.W, f);
        int32_t y = Scaled(g.H, f);
        return Triangles{{{{g.W, 0}, {g.W, y}, {g.W - x, 0}}},
                         {{{0, g.H}, {0, g.H - y}, {x, g.H}}}};
    },
};

// The triangles as shapes to place: triangles that are moved copies of one another (the grid
// of Triangles) share one shape, placed at each one's first corner. The corners are whole
// pixels, so a moved copy covers exactly the moved pixels.
struct TriangleShapes {
    std::vector<Region> shapes;
    std::vector<Triangle> forms;  // each shape's triangle with its first corner at (0, 0)
    std::vector<PlacedShape> placements;
};

void Place(const Triangles& triangles, TriangleShapes& out) {
    out.shapes.clear();
    out.forms.clear();
    out.placements.clear();
    for (const Triangle& triangle : triangles) {
        Point at = triangle[0];
        Triangle form{{{0, 0},
                       {triangle[1].x - at.x, triangle[1].y - at.y},
                       {triangle[2].x - at.x, triangle[2].y - at.y}}};
        auto same = std::find(out.forms.begin(), out.forms.end(), form);
        size_t index = size_t(same - out.forms.begin());
        if (same == out.forms.end()) {
            out.forms.push_back(form);
            out.shapes.push_back(Region::Polygon(form, FillRule::Winding));
        }
        out.placements.push_back({index, at});
    }
}

void RunChaosStar(TTransThread& t, const MemberGeometry& g) {
    MaskedReveal reveal(t, MaskShapes::Growing);
    Point c = Centre(g);
    int32_t pause = 2;
    int32_t i = 0;
    double f = 0;
    while (f < 1 && !t.StopRequested()) {
        if (i < kChaosStarSteps) {
            pause = FloorToInt(g.D * (1 - t.Progress()) / (kChaosStarSteps - i));
        } else {
            pause = 2;
        }
        ++i;
        f = double(i) / kChaosStarSteps;
        // The horizontal reach is scaled by the height and the vertical one by the width.
        auto at = [&](double angle) {
            return Point{c.x + RoundHalfEven(std::cos(angle) * i * g.H / kChaosStarSteps),
                         c.y + RoundHalfEven(std::sin(angle) * i * g.W / kChaosStarSteps)};
        };
        Triangle star{{c, at(i), at(i + std::numbers::pi / 2)}};
        reveal.DrawFrame(Region::Polygon(star, FillRule::Winding));
        t.PresentFrame();
        t.Pause(pause);
    }
}

}  // namespace

void RunTriangles(TTransThread& t, int32_t member) {
    if (NothingToDraw(t) || member < 1 || member > int32_t(kMembers.size())) {
        return;
    }
    MemberGeometry g = GeometryOf(t);
    if (member == kChaosStarMember) {
        RunChaosStar(t, g);
        return;
    }
    TriangleMember triangles = kMembers[size_t(member - 1)];
    MaskedReveal reveal(t, MaskShapes::Growing);
    TriangleShapes placed;
    double f = 0;
    while (f < 1 && !t.StopRequested()) {
        f = t.Progress();
        Place(triangles(g, f), placed);
        reveal.DrawFrame(placed.shapes, placed.placements);
        t.PresentFrame();
        t.Pause(2);
    }
}

}  // namespace glimmerbox
