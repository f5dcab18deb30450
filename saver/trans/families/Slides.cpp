// Slides: windows of a picture move into place. Each member is a list of moving windows (and,
// for the door that opens, two sweeping rectangles that reveal the gap); one frame loop drives
// them all. Because the new picture is written back into the backdrop, a window's earlier
// positions stay visible until covered, and every window ends showing its part in place.

#include <array>
#include <cmath>
#include <vector>

#include "saver/trans/EffectFamilies.h"
#include "saver/trans/elements/TSmoothFold.h"
#include "saver/trans/elements/TSmoothSlide.h"
#include "saver/trans/families/FrameDrawing.h"
#include "saver/trans/families/MemberGeometry.h"

namespace glimmerbox {

namespace {

struct SlidePlan {
    std::vector<SlideWindow> windows;
    std::vector<SweepSpec> sweeps;
};

using SlideMember = SlidePlan (*)(const MemberGeometry& g);

SlideWindow NewFrom(const Rect& window, double x, double y, int32_t durationMs) {
    return {SlidePicture::New, window, {x, y}, {0, 0}, durationMs};
}

// One window over the whole picture coming in from an offset given in picture sizes.
SlidePlan Whole(const MemberGeometry& g, int32_t xSign, int32_t ySign) {
    return {{NewFrom({0, 0, g.W, g.H}, double(xSign) * g.W, double(ySign) * g.H, g.D)}, {}};
}

Rect Column(const MemberGeometry& g, int32_t k) {
    return {g.W * k / 10, 0, g.W * (k + 1) / 10, g.H};
}

Rect Row(const MemberGeometry& g, int32_t k) {
    return {0, g.H * k / 10, g.W, g.H * (k + 1) / 10};
}

// Ten columns, each from the same offset.
SlidePlan Columns(const MemberGeometry& g, double x, double y) {
    SlidePlan plan;
    for (int32_t k = 0; k < 10; ++k) {
        plan.windows.push_back(NewFrom(Column(g, k), x, y, g.D));
    }
    return plan;
}

// The staggered start of the falling columns and sliding rows: window k starts further out the
// later it arrives, all at the same speed.
double StaggeredStart(int32_t extent, int32_t k) {
    return RoundHalfEven(0.75 * extent * k - double(extent) * (k + 1));
}
int32_t StaggeredDuration(int32_t extent, int32_t duration, int32_t k) {
    return (extent / 10) * (k + 1) + duration - extent;
}
// The second set of windows in 19 and 20 comes from the far side.
double StaggeredFarStart(int32_t extent, int32_t j) {
    return RoundHalfEven(double(extent) * j - 0.75 * extent * (j - 1));
}

constexpr std::array<SlideMember, 22> kMembers = {
    // 1-8: the whole picture from a side or a corner.
    [](const MemberGeometry& g) { return Whole(g, -1, -1); },
    [](const MemberGeometry& g) { return Whole(g, 1, -1); },
    [](const MemberGeometry& g) { return Whole(g, 1, 1); },
    [](const MemberGeometry& g) { return Whole(g, -1, 1); },
    [](const MemberGeometry& g) { return Whole(g, -1, 0); },
    [](const MemberGeometry& g) { return Whole(g, 1, 0); },
    [](const MemberGeometry& g) { return Whole(g, 0, 1); },
    [](const MemberGeometry& g) { return Whole(g, 0, -1); },
    // 9 Door Close.
    [](const MemberGeometry& g) {
        int32_t c = g.W / 2;
        return SlidePlan{
            {NewFrom({0, 0, c, g.H}, -c, 0, g.D), NewFrom({c, 0, g.W, g.H}, c, 0, g.D)}, {}};
    },
    // 10 Door Open: the old picture's halves move out; the gap between them is swept open.
    [](const MemberGeometry& g) {
        int32_t c = g.W / 2;
        return SlidePlan{{{SlidePicture::Old, {0, 0, c, g.H}, {0, 0}, {double(-c), 0}, g.D},
                          {SlidePicture::Old, {c, 0, g.W, g.H}, {0, 0}, {double(c), 0}, g.D}},
                         {{{c - 1, 0}, {0, 0}, 2, g.H, SweepCover::FromStart, g.D},
                          {{c + 1, 0}, {g.W, 0}, 0, g.H, SweepCover::FromStart, g.D}}};
    },
    // 11 Close From Corners.
    [](const MemberGeometry& g) {
        int32_t a = g.W / 2;
        int32_t b = g.H / 2;
        return SlidePlan{
            {NewFrom({0, 0, a, b}, -a, -b, g.D), NewFrom({a, 0, g.W, b}, a, -b, g.D),
             NewFrom({0, b, a, g.H}, -a, b, g.D), NewFrom({a, b, g.W, g.H}, a, b, g.D)},
            {}};
    },
    // 12 Iris Close: each quarter slides in along the edge it touches, turning around.
    [](const MemberGeometry& g) {
        int32_t a = g.W / 2;
        int32_t b = g.H / 2;
        return SlidePlan{{NewFrom({0, 0, a, b}, -a, 0, g.D), NewFrom({a, 0, g.W, b}, 0, -b, g.D),
                          NewFrom({0, b, a, g.H}, 0, b, g.D), NewFrom({a, b, g.W, g.H}, a, 0, g.D)},
                         {}};
    },
    // 13 Sliding Jaws Vertical.
    [](const MemberGeometry& g) {
        SlidePlan plan;
        for (int32_t k = 0; k < 10; ++k) {
            plan.windows.push_back(NewFrom(Column(g, k), 0, k % 2 == 0 ? -g.H : g.H, g.D));
        }
        return plan;
    },
    // 14 Falling Columns.
    [](const MemberGeometry& g) {
        SlidePlan plan;
        for (int32_t k = 0; k < 10; ++k) {
            plan.windows.push_back(
                NewFrom(Column(g, k), 0, StaggeredStart(g.H, k), StaggeredDuration(g.H, g.D, k)));
        }
        return plan;
    },
    // 15 Sliding Jaws Horizontal.
    [](const MemberGeometry& g) {
        SlidePlan plan;
        for (int32_t k = 0; k < 10; ++k) {
            plan.windows.push_back(NewFrom(Row(g, k), k % 2 == 0 ? -g.W : g.W, 0, g.D));
        }
        return plan;
    },
    // 16 Sliding Columns (rows sliding in from the left, one after the other).
    [](const MemberGeometry& g) {
        SlidePlan plan;
        for (int32_t k = 0; k < 10; ++k) {
            plan.windows.push_back(
                NewFrom(Row(g, k), StaggeredStart(g.W, k), 0, StaggeredDuration(g.W, g.D, k)));
        }
        return plan;
    },
    // 17 Vertical Two Part Slide.
    [](const MemberGeometry& g) {
        int32_t c = g.W / 2;
        return SlidePlan{
            {NewFrom({0, 0, c, g.H}, 0, -g.H, g.D), NewFrom({c, 0, g.W, g.H}, 0, g.H, g.D)}, {}};
    },
    // 18 Horizontal Two Part Slide.
    [](const MemberGeometry& g) {
        int32_t c = g.H / 2;
        return SlidePlan{
            {NewFrom({0, 0, g.W, c}, -g.W, 0, g.D), NewFrom({0, c, g.W, g.H}, g.W, 0, g.D)}, {}};
    },
    // 19 Sliding Columns From Sides.
    [](const MemberGeometry& g) {
        SlidePlan plan;
        for (int32_t k = 0; k < 10; ++k) {
            Rect window{0, g.H * k / 10, RoundHalfEven(g.W - 0.1 * k * g.W), g.H * (k + 1) / 10};
            plan.windows.push_back(
                NewFrom(window, StaggeredStart(g.W, k), 0, StaggeredDuration(g.W, g.D, k)));
        }
        for (int32_t j = 1; j <= 10; ++j) {
            Rect window{RoundHalfEven(0.1 * j * g.W), g.H * (10 - j) / 10, g.W,
                        g.H * (11 - j) / 10};
            plan.windows.push_back(
                NewFrom(window, StaggeredFarStart(g.W, j), 0, StaggeredDuration(g.W, g.D, j - 1)));
        }
        return plan;
    },
    // 20 Sliding Columns From Up & Bottom: the lower windows start one row higher and so
    // overlap the upper ones by one row.
    [](const MemberGeometry& g) {
        SlidePlan plan;
        for (int32_t k = 0; k < 10; ++k) {
            Rect window{g.W * k / 10, 0, g.W * (k + 1) / 10, RoundHalfEven(g.H - 0.1 * k * g.H)};
            plan.windows.push_back(
                NewFrom(window, 0, StaggeredStart(g.H, k), StaggeredDuration(g.H, g.D, k)));
        }
        for (int32_t j = 1; j <= 10; ++j) {
            Rect window{g.W * (10 - j) / 10, RoundHalfEven(0.1 * j * g.H) - 1, g.W * (11 - j) / 10,
                        g.H};
            plan.windows.push_back(
                NewFrom(window, 0, StaggeredFarStart(g.H, j), StaggeredDuration(g.H, g.D, j - 1)));
        }
        return plan;
    },
    // 21 Blinds Slide Right, 22 Blinds Slide Left.
    [](const MemberGeometry& g) { return Columns(g, -std::ceil(g.W / 10.0), 0); },
    [](const MemberGeometry& g) { return Columns(g, std::ceil(g.W / 10.0), 0); },
};

const Bitmap32& PictureOf(const TTransThread& t, SlidePicture picture) {
    return picture == SlidePicture::Old ? t.OldPicture : t.NewPicture;
}

}  // namespace

void RunSlides(TTransThread& t, int32_t member) {
    if (NothingToDraw(t) || member < 1 || member > int32_t(kMembers.size())) {
        return;
    }
    SlidePlan plan = kMembers[size_t(member - 1)](GeometryOf(t));
    uint32_t start = t.Now();
    std::vector<TSmoothSlide> windows;
    windows.reserve(plan.windows.size());
    for (const SlideWindow& spec : plan.windows) {
        windows.emplace_back(spec, start);
    }
    std::vector<TSmoothFold> sweeps;
    sweeps.reserve(plan.sweeps.size());
    for (const SweepSpec& spec : plan.sweeps) {
        sweeps.emplace_back(spec, t.Width, t.Height, start);
    }
    std::vector<Rect> covered;
    while (true) {
        uint32_t now = t.Now();
        t.MarkStart();
        bool running = false;
        for (TSmoothSlide& window : windows) {
            running = window.Step(now) || running;
        }
        for (TSmoothFold& sweep : sweeps) {
            running = sweep.Step(now) || running;
        }
        // The windows and sweeps are drawn opaque over the restored frame: only what they
        // leave uncovered needs restoring.
        covered.clear();
        for (const TSmoothSlide& window : windows) {
            if (!window.SourceEmpty()) {
                covered.push_back(CoveredBy(t, window.Destination(), window.Source(),
                                            PictureOf(t, window.Picture())));
            }
        }
        for (const TSmoothFold& sweep : sweeps) {
            covered.push_back(sweep.Rectangle());
        }
        RestoreFrameOutside(t, covered);
        for (const TSmoothSlide& window : windows) {
            if (window.SourceEmpty()) {
                continue;
            }
            t.SrcRect = window.Source();
            t.DstRect = window.Destination();
            if (window.Picture() == SlidePicture::Old) {
                t.DrawOldPart();
            } else {
                t.DrawNewPart();
            }
        }
        for (const TSmoothFold& sweep : sweeps) {
            t.SrcRect = t.DstRect = sweep.Rectangle();
            t.DrawNewPart();
        }
        if (running) {
            t.PresentFrame();
        }
        if (!running || t.StopRequested()) {
            return;
        }
        t.Pause(1);
    }
}

}  // namespace glimmerbox
