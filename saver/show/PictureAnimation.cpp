#include "saver/show/PictureAnimation.h"

#include <cmath>

#include "common/Random.h"
#include "gfx/Affine.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Platform.h"
#include "saver/overlays/OverlayStack.h"
#include "saver/package/SaverData.h"
#include "saver/show/Composition.h"
#include "saver/show/Placement.h"
#include "saver/trans/TransitionEngine.h"

namespace glimmerbox {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Once a still picture is drawn, the tick only keeps the watchdog going; a few ticks a second
// do that without waking the processor sixty times a second.
constexpr uint32_t kStillTickMs = 250;
// Overlays that change by themselves (a clock's second hand) are redrawn over a still picture
// often enough that a change shows within a tenth of a second.
constexpr uint32_t kStillAnimatedOverlaysTickMs = 100;

}  // namespace

uint32_t PictureAnimation::MotionProgress(uint32_t interval, uint32_t t) {
    uint32_t progress = t;
    if (interval >= 2000) {
        if (t < 1000) {
            progress = static_cast<uint32_t>(RoundHalfEven((t / 1000.0) * (t / 1000.0) * 500.0));
        } else if (interval - t >= 1000) {  // unsigned: past the interval counts as early
            progress = t - 500;
        } else {
            double x = 1 - (static_cast<double>(t) - (interval - 1000.0)) / 1000.0;
            progress =
                static_cast<uint32_t>(RoundHalfEven((1 - x * x) * 500.0)) + (interval - 1000) - 500;
        }
    }
    // The motion stops one second before the slide change. An interval under a second, which
    // only a hand-edited setting gives, would wrap this limit round; such a picture stays put.
    uint32_t limit = interval >= 1000 ? interval - 1000 : 0;
    return std::min(progress, limit);
}

PictureAnimation::PictureAnimation(AnimationContext context) : ctx_(std::move(context)) {
    timer_ = ctx_.platform.loop->CreateTimer("GifTimer", 1, [this] { Tick(false); });
}

PictureAnimation::~PictureAnimation() = default;

uint32_t PictureAnimation::Now() const {
    return ctx_.platform.clock->MsClock();
}

void PictureAnimation::SetBackground(const Bitmap32& screenBackground) {
    background_ = &screenBackground;
}

const Bitmap32& PictureAnimation::Background() const {
    static const Bitmap32 none;
    return background_ != nullptr ? *background_ : none;
}

void PictureAnimation::KeepLastFrame(ShowScreen& screen, bool taken) {
    if (taken) {
        screen.LastFrame.ResetAlpha();
    } else if (!stillFrameKept_) {
        screen.LastFrame.AssignOpaque(screen.BufferMain);
    }
    if (ctx_.data.Package().Header().KeepPictures) {
        // Both are opaque already: the last frame just above, the background where it is painted.
        screen.ScreenBackground.CopyRect(0, 0, screen.LastFrame, screen.LastFrame.BoundsRect());
    }
}

void PictureAnimation::SetGif(std::unique_ptr<PictureDecoder> gif) {
    gif_ = std::move(gif);
    gifDrawnFrame_ = -1;
    if (gif_) {
        gifFrame_ = 0;
        gifFrameTick_ = Now();
    }
}

void PictureAnimation::SetPicture(Bitmap32 imageFrame, const Rect& placed, Point cut) {
    imageFrame_ = std::move(imageFrame);
    frameCut_ = cut;
    placedRect_ = placed;
}

