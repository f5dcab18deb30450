// Unfolds: growing areas reveal the new picture where it stands. Each member is a list of
// sweeping rectangles (start and end position, the size swept along, whether each step covers
// everything from the start); the common fold loop drives them.

#include <array>
#include <cmath>

#include "saver/trans/EffectFamilies.h"
#include "saver/trans/families/FoldLoop.h"
#include "saver/trans/families/MemberGeometry.h"

namespace glimmerbox {

namespace {

using UnfoldMember = FoldPlan (*)(const MemberGeometry& g);

constexpr SweepCover kBand = SweepCover::Band;
constexpr SweepCover kCum = SweepCover::FromStart;

SweepSpec Sweep(Point from, Point to, int32_t sweepW, int32_t sweepH, SweepCover cover,
                int32_t durationMs) {
    return {from, to, sweepW, sweepH, cover, durationMs};
}

FoldPlan Sweeps(std::initializer_list<SweepSpec> sweeps) {
    return {{}, sweeps, 2};
}

int32_t HalfUp(int32_t extent) {
    return CeilToInt(extent / 2.0);
}
int32_t HalfDown(int32_t extent) {
    return FloorToInt(extent / 2.0);
}
int32_t TenthUp(int32_t extent) {
    return CeilToInt(extent / 10.0);
}
// Ten lines across the picture, at round(extent * k / 10).
int32_t TenthAt(int32_t extent, int32_t k) {
    return RoundHalfEven(double(extent) * k / 10);
}
// Line k of ten finishes at its own tenth of the duration.
int32_t TenthOfDuration(int32_t duration, int32_t k) {
    return int32_t(int64_t(k + 1) * duration / 10);
}

constexpr std::array<UnfoldMember, 20> kMembers = {
    // 23-26: from one side.
    [](const MemberGeometry& g) {
        return Sweeps({Sweep({0, 0}, {g.W, 0}, 0, g.H, kBand, g.D)});
    },
    [](const MemberGeometry& g) {
        return Sweeps({Sweep({g.W, 0}, {0, 0}, 0, g.H, kBand, g.D)});
    },
    [](const MemberGeometry& g) {
        return Sweeps({Sweep({0, 0}, {0, g.H}, g.W, 0, kBand, g.D)});
    },
    [](const MemberGeometry& g) {
        return Sweeps({Sweep({0, g.H}, {0, 0}, g.W, 0, kBand, g.D)});
    },
    // 27-30: from a corner, each step covering everything from the corner.
    [](const MemberGeometry& g) {
        return Sweeps({Sweep({0, 0}, {g.W, g.H}, 0, 0, kCum, g.D)});
    },
    [](const MemberGeometry& g) {
        return Sweeps({Sweep({g.W, 0}, {0, g.H}, 0, 0, kCum, g.D)});
    },
    [](const MemberGeometry& g) {
        return Sweeps({Sweep({g.W, g.H}, {0, 0}, 0, 0, kCum, g.D)});
    },
    [](const MemberGeometry& g) {
        return Sweeps({Sweep({0, g.H}, {g.W, 0}, 0, 0, kCum, g.D)});
    },
    // 31 Unfold From Both Sides.
    [](const MemberGeometry& g) {
        return Sweeps({Sweep({0, 0}, {HalfUp(g.W), 0}, 0, g.H, kBand, g.D),
                       Sweep({g.W, 0}, {HalfDown(g.W), 0}, 0, g.H, kBand, g.D)});
    },
    // 32 Unfold From Middle To Sides.
    [](const MemberGeometry& g) {
        return Sweeps({Sweep({HalfUp(g.W), 0}, {0, 0}, 0, g.H, kBand, g.D),
                       Sweep({HalfDown(g.W), 0}, {g.W, 0}, 0, g.H, kBand, g.D)});
    },
    // 33 Unfold From All Corners.
    [](const MemberGeometry& g) {
        Point centre{g.W / 2, g.H / 2};
        return Sweeps(
            {Sweep({0, 0}, centre, 0, 0, kCum, g.D), Sweep({0, g.H}, centre, 0, 0, kCum, g.D),
             Sweep({g.W, 0}, centre, 0, 0, kCum, g.D), Sweep({g.W, g.H}, centre, 0, 0, kCum, g.D)});
    },
    // 34 Unfolding Iris: four quarters, each swept along the edge it touches.
    [](const MemberGeometry& g) {
        int32_t wu = HalfUp(g.W);
        int32_t wd = HalfDown(g.W);
        int32_t hu = HalfUp(g.H);
        int32_t hd = HalfDown(g.H);
        return Sweeps({Sweep({0, 0}, {wu, 0}, 0, hu, kBand, g.D),
                       Sweep({g.W, hd}, {wd, hd}, 0, hu, kBand, g.D),
                       Sweep({wd, 0}, {wd, hu}, wu, 0, kBand, g.D),
                       Sweep({0, g.H}, {0, hd}, wu, 0, kBand, g.D)});
    },
    // 35 Unfolding Vertical Jaws.
    [](const MemberGeometry& g) {
        FoldPlan plan;
        for (int32_t k = 0; k < 10; ++k) {
            int32_t x = TenthAt(g.W, k);
            Point top{x, 0};
            Point bottom{x, g.H};
            plan.sweeps.push_back(k % 2 == 0 ? Sweep(top, bottom, TenthUp(g.W), 0, kBand, g.D)
                                             : Sweep(bottom, top, TenthUp(g.W), 0, kBand, g.D));
        }
        return plan;
    },
    // 36 Unfolding Falling Columns: column k starts (H/2)k above the top and reaches the
    // bottom at its own tenth of the duration.
    [](const MemberGeometry& g) {
        FoldPlan plan;
        for (int32_t k = 0; k < 10; ++k) {
            int32_t x = TenthAt(g.W, k);
            plan.sweeps.push_back(Sweep({x, RoundHalfEven(-(g.H / 2.0) * k)}, {x, g.H},
                                        TenthUp(g.W), 0, kBand, TenthOfDuration(g.D, k)));
        }
        return plan;
    },
    // 37 Unfolding Horizontal Jaws.
    [](const MemberGeometry& g) {
        FoldPlan plan;
        for (int32_t k = 0; k < 10; ++k) {
            int32_t y = TenthAt(g.H, k);
            Point left{0, y};
            Point right{g.W, y};
            plan.sweeps.push_back(k % 2 == 0 ? Sweep(left, right, 0, TenthUp(g.H), kBand, g.D)
                                             : Sweep(right, left, 0, TenthUp(g.H), kBand, g.D));
        }
        return plan;
    },
    // 38 Unfolding Horizontal Columns.
    [](const MemberGeometry& g) {
        FoldPlan plan;
        for (int32_t k = 0; k < 10; ++k) {
            int32_t y = TenthAt(g.H, k);
            plan.sweeps.push_back(Sweep({RoundHalfEven(-(g.W / 2.0) * k), y}, {g.W, y}, 0,
                                        TenthUp(g.H), kBand, TenthOfDuration(g.D, k)));
        }
        return plan;
    },
    // 39 Vertical Two Part Unfold.
    [](const MemberGeometry& g) {
        int32_t wd = HalfDown(g.W);
        return Sweeps({Sweep({0, 0}, {0, g.H}, HalfUp(g.W), 0, kBand, g.D),
                       Sweep({wd, g.H}, {wd, 0}, HalfUp(g.W), 0, kBand, g.D)});
    },
    // 40 Horizontal Two Part Unfold.
    [](const MemberGeometry& g) {
        int32_t hd = HalfDown(g.H);
        return Sweeps({Sweep({0, 0}, {g.W, 0}, 0, HalfUp(g.H), kBand, g.D),
                       Sweep({g.W, hd}, {0, hd}, 0, HalfUp(g.H), kBand, g.D)});
    },
    // 41 Unfolding Columns Horizontally: ten rows from the left, each stopping short of the
    // right edge by its own tenth, and ten from the right filling in behind them.
    [](const MemberGeometry& g) {
        FoldPlan plan;
        int32_t thickness = TenthUp(g.H);
        for (int32_t k = 0; k < 10; ++k) {
            int32_t y = g.H * k / 10;
            plan.sweeps.push_back(Sweep({RoundHalfEven(-k * g.W / 4.0), y},
                                        {CeilToInt(g.W - (g.W / 10.0) * k), y}, 0, thickness, kBand,
                                        g.D));
        }
        for (int32_t j = 1; j <= 10; ++j) {
            int32_t y = g.H * (j - 1) / 10;
            plan.sweeps.push_back(Sweep({RoundHalfEven(g.W + (10 - j) * g.W / 4.0), y},
                                        {FloorToInt((g.W / 10.0) * (10 - j)), y}, 0, thickness,
                                        kBand, g.D));
        }
        return plan;
    },
    // 42 Unfolding Columns Vertically: the same turned by a quarter.
    [](const MemberGeometry& g) {
        FoldPlan plan;
        int32_t thickness = TenthUp(g.W);
        for (int32_t k = 0; k < 10; ++k) {
            int32_t x = g.W * k / 10;
            plan.sweeps.push_back(Sweep({x, RoundHalfEven(-k * g.H / 4.0)},
                                        {x, CeilToInt(g.H - (g.H / 10.0) * k)}, thickness, 0, kBand,
                                        g.D));
        }
        for (int32_t j = 1; j <= 10; ++j) {
            int32_t x = g.W * (j - 1) / 10;
            plan.sweeps.push_back(Sweep({x, RoundHalfEven(g.H + (10 - j) * g.H / 4.0)},
                                        {x, FloorToInt((g.H / 10.0) * (10 - j))}, thickness, 0,
                                        kBand, g.D));
        }
        return plan;
    },
};

}  // namespace

void RunUnfolds(TTransThread& t, int32_t member) {
    if (NothingToDraw(t) || member < 1 || member > int32_t(kMembers.size())) {
        return;
    }
    RunFoldLoop(t, kMembers[size_t(member - 1)](GeometryOf(t)));
}

}  // namespace glimmerbox
