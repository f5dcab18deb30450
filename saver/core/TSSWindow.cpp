#include "saver/core/TSSWindow.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "common/Random.h"
#include "common/TextUtil.h"
#include "common/Trace.h"
#include "gfx/codecs/PictureDecoder.h"
#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/EventLoop.h"
#include "platform/Platform.h"
#include "platform/Shell.h"
#include "saver/config/ExitWindow.h"
#include "saver/config/Wallpaper.h"
#include "saver/net/Headlines.h"
#include "saver/net/MediaUpdate.h"
#include "saver/net/Ticker.h"
#include "saver/overlays/ClockCalendarOverlays.h"
#include "saver/overlays/PresentationBar.h"
#include "saver/overlays/SaverDataProvider.h"
#include "saver/show/MovieItems.h"
#include "saver/show/ShowObserver.h"
#include "saver/show/Slideshow.h"
#include "saver/sound/SaverSound.h"
#include "saver/trans/TransitionEngine.h"

namespace glimmerbox {

namespace {

constexpr int32_t kMovePixels = 5;
constexpr uint32_t kPresPanelHideMs = 5000;
// Operating systems whose shell may not open an address while the show's desktop is active:
// the address waits for the end of the process.
constexpr int32_t kDeferExitOsFirst = 5;
constexpr int32_t kDeferExitOsLast = 6;

bool IsKey(const InputEvent& e) {
    return e.kind == InputKind::KeyDown || e.kind == InputKind::KeyUp ||
           e.kind == InputKind::SystemKeyDown || e.kind == InputKind::SystemKeyUp;
}

bool IsKeyPress(const InputEvent& e, uint32_t key) {
    return (e.kind == InputKind::KeyDown || e.kind == InputKind::SystemKeyDown) && e.key == key;
}

bool IsButtonOrActivation(const InputEvent& e) {
    if (e.kind == InputKind::ButtonDown) {
        return e.button == MouseButton::Left || e.button == MouseButton::Right ||
               e.button == MouseButton::Middle;
    }
    return e.kind == InputKind::WindowActivate || e.kind == InputKind::AppActivate ||
           e.kind == InputKind::NonClientActivate;
}

// A screen's picture starts as its desktop, opaque, and black where no desktop was copied.
// When nothing else reads the desktop's picture, the screen's picture takes it over instead of
// copying it: a screen's size of new memory that the first picture would otherwise wait for.
void StartWithDesktop(ShowScreen& screen, DesktopUse use) {
    if (screen.Desktop.Width() == screen.Width() && screen.Desktop.Height() == screen.Height()) {
        if (use == DesktopUse::OnlyOnScreen) {
            screen.Desktop.ResetAlpha();
            screen.BufferMain = std::move(screen.Desktop);
            screen.Desktop = Bitmap32();
        } else {
            screen.BufferMain.AssignOpaque(screen.Desktop);
        }
        return;
    }
    screen.BufferMain = Bitmap32(screen.Width(), screen.Height(), kBlack32);
    screen.BufferMain.CopyRect(0, 0, screen.Desktop, screen.Desktop.BoundsRect());
    screen.BufferMain.ResetAlpha();
}

}  // namespace

// The show's own steps of reading the package, in the package reader's order.
class TSSWindow::ReadSteps : public ReadDataSteps {
  public:
    explicit ReadSteps(TSSWindow& window) : window_(window) {}

