// Line drops: a sweep line reveals the new picture in place, and the one-pixel line of the new
// picture at the sweep front is stretched over everything the line has not reached yet. The
// smear is drawn with the new picture too, so it is written into the backdrop and each frame
// overwrites the previous smear.

#include <array>

#include "saver/trans/EffectFamilies.h"
#include "saver/trans/elements/TSmoothFold.h"
#include "saver/trans/families/FrameDrawing.h"
#include "saver/trans/families/MemberGeometry.h"

namespace glimmerbox {

namespace {

// Where the line comes from; the smear covers the rest of the picture ahead of it.
enum class From { Left, Right, Top, Bottom };

constexpr std::array<From, 4> kMembers = {
    From::Left,    // 65 Line Drop From Right (the right part is smeared)
    From::Right,   // 66 Line Drop From Left
    From::Top,     // 67 Line Drop From Bottom
    From::Bottom,  // 68 Line Drop From Up
};

SweepSpec LineOf(From from, const MemberGeometry& g) {
    switch (from) {
        case From::Left:
            return {{0, 0}, {g.W, 0}, 0, g.H, SweepCover::Band, g.D};
        case From::Right:
            return {{g.W, 0}, {0, 0}, 0, g.H, SweepCover::Band, g.D};
        case From::Top:
            return {{0, 0}, {0, g.H}, g.W, 0, SweepCover::Band, g.D};
        case From::Bottom:
            break;
    }
    return {{0, g.H}, {0, 0}, g.W, 0, SweepCover::Band, g.D};
}

struct Smear {
    Rect destination;
    Rect source;
};

Smear SmearAt(From from, const MemberGeometry& g, PointF position) {
    int32_t x = RoundHalfEven(position.x);
    int32_t y = RoundHalfEven(position.y);
    switch (from) {
        case From::Left:
            return {{x, 0, g.W, g.H}, {x, 0, x + 1, g.H}};
        case From::Right:
            return {{0, 0, x, g.H}, {x, 0, x + 1, g.H}};
        case From::Top:
            return {{0, y, g.W, g.H}, {0, y, g.W, y + 1}};
        case From::Bottom:
            break;
    }
    return {{0, 0, g.W, y}, {0, y, g.W, y + 1}};
}

}  // namespace

void RunLineDrops(TTransThread& t, int32_t member) {
    if (NothingToDraw(t) || member < 1 || member > int32_t(kMembers.size())) {
        return;
    }
    From from = kMembers[size_t(member - 1)];
    MemberGeometry g = GeometryOf(t);
    TSmoothFold line(LineOf(from, g), t.Width, t.Height, t.Now());
    while (true) {
        bool running = line.Step(t.Now());
        if (!running || t.StopRequested()) {
            return;
        }
        Smear smear = SmearAt(from, g, line.Position());
        const Rect covered[] = {line.Rectangle(),
                                CoveredBy(t, smear.destination, smear.source, t.NewPicture)};
        RestoreFrameOutside(t, covered);
        t.SrcRect = t.DstRect = line.Rectangle();
        t.DrawNewPart();
        t.SrcRect = smear.source;
        t.DstRect = smear.destination;
        t.DrawNewPart();
        t.PresentFrame();
        t.Pause(2);
    }
}

}  // namespace glimmerbox
