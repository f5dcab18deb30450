#pragma once
// Monitors and show windows on Windows: the monitor list from EnumDisplayMonitors, one topmost
// borderless tool window per used monitor (no taskbar button), or a disabled child window
// filling a host window (the preview inside the display settings); pictures put on screen with
// SetDIBitsToDevice; the cursor hidden over the show; the desktop copied from the screen.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gfx/Geometry.h"
#include "platform/Display.h"
#include "platform/win32/Win32EventLoop.h"

namespace glimmerbox {

struct Win32DisplayOptions {
    // A normal window of this size instead of full-screen ones (trying a show on a desktop).
    std::optional<Size> windowed;
    std::string title = "Glimmerbox";
};

class Win32Display;

enum class Win32WindowKind { FullScreen, Windowed, Embedded, Popup };

class Win32Window : public ShowWindow {
  public:
    // Creates the window; Handle() is null when the system refused.
    Win32Window(Win32Display& display, Win32WindowKind kind, const ScreenRect& bounds, HWND host,
                const std::wstring& title);
    ~Win32Window() override;
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    int32_t Width() const override { return width_; }
    int32_t Height() const override { return height_; }
    void Present(const Bitmap32& picture, int32_t x, int32_t y) override;
    void SetPaintHandler(std::function<void()> paint) override { paint_ = std::move(paint); }
    void Invalidate() override { invalid_ = true; }
    void Show() override;
    void Hide() override;
    std::unique_ptr<ChildPanel> CreateChildPanel() override;
    bool HostGone() const override;

    HWND Handle() const { return window_; }
    // Follows the host's size and repaints what was invalidated; once per round of the loop.
    void Refresh();
    uint64_t PresentCount() const { return presents_; }

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    Win32Display& display_;
    Win32WindowKind kind_;
    HWND window_ = nullptr;
    HWND host_ = nullptr;
    int32_t width_;
    int32_t height_;
    std::function<void()> paint_;
    bool invalid_ = false;
    bool visible_ = false;
    bool destroyed_ = false;
    uint64_t presents_ = 0;
};

class Win32Display : public Display {
  public:
    Win32Display(Win32EventLoop& loop, Win32DisplayOptions options);
    ~Win32Display() override;

    std::vector<MonitorInfo> Monitors() override;
    std::unique_ptr<ShowWindow> CreateFullScreenWindow(const MonitorInfo& monitor,
                                                       WindowGrab grab) override;
    std::unique_ptr<ShowWindow> CreateEmbeddedWindow(uint64_t hostHandle) override;
    std::unique_ptr<ShowWindow> CreatePopupWindow(const ScreenRect& bounds,
                                                  std::string_view title) override;
    void SetCursorVisible(bool visible) override;
    ScreenPoint CursorPosition() override;
    bool CopyDesktop(const ScreenRect& area, Bitmap32& picture) override;

    // What closing a window by its title bar or the system (Alt+F4, the session ending) does.
    void SetCloseHandler(std::function<void()> onClose) { onClose_ = std::move(onClose); }

    // For the windows.
    Win32EventLoop& Loop() { return loop_; }
    bool CursorHidden() const { return cursorHidden_; }
    void Register(Win32Window* window) { windows_.push_back(window); }
    void Unregister(Win32Window* window);
    void WindowClosed();

  private:
    std::unique_ptr<ShowWindow> Created(std::unique_ptr<Win32Window> window);

    Win32EventLoop& loop_;
    Win32DisplayOptions options_;
    bool cursorHidden_ = false;
    std::vector<Win32Window*> windows_;
    std::function<void()> onClose_;
};

}  // namespace glimmerbox
