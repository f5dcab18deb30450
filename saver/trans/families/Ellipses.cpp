// Ellipses: the new picture appears through an ellipse (a rounded rectangle whose corners are
// as large as the picture) that grows from the centre, shrinks as a hole, or grows as a half
// ellipse from one edge whose corners then straighten until it is the whole rectangle. Each
// member is the region at progress f.

#include <algorithm>
#include <array>
#include <cmath>

#include "saver/trans/EffectFamilies.h"
#include "saver/trans/families/MaskedReveal.h"
#include "saver/trans/families/MemberGeometry.h"

namespace glimmerbox {

namespace {

using EllipseMember = Region (*)(const MemberGeometry& g, double f);

// The shapes are cut to the picture (or to a canvas a pixel larger, which comes to the same):
// the masked copy does that cutting, as it clips to the picture.

Region Whole(const MemberGeometry& g) {
    return Region(Rect{0, 0, g.W, g.H});
}

// The centred shape with half sizes ceil(s * W) and ceil(s * H).
Region Centred(const MemberGeometry& g, double s) {
    int32_t a = CeilToInt(s * g.W);
    int32_t b = CeilToInt(s * g.H);
    Rect bounds{g.W / 2 - a, g.H / 2 - b, g.W / 2 + a, g.H / 2 + b};
    return Region::RoundRect(bounds, g.W, g.H);
}

// The half ellipse from an edge: its reach along the axis grows over the first two thirds of
// the time (m < 1); then its corners straighten. `extent` is the picture's size along the axis
// plus one, `across` the size across it.
struct EdgeShape {
    int32_t reach;        // ceil(V * m) while growing
    int32_t cornerAlong;  // the corner size along and across the axis
    int32_t cornerAcross;
    bool growing;
};

EdgeShape EdgeShapeAt(int32_t extent, int32_t across, double f) {
    double m = 1.5 * f;
    if (m < 1) {
        return {CeilToInt(extent * m), extent, across, true};
    }
    return {extent, std::max(0, extent - CeilToInt(2.0 * extent * (m - 1))),
            std::max(0, across - CeilToInt(2.0 * across * (m - 1))), false};
}

constexpr std::array<EllipseMember, 6> kMembers = {
    // 71 Ellipse Out.
    [](const MemberGeometry& g, double f) { return Centred(g, 0.75 * f); },
    // 72 Ellipse In: the same shape shrinking, inverted within the picture: the new picture
    // outside it.
    [](const MemberGeometry& g, double f) {
        return Centred(g, 0.75 * (1 - f)).Combine(Whole(g), RegionOp::Xor);
    },
    // 73 Ellipse From Left.
    [](const MemberGeometry& g, double f) {
        int32_t v = g.W + 1;
        EdgeShape s = EdgeShapeAt(v, g.H, f);
        Rect bounds = s.growing ? Rect{-s.reach, 0, s.reach, g.H + 1} : Rect{-v, 0, v, g.H + 1};
        return Region::RoundRect(bounds, s.cornerAlong, s.cornerAcross);
    },
    // 74 Ellipse From Right.
    [](const MemberGeometry& g, double f) {
        int32_t v = g.W + 1;
        EdgeShape s = EdgeShapeAt(v, g.H, f);
        Rect bounds =
            s.growing ? Rect{v - s.reach, 0, v + s.reach, g.H + 1} : Rect{0, 0, 2 * v, g.H + 1};
        return Region::RoundRect(bounds, s.cornerAlong, s.cornerAcross);
    },
    // 75 Ellipse From Up.
    [](const MemberGeometry& g, double f) {
        int32_t v = g.H + 1;
        EdgeShape s = EdgeShapeAt(v, g.W, f);
        Rect bounds = s.growing ? Rect{0, -s.reach, g.W + 1, s.reach} : Rect{0, -v, g.W + 1, v};
        return Region::RoundRect(bounds, s.cornerAcross, s.cornerAlong);
    },
    // 76 Ellipse From Bottom.
    [](const MemberGeometry& g, double f) {
        int32_t v = g.H + 1;
        EdgeShape s = EdgeShapeAt(v, g.W, f);
        Rect bounds =
            s.growing ? Rect{0, v - s.reach, g.W + 1, v + s.reach} : Rect{0, 0, g.W + 1, 2 * v};
        return Region::RoundRect(bounds, s.cornerAcross, s.cornerAlong);
    },
};

}  // namespace

void RunEllipses(TTransThread& t, int32_t member) {
    if (NothingToDraw(t) || member < 1 || member > int32_t(kMembers.size())) {
        return;
    }
    EllipseMember region = kMembers[size_t(member - 1)];
    MemberGeometry g = GeometryOf(t);
    MaskedReveal reveal(t, MaskShapes::Growing);
    double f = 0;
    while (f < 1 && !t.StopRequested()) {
        f = t.Progress();
        reveal.DrawFrame(region(g, f));
        t.PresentFrame();
        t.Pause(2);
    }
}

}  // namespace glimmerbox