    void ChooseBackgroundColours() override {
        TSSWindow& w = window_;
        std::vector<MonitorInfo> monitors = w.platform_.display->Monitors();
        w.screens_.ScreenCount = w.decision_.hostWindow
                                     ? 1
                                     : ComputeScreenCount(static_cast<int32_t>(monitors.size()),
                                                          w.data_.Settings().DisableTwoMonitors);
        ShowContext context{w.platform_,
                            w.data_,
                            *w.engine_,
                            w.screens_,
                            w.observer_,
                            w.random_,
                            w.decision_.PreviewMode(),
                            w.decision_.presentation};
        w.slideshow_ = std::make_unique<Slideshow>(context);
        w.slideshow_->FinishScreenSaver = [&w](bool finish) { w.FinishScreenSaver(finish); };
        w.slideshow_->DisplayExitBanner = [&w] { w.DisplayExitBanner(); };
        w.slideshow_->Backgrounds().ChooseBackgroundColours();
    }
    void PaintBackgrounds() override {
        if (window_.data_.Package().Header().DesktopBackground) {
            window_.CopyDesktops();
        }
        window_.slideshow_->Backgrounds().PaintBackgrounds();
    }
    void LayBackPicture() override { window_.slideshow_->Backgrounds().LoadBackPicture(); }
    void LoadLogo() override { window_.slideshow_->Backgrounds().LoadLogoPicture(); }
    void PrepareMelodies() override {
        TSSWindow& w = window_;
        w.sound_ = std::make_unique<SaverSound>(w.platform_, w.data_, w.random_);
        w.sound_->PrepareMelodies();
        w.slideshow_->LoadEnterSound = [&w](int32_t sound) { w.sound_->LoadEnterSound(sound); };
    }
    void AddEarlierUpdates() override {
        TSSWindow& w = window_;
        glimmerbox::AddEarlierUpdates(*w.platform_.registry,
                                      w.data_.Package().Strings()[PackageString::SaverName],
                                      w.data_.Items());
    }
    void BeforeFailureMessage() override {
        window_.SetCursorVisible(true);
        // The message must not open under a full-screen window that holds the input.
        for (auto& shown : window_.windows_) {
            if (shown) {
                shown->Hide();
            }
        }
    }

