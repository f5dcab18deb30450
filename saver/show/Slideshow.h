#pragma once
// The slideshow: which item comes when (the slide timer, the orders, the presentation's
// commands) and how an item becomes a finished screen picture (LoadImage). The backgrounds,
// the animation of the picture on screen and the overlays over it are parts of their own that
// the show holds.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/MemoryStream.h"
#include "gfx/Bitmap32.h"
#include "gfx/codecs/PictureDecoder.h"
#include "saver/overlays/BitmapOverlay.h"
#include "saver/overlays/OverlayStack.h"
#include "saver/package/ItemTable.h"
#include "saver/show/ItemPreparation.h"
#include "saver/show/PictureAnimation.h"
#include "saver/show/Sequencer.h"
#include "saver/show/ShowBackgrounds.h"
#include "saver/show/ShowScreens.h"

namespace glimmerbox {

class MovieItems;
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
    // Set by the show window when the show has a headline ticker: draws the next headline's
    // box onto the picture being composed, over the logo and the caption.
    std::function<void(Bitmap32& picture)> DrawTicker;

    ShowBackgrounds& Backgrounds() { return backgrounds_; }
    PictureAnimation& Animation() { return *animation_; }
    // Features add their overlays here; they are drawn over every picture the show composes
    // and animates.
    OverlayStack& Overlays() { return overlays_; }
    // Set by the show window: plays an item's enter sound.
    std::function<void(int32_t sound)> LoadEnterSound;
    // The Flash movies and videos, played in a panel of the show window.
    MovieItems& Movies() { return *movies_; }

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

    // Composition. The item is unpacked and decoded on a worker (or was, ahead of its turn);
    // `then` runs once it is on screen, or at once when nothing had to be prepared.
    void LoadImage(int32_t index, bool fromDesktop, std::function<void()> then = nullptr);
    // The work that prepares items; a show keeps one item prepared ahead.
    ItemPreparation& Preparation() { return *preparation_; }

    // The animation of the picture on screen (AnimateGif and StopGif).
    void AnimateGif() { animation_->Start(); }
    void StopGif() { animation_->Stop(); }

    // Restores every screen's paint handler (its window paints its BufferMain).
    void RestorePaintHandlers();

    WindowTimer& SlideTimer() { return *timer_; }
    Sequencer& Sequence() { return sequencer_; }
    int32_t ShownItem() const { return shownItem_; }
    int32_t PictureItem() const { return pictureItem_; }
    int32_t TargetScreen() const { return targetScreen_; }
    bool DrawDirect() const { return drawDirect_; }
    void SetDrawDirect(bool direct) { drawDirect_ = direct; }

  private:
    void SetSlideInterval(uint32_t ms);
    int32_t NextTargetScreen() const;
    int32_t ItemSizeMode(const ShowItem& item) const;
    ItemRequest RequestFor(int32_t index, int32_t screenIndex) const;
    // The next item is prepared ahead: has the transition engine make the pictures of the next
    // slide change (once: later transitions reuse them), or, once they exist, hands the memory
    // the show no longer needs back to the system.
    void NextItemPrepared();
    void PrefetchNext();
    void ComposeItem(int32_t index, bool fromDesktop, PreparedItem* prepared);
    bool DecodeItem(PreparedItem& prepared);
    // What follows a slide change once the item is on screen.
    void SlideChanged();
    void ShowStarted(bool desktopStart);
    bool LoadMask(int32_t maskIndex);
    // `ahead`: the picture as the preparation placed it, or null to place memImage_ here.
    void BuildItemPicture(int32_t index, Bitmap32& screenCopy, PlacedPicture* ahead);
    void ShowDirect(Bitmap32& screenCopy, std::vector<Bitmap32>& ownCopies);
    void ShowWithTransition(Bitmap32& screenCopy, int32_t index);
    void ShowMovie(int32_t index, ItemKind kind, const MemoryStream& stream,
                   const std::optional<std::string>& file, Bitmap32& screenCopy,
                   std::vector<Bitmap32>& ownCopies);
    void Watchdog();
    uint32_t Now() const;

    ShowContext ctx_;
    // Callbacks that may arrive after the show is gone (a transition's end) check this first.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<WindowTimer> timer_;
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

    ShowBackgrounds backgrounds_;
    OverlayStack overlays_;
    TBitmapOverlay logoOverlay_;
    TBitmapOverlay labelOverlay_;
    // Made after the slide timer: timers due at the same moment fire in the order they were
    // made.
    std::unique_ptr<PictureAnimation> animation_;

    // The item being composed.
    Bitmap32 memImage_;
    Bitmap32 itemMask_;
    bool isAnimatedGif_ = false;
    bool isPng_ = false;
    bool hasOwnAlpha_ = false;

    std::unique_ptr<ItemPreparation> preparation_;

    // Last: it stops its players, which use the flags above, when it goes.
    std::unique_ptr<MovieItems> movies_;
};

}  // namespace glimmerbox
