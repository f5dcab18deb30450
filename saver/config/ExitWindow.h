#pragma once
// The exit banner: after the show has ended, the package's banner picture in a borderless
// window in the middle of the screen, with a close box at its top right. A click on the close
// box closes it; a click anywhere else opens the banner's web address, when the package has
// one, and closes it. One banner is open at a time in the whole program.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gfx/Bitmap32.h"
#include "gfx/Geometry.h"
#include "platform/Display.h"
#include "platform/Input.h"
#include "platform/Platform.h"

namespace glimmerbox {

class SaverPackage;

constexpr int32_t kExitCloseSize = 21;
constexpr int32_t kExitCloseTop = 8;
constexpr int32_t kExitCloseRight = 9;

class TExitWindow {
  public:
    // Shows the package's exit banner. Nothing when the package has none, another banner is
    // open, or the banner cannot be prepared. `onClosed` runs once, when the banner closes.
    static std::unique_ptr<TExitWindow> DisplayExitBanner(Platform& platform,
                                                          const SaverPackage& package,
                                                          const std::optional<std::string>& work,
                                                          std::function<void()> onClosed);
    // The banner open now in this program, if any.
    static TExitWindow* OpenWindow();

    ~TExitWindow();
    TExitWindow(const TExitWindow&) = delete;
    TExitWindow& operator=(const TExitWindow&) = delete;

    bool IsOpen() const { return open_; }
    // Where the window lies on the desktop.
    const ScreenRect& Bounds() const { return bounds_; }
    // The close box, in the window's coordinates.
    Rect CloseRect() const;
    // What the window shows.
    const Bitmap32& Surface() const { return surface_; }

    void imgBannerClick();
    void CloseClick();

  private:
    enum class Target { None, Banner, Close };

    TExitWindow(Platform& platform, std::string url, std::function<void()> onClosed);
    bool Open(const Bitmap32& banner);
    void HandleInput(const InputEvent& event);
    Target TargetAt(int32_t screenX, int32_t screenY) const;
    void Close();

    Platform& platform_;
    std::string url_;
    std::function<void()> onClosed_;
    std::unique_ptr<ShowWindow> window_;
    ScreenRect bounds_;
    Bitmap32 surface_;
    Target pressed_ = Target::None;
    bool open_ = false;
    bool hookInstalled_ = false;
    // Calls posted to the loop check this before they touch the window.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The close box, drawn by code: a raised grey square with a dark cross.
Bitmap32 ExitClosePicture();

}  // namespace glimmerbox