  private:
    TSSWindow& window_;
};

TSSWindow::TSSWindow(Platform& platform, const StartDecision& decision, ShowObserver& observer,
                     RandomSource& random)
    : platform_(platform),
      decision_(decision),
      observer_(observer),
      random_(random),
      data_(platform),
      engine_(std::make_unique<TransitionEngine>(*platform.clock, *platform.loop, random)) {}

TSSWindow::~TSSWindow() {
    Trace("Form Destroy");
    platform_.loop->SetInputHook(nullptr);
    // The feed reader is let go, not waited for: a server that never answers must not hold
    // the show's end.
    if (ticker_) {
        ticker_->ReleaseReader();
    }
    // Likewise the media update: no item joins the show after this.
    if (mediaUpdate_) {
        mediaUpdate_->Release();
    }
    // A transition still running draws into this show: stop it, let it end, and let its
    // termination event run while the show still exists.
    if (slideshow_) {
        slideshow_->FinishScreenSaver = nullptr;
        slideshow_->DisplayExitBanner = nullptr;
    }
    engine_->TransAbort = true;
    engine_->TransNoFinalFrame = true;
    platform_.loop->ServeWorkersUntil([this] { return !engine_->TransRunning.load(); });
    platform_.loop->ProcessPending();
    clockCalendar_.reset();
    if (slideshow_) {
        slideshow_->DrawTicker = nullptr;
    }
    ticker_.reset();
    mediaUpdate_.reset();
    slideshow_.reset();
    engine_.reset();
}

void TSSWindow::SetCursorVisible(bool visible) {
    if (visible != cursorShown_) {
        platform_.display->SetCursorVisible(visible);
        cursorShown_ = visible;
    }
}

StartOutcome TSSWindow::FormCreate() {
    switch (decision_.mode) {
        case RunMode::Preview:
            return CreatePreview();
        case RunMode::Show:
            return CreateShow();
        case RunMode::Configuration:
            // The settings dialog reads the package in its own, shorter way.
            if (data_.ReadData(ReadScope::ConfigOnly, false)) {
                controls_.Load(data_.Settings());
            }
            return StartOutcome::End;
        case RunMode::PasswordChange:
            return StartOutcome::End;
    }
    return StartOutcome::End;
}

StartOutcome TSSWindow::CreatePreview() {
    ShowScreen& screen = screens_[0];
    windows_[0] = platform_.display->CreateEmbeddedWindow(decision_.hostWindow.value_or(0));
    screen.window = windows_[0].get();
    if (!screen.window) {
        return StartOutcome::End;  // the host window is gone already
    }
    LoadPreviewImage();
    // The preview follows its host window's size: each paint of a new size stretches the
    // picture again.
    screen.window->SetPaintHandler([this, &screen] {
        if (screen.BufferMain.Width() != screen.window->Width() ||
            screen.BufferMain.Height() != screen.window->Height()) {
            DrawPreview();
        }
        screen.window->Present(screen.BufferMain, 0, 0);
    });
    DrawPreview();
    screen.window->Show();
    return StartOutcome::Run;
}

void TSSWindow::DrawPreview() {
    ShowScreen& screen = screens_[0];
    screen.BufferMain = Bitmap32(screen.window->Width(), screen.window->Height(), kBlack32);
    if (!previewPicture_.Empty()) {
        screen.BufferMain.Draw(screen.BufferMain.BoundsRect(), previewPicture_.BoundsRect(),
                               previewPicture_, StretchFilter::Linear);
    }
}

void TSSWindow::LoadPreviewImage() {
    std::optional<EntryLocation> entry = FindPreviewPicture(platform_.shell->ProgramPath());
    std::optional<std::string> work = data_.WorkFolder();
    if (!entry || !work) {
        return;
    }
    std::string file = *work + "SSIMG.BMP";
    if (ExtractToFile(platform_.shell->ProgramPath(), file, *entry) != ExtractResult::Failed) {
        if (std::unique_ptr<PictureDecoder> picture = LoadPictureFile(file)) {
            previewPicture_.Assign(picture->Picture());
            previewPicture_.ResetAlpha();
        }
    }
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

StartOutcome TSSWindow::CreateShow() {
    Display& display = *platform_.display;
    std::vector<MonitorInfo> monitors = display.Monitors();
    desktopCount_ = std::min(monitors.size(), size_t(kMaxScreens));
    for (size_t i = 0; i < desktopCount_; ++i) {
        screens_[static_cast<int32_t>(i)].monitor = monitors[i];
    }
    ShowScreen& primary = screens_[0];
    if (decision_.hostWindow) {
        // Another program's window is on screen already, and the show's goes into it at once.
        CopyDesktops();
        windows_[0] = display.CreateEmbeddedWindow(*decision_.hostWindow);
        if (!windows_[0]) {
            return StartOutcome::End;
        }
        primary.monitor.bounds = {0, 0, windows_[0]->Width(), windows_[0]->Height()};
    } else {
        windows_[0] = display.CreateFullScreenWindow(
            primary.monitor, decision_.embedded ? WindowGrab::NoGrab : WindowGrab::GrabInput);
        platform_.display->SetCursorVisible(false);
    }
    primary.window = windows_[0].get();
    if (desktopsCopied_) {
        StartWithDesktop(primary, DesktopUse::ReadByTheShow);
    }
    primary.window->SetPaintHandler(
        [&primary] { primary.window->Present(primary.BufferMain, 0, 0); });
    if (decision_.presentation) {
        SetCursorVisible(false);
        CreatePresentationBar();
    }

    ReadSteps steps(*this);
    if (!data_.ReadData(ReadScope::Show, decision_.presentation, &steps)) {
        return StartOutcome::End;
    }
    if (decision_.presentation && !data_.Package().Header().AllowPresentation) {
        return StartOutcome::End;
    }
    // The private work folder is made when the show starts, as it always was with the first
    // picture, not at some later moment a worker first needs it: a run that ends abnormally
    // at any point leaves its folder where the next start looks for leftovers.
    data_.WorkFolder();
    exitUrl_ = data_.Package().Strings()[PackageString::ExitUrl];
    platform_.loop->SetInputHook([this](const InputEvent& event) { DeactivateScrSaver(event); });
    if (decision_.presentation) {
        presPanelHideTimer_ = platform_.loop->CreateTimer("PresPanelHideTimer", kPresPanelHideMs,
                                                          [this] { PresPanelHideTimerTimer(); });
    }
    // A show that starts from the desktop composes it at once, and further screens show it
    // as soon as their windows open.
    if (data_.Settings().DesktopStart || screens_.ScreenCount > 1) {
        CopyDesktops();
    }
    // Each screen's last frame is kept from its first picture on: a new screen's picture is
    // memory that faults in on first use, and the first picture should not wait for it.
    CreateFurtherScreens();
    CreateClockAndCalendar();

    if (sound_) {
        sound_->StartMusic();
    }
    slideshow_->StartShow(data_.Settings().DesktopStart);
    data_.Settings().DesktopStart = false;
    // The show's windows are not on screen yet: the desktop is copied while the first item is
    // prepared, and is what the screen shows until that item comes. Nothing else reads it then:
    // the cases that do (a desktop background or start, further screens, another program's
    // window) copied it above.
    CopyDesktops(DesktopUse::OnlyOnScreen);
    StartMediaUpdate();
    StartTicker();
    return StartOutcome::Run;
}

void TSSWindow::CopyDesktops(DesktopUse use) {
    if (desktopsCopied_) {
        return;
    }
    desktopsCopied_ = true;
    // What every monitor shows, taken before any show window covers it.
    for (size_t i = 0; i < desktopCount_; ++i) {
        ShowScreen& screen = screens_[static_cast<int32_t>(i)];
        platform_.display->CopyDesktop(screen.monitor.bounds, screen.Desktop);
    }
    if (screens_[0].window) {
        StartWithDesktop(screens_[0], use);
    }
}

void TSSWindow::CreateFurtherScreens() {
    for (int32_t i = 1; i < screens_.ScreenCount; ++i) {
        ShowScreen& screen = screens_[i];
        windows_[static_cast<size_t>(i)] =
            platform_.display->CreateFullScreenWindow(screen.monitor, WindowGrab::GrabInput);
        screen.window = windows_[static_cast<size_t>(i)].get();
        screen.window->SetPaintHandler(
            [&screen] { screen.window->Present(screen.BufferMain, 0, 0); });
        screen.window->Show();
        StartWithDesktop(screen, DesktopUse::ReadByTheShow);
    }
}

void TSSWindow::CreateClockAndCalendar() {
    const ShowSettings& settings = data_.Settings();
    try {
        auto overlays = std::make_unique<ClockCalendarOverlays>(
            std::make_unique<TSaverDataProvider>(data_.Package()), *platform_.clock,
            platform_.text, ClockCalendarChoice{settings.HideClock, settings.HideCalendar},
            slideshow_->Overlays());
        // Without a clock or calendar the show stays exactly as it is without the feature.
        if (!overlays->Empty()) {
            clockCalendar_ = std::move(overlays);
        }
    } catch (const std::exception& error) {
        Trace(std::string("Err while creating overlays: ") + error.what());
    }
}

void TSSWindow::StartTicker() {
    const std::string& feeds = data_.Package().Strings()[PackageString::RssUrls];
    // A show without feeds, or whose user turned them off, stays exactly as it is without the
    // feature.
    if (data_.Settings().DisableRSS || SplitFeedUrls(feeds).empty() || !platform_.http) {
        return;
    }
    try {
        ticker_ = std::make_unique<Ticker>(platform_, feeds, data_.Package().Header(),
                                           slideshow_->Overlays());
        slideshow_->DrawTicker = [this](Bitmap32& picture) { ticker_->DrawTicker(picture); };
        ticker_->StartReader();
    } catch (const std::exception& error) {
        Trace(std::string("Err while starting the RSS reader: ") + error.what());
    }
}

void TSSWindow::StartMediaUpdate() {
    const std::string& feed = data_.Package().Strings()[PackageString::UpdateUrl];
    if (data_.Settings().DisableAutoupdate || !data_.Package().Header().AutoUpdate ||
        Trim(feed).empty() || !platform_.http) {
        return;
    }
    try {
        const std::string& saverName = data_.Package().Strings()[PackageString::SaverName];
        mediaUpdate_ = std::make_unique<MediaUpdate>(
            *platform_.loop, *platform_.http,
            MediaUpdateStore{*platform_.registry, saverName,
                             MediaUpdateFolder(*platform_.shell, saverName), data_.Items()});
        mediaUpdate_->StartMediaUpdate(feed);
    } catch (const std::exception& error) {
        Trace(std::string("Err while starting the media update: ") + error.what());
    }
}

// No player reports an end once the show finishes, and no temporary file of theirs stays.
void TSSWindow::StopPlayers() {
    if (slideshow_) {
        slideshow_->Movies().StopAll();
    }
    if (sound_) {
        sound_->StopAll();
    }
}

void TSSWindow::FormShow() {
    if (screens_[0].window) {
        screens_[0].window->Show();
    }
    startPoint_ = platform_.display->CursorPosition();
}

void TSSWindow::CreatePresentationBar() {
    ShowScreen& primary = screens_[0];
    presBar_ = std::make_unique<PresentationBar>(platform_.text, primary.Width(), primary.Height());
    // Every picture the show puts on the primary screen passes the bar's window, which draws the
    // bar over it; the pictures themselves never hold the bar.
    auto barWindow = std::make_unique<PresentationBarWindow>(std::move(windows_[0]), *presBar_);
    presWindow_ = barWindow.get();
    windows_[0] = std::move(barWindow);
    primary.window = windows_[0].get();
}

bool TSSWindow::PresPanelVisible() const {
    return presBar_ && presBar_->Visible();
}

Rect TSSWindow::PresPanelRect() const {
    const ShowScreen& primary = screens_[0];
    return PresentationBar::PanelRectFor(primary.Width(), primary.Height())
        .Offset(primary.monitor.bounds.left, primary.monitor.bounds.top);
}

void TSSWindow::RedrawPresPanel() {
    if (presWindow_ && !closed_) {
        presWindow_->RedrawBar();
    }
}

void TSSWindow::PresPanelHideTimerTimer() {
    presPanelHideTimer_->SetEnabled(false);
    ScreenPoint pointer = platform_.display->CursorPosition();
    if (PresPanelRect().Contains(pointer.x, pointer.y)) {
        return;
    }
    presBar_->SetVisible(false);
    RedrawPresPanel();
    SetCursorVisible(false);
}

void TSSWindow::HandlePresentationMove(ScreenPoint pointer) {
    const PresBarLook before = presBar_->Look();
    bool moved = std::abs(pointer.x - startPoint_.x) > kMovePixels ||
                 std::abs(pointer.y - startPoint_.y) > kMovePixels;
    if (moved) {
        startPoint_ = pointer;
        presBar_->SetVisible(true);
        presPanelHideTimer_->SetInterval(kPresPanelHideMs);
        presPanelHideTimer_->SetEnabled(true);
        SetCursorVisible(true);
    }
    // Every move, not only the ones that show the bar, moves the highlight between buttons.
    const ScreenRect& screen = screens_[0].monitor.bounds;
    presBar_->PointerAt({pointer.x - screen.left, pointer.y - screen.top});
    if (presBar_->Look() != before) {
        RedrawPresPanel();
    }
}

bool TSSWindow::HandlePresentationButton(const InputEvent& event, ScreenPoint pointer) {
    if (event.button != MouseButton::Left ||
        (event.kind != InputKind::ButtonDown && event.kind != InputKind::ButtonUp)) {
        return false;
    }
    const ScreenRect& screen = screens_[0].monitor.bounds;
    const Point p{pointer.x - screen.left, pointer.y - screen.top};
    const PresBarLook before = presBar_->Look();
    std::optional<PresAction> action;
    if (event.kind == InputKind::ButtonDown) {
        // Only a press outside the bar's place moves the show on, hidden bar or not.
        if (!PresPanelRect().Contains(pointer.x, pointer.y)) {
            ExecutePresAction(PresAction::Next);
            return true;
        }
        if (presBar_->Visible()) {
            presBar_->LeftButtonDown(p);
        }
    } else {
        action = presBar_->LeftButtonUp(p);
    }
    if (presBar_->Look() != before) {
        RedrawPresPanel();
    }
    if (action) {
        ExecutePresAction(*action);
    }
    return true;
}

void TSSWindow::ExecutePresAction(PresAction action) {
    switch (action) {
        case PresAction::Play:
            slideshow_->Play();
            break;
        case PresAction::Pause:
            slideshow_->Pause();
            break;
        case PresAction::Back:
            slideshow_->Back();
            break;
        case PresAction::Next:
            slideshow_->Next();
            break;
        case PresAction::Close:
            FormClose();
            return;
    }
    const PresBarLook before = presBar_->Look();
    presBar_->SetEnabled(PresAction::Play, !slideshow_->Playing());
    presBar_->SetEnabled(PresAction::Pause, slideshow_->Playing());
    if (presBar_->Look() != before) {
        RedrawPresPanel();
    }
}

void TSSWindow::DeactivateScrSaver(const InputEvent& event) {
    if (!slideshow_ || slideshow_->Suspended() || closed_) {
        return;
    }
    const ShowSettings& settings = data_.Settings();
    bool finish = false;
    if (event.kind == InputKind::MouseMove) {
        Trace("Detected Mouse Move");
        ScreenPoint pointer = platform_.display->CursorPosition();
        bool moved = std::abs(pointer.x - startPoint_.x) > kMovePixels ||
                     std::abs(pointer.y - startPoint_.y) > kMovePixels;
        if (presBar_) {
            HandlePresentationMove(pointer);
        }
        if (!settings.ExitMouseMove && moved) {
            SetCursorVisible(true);
        } else {
            finish = moved;
        }
    } else {
        if (presBar_ && HandlePresentationButton(event, platform_.display->CursorPosition()) &&
            closed_) {
            return;  // the bar's Close ended the show
        }
        bool byKeyboard = IsKey(event) && settings.ExitKeyboard;
        bool byButton = IsButtonOrActivation(event) && settings.ExitMouseButton;
        if (byKeyboard || byButton) {
            Trace("Detected Mouse Click or Key Press or App Activate");
        }
        finish = byKeyboard || byButton || (IsKeyPress(event, key::kEscape) && settings.ExitESC);
    }
    if (finish && IsKeyPress(event, key::kF1)) {
        const std::string& f1 = data_.Package().Strings()[PackageString::F1Url];
        if (!f1.empty()) {
            exitUrl_ = f1;
        }
    }
    if (finish && IsKeyPress(event, key::kF2) && data_.Package().Header().F2Wallpaper) {
        // The wallpaper command makes the current picture the desktop's wallpaper and the
        // show goes on.
        SetCurrentImageAsWallpaper(platform_, data_, slideshow_->PictureItem(),
                                   screens_[0].BufferMain, screens_[0].window);
        finish = false;
    }
    FinishScreenSaver(finish);
}

void TSSWindow::FinishScreenSaver(bool finish) {
    if (!slideshow_) {
        // The preview has no show to stop.
        if (finish) {
            FormClose();
        }
        return;
    }
    try {
        if (finish && !engine_->TransRunning) {
            slideshow_->Suspend();
            // The password check belongs to the platform's screensaver service; on Linux the
            // screen locker asks for passwords, not the screensaver, so it always grants.
            slideshow_->Resume();
        }
        if (!finish) {
            return;
        }
        Trace("FinishScreenSaver done");
        engine_->TransAbort = true;
        slideshow_->StopGif();
        StopPlayers();
        if (!engine_->TransRunning) {
            FormClose();
        } else {
            engine_->TransNoFinalFrame = true;
        }
    } catch (const std::exception& error) {
        Trace(std::string("Err: ") + error.what());
    }
}

void TSSWindow::FormClose(EndedBy endedBy) {
    if (closed_) {
        // A host ending the program ends the exit banner with it.
        if (endedBy == EndedBy::Host && exitWindow_) {
            exitWindow_.reset();
            platform_.loop->Quit();
        }
        return;
    }
    closed_ = true;
    Trace("Form Close");
    engine_->TransAbort = true;
    if (slideshow_) {
        slideshow_->SlideTimer().SetEnabled(false);
        slideshow_->Animation().Timer().SetEnabled(false);
        // An item still being prepared is not shown any more.
        slideshow_->Preparation().Cancel();
    }
    for (auto& window : windows_) {
        if (window) {
            window->Hide();
        }
    }
    SetCursorVisible(true);
    if (std::optional<std::string> work = data_.WorkFolder()) {
        std::error_code ignored;
        std::filesystem::remove(*work + "SSDATA.DAT", ignored);
    }
    Trace("Screensaver freed");
    const bool saverRunning = decision_.SaverRunning();
    if (!decision_.PreviewMode()) {
        Trace("Delete snd files");
        StopPlayers();
        if (saverRunning) {
            Trace("Extradata exitlink stuff");
            if (!exitUrl_.empty() && endedBy == EndedBy::User) {
                if (platform_.osCode >= kDeferExitOsFirst && platform_.osCode <= kDeferExitOsLast) {
                    deferredExitAddress_ = exitUrl_;
                } else {
                    platform_.shell->OpenAddress(exitUrl_, ShowCommand::Normal);
                    observer_.AddressOpened(exitUrl_);
                }
            }
        } else if (data_.HasPackage()) {
            WriteSettingsFromControls(*platform_.registry, data_, controls_);
        }
    }
    if (saverRunning) {
        Trace("Freeing buffers");
    }
    clockCalendar_.reset();
    if (ticker_) {
        ticker_->ReleaseReader();
    }
    if (mediaUpdate_) {
        mediaUpdate_->Release();
    }
    observer_.ShowClosed();
    // The banner of a show the user ended; a show its host ended leaves the screen to the host.
    // While it is open the program goes on; its close ends the loop.
    exitBannerAllowed_ = endedBy == EndedBy::User && saverRunning && !decision_.PreviewMode();
    if (!engine_->TransRunning && DisplayExitBanner()) {
        return;
    }
    exitBannerAllowed_ = false;
    platform_.loop->Quit();
}

bool TSSWindow::DisplayExitBanner() {
    if (!exitBannerAllowed_ || !data_.HasPackage() ||
        data_.Package().Header().ExitBannerStoredSize <= 0 || TExitWindow::OpenWindow()) {
        return false;
    }
    Trace("Displaying exit banner");
    exitWindow_ = TExitWindow::DisplayExitBanner(platform_, data_.Package(), data_.WorkFolder(),
                                                 [this] { platform_.loop->Quit(); });
    return exitWindow_ != nullptr;
}

}  // namespace glimmerbox
