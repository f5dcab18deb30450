// The crossfade and the fade through black: whole pictures blended with a changing master alpha
// at a fixed pause, so the frame count follows the duration and drawing time lengthens the fade.
//
// Each frame is Scratch (the blend) drawn opaque over the whole restored frame, which leaves
// exactly Scratch in the frame. When the picture being blended has the frame's size, the blend
// is therefore made straight into the frame, in one pass over the pictures.

#include <algorithm>
#include <cmath>

#include "gfx/PixelKernels.h"
#include "saver/trans/EffectFamilies.h"
#include "saver/trans/FadeSteps.h"
#include "saver/trans/TTransThread.h"
#include "saver/trans/families/FrameDrawing.h"

namespace glimmerbox {

namespace {

// The blend goes straight into the frame when the picture covers the frame exactly.
bool CanBlendIntoFrame(const TTransThread& t, const Bitmap32& picture) {
    return TakingShortcuts() && picture.Width() == t.Width && picture.Height() == t.Height;
}

// Scratch, which holds the frame's picture, as the frame.
void ShowScratch(TTransThread& t) {
    t.RestoreFrame();
    t.SrcRect = t.DstRect = Rect{0, 0, t.Width, t.Height};
    t.DrawScratchPart();
}

}  // namespace

void RunFades(TTransThread& t, int32_t member) {
    const bool toBlack = member == 2;
    const Rect whole{0, 0, t.Width, t.Height};
    t.NewPicture.SetDrawMode(DrawMode::Blend);
    t.NewPicture.ResetAlpha();
    if (toBlack) {
        t.OldPicture.SetDrawMode(DrawMode::Blend);
        t.OldPicture.ResetAlpha();
    }
    FadeSteps steps = ComputeFadeSteps(t.Duration());
    // Transparent black, what the fade through black starts each frame from.
    Bitmap32 black;
    if (toBlack) {
        black.SetSize(t.Width, t.Height);
    }
    for (double p = 1; p < 255 && !t.StopRequested(); p += steps.q) {
        int32_t level = static_cast<int32_t>(std::nearbyint(p));
        if (!toBlack) {
            // The old picture with the new one over it at the level.
            uint8_t alpha = static_cast<uint8_t>(std::min(level, 255));
            if (CanBlendIntoFrame(t, t.OldPicture)) {
                BlendFrames(t.Frame, t.OldPicture, t.NewPicture, alpha);
            } else {
                t.Scratch.CopyRect(0, 0, t.OldPicture, whole);
                t.NewPicture.SetMasterAlpha(alpha);
                if (alpha != 0) {
                    t.Scratch.Draw(0, 0, t.NewPicture);
                }
                ShowScratch(t);
            }
        } else {
            // The old picture darkens to black during the first half, the new one brightens
            // from black during the second.
            bool second = p >= 127;
            Bitmap32& picture = second ? t.NewPicture : t.OldPicture;
            int32_t a = second ? std::min((level - 127) * 2, 255)
                               : 255 - static_cast<int32_t>(std::nearbyint(2 * p));
            uint8_t alpha = static_cast<uint8_t>(std::clamp(a, 0, 255));
            if (CanBlendIntoFrame(t, picture)) {
                BlendFrames(t.Frame, black, picture, alpha);
            } else {
                t.Scratch.Clear(0);
                picture.SetMasterAlpha(alpha);
                if (alpha != 0) {
                    t.Scratch.Draw(0, 0, picture);
                }
                ShowScratch(t);
            }
        }
        t.PresentFrame();
        t.Pause(steps.pauseMs);
    }
    t.NewPicture.SetMasterAlpha(255);
    t.NewPicture.SetDrawMode(DrawMode::Opaque);
}

}  // namespace glimmerbox
