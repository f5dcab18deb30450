#pragma once
// The animation of the item on screen: the frames of an animated GIF at their delays, or the
// slow zoom (and tilt) of a still picture, redrawn over the item's background with the overlays
// on every tick of its timer. The final tick leaves the screen's last picture for the next
// transition.

#include <cstdint>
#include <functional>
#include <memory>

#include "gfx/Bitmap32.h"
#include "gfx/Geometry.h"
#include "gfx/codecs/PictureDecoder.h"
#include "saver/show/ShowScreens.h"

namespace glimmerbox {

class OverlayStack;
class RandomSource;
class SaverData;
class TransitionEngine;
class WindowTimer;
struct Platform;

struct AnimationContext {
    Platform& platform;
    const SaverData& data;
    ShowScreens& screens;
    RandomSource& random;
    const TransitionEngine& engine;
    const OverlayStack& overlays;
    // The slide timer's interval: the motion spans it.
    std::function<uint32_t()> slideInterval;
    // The GIF's transparent colour shows this Windows colour.
    std::function<uint32_t()> transparentBackColour;
    // Runs after every tick that is not the final one (the slide timer's watchdog).
    std::function<void()> afterTick;
};

class PictureAnimation {
  public:
    explicit PictureAnimation(AnimationContext context);
    ~PictureAnimation();

    // The layers of a new item, before its picture is built: the background it lies on, the
    // screen's own (opaque, and changed only when an item is composed and by a final tick that
    // keeps pictures, after its drawing). The ticks draw from it: a copy would cost a screen's
    // memory and a slide change's time.
    void SetBackground(const Bitmap32& screenBackground);
    // An animated GIF plays its frames; anything else (nullptr) is a still picture.
    void SetGif(std::unique_ptr<PictureDecoder> gif);
    // The item's picture with its border (for the motion) and where it was placed; the frame
    // may be the part of the whole layer that starts at `cut` within it.
    void SetPicture(Bitmap32 imageFrame, const Rect& placed, Point cut = {});
    // The screen whose BufferMain the animation draws into.
    void SetScreen(int32_t screen) { screen_ = screen; }

    // AnimateGif: starts the ticks (a still picture sets up its motion first).
    void Start();
    // StopGif: a last tick for the screen's last picture, then the item's layers go.
    void Stop();
    void Tick(bool final);

    WindowTimer& Timer() { return *timer_; }
    bool IsAnimatedGif() const { return gif_ != nullptr; }
    const Rect& PlacedRect() const { return placedRect_; }
    const RectF& CurrentRect() const { return curRect_; }
    const Rect& EndRect() const { return endRect_; }
    double CurrentAngle() const { return curAngle_; }
    int32_t GifFrame() const { return gifFrame_; }

    // The motion's progress t' for a display interval and the time since the motion began:
    // eased in over the first second, out over the last, and stopped one second before the
    // slide change.
    static uint32_t MotionProgress(uint32_t intervalMs, uint32_t elapsedMs);

  private:
    void SetUpMotion();
    void AdvanceMotion();
    const Bitmap32& Background() const;
    // The final tick's picture becomes the screen's last picture (and, if pictures are kept,
    // its background). `taken`: LastFrame holds it already.
    void KeepLastFrame(ShowScreen& screen, bool taken);
    uint32_t Now() const;

    AnimationContext ctx_;
    std::unique_ptr<WindowTimer> timer_;
    const Bitmap32* background_ = nullptr;
    Bitmap32 imageFrame_;
    Point frameCut_;
    Rect placedRect_;
    int32_t screen_ = -1;
    std::unique_ptr<PictureDecoder> gif_;
    int32_t gifFrame_ = 0;
    uint32_t gifFrameTick_ = 0;
    // The frame the screen's buffer shows; -1 when it shows none yet.
    int32_t gifDrawnFrame_ = -1;
    uint32_t motionStart_ = 0;
    Rect startRect_;
    Rect endRect_;
    RectF curRect_;
    int32_t maxAngle_ = 0;
    double curAngle_ = 0;
    // A still picture that does not move needs drawing once; later ticks would draw the same
    // pixels again (and keep the processor busy for nothing).
    bool stillDrawn_ = false;
    // Such a picture's last frame is kept as soon as it is drawn, not at the slide change that
    // would otherwise wait for the copy of a screen's picture.
    bool stillFrameKept_ = false;
};

}  // namespace glimmerbox
