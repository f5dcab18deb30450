// Fade unfolds: a wipe with a soft edge. A sweep line reveals the new picture in place, and a
// strip a tenth of the picture wide runs with it on the side not yet revealed, blending from the
// new picture at the line to the old picture at its far edge. The strip is built in Scratch
// each frame and is not written into the backdrop; the line's bands are.

#include <array>
#include <cmath>

#include "saver/trans/EffectFamilies.h"
#include "saver/trans/elements/TFoldFade.h"
#include "saver/trans/elements/TSmoothFold.h"
#include "saver/trans/families/MemberGeometry.h"

namespace glimmerbox {

namespace {

struct FadeUnfoldPlan {
    SweepSpec line;
    FoldFadeSpec strip;
};

using FadeUnfoldMember = FadeUnfoldPlan (*)(const MemberGeometry& g, int32_t sw, int32_t sh);

constexpr std::array<FadeUnfoldMember, 4> kMembers = {
    // 117 Fade Unfold From Left.
    [](const MemberGeometry& g, int32_t sw, int32_t) {
        return FadeUnfoldPlan{
            {{-sw, 0}, {g.W + sw, 0}, 0, g.H, SweepCover::Band, g.D},
            {FadeEdge::OpaqueLeft, sw, g.H, {-double(sw), 0}, {double(g.W + sw), 0}, g.D}};
    },
    // 118 Fade Unfold From Right.
    [](const MemberGeometry& g, int32_t sw, int32_t) {
        return FadeUnfoldPlan{
            {{g.W + sw, 0}, {0, 0}, 0, g.H, SweepCover::Band, g.D},
            {FadeEdge::OpaqueRight, sw, g.H, {double(g.W), 0}, {-double(sw), 0}, g.D}};
    },
    // 119 Fade Unfold From Up.
    [](const MemberGeometry& g, int32_t, int32_t sh) {
        return FadeUnfoldPlan{
            {{0, -sh}, {0, g.H + sh}, g.W, 0, SweepCover::Band, g.D},
            {FadeEdge::OpaqueTop, g.W, sh, {0, -double(sh)}, {0, double(g.H + sh)}, g.D}};
    },
    // 120 Fade Unfold From Bottom.
    [](const MemberGeometry& g, int32_t, int32_t sh) {
        return FadeUnfoldPlan{
            {{0, g.H + sh}, {0, 0}, g.W, 0, SweepCover::Band, g.D},
            {FadeEdge::OpaqueBottom, g.W, sh, {0, double(g.H)}, {0, -double(sh)}, g.D}};
    },
};

}  // namespace

void RunFadeUnfolds(TTransThread& t, int32_t member) {
    if (NothingToDraw(t) || member < 1 || member > int32_t(kMembers.size())) {
        return;
    }
    MemberGeometry g = GeometryOf(t);
    int32_t sw = CeilToInt(0.1 * g.W);
    int32_t sh = CeilToInt(0.1 * g.H);
    FadeUnfoldPlan plan = kMembers[size_t(member - 1)](g, sw, sh);
    uint32_t start = t.Now();
    TSmoothFold line(plan.line, t.Width, t.Height, start);
    TFoldFade strip(plan.strip, t.NewPicture, start);
    while (true) {
        uint32_t now = t.Now();
        t.MarkStart();
        t.RestoreFrame();
        strip.Step(now);
        const Rect& screen = strip.ScreenRect();
        t.SrcRect = t.DstRect = screen;
        t.Scratch.CopyRect(screen.left, screen.top, t.OldPicture, screen);
        t.Scratch.SetDrawMode(DrawMode::Blend);
        strip.Strip().SetDrawMode(DrawMode::Blend);
        t.Scratch.Draw(screen, strip.StripRect(), strip.Strip());
        t.DrawScratchPart();
        bool running = line.Step(now);
        t.SrcRect = t.DstRect = line.Rectangle();
        t.DrawNewPart();
        if (running) {
            t.PresentFrame();
        }
        if (!running || t.StopRequested()) {
            return;
        }
        t.Pause(2);
    }
}

}  // namespace glimmerbox
