// Zooms: parts of the new picture drawn stretched into rectangles that grow to their final
// place. Nothing is written back into the backdrop, so each frame shows the old picture with
// the current rectangles over it. Each member is its list of (source part, start rectangle,
// end rectangle).

#include <array>
#include <vector>

#include "saver/trans/EffectFamilies.h"
#include "saver/trans/elements/TZoom.h"
#include "saver/trans/families/FrameDrawing.h"
#include "saver/trans/families/MemberGeometry.h"

namespace glimmerbox {

namespace {

using ZoomMember = std::vector<ZoomSpec> (*)(const MemberGeometry& g);

// The whole picture growing from a point or an edge (x, y, width, height) to full size.
std::vector<ZoomSpec> WholeFrom(const MemberGeometry& g, double x, double y, double width,
                                double height) {
    return {{{0, 0, g.W, g.H}, {x, y, width, height}, {0, 0, double(g.W), double(g.H)}, g.D}};
}

constexpr std::array<ZoomMember, 12> kMembers = {
    // 103 Zoom In, from the centre.
    [](const MemberGeometry& g) { return WholeFrom(g, g.W / 2, g.H / 2, 0, 0); },
    // 104-107 from a corner.
    [](const MemberGeometry& g) { return WholeFrom(g, 0, 0, 0, 0); },
    [](const MemberGeometry& g) { return WholeFrom(g, g.W, 0, 0, 0); },
    [](const MemberGeometry& g) { return WholeFrom(g, 0, g.H, 0, 0); },
    [](const MemberGeometry& g) { return WholeFrom(g, g.W, g.H, 0, 0); },
    // 108-111 from an edge.
    [](const MemberGeometry& g) { return WholeFrom(g, 0, 0, 0, g.H); },
    [](const MemberGeometry& g) { return WholeFrom(g, 0, 0, g.W, 0); },
    [](const MemberGeometry& g) { return WholeFrom(g, g.W, 0, 0, g.H); },
    [](const MemberGeometry& g) { return WholeFrom(g, 0, g.H, g.W, 0); },
    // 112 Zoom Door Close Horizontal: each half squeezed in from its side.
    [](const MemberGeometry& g) {
        int32_t a = g.W / 2;
        double h = g.H;
        return std::vector<ZoomSpec>{
            {{0, 0, a, g.H}, {0, 0, 0, h}, {0, 0, double(a), h}, g.D},
            {{a, 0, g.W, g.H}, {double(g.W), 0, 0, h}, {double(a), 0, double(a), h}, g.D}};
    },
    // 113 Zoom Door Close Vertical.
    [](const MemberGeometry& g) {
        int32_t b = g.H / 2;
        double w = g.W;
        return std::vector<ZoomSpec>{
            {{0, 0, g.W, b}, {0, 0, w, 0}, {0, 0, w, double(b)}, g.D},
            {{0, b, g.W, g.H}, {0, double(g.H), w, 0}, {0, double(b), w, double(b)}, g.D}};
    },
    // 114 Quattro Zoom In: each quarter grows from its own centre.
    [](const MemberGeometry& g) {
        int32_t a = g.W / 2;
        int32_t b = g.H / 2;
        int32_t c = g.W / 4;
        int32_t d = g.H / 4;
        auto quarter = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
            return ZoomSpec{{left, top, right, bottom},
                            {double(left + c), double(top + d), 0, 0},
                            {double(left), double(top), double(a), double(b)},
                            g.D};
        };
        return std::vector<ZoomSpec>{quarter(0, 0, a, b), quarter(a, 0, g.W, b),
                                     quarter(0, b, a, g.H), quarter(a, b, g.W, g.H)};
    },
};

}  // namespace

void RunZooms(TTransThread& t, int32_t member) {
    if (NothingToDraw(t) || member < 1 || member > int32_t(kMembers.size())) {
        return;
    }
    uint32_t start = t.Now();
    std::vector<TZoom> zooms;
    for (const ZoomSpec& spec : kMembers[size_t(member - 1)](GeometryOf(t))) {
        zooms.emplace_back(spec, start);
    }
    std::vector<Rect> covered;
    while (true) {
        uint32_t now = t.Now();
        t.MarkStart();
        bool running = false;
        covered.clear();
        for (TZoom& zoom : zooms) {
            running = zoom.Step(now) || running;
            if (t.Scratch.GetDrawMode() == DrawMode::Opaque) {
                covered.push_back(CoveredBy(t, zoom.Destination(), zoom.Source(), t.NewPicture));
            }
        }
        RestoreFrameOutside(t, covered);
        for (const TZoom& zoom : zooms) {
            t.SrcRect = zoom.Source();
            t.DstRect = zoom.Destination();
            DrawPartThroughScratch(t, t.NewPicture);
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
