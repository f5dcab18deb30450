#pragma once
// The slideshow: which item comes when (the slide timer, the orders, the presentation's
// commands), how an item becomes a finished screen picture (LoadImage), and the animation that
// keeps redrawing the picture on screen (GIF frames, the slow zoom and tilt) until the next
// slide change.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/MemoryStream.h"
#include "gfx/Bitmap32.h"
#include "gfx/codecs/PictureDecoder.h"
#include "saver/overlays/BitmapOverlay.h"
#include "saver/show/Sequencer.h"
#include "saver/show/ShowScreens.h"

namespace glimmerbox {

class RandomSource;
class SaverData;
class ShowObserver;
class TransitionEngine;
class WindowTimer;
struct Platform;

struct ShowContext {
    Platform& platform;
    SaverData& data;
    TransitionEngine& engine;
    ShowScreens& screens;
    ShowObserver& observer;
    RandomSource& random;
    bool previewMode = false;
    bool presentationMode = false;
};

class Slideshow {
  public:
    explicit Slideshow(ShowContext context);
    ~Slideshow();

    // Set by the show window: the finishing routine and the exit banner.
    std::function<void(bool finish)> FinishScreenSaver;
    std::function<void()> DisplayExitBanner;

    // Backgrounds, the background picture and the logo (while the package is read).
    void ChooseBackgroundColours();
    // Gradient or desktop copy on every screen, with the background picture once it is loaded.
    void PaintBackgrounds();
    // Decodes the package's background picture and lays it on every screen's background.
    void LoadBackPicture();
    void LoadLogoPicture();

    // Sequencing.
    void StartShow(bool desktopStart);
    void TimerTimer();
    void RestartTimer();
    void StartSlideTimer();
    void ChooseNextCounter();
    void Suspend();
    void Resume();
    bool Suspended() const { return suspended_; }

    // The presentation's commands.
    void Next();
    void Back();
    void Play();
    void Pause();
    bool Playing() const { return playing_; }

    // Composition.
    void LoadImage(int32_t index, bool fromDesktop);

    // Animation.
    void AnimateGif();
    void StopGif();
    void AnimationTick(bool final);
    void DrawAllOverlays(Bitmap32& target);

    // Restores every screen's paint handler (its window paints its BufferMain).
    void RestorePaintHandlers();

    WindowTimer& SlideTimer() { return *timer_; }
    WindowTimer& AnimationTimer() { return *gifTimer_; }
    Sequencer& Sequence() { return sequencer_; }
    int32_t ShownItem() const { return shownItem_; }
    int32_t PictureItem() const { return pictureItem_; }
    int32_t TargetScreen() const { return targetScreen_; }
    bool DrawDirect() const { return drawDirect_; }
    void SetDrawDirect(bool direct) { drawDirect_ = direct; }
    const Rect& PlacedRect() const { return placedRect_; }
    const RectF& CurrentRect() const { return curRect_; }
    const Rect& EndRect() const { return endRect_; }
    double CurrentAngle() const { return curAngle_; }
    int32_t GifFrame() const { return gifFrame_; }
    uint32_t BackColour1() const { return backColour1_; }
    uint32_t BackColour2() const { return backColour2_; }
    int32_t GradientIndex() const { return gradientIndex_; }

    // The motion's progress t' for a display interval and the time since the motion began:
    // eased in over the first second, out over the last, and stopped one second before the
    // slide change.
    static uint32_t MotionProgress(uint32_t intervalMs, uint32_t elapsedMs);

  private:
    void SetSlideInterval(uint32_t ms);
    void RenewBackgroundsIfAsked();
    bool DecodeItem(int32_t index, const std::string& ext, MemoryStream& stream,
                    const std::optional<std::string>& file);
    bool LoadMask(int32_t maskIndex);
    void BuildItemPicture(int32_t index, Bitmap32& screenCopy);
    void ShowDirect(Bitmap32& screenCopy, std::vector<Bitmap32>& ownCopies);
    void ShowWithTransition(Bitmap32& screenCopy, int32_t index);
    void SetUpMotion();
    void AdvanceMotion();
    void Watchdog();
    uint32_t Now() const;

    ShowContext ctx_;
    // Callbacks that may arrive after the show is gone (a transition's end) check this first.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<WindowTimer> timer_;
    std::unique_ptr<WindowTimer> gifTimer_;
    Sequencer sequencer_;
    int32_t shownItem_ = -1;
    int32_t pictureItem_ = -1;
    int32_t targetScreen_ = -1;
    uint32_t lastSlideTick_ = 0;
    bool videoPlaying_ = false;
    bool flashShowing_ = false;
    bool drawDirect_ = false;
    bool suspended_ = false;
    bool playing_ = true;

    uint32_t backColour1_ = 0;
    uint32_t backColour2_ = 0;
    int32_t gradientIndex_ = 0;
    Bitmap32 backPicture_;
    Bitmap32 logo_;
    TBitmapOverlay logoOverlay_;
    TBitmapOverlay labelOverlay_;
    TBitmapOverlay rssBackOverlay_;
    TBitmapOverlay rssTextOverlay_;

    // The item on screen and its layers.
    Bitmap32 memImage_;
    Bitmap32 itemMask_;
    Bitmap32 gifBg_;
    Bitmap32 imageFrame_;
    Rect placedRect_;
    int32_t shownScreen_ = -1;  // the screen whose BufferMain the animation draws into
    bool isAnimatedGif_ = false;
    bool isPng_ = false;
    bool hasOwnAlpha_ = false;
    std::unique_ptr<PictureDecoder> gif_;
    int32_t gifFrame_ = 0;
    uint32_t gifFrameTick_ = 0;
    uint32_t motionStart_ = 0;
    Rect startRect_;
    Rect endRect_;
    RectF curRect_;
    int32_t maxAngle_ = 0;
    double curAngle_ = 0;
    // A still picture that does not move needs drawing once; later ticks would draw the same
    // pixels again (and keep the processor busy for nothing).
    bool stillDrawn_ = false;
};

}  // namespace glimmerbox
