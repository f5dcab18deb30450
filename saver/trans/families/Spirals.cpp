// Spiral sweeps: a block an eighth of the picture in size runs along a rectangular spiral,
// revealing the new picture where it passes; inward from the top-left corner (102) or outward
// from the centre (101). The limits of the spiral close in (or open out) after every side. The
// pauses spread the path still to travel over the time still left.

#include <array>
#include <cmath>
#include <cstdlib>

#include "saver/trans/EffectFamilies.h"
#include "saver/trans/families/FrameDrawing.h"
#include "saver/trans/families/MemberGeometry.h"

namespace glimmerbox {

namespace {

enum class Direction { Outward, Inward };

constexpr std::array<Direction, 2> kMembers = {
    Direction::Outward,  // 101 Sweep From Inside Out
    Direction::Inward,   // 102 Sweep From Outside In
};

// The length of the whole path, for pacing.
int64_t PathLength(int32_t w, int32_t h, int32_t bw, int32_t bh) {
    int64_t length = int64_t(w) + (h - bh);
    int64_t a = int64_t(h) - 2 * bh;
    int64_t b = int64_t(w) - bw;
    while (b > 0 && a > 0) {
        length += b;
        b -= bw;
        if (b > 0) {
            length += a;
            a -= bh;
        }
    }
    return length;
}

}  // namespace

void RunSpirals(TTransThread& t, int32_t member) {
    if (NothingToDraw(t) || member < 1 || member > int32_t(kMembers.size())) {
        return;
    }
    Direction direction = kMembers[size_t(member - 1)];
    const int32_t w = t.Width;
    const int32_t h = t.Height;
    const int32_t bw = CeilToInt(w / 8.0);
    const int32_t bh = CeilToInt(h / 8.0);
    const int32_t s = CeilToInt(h / 64.0);
    const int64_t length = PathLength(w, h, bw, bh);
    // Inward the limits move toward the middle after each side, outward away from it.
    const int32_t inward = direction == Direction::Inward ? 1 : -1;
    int32_t x, y, left, top, right, bottom;
    if (direction == Direction::Inward) {
        x = y = 0;
        left = top = -1;
        right = w - bw + 1;
        bottom = h - bh + 1;
    } else {
        x = left = w / 2 - bw;
        y = top = h / 2 - bh;
        right = w / 2;
        bottom = h / 2;
    }
    int32_t dx = s;
    int32_t dy = 0;
    int64_t travelled = 0;
    uint32_t start = t.Now();
    const int32_t duration = t.Duration();
    while (!t.StopRequested()) {
        Rect block = Intersect(Rect{x, y, x + bw, y + bh}, Rect{0, 0, w, h});
        const Rect covered[] = {CoveredBy(t, block, block, t.NewPicture)};
        RestoreFrameOutside(t, covered);
        t.MarkStart();
        t.SrcRect = t.DstRect = block;
        t.DrawNewPart();
        t.PresentFrame();
        uint32_t now = t.Now();
        if (MsBetween(start, now) < 0) {
            start = 0;
        }
        int64_t elapsed = int64_t(now - start);
        int32_t pause = 0;
        int64_t pathLeft = length - travelled;
        // Past the estimated path's end the block goes as fast as it can (dividing by what is
        // left would be by zero or by a negative length).
        if (elapsed < duration && pathLeft > 0) {
            pause = FloorToInt(double(std::abs(dx) + std::abs(dy)) * double(duration - elapsed) /
                               double(pathLeft));
        }
        t.Pause(pause);
        x += dx;
        y += dy;
        travelled += std::abs(dx) + std::abs(dy);
        if (dx > 0 && x >= right) {
            top += inward * bh;
            travelled -= x - right;
            x = right;
            dx = 0;
            dy = s;
        } else if (dy > 0 && y >= bottom) {
            right -= inward * bw;
            travelled -= y - bottom;
            y = bottom;
            dx = -s;
            dy = 0;
        } else if (dx < 0 && x <= left) {
            bottom -= inward * bh;
            travelled -= left - x;
            x = left;
            dx = 0;
            dy = -s;
        } else if (dy < 0 && y <= top) {
            left += inward * bw;
            travelled -= top - y;
            y = top;
            dx = s;
            dy = 0;
        }
        bool done =
            direction == Direction::Inward ? (right < left || bottom < top) : (x <= 0 && y <= 0);
        if (done) {
            return;
        }
    }
}

}  // namespace glimmerbox