void PictureAnimation::SetUpMotion() {
    const PackageHeader& header = ctx_.data.Package().Header();
    motionStart_ = Now();
    startRect_ = placedRect_;
    const int32_t w = startRect_.Width();
    const int32_t h = startRect_.Height();
    if (header.MotionRandom || header.MotionTilt) {
        int32_t c = ctx_.random.Random(w / 5) + w / 20;
        int32_t d = header.MotionRandom ? ctx_.random.Random(c) : c / 2;
        int32_t e = w == 0 ? 0 : RoundHalfEven(static_cast<double>(c) / w * h);
        int32_t f = header.MotionRandom ? ctx_.random.Random(e) : e / 2;
        endRect_ = {startRect_.left - d, startRect_.top - f, startRect_.right + c - d,
                    startRect_.bottom + e - f};
    } else {
        endRect_ = startRect_;
    }
    curRect_ = {double(startRect_.left), double(startRect_.top), double(startRect_.right),
                double(startRect_.bottom)};
    maxAngle_ = 0;
    if (header.MotionTilt && screen_ >= 0) {
        const int32_t bufferHeight = ctx_.screens[screen_].BufferMain.Height();
        if (startRect_.top != 0 || startRect_.bottom != bufferHeight) {
            maxAngle_ = ctx_.random.Random(11) - 5;
        } else {
            double halfH = endRect_.Height() / 2.0;
            double halfW = endRect_.Width() / 2.0;
            double cy = endRect_.top + halfH;
            double r = std::sqrt(halfH * halfH + halfW * halfW);
            double m = (startRect_.top - endRect_.top) > (endRect_.bottom - startRect_.bottom)
                           ? startRect_.bottom - cy
                           : cy - startRect_.top;
            double degrees = std::asin(m / r) * 180 / kPi - std::asin(halfH / r) * 180 / kPi;
            maxAngle_ = static_cast<int32_t>(std::floor(degrees));
            if (ctx_.random.Random(2) == 0) {
                maxAngle_ = -maxAngle_;
            }
        }
    }
    curAngle_ = 0;
}

void PictureAnimation::Start() {
    if ((!gif_ || gif_->FrameCount() <= 1) && screen_ >= 0) {
        SetUpMotion();
    }
    stillDrawn_ = false;
    stillFrameKept_ = false;
    gifDrawnFrame_ = -1;
    timer_->SetInterval(1);
    timer_->SetEnabled(true);
}

void PictureAnimation::Stop() {
    if (timer_->Enabled() && !ctx_.engine.TransAbort) {
        Tick(true);
    }
    timer_->SetEnabled(false);
    gif_.reset();
    imageFrame_ = Bitmap32();
}

void PictureAnimation::AdvanceMotion() {
    const uint32_t interval = ctx_.slideInterval();
    if (interval == 0) {
        return;
    }
    const uint32_t progress = MotionProgress(interval, Now() - motionStart_);
    auto side = [&](int32_t from, int32_t to) {
        int32_t travel = static_cast<int32_t>(static_cast<int64_t>(to - from) * progress);
        return from + travel / static_cast<double>(interval);
    };
    curRect_ = {side(startRect_.left, endRect_.left), side(startRect_.top, endRect_.top),
                side(startRect_.right, endRect_.right), side(startRect_.bottom, endRect_.bottom)};
    curAngle_ = static_cast<double>(progress) / interval * maxAngle_;
}

