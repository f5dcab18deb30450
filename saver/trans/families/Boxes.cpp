// Box Out and Box In: a centred box with the picture's aspect ratio grows from the centre to
// reveal the new picture, or the old picture survives in a box that shrinks to nothing. The
// half width follows the time since the start; the frame in which it reaches the edge is still
// drawn.

#include <cmath>

#include "saver/trans/EffectFamilies.h"
#include "saver/trans/families/FrameDrawing.h"
#include "saver/trans/families/MemberGeometry.h"

namespace glimmerbox {

namespace {

// ceil(c / D * elapsed): how far the box's half width has moved. With no duration to spread it
// over, the box is at its end at once (rather than dividing by zero).
int32_t HalfWidthTravelled(const TTransThread& t, uint32_t start, int32_t c) {
    int32_t duration = t.Duration();
    if (duration <= 0) {
        return c;
    }
    int64_t elapsed = MsBetween(start, t.Now());
    return CeilToInt(double(c) / duration * double(elapsed));
}

void BoxOut(TTransThread& t, uint32_t start) {
    int32_t c = t.Width / 2;
    double aspect = double(t.Height) / t.Width;
    int32_t d = 1;
    const Rect whole{0, 0, t.Width, t.Height};
    while (d < c && !t.StopRequested()) {
        d = HalfWidthTravelled(t, start, c);
        int32_t e = RoundHalfEven(aspect * d);
        Rect box{c - d, t.Height / 2 - e, c + d, t.Height / 2 + e};
        // The box is drawn in place, so its part inside the picture is covered.
        Rect inside = Intersect(box, whole);
        const Rect covered[] = {CoveredBy(t, inside, inside, t.NewPicture)};
        RestoreFrameOutside(t, covered);
        t.SrcRect = t.DstRect = box;
        t.DrawNewPart();
        t.PresentFrame();
        t.Pause(2);
    }
}

void BoxIn(TTransThread& t, uint32_t start) {
    int32_t c = t.Width / 2;
    double aspect = double(t.Height) / t.Width;
    int32_t d = c;
    const Rect whole{0, 0, t.Width, t.Height};
    // Scratch is the whole new picture with the old picture's box drawn over it. Rather than
    // copying the whole new picture in every frame, only the last frame's box is put back.
    t.Scratch.CopyRect(0, 0, t.NewPicture, whole);
    Rect oldBox;
    while (d > 0 && !t.StopRequested()) {
        int32_t g = HalfWidthTravelled(t, start, c);
        d = c - g;
        int32_t e = RoundHalfEven(aspect * d);
        if (TakingShortcuts()) {
            t.Scratch.CopyRect(oldBox.left, oldBox.top, t.NewPicture, oldBox);
        } else {
            t.Scratch.CopyRect(0, 0, t.NewPicture, whole);
        }
        Rect box{g, t.Height / 2 - e, d + c, t.Height / 2 + e};
        t.Scratch.Draw(box, box, t.OldPicture);
        oldBox = Intersect(box, whole);
        DrawWholeScratch(t);
        t.PresentFrame();
        t.Pause(2);
    }
}

}  // namespace

void RunBoxes(TTransThread& t, int32_t member) {
    if (NothingToDraw(t)) {
        return;
    }
    uint32_t start = t.Now();
    t.MarkStart();
    if (member == 1) {
        BoxOut(t, start);
    } else if (member == 2) {
        BoxIn(t, start);
    }
}

}  // namespace glimmerbox
