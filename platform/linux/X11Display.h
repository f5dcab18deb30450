#pragma once
// Monitors and show windows on an X display: the monitor list from RandR (or Xinerama), one
// override-redirect window per used monitor, raised and holding the keyboard and pointer, or
// drawing into a window another program owns (the preview, a hack's window); pictures put on
// screen through shared memory when the server offers it; the pointer hidden with XFixes; the
// desktop copied from the root window.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gfx/Geometry.h"
#include "platform/Display.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11EventLoop.h"
#include "platform/linux/X11Window.h"

namespace glimmerbox {

struct X11DisplayOptions {
    // A normal window of this size instead of full-screen ones (the demo on a desktop).
    std::optional<Size> windowed;
    // The window title in windowed mode.
    std::string title = "Glimmerbox";
};

class X11Display : public Display {
  public:
    X11Display(X11Connection& connection, X11EventLoop& loop, X11DisplayOptions options);
    ~X11Display() override;

    std::vector<MonitorInfo> Monitors() override;
    std::unique_ptr<ShowWindow> CreateFullScreenWindow(const MonitorInfo& monitor,
                                                       WindowGrab grab) override;
    std::unique_ptr<ShowWindow> CreateEmbeddedWindow(uint64_t hostHandle) override;
    std::unique_ptr<ShowWindow> CreatePopupWindow(const ScreenRect& bounds,
                                                  std::string_view title) override;
    void SetCursorVisible(bool visible) override;
    ScreenPoint CursorPosition() override;
    bool CopyDesktop(const ScreenRect& area, Bitmap32& picture) override;

    std::vector<PresentStats> Stats() const;
    // Closing a windowed show's window by its title bar.
    void SetCloseHandler(std::function<void()> onClose) { onClose_ = std::move(onClose); }

    // For the windows: they come and go, and report their title bar's close box.
    X11Connection& Connection() { return connection_; }
    bool Windowed() const { return options_.windowed.has_value(); }
    void Register(X11Window* window);
    void Unregister(X11Window* window);
    void WindowClosed();

  private:

    X11Connection& connection_;
    X11DisplayOptions options_;
    bool cursorHidden_ = false;
    std::vector<X11Window*> windows_;
    std::vector<PresentStats> finished_;
    std::function<void()> onClose_;
};

}  // namespace glimmerbox
