// Sweeps and downloads:
//   sweeps (61, 62): ten time-driven bands that fill one after the other, alternately in one
//     direction and back, each crossing the picture during its own tenth of the duration;
//   downloads (63, 64): four stepped strips a quarter step thick that enter the picture one
//     pass after another and fill the next quarter of every group of pixels, like an
//     interlaced picture arriving.

#include <array>
#include <cmath>

#include "saver/trans/EffectFamilies.h"
#include "saver/trans/families/FoldLoop.h"
#include "saver/trans/families/MemberGeometry.h"

namespace glimmerbox {

namespace {

enum class Kind { Sweep, Download };
// Bands side by side along x that move along y (Columns), or the other way round (Rows).
enum class Axis { Columns, Rows };

struct SweepsMember {
    Kind kind;
    Axis axis;
};

constexpr std::array<SweepsMember, 4> kMembers = {{
    {Kind::Sweep, Axis::Columns},     // 61 Sweep From Left
    {Kind::Sweep, Axis::Rows},        // 62 Sweep From Up
    {Kind::Download, Axis::Columns},  // 63 Download From Left
    {Kind::Download, Axis::Rows},     // 64 Download From Up
}};

constexpr int32_t kBands = 10;
constexpr int32_t kDownloadStrips = 4;

FoldPlan SweepPlan(Axis axis, const MemberGeometry& g) {
    FoldPlan plan;
    bool columns = axis == Axis::Columns;
    int32_t across = columns ? g.W : g.H;  // the bands lie side by side along this
    int32_t along = columns ? g.H : g.W;   // and move along this
    int32_t thickness = CeilToInt(double(across) / kBands);
    for (int32_t i = 1; i <= kBands; ++i) {
        int32_t at = RoundHalfEven(double(across) * (i - 1) / kBands);
        // Odd bands move forward from (i - 1) pictures before the edge, even ones back from i
        // pictures beyond: all at the same speed, band i crosses during the i-th tenth.
        int32_t from = i % 2 == 1 ? -(i - 1) * along : i * along;
        int32_t to = i % 2 == 1 ? along : 0;
        int32_t duration = i * (g.D / kBands);
        if (columns) {
            plan.sweeps.push_back({{at, from}, {at, to}, thickness, 0, SweepCover::Band, duration});
        } else {
            plan.sweeps.push_back({{from, at}, {to, at}, 0, thickness, SweepCover::Band, duration});
        }
    }
    return plan;
}

FoldPlan DownloadPlan(Axis axis, const MemberGeometry& g) {
    FoldPlan plan;
    bool columns = axis == Axis::Columns;
    int32_t extent = columns ? g.W : g.H;
    int32_t c = extent / 8;
    // Under eight pixels there are no groups to fill (and the step would divide by zero).
    if (c <= 0) {
        return plan;
    }
    double step = double(extent) / c;
    double thickness = std::ceil(double(extent) / c / 4);
    for (int32_t k = 0; k < kDownloadStrips; ++k) {
        double at = k * thickness - double(k) * extent;
        int32_t count = (k + 1) * c;
        if (columns) {
            plan.steps.push_back({at, 0, thickness, double(g.H), step, 0, count});
        } else {
            plan.steps.push_back({0, at, double(g.W), thickness, 0, step, count});
        }
    }
    plan.pauseMs = FloorToInt(double(g.D - c) / c / 4);
    return plan;
}

}  // namespace

void RunSweeps(TTransThread& t, int32_t member) {
    if (NothingToDraw(t) || member < 1 || member > int32_t(kMembers.size())) {
        return;
    }
    const SweepsMember& m = kMembers[size_t(member - 1)];
    MemberGeometry g = GeometryOf(t);
    RunFoldLoop(t, m.kind == Kind::Sweep ? SweepPlan(m.axis, g) : DownloadPlan(m.axis, g));
}

}  // namespace glimmerbox
