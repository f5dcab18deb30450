/*
 * Shows an exit banner as a centred popup and handles its clicks. DisplayExitBanner checks the
 * preconditions, extracts and decodes the picture from the work folder, and opens the window,
 * which paints a prepared surface of frame, picture and close box. A module-wide pointer keeps at
 * most one banner open. Mouse input comes through a loop input hook that is installed on a later
 * loop turn, and clicks are matched press against release. A shared flag stops that posted call
 * from touching a destroyed window.
 */
#include "saver/config/ExitWindow.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/Trace.h"
#include "gfx/codecs/PictureDecoder.h"
#include "platform/EventLoop.h"
#include "platform/Shell.h"
#include "saver/package/EntryExtraction.h"
#include "saver/package/SaverPackage.h"

namespace glimmerbox {

namespace {

// The longest accepted extension, counting its dot.
constexpr size_t kLongestExtension = 8;
constexpr const char* kExitWindowCaption = "Exit Banner";

constexpr Color32 kFace = MakeColor32(212, 208, 200);
constexpr Color32 kLight = MakeColor32(255, 255, 255);
constexpr Color32 kShadow = MakeColor32(128, 128, 128);
constexpr Color32 kDarkShadow = MakeColor32(64, 64, 64);
constexpr Color32 kCross = MakeColor32(0, 0, 0);

// The program's one open banner.
TExitWindow* openExitWindow = nullptr;

// The package's extension becomes part of a file name in the work folder: anything but a dot
// and a few letters or digits would let a package name a file elsewhere.
std::string SafeExtension(const std::string& ext) {
    // ".png" is kept; "." (too short), ".jpeg2000" (nine characters) and "../x" (non-alphanumeric)
    // all give an empty string, so the file is then named just "SSEB".
    bool plain = ext.size() >= 2 && ext.size() <= kLongestExtension && ext[0] == '.' &&
                 std::all_of(ext.begin() + 1, ext.end(),
                             [](unsigned char c) { return std::isalnum(c) != 0; });
    return plain ? ext : std::string();
}

// The banner picture, read through the work folder; an empty picture when it cannot be read.
Bitmap32 LoadBanner(const SaverPackage& package, const std::string& work) {
    // `work` is expected to end with its separator, because the name is joined directly onto it.
    const std::string file = work + "SSEB" + SafeExtension(package.Header().ExitBannerExt);
    Bitmap32 banner;
    // Only a fully extracted file is decoded; a partial extraction leaves `banner` empty, which
    // the caller treats as no banner.
    if (ExtractToFile(package.ProgramPath(), file, package.ExitBannerEntry()) ==
        ExtractResult::Complete) {
        if (std::unique_ptr<PictureDecoder> picture = LoadPictureFile(file)) {
            // A transparent picture is composed from frame 0 with uncovered pixels left
            // transparent. Any other picture is copied, and its alpha is reset when it has no
            // alpha channel of its own.
            if (picture->IsTransparent()) {
                picture->ComposeFrame(0, banner, UncoveredPixels::Transparent);
            } else {
                banner.Assign(picture->Picture());
                if (!picture->HasAlphaChannel()) {
                    banner.ResetAlpha();
                }
            }
        }
    }
    // The picture is in memory now; its file would only wait for the next banner.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    return banner;
}

}  // namespace

Bitmap32 ExitClosePicture() {
    constexpr int32_t n = kExitCloseSize;
    // Starts as a flat face colour. The loop then draws a light top and left edge, a dark-shadow
    // bottom and right edge, and a grey inner line one pixel inside those.
    Bitmap32 picture(n, n, kFace);
    for (int32_t i = 0; i < n; ++i) {
        picture.SetPixel(i, 0, kLight);
        picture.SetPixel(0, i, kLight);
        picture.SetPixel(i, n - 1, kDarkShadow);
        picture.SetPixel(n - 1, i, kDarkShadow);
        if (i > 0 && i < n - 1) {
            picture.SetPixel(i, n - 2, kShadow);
            picture.SetPixel(n - 2, i, kShadow);
        }
    }
    // A cross two pixels thick, centred in the face.
    constexpr int32_t first = 6;
    // With n = 21 this gives first = 6 and last = 13: eight steps, each setting two pixels on each
    // diagonal, so x runs from 6 to 14 and y from 6 to 13.
    constexpr int32_t last = n - 8;
    for (int32_t i = 0; first + i <= last; ++i) {
        for (int32_t thick = 0; thick < 2; ++thick) {
            picture.SetPixel(first + i + thick, first + i, kCross);
            picture.SetPixel(first + i + thick, last - i, kCross);
        }
    }
    return picture;
}

TExitWindow* TExitWindow::OpenWindow() {
    return openExitWindow;
}

std::unique_ptr<TExitWindow> TExitWindow::DisplayExitBanner(Platform& platform,
                                                            const SaverPackage& package,
                                                            const std::optional<std::string>& work,
                                                            std::function<void()> onClosed) {
    // Any failed precondition returns null without touching the package. This covers another
    // banner being open, no stored banner, no work folder, or no display or loop.
    if (openExitWindow || package.Header().ExitBannerStoredSize <= 0 || !work ||
        !platform.display || !platform.loop) {
        return nullptr;
    }
    // Errors while extracting, decoding or opening are traced and reported as no banner.
    try {
        Bitmap32 banner = LoadBanner(package, *work);
        if (banner.Empty()) {
            return nullptr;
        }
        std::unique_ptr<TExitWindow> window(new TExitWindow(
            platform, package.Strings()[PackageString::ExitBannerUrl], std::move(onClosed)));
        // If opening fails, the unique_ptr destroys the window here. The global pointer is set
        // only after a successful open, so it never points at a failed window.
        if (!window->Open(banner)) {
            return nullptr;
        }
        return window;
    } catch (const std::exception& error) {
        Trace(std::string("Err: ") + error.what());
        return nullptr;
    }
}

TExitWindow::TExitWindow(Platform& platform, std::string url, std::function<void()> onClosed)
    : platform_(platform), url_(std::move(url)), onClosed_(std::move(onClosed)) {}

// Clearing the shared flag first makes any call still posted to the loop skip this object. The
// hook is removed only if it was installed, and the native window goes last.
TExitWindow::~TExitWindow() {
    *alive_ = false;
    if (openExitWindow == this) {
        openExitWindow = nullptr;
    }
    if (hookInstalled_) {
        platform_.loop->SetInputHook(nullptr);
    }
    window_.reset();
}

bool TExitWindow::Open(const Bitmap32& banner) {
    std::vector<MonitorInfo> monitors = platform_.display->Monitors();
    if (monitors.empty()) {
        return false;
    }
    // Always the first monitor reported. For example, a 1920-wide screen and a 600-wide banner
    // give left = 660.
    const ScreenRect& screen = monitors[0].bounds;
    bounds_ = {screen.left + (screen.width - banner.Width()) / 2,
               screen.top + (screen.height - banner.Height()) / 2, banner.Width(), banner.Height()};
    window_ = platform_.display->CreatePopupWindow(bounds_, kExitWindowCaption);
    if (!window_) {
        return false;
    }
    // The rectangle shape under the picture: white with a black edge, seen where the picture
    // lets it through.
    surface_ = Bitmap32(bounds_.width, bounds_.height, kBlack32);
    // Rect takes left, top, right and bottom, so the white fill stops one pixel short of every
    // side and leaves a one-pixel black frame.
    surface_.FillRect({1, 1, bounds_.width - 1, bounds_.height - 1}, kWhite32);
    Bitmap32 picture;
    picture.Assign(banner);
    picture.SetDrawMode(DrawMode::Blend);
    surface_.Draw(0, 0, picture);
    // The close box is copied over the picture rather than blended, so it always shows whole.
    Rect close = CloseRect();
    surface_.CopyRect(close.left, close.top, ExitClosePicture(),
                      {0, 0, kExitCloseSize, kExitCloseSize});
    // Alpha is reset after composing, so the presented surface carries no transparency.
    surface_.ResetAlpha();
    // The handler captures `this`. This is sound because `window_` is owned by this object and
    // reset in its destructor.
    window_->SetPaintHandler([this] { window_->Present(surface_, 0, 0); });
    window_->Show();
    open_ = true;
    openExitWindow = this;
    // The banner opens from inside the show's input handling: it takes the input over once that
    // has returned, instead of replacing the handler that is running.
    platform_.loop->Post([this, alive = std::weak_ptr<bool>(alive_)] {
        // The hook is skipped if the window was destroyed or closed before the loop ran this call.
        if (std::shared_ptr<bool> still = alive.lock(); still && *still && open_) {
            platform_.loop->SetInputHook([this](const InputEvent& event) { HandleInput(event); });
            hookInstalled_ = true;
        }
    });
    return true;
}

Rect TExitWindow::CloseRect() const {
    // For a banner 400 wide, left = 400 - 9 - 21 = 370, giving the box {370, 8, 391, 29}.
    int32_t left = bounds_.width - kExitCloseRight - kExitCloseSize;
    return {left, kExitCloseTop, left + kExitCloseSize, kExitCloseTop + kExitCloseSize};
}

TExitWindow::Target TExitWindow::TargetAt(int32_t screenX, int32_t screenY) const {
    // Converts desktop coordinates to window coordinates before testing against the window and
    // close rectangles.
    int32_t x = screenX - bounds_.left;
    int32_t y = screenY - bounds_.top;
    if (!Rect{0, 0, bounds_.width, bounds_.height}.Contains(x, y)) {
        return Target::None;
    }
    return CloseRect().Contains(x, y) ? Target::Close : Target::Banner;
}

// A click is a left press and release on the same part of the window.
void TExitWindow::HandleInput(const InputEvent& event) {
    // Every event other than a left-button press or release is ignored, as is any input once the
    // banner has closed.
    if (!open_ || event.button != MouseButton::Left) {
        return;
    }
    if (event.kind == InputKind::ButtonDown) {
        pressed_ = TargetAt(event.screenX, event.screenY);
        return;
    }
    if (event.kind != InputKind::ButtonUp) {
        return;
    }
    Target released = TargetAt(event.screenX, event.screenY);
    Target pressed = pressed_;
    // The press is consumed on each release, so a release with no matching press compares against
    // None. A release outside the window also gives None and does nothing.
    pressed_ = Target::None;
    if (released != pressed) {
        return;
    }
    if (released == Target::Close) {
        CloseClick();
    } else if (released == Target::Banner) {
        imgBannerClick();
    }
}

void TExitWindow::imgBannerClick() {
    // With no address or no shell, the click still closes the banner.
    if (!url_.empty() && platform_.shell) {
        platform_.shell->OpenAddress(url_, ShowCommand::Normal);
    }
    Close();
}

void TExitWindow::CloseClick() {
    Close();
}

void TExitWindow::Close() {
    if (!open_) {
        return;
    }
    // Clearing `open_` first makes repeated closes return early. Because the hook stays installed
    // until destruction, this flag is also what makes later input do nothing.
    open_ = false;
    openExitWindow = nullptr;
    window_->Hide();
    if (onClosed_) {
        // The callback is moved out before it runs, so it runs at most once even if it closes or
        // destroys the banner.
        std::function<void()> onClosed = std::move(onClosed_);
        onClosed();
    }
}

}  // namespace glimmerbox
