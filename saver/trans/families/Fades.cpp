// The crossfade and the fade through black: whole pictures blended with a changing master alpha
// at a fixed pause, so the frame count follows the duration and drawing time lengthens the fade.

#include <cmath>

#include "saver/trans/EffectFamilies.h"
#include "saver/trans/FadeSteps.h"
#include "saver/trans/TTransThread.h"

namespace glimmerbox {

void RunFades(TTransThread& t, int32_t member) {
    const bool toBlack = member == 2;
    t.NewPicture.SetDrawMode(DrawMode::Blend);
    t.NewPicture.ResetAlpha();
    if (toBlack) {
        t.OldPicture.SetDrawMode(DrawMode::Blend);
        t.OldPicture.ResetAlpha();
    }
    FadeSteps steps = ComputeFadeSteps(t.Duration());
    const Rect whole{0, 0, t.Width, t.Height};
    for (double p = 1; p < 255 && !t.StopRequested(); p += steps.q) {
        int32_t level = static_cast<int32_t>(std::nearbyint(p));
        if (!toBlack) {
            t.Scratch.CopyRect(0, 0, t.OldPicture, whole);
            t.NewPicture.SetMasterAlpha(static_cast<uint8_t>(std::min(level, 255)));
            if (level != 0) {
                t.Scratch.Draw(0, 0, t.NewPicture);
            }
        } else {
            t.Scratch.Clear(0);
            if (p >= 127) {
                int32_t a = std::min((level - 127) * 2, 255);
                t.NewPicture.SetMasterAlpha(static_cast<uint8_t>(a));
                if (a != 0) {
                    t.Scratch.Draw(0, 0, t.NewPicture);
                }
            } else {
                int32_t a = 255 - static_cast<int32_t>(std::nearbyint(2 * p));
                t.OldPicture.SetMasterAlpha(static_cast<uint8_t>(std::clamp(a, 0, 255)));
                if (a > 0) {
                    t.Scratch.Draw(0, 0, t.OldPicture);
                }
            }
        }
        t.RestoreFrame();
        t.SrcRect = t.DstRect = whole;
        t.DrawScratchPart();
        t.PresentFrame();
        t.Pause(steps.pauseMs);
    }
    t.NewPicture.SetMasterAlpha(255);
    t.NewPicture.SetDrawMode(DrawMode::Opaque);
}

}  // namespace glimmerbox
