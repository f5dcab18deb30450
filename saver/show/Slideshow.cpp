/*
 * Drives the show's timing around one slide timer. Each tick runs TimerTimer, which disables the
 * timer and loads sequencer_.NextItem through LoadImage. SlideChanged then moves the Sequencer on,
 * sets the interval from the shown item's duration or the settings, restarts the timer unless
 * something holds it, and prepares the next item. The presentation commands make the timer fire
 * after 1 ms or stop it, and set TransSkip on a running transition. On old systems, Watchdog,
 * called from the animation's ticks, fires a long-overdue timer itself; it relies on
 * lastSlideTick_, which StartSlideTimer and TimerTimer record.
 */
#include "saver/show/Slideshow.h"

#include "common/Random.h"
#include "common/Trace.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Platform.h"
#include "platform/shared/FreedMemory.h"
#include "saver/package/SaverData.h"
#include "saver/show/MovieItems.h"
#include "saver/show/ShowObserver.h"
#include "saver/trans/TransitionEngine.h"

namespace glimmerbox {

namespace {

// The interval until the show sets one from its settings.
constexpr uint32_t kInitialSlideInterval = 5000;
constexpr uint32_t kAtOnce = 1;
constexpr uint32_t kPresentationPauseMs = 50;
constexpr uint32_t kWatchdogSlackMs = 100;
constexpr int32_t kWatchdogOsCodeLimit = 2;

}  // namespace

int32_t ComputeScreenCount(int32_t monitorCount, bool disableTwoMonitors) {
    if (disableTwoMonitors) {
        return 1;
    }
    // Zero monitors still give one screen, and seven give five.
    return std::clamp(monitorCount, 1, kMaxScreens);
}

Slideshow::Slideshow(ShowContext context)
    : ctx_(context),
      timer_(ctx_.platform.loop->CreateTimer("Timer", kInitialSlideInterval,
                                             [this] { TimerTimer(); })),
      backgrounds_(ctx_.data, ctx_.screens, ctx_.random) {
    overlays_.Add(OverlayLayer::Logo, logoOverlay_);
    overlays_.Add(OverlayLayer::Caption, labelOverlay_);
    // The lambdas read the timer's interval and the first background colour when called, so the
    // animation sees values changed later.
    animation_ = std::make_unique<PictureAnimation>(
        AnimationContext{ctx_.platform, ctx_.data, ctx_.screens, ctx_.random, ctx_.engine,
                         overlays_, [this] { return timer_->Interval(); },
                         [this] { return backgrounds_.BackColour1(); }, [this] { Watchdog(); }});
    // Gives the movie items a way to stop the slide timer and to restart it with an interval they
    // choose.
    movies_ = std::make_unique<MovieItems>(MovieContext{ctx_.platform, ctx_.data, ctx_.screens,
                                                        ctx_.random, videoPlaying_, flashShowing_,
                                                        [this] { timer_->SetEnabled(false); },
                                                        [this](uint32_t ms) {
                                                            timer_->SetInterval(ms);
                                                            StartSlideTimer();
                                                        }});
    preparation_ = std::make_unique<ItemPreparation>(*ctx_.platform.loop);
    preparation_->SetOnPreparedAhead([this] { NextItemPrepared(); });
}

void Slideshow::NextItemPrepared() {
    // The first slide change is the first transition: its pictures are made once the item it
    // goes to is prepared. One after the other, the two never need their memory at once.
    const ShowScreen& next = ctx_.screens[NextTargetScreen()];
    if (ctx_.engine.ReserveAhead(next.Width(), next.Height())) {
        return;
    }
    // Everything the next slide change needs is made: it composes in the pictures the screen
    // and the last transition keep. What else lies free goes back to the system now, off the
    // main thread; faulting it in again falls on the next item's preparation, not on a change.
    ctx_.platform.loop->StartWorker([] { HandBackFreedMemory(); }, [] {},
                                    WorkerPriority::Background);
}

Slideshow::~Slideshow() = default;

uint32_t Slideshow::Now() const {
    return ctx_.platform.clock->MsClock();
}

// ---- sequencing ----

void Slideshow::SetSlideInterval(uint32_t ms) {
    timer_->SetInterval(ms);
    // The observer hears of the new interval only while the timer runs; StartSlideTimer reports it
    // when the timer starts.
    if (timer_->Enabled()) {
        ctx_.observer.SlideTimerStarted(ms);
    }
}

void Slideshow::StartSlideTimer() {
    timer_->SetEnabled(true);
    // Recorded for Watchdog, which measures from here.
    lastSlideTick_ = Now();
    ctx_.observer.SlideTimerStarted(timer_->Interval());
}

void Slideshow::ChooseNextCounter() {
    const ItemTable& items = ctx_.data.Items();
    bool stopEffects =
        sequencer_.ChooseNextCounter(items.ItemCount(), ctx_.data.Settings().DisplayOrder,
                                     ctx_.data.Package().Header().IntroFirstItem, ctx_.random);
    if (stopEffects) {
        // Clears the effect list in the settings, so no transition runs from now on.
        ctx_.data.Settings().Effect.clear();
    }
}

void Slideshow::Suspend() {
    suspended_ = true;
    timer_->SetEnabled(false);
}

void Slideshow::Resume() {
    timer_->SetEnabled(true);
    suspended_ = false;
}

void Slideshow::StartShow(bool desktopStart) {
    const ItemTable& items = ctx_.data.Items();
    const int32_t n = items.ItemCount();
    // -1 makes the first sequential step land on item 0, since -1 + 1 = 0; with an intro item,
    // item 0 is set directly.
    sequencer_.NextItem = -1;
    if (ctx_.data.Package().Header().IntroFirstItem && n > 0) {
        sequencer_.NextItem = 0;
    } else {
        ChooseNextCounter();
    }
    drawDirect_ = true;
    // ShowStarted runs once the first item has been shown.
    LoadImage(sequencer_.NextItem, desktopStart,
              [this, desktopStart] { ShowStarted(desktopStart); });
}

void Slideshow::ShowStarted(bool desktopStart) {
    const ItemTable& items = ctx_.data.Items();
    const int32_t n = items.ItemCount();
    // The desktop's picture was the show's start; from now on only a desktop background needs
    // it, and it is a whole screen's memory.
    if (!ctx_.data.Package().Header().DesktopBackground) {
        for (int32_t i = 0; i < ctx_.screens.ScreenCount; ++i) {
            ctx_.screens[i].Desktop = Bitmap32();
        }
    }
    // A desktop start leaves NextItem on the item just loaded, so the 1 ms timer below loads that
    // same item.
    if (!desktopStart && n > 0) {
        ChooseNextCounter();
    }
    if (n <= 0 || videoPlaying_) {
        return;
    }
    if (desktopStart) {
        SetSlideInterval(kAtOnce);
        StartSlideTimer();
        PrefetchNext();
        return;
    }
    // Seconds become milliseconds, e.g. 7 gives 7000; a positive Duration of the shown item takes
    // their place.
    uint32_t interval = static_cast<uint32_t>(ctx_.data.Settings().Seconds) * 1000u;
    if (items.ValidIndex(shownItem_) && items.Item(shownItem_).Duration > 0) {
        interval = static_cast<uint32_t>(items.Item(shownItem_).Duration) * 1000u;
    }
    SetSlideInterval(interval);
    StartSlideTimer();
    bool singleFlash = n == 1 && KindOfExtension(items.Item(0).Ext) == ItemKind::Flash;
    // A single item that is not Flash stays on screen, and a paused presentation waits for Play.
    if ((n == 1 && !singleFlash) || (ctx_.presentationMode && !playing_)) {
        timer_->SetEnabled(false);
    }
    if (!ctx_.engine.TransRunning) {
        PrefetchNext();
    }
}

void Slideshow::TimerTimer() {
    lastSlideTick_ = Now();
    // Disabled on every tick; it runs again only once the change finishes, from SlideChanged or
    // RestartTimer.
    timer_->SetEnabled(false);
    // An aborted transition ends the screen saver instead of loading another item.
    if (ctx_.engine.TransAbort) {
        if (FinishScreenSaver) {
            FinishScreenSaver(true);
        }
        return;
    }
    // A slide still being prepared comes first; it restarts the timer when it is shown.
    if (preparation_->Waiting()) {
        // The tick is dropped while the next item is still being prepared; the item is shown later
        // and the timer started then.
        return;
    }
    StopGif();
    if (flashShowing_) {
        movies_->CloseAndStopFlash();
        for (int32_t i = 0; i < ctx_.screens.ScreenCount; ++i) {
            if (ctx_.screens[i].window) {
                ctx_.screens[i].window->Invalidate();
            }
        }
    }
    // Preview mode loads nothing; only the counter and the timer move on.
    if (ctx_.previewMode) {
        SlideChanged();
    } else {
        LoadImage(sequencer_.NextItem, false, [this] { SlideChanged(); });
    }
}

void Slideshow::SlideChanged() {
    ChooseNextCounter();

    const ItemTable& items = ctx_.data.Items();
    const int32_t n = items.ItemCount();
    uint32_t interval = static_cast<uint32_t>(ctx_.data.Settings().Seconds) * 1000u;
    if (items.ValidIndex(shownItem_) && items.Item(shownItem_).Duration > 0) {
        interval = static_cast<uint32_t>(items.Item(shownItem_).Duration) * 1000u;
    }
    SetSlideInterval(interval);
    // Fewer than two items, preview, a playing video, a running transition or a paused
    // presentation keep the timer stopped.
    bool hold = n < 2 || ctx_.previewMode || videoPlaying_ || ctx_.engine.TransRunning ||
                (ctx_.presentationMode && !playing_);
    if (!hold) {
        StartSlideTimer();
    }
    // A single Flash item restarts the timer even though its count of one holds it above.
    if (n == 1 && KindOfExtension(items.Item(0).Ext) == ItemKind::Flash) {
        StartSlideTimer();
    }
    // With the transition running, the next item is prepared once it has ended.
    if (!ctx_.engine.TransRunning) {
        PrefetchNext();
    }
}

void Slideshow::RestartTimer() {
    if (ctx_.engine.TransAbort) {
        if (FinishScreenSaver) {
            FinishScreenSaver(true);
        }
        Trace("Displaying exit banner");
        if (DisplayExitBanner) {
            DisplayExitBanner();
        }
        return;
    }
    // A paused presentation leaves the timer off, while the paint handlers, GIF animation and
    // preparation of the next item still resume.
    if (!(ctx_.presentationMode && !playing_)) {
        StartSlideTimer();
    }
    RestorePaintHandlers();
    AnimateGif();
    PrefetchNext();
}

void Slideshow::RestorePaintHandlers() {
    for (int32_t i = 0; i < ctx_.screens.ScreenCount; ++i) {
        ShowScreen& screen = ctx_.screens[i];
        if (screen.window) {
            // The handler presents the screen's BufferMain at its top-left corner.
            screen.window->SetPaintHandler(
                [&screen] { screen.window->Present(screen.BufferMain, 0, 0); });
        }
    }
}

// ---- presentation commands ----

void Slideshow::Next() {
    if (ctx_.engine.TransRunning) {
        ctx_.engine.TransSkip = true;
        // After asking the running transition to skip, this thread pauses for 50 ms before
        // restarting the timer.
        ctx_.platform.clock->Sleep(kPresentationPauseMs);
    }
    timer_->SetInterval(kAtOnce);
    StartSlideTimer();
}

void Slideshow::Back() {
    if (ctx_.engine.TransRunning) {
        ctx_.engine.TransSkip = true;
        ctx_.platform.clock->Sleep(kPresentationPauseMs);
    }
    // In sequential order, with item 4 on screen and 5 next, NextItem returns to 4 and the
    // backward step makes it 3, which the 1 ms timer then loads.
    sequencer_.NextItem = sequencer_.PreviousItem;
    sequencer_.StepBack = true;
    ChooseNextCounter();
    timer_->SetInterval(kAtOnce);
    StartSlideTimer();
}

void Slideshow::Play() {
    playing_ = true;
    if (!ctx_.engine.TransRunning) {
        timer_->SetInterval(kAtOnce);
        StartSlideTimer();
    }
}

void Slideshow::Pause() {
    playing_ = false;
    timer_->SetEnabled(false);
    // Stops the timer and makes a running transition skip to its end.
    ctx_.engine.TransSkip = true;
}

// ---- the slide timer's watchdog ----

// On the oldest systems (codes up to 2) the animation's ticks also watch the slide timer and
// fire it themselves when it is long overdue.
void Slideshow::Watchdog() {
    if (ctx_.platform.osCode > kWatchdogOsCodeLimit) {
        return;
    }
    // A lastSlideTick_ of 0 means the timer was never started.
    if (timer_->Enabled() && lastSlideTick_ != 0) {
        uint32_t since = Now() - lastSlideTick_;
        uint32_t overdue = timer_->Interval() + kWatchdogSlackMs;
        // The unsigned difference survives the clock wrapping; a difference of 0x80000000 or more
        // is treated as the tick lying ahead and ignored. With a 5000 ms interval, the timer is
        // fired once more than 5100 ms have passed.
        if (since > overdue && since < 0x80000000u) {
            TimerTimer();
        }
    }
}

}  // namespace glimmerbox
