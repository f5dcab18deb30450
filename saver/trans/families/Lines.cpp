// Lines that reveal the new picture in interleaved strips:
//   stepped lines (43-46): two stepped strips half a step thick cross the picture in fixed
//     steps; the second fills what the first left out;
//   line sweeps (47-56): thirty-two time-driven lines, odd and even ones moving differently;
//   cross lines (57-60): a vertical and a horizontal stepped strip from two edges, then two
//     more from the opposite edges.
// Every member is a row of data from which the strips are made; the common fold loop runs them.

#include <algorithm>
#include <array>
#include <cmath>

#include "saver/trans/EffectFamilies.h"
#include "saver/trans/families/FoldLoop.h"
#include "saver/trans/families/MemberGeometry.h"

namespace glimmerbox {

namespace {

enum class Axis { Horizontal, Vertical };  // the direction the lines move in

// ---- Stepped lines ----

// Which strips run: Meeting - the two run toward each other at once; Following - the second
// starts one picture beyond the far edge, one pixel thicker, and runs twice the steps so that
// it crosses the picture after the first.
enum class SecondStrip { Meeting, Following };

struct SteppedLinesMember {
    Axis axis;
    SecondStrip second;
};

constexpr std::array<SteppedLinesMember, 4> kSteppedLines = {{
    {Axis::Horizontal, SecondStrip::Meeting},    // 43 Vertical Lines From Sides
    {Axis::Vertical, SecondStrip::Meeting},      // 44 Horizontal Lines From Up & Bottom
    {Axis::Horizontal, SecondStrip::Following},  // 45 Vertical Lines From Left & Back
    {Axis::Vertical, SecondStrip::Following},    // 46 Horizontal Lines From Up & Back
}};

// A strip along the axis: position and size along the axis, the full other extent across.
FoldSpec StripAlong(Axis axis, const MemberGeometry& g, double at, double size, double step,
                    int32_t count) {
    if (axis == Axis::Horizontal) {
        return {at, 0, size, double(g.H), step, 0, count};
    }
    return {0, at, double(g.W), size, 0, step, count};
}

FoldPlan SteppedLinesPlan(const SteppedLinesMember& m, const MemberGeometry& g) {
    int32_t extent = m.axis == Axis::Horizontal ? g.W : g.H;
    int32_t n = extent / 4;
    FoldPlan plan;
    // Under four pixels there is no step to take (and the step would divide by zero).
    if (n <= 0) {
        return plan;
    }
    double step = double(extent) / n;
    double thickness = std::ceil(double(extent) / n / 2);
    plan.steps.push_back(StripAlong(m.axis, g, 0, thickness, step, n));
    if (m.second == SecondStrip::Meeting) {
        plan.steps.push_back(StripAlong(m.axis, g, extent, -thickness, -step, n));
        plan.pauseMs = FloorToInt(double(g.D) / n);
    } else {
        plan.steps.push_back(StripAlong(m.axis, g, 2.0 * extent,
                                        -std::ceil(double(extent) / n / 2 + 1), -step, 2 * n));
        plan.pauseMs = FloorToInt(double(g.D) / n / 2);
    }
    return plan;
}

// ---- Line sweeps ----

enum class LineTime { HalfDuration, Duration };

// Start and end positions in picture sizes along the axis (W or H), for odd and even lines.
struct LineMotion {
    int32_t from;
    int32_t to;
    LineTime time;
};

struct LineSweepsMember {
    Axis axis;
    LineMotion odd;
    LineMotion even;
};

constexpr LineTime kHalf = LineTime::HalfDuration;
constexpr LineTime kWhole = LineTime::Duration;

constexpr std::array<LineSweepsMember, 10> kLineSweeps = {{
    {Axis::Horizontal, {0, 1, kHalf}, {-1, 1, kWhole}},  // 47 Horizontal Lines From Left
    {Axis::Horizontal, {1, 0, kHalf}, {2, 0, kWhole}},   // 48 ... From Right
    {Axis::Horizontal, {0, 1, kHalf}, {2, 0, kWhole}},   // 49 ... From Left & Back
    {Axis::Horizontal, {1, 0, kHalf}, {-1, 1, kWhole}},  // 50 ... From Right & Back
    {Axis::Horizontal, {0, 1, kWhole}, {1, 0, kWhole}},  // 51 ... From Both Sides
    {Axis::Vertical, {0, 1, kHalf}, {-1, 1, kWhole}},    // 52 Vertical Lines From Up
    {Axis::Vertical, {1, 0, kHalf}, {2, 0, kWhole}},     // 53 ... From Bottom
    {Axis::Vertical, {0, 1, kHalf}, {2, 0, kWhole}},     // 54 ... From Up & Back
    {Axis::Vertical, {1, 0, kHalf}, {-1, 1, kWhole}},    // 55 ... From Bottom & Back
    {Axis::Vertical, {0, 1, kWhole}, {1, 0, kWhole}},    // 56 ... From Up & Bottom
}};

constexpr int32_t kSweptLines = 32;

FoldPlan LineSweepsPlan(const LineSweepsMember& m, const MemberGeometry& g) {
    FoldPlan plan;
    bool horizontal = m.axis == Axis::Horizontal;
    int32_t along = horizontal ? g.W : g.H;
    int32_t thickness = CeilToInt(double(horizontal ? g.H : g.W) / kSweptLines);
    for (int32_t i = 1; i <= kSweptLines; ++i) {
        const LineMotion& motion = i % 2 == 1 ? m.odd : m.even;
        int32_t across = (i - 1) * thickness;
        int32_t duration = motion.time == kHalf ? g.D / 2 : g.D;
        if (horizontal) {
            plan.sweeps.push_back({{motion.from * along, across},
                                   {motion.to * along, across},
                                   0,
                                   thickness,
                                   SweepCover::Band,
                                   duration});
        } else {
            plan.sweeps.push_back({{across, motion.from * along},
                                   {across, motion.to * along},
                                   thickness,
                                   0,
                                   SweepCover::Band,
                                   duration});
        }
    }
    return plan;
}

// ---- Cross lines ----

enum class Edge { Left, Right, Top, Bottom };

// The edges the first pass starts from; the second pass comes from the opposite ones.
struct CrossLinesMember {
    Edge vertical;    // Left or Right
    Edge horizontal;  // Top or Bottom
};

constexpr std::array<CrossLinesMember, 4> kCrossLines = {{
    {Edge::Left, Edge::Bottom},   // 57 Cross Lines From Bottom Left
    {Edge::Left, Edge::Top},      // 58 Cross Lines From Up Left
    {Edge::Right, Edge::Bottom},  // 59 Cross Lines From Bottom Right
    {Edge::Right, Edge::Top},     // 60 Cross Lines From Up Right
}};

FoldPlan CrossLinesPlan(const CrossLinesMember& m, const MemberGeometry& g) {
    FoldPlan plan;
    int32_t n = std::min(g.W / 4, g.H / 4);
    if (n <= 0) {
        return plan;
    }
    double stepX = double(g.W) / n;
    double stepY = double(g.H) / n;
    double tv = std::ceil(double(g.W) / n / 2);
    double th = std::ceil(double(g.H) / n / 2);
    double tvWide = std::ceil(double(g.W) / n / 2 + 1);
    double thWide = std::ceil(double(g.H) / n / 2 + 1);
    // First pass, n steps.
    if (m.vertical == Edge::Left) {
        plan.steps.push_back({0, 0, tv, double(g.H), stepX, 0, n});
    } else {
        plan.steps.push_back({g.W - 1.0, 0, -tv, double(g.H), -stepX, 0, n});
    }
    if (m.horizontal == Edge::Bottom) {
        plan.steps.push_back({0, g.H - 1.0, double(g.W), -th, 0, -stepY, n});
    } else {
        plan.steps.push_back({0, 0, double(g.W), th, 0, stepY, n});
    }
    // Second pass, 2n steps, from one picture (and a pixel) beyond the opposite edges.
    if (m.horizontal == Edge::Bottom) {
        plan.steps.push_back({0, -g.H - 1.0, double(g.W), thWide, 0, stepY, 2 * n});
    } else {
        plan.steps.push_back({0, 2.0 * g.H, double(g.W), -thWide, 0, -stepY, 2 * n});
    }
    if (m.vertical == Edge::Left) {
        plan.steps.push_back({2.0 * g.W, 0, -tvWide, double(g.H), -stepX, 0, 2 * n});
    } else {
        plan.steps.push_back({-g.W - 1.0, 0, tvWide, double(g.H), stepX, 0, 2 * n});
    }
    plan.pauseMs = FloorToInt(double(g.D - n) / n / 2);
    return plan;
}

template <typename Member, size_t N, typename Plan>
void RunMember(TTransThread& t, int32_t member, const std::array<Member, N>& table, Plan plan) {
    if (NothingToDraw(t) || member < 1 || member > int32_t(N)) {
        return;
    }
    RunFoldLoop(t, plan(table[size_t(member - 1)], GeometryOf(t)));
}

}  // namespace

void RunSteppedLines(TTransThread& t, int32_t member) {
    RunMember(t, member, kSteppedLines, SteppedLinesPlan);
}

void RunLineSweeps(TTransThread& t, int32_t member) {
    RunMember(t, member, kLineSweeps, LineSweepsPlan);
}

void RunCrossLines(TTransThread& t, int32_t member) {
    RunMember(t, member, kCrossLines, CrossLinesPlan);
}

}  // namespace glimmerbox