void PictureAnimation::Tick(bool final) {
    if (screen_ < 0 || screen_ >= ctx_.screens.ScreenCount) {
        return;
    }
    ShowScreen& screen = ctx_.screens[screen_];
    Bitmap32& buffer = screen.BufferMain;
    const PackageHeader& header = ctx_.data.Package().Header();
    const bool animatedOverlays = ctx_.overlays.DrawsOnTransitionFrames();
    bool lastFrameTaken = false;
    auto drawOverlays = [&] {
        if (final && animatedOverlays) {
            // The last picture leaves out what the next transition draws on every frame.
            screen.LastFrame.Assign(buffer);
            ctx_.overlays.DrawOnLastFrame(screen.LastFrame, screen_);
            lastFrameTaken = true;
        }
        ctx_.overlays.DrawAll(buffer, screen_);
    };
    bool drew = false;
    if (gif_ && gif_->FrameCount() >= 1) {
        // A frame already on screen is not drawn again until the next one is due (or the
        // overlays move): frames last tens of milliseconds, the ticks come every millisecond,
        // and each drawing composes and stretches the whole logical screen.
        const bool redraw = final || animatedOverlays || gifFrame_ != gifDrawnFrame_;
        if (redraw) {
            const Bitmap32& background = Background();
            buffer.CopyRect(0, 0, background, background.BoundsRect());
            Bitmap32 frame;
            gif_->ComposeFrame(gifFrame_, frame, UncoveredPixels::TransparentColour);
            if (gif_->IsTransparent()) {
                MakeTransparent(frame, gif_->TransparentColor() | 0xFF000000u,
                                Color32FromWindows(ctx_.transparentBackColour()));
                frame.SetDrawMode(DrawMode::Blend);
            }
            buffer.Draw(placedRect_, frame.BoundsRect(), frame, StretchFilter::Linear);
            drawOverlays();
            gifDrawnFrame_ = gifFrame_;
        }
        if (Now() - gifFrameTick_ >= static_cast<uint32_t>(gif_->FrameDelayMs(gifFrame_))) {
            ++gifFrame_;
            gifFrameTick_ = Now();
            if (gifFrame_ >= gif_->FrameCount()) {
                gifFrame_ = gif_->Loops() ? 0 : gif_->FrameCount() - 1;
            }
        }
        drew = redraw;
    } else if (!imageFrame_.Empty()) {
        const bool moving = header.MotionRandom || header.MotionTilt;
        if (!moving && stillDrawn_ && !animatedOverlays) {
            // Drawn already, and neither the picture nor its overlays change: the screen's
            // picture is what drawing it again would give, the last picture included.
            if (final) {
                KeepLastFrame(screen, false);
            } else {
                ctx_.afterTick();
            }
            return;
        }
        if (!moving && !final) {
            timer_->SetInterval(animatedOverlays ? kStillAnimatedOverlaysTickMs : kStillTickMs);
        }
        stillDrawn_ = true;
        if (!final) {
            AdvanceMotion();
        }
        if (header.MotionRandom || header.MotionTilt) {
            const int32_t margin = header.MotionTilt ? 1 : 0;
            double scale = startRect_.Width() == 0
                               ? 1.0
                               : (curRect_.right - curRect_.left) / startRect_.Width();
            // The frame may be a cut of the whole layer: the motion is that of the whole one.
            const int32_t wholeWidth = placedRect_.Width() + 2 * margin;
            const int32_t wholeHeight = placedRect_.Height() + 2 * margin;
            AffineTransform transform;
            transform.Translate(frameCut_.x, frameCut_.y);
            if (header.MotionTilt) {
                transform.Rotate(wholeWidth / 2, wholeHeight / 2, curAngle_);
            }
            transform.Scale(scale, scale);
            transform.Translate(curRect_.left - placedRect_.left, curRect_.top - placedRect_.top);
            transform.Translate(placedRect_.left - margin, placedRect_.top - margin);
            // The background and the picture in one pass: each pixel of the screen is written
            // once per tick.
            DrawTransformedOver(buffer, Background(), imageFrame_, transform);
        } else {
            const Bitmap32& background = Background();
            buffer.CopyRect(0, 0, background, background.BoundsRect());
            buffer.Draw(placedRect_.left + frameCut_.x, placedRect_.top + frameCut_.y, imageFrame_);
        }
        drawOverlays();
        drew = true;
        if (!moving && !animatedOverlays && !final) {
            // The screen's picture stays as it is now until the slide changes.
            screen.LastFrame.AssignOpaque(buffer);
            stillFrameKept_ = true;
        }
    }
    if (drew) {
        if (final) {
            KeepLastFrame(screen, lastFrameTaken);
        }
        if (screen.window) {
            screen.window->Invalidate();
        }
    }
    if (!final) {
        ctx_.afterTick();
    }
}

}  // namespace glimmerbox
