#pragma once
// The show window: the start of the program in the mode it was started in, the input filter
// that decides when the show ends, the finishing routine with the password check, and the close
// that stops everything, opens the exit address and frees the show.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/Display.h"
#include "platform/Input.h"
#include "saver/config/SettingsControls.h"
#include "saver/core/RunMode.h"
#include "saver/package/SaverData.h"
#include "saver/show/ShowScreens.h"

namespace glimmerbox {

class ClockCalendarOverlays;
class PresentationBar;
class PresentationBarWindow;
class RandomSource;
class SaverSound;
class TExitWindow;
class ShowObserver;
class Slideshow;
class Ticker;
class MediaUpdate;
class TransitionEngine;
class WindowTimer;
struct Platform;
enum class PresAction : int32_t;

// Whether the program goes on into its message loop after the window's creation.
enum class StartOutcome { Run, End };

// Who reads a screen's copy of the desktop: the show (a desktop background, a start from the
// desktop, further screens) or only the screen, until its first picture comes.
enum class DesktopUse { ReadByTheShow, OnlyOnScreen };

// Who ends the show: the user through the exit conditions, or the program that hosts it (a
// window manager closing it, xscreensaver stopping its hack, the preview's window going away).
// Only a show the user ended opens its exit address.
enum class EndedBy { User, Host };

class TSSWindow {
  public:
    TSSWindow(Platform& platform, const StartDecision& decision, ShowObserver& observer,
              RandomSource& random);
    ~TSSWindow();

    StartOutcome FormCreate();
    // The window is shown: the pointer position becomes the start point.
    void FormShow();
    void DeactivateScrSaver(const InputEvent& event);
    void FinishScreenSaver(bool finish);
    void FormClose(EndedBy endedBy = EndedBy::User);
    bool Closed() const { return closed_; }

    // Shows or hides the pointer, only when that changes what the program last asked for.
    void SetCursorVisible(bool visible);

    SaverData& Data() { return data_; }
    // The settings dialog's editing copy of the settings, written when the window closes in
    // configuration mode.
    SettingsControls& Controls() { return controls_; }
    ShowScreens& Screens() { return screens_; }
    Slideshow* Show() { return slideshow_.get(); }
    // The music and enter sounds; made while the package is read.
    SaverSound* Sound() { return sound_.get(); }
    // The clock and calendar layers; nothing when the show has neither.
    ClockCalendarOverlays* ClockAndCalendar() { return clockCalendar_.get(); }
    // The headline ticker; nothing when the show has no feeds or the user turned them off.
    Ticker* HeadlineTicker() { return ticker_.get(); }
    // The media update of this show; nothing when the package has none or the user turned it
    // off.
    MediaUpdate* Updates() { return mediaUpdate_.get(); }
    TransitionEngine& Engine() { return *engine_; }
    const std::string& ExitUrl() const { return exitUrl_; }
    // The address to open when the process ends, on the systems that defer it.
    const std::string& DeferredExitAddress() const { return deferredExitAddress_; }
    bool PresPanelVisible() const;
    // In desktop coordinates.
    Rect PresPanelRect() const;
    // The presentation's control bar; nothing outside a presentation.
    PresentationBar* PresBar() { return presBar_.get(); }
    ScreenPoint StartPoint() const { return startPoint_; }

  private:
    class ReadSteps;

    StartOutcome CreateShow();
    StartOutcome CreatePreview();
    void LoadPreviewImage();
    void DrawPreview();
    void CreateFurtherScreens();
    void CopyDesktops(DesktopUse use = DesktopUse::ReadByTheShow);
    void StopPlayers();
    void CreateClockAndCalendar();
    void StartTicker();
    void StartMediaUpdate();
    void PresPanelHideTimerTimer();
    void HandlePresentationMove(ScreenPoint pointer);
    void CreatePresentationBar();
    // A left button press or release on the bar; true when the bar took it.
    bool HandlePresentationButton(const InputEvent& event, ScreenPoint pointer);
    void ExecutePresAction(PresAction action);
    // Shows the exit banner when the closed show may have one; true when it opened.
    bool DisplayExitBanner();
    void RedrawPresPanel();

    Platform& platform_;
    StartDecision decision_;
    ShowObserver& observer_;
    RandomSource& random_;
    SaverData data_;
    SettingsControls controls_;
    ShowScreens screens_;
    // The monitors whose desktop the show copies, and whether it has.
    size_t desktopCount_ = 0;
    bool desktopsCopied_ = false;
    // Before the windows: the primary screen's window draws it until it goes.
    std::unique_ptr<PresentationBar> presBar_;
    std::array<std::unique_ptr<ShowWindow>, kMaxScreens> windows_;
    PresentationBarWindow* presWindow_ = nullptr;
    std::unique_ptr<TransitionEngine> engine_;
    std::unique_ptr<Slideshow> slideshow_;
    std::unique_ptr<SaverSound> sound_;
    std::unique_ptr<ClockCalendarOverlays> clockCalendar_;
    std::unique_ptr<Ticker> ticker_;
    std::unique_ptr<MediaUpdate> mediaUpdate_;
    std::unique_ptr<WindowTimer> presPanelHideTimer_;
    Bitmap32 previewPicture_;
    std::string exitUrl_;
    std::string deferredExitAddress_;
    ScreenPoint startPoint_;
    bool cursorShown_ = false;
    bool closed_ = false;
    // Set by the close of a show the user ended: its exit banner may follow.
    bool exitBannerAllowed_ = false;
    // The exit banner, open after the show has closed; the program ends when it closes.
    std::unique_ptr<TExitWindow> exitWindow_;
};

}  // namespace glimmerbox
