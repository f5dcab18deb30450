#pragma once
// Monitors and the windows the show draws into: one full-screen window per used monitor, or a
// window inside a host window (the preview, or a hack's window), and child panels for videos.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace glimmerbox {

class Bitmap32;

struct ScreenRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct ScreenPoint {
    int32_t x = 0;
    int32_t y = 0;
};

struct MonitorInfo {
    ScreenRect bounds;
    bool primary = false;
};

// A child panel of a show window that a media player can draw video into.
class ChildPanel {
  public:
    virtual ~ChildPanel() = default;
    virtual void Place(const ScreenRect& rectInWindow) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetMouseInputEnabled(bool enabled) = 0;
    virtual uint64_t NativeHandle() const = 0;
};

class ShowWindow {
  public:
    virtual ~ShowWindow() = default;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // Puts the picture on the window 1:1 at (x, y) of the client area.
    virtual void Present(const Bitmap32& picture, int32_t x = 0, int32_t y = 0) = 0;
    // The same for a frame of a transition, the frames the display's pacing figures count.
    virtual void PresentTransitionFrame(const Bitmap32& picture) { Present(picture, 0, 0); }
    // Called when the window must be repainted (exposed, shown, or Invalidate).
    virtual void SetPaintHandler(std::function<void()> paint) = 0;
    virtual void Invalidate() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual std::unique_ptr<ChildPanel> CreateChildPanel() = 0;
    // The host window went away (preview or hack window closed).
    virtual bool HostGone() const = 0;
};

enum class WindowGrab { GrabInput, NoGrab };

class Display {
  public:
    virtual ~Display() = default;
    // Primary monitor first.
    virtual std::vector<MonitorInfo> Monitors() = 0;
    virtual std::unique_ptr<ShowWindow> CreateFullScreenWindow(const MonitorInfo& monitor,
                                                               WindowGrab grab) = 0;
    // A window filling the host window with that native handle, following its size.
    virtual std::unique_ptr<ShowWindow> CreateEmbeddedWindow(uint64_t hostHandle) = 0;
    // A borderless window of its own at that desktop position, neither full-screen nor holding
    // the input (the exit banner); nothing where the display has none.
    virtual std::unique_ptr<ShowWindow> CreatePopupWindow(const ScreenRect&, std::string_view) {
        return nullptr;
    }
    virtual void SetCursorVisible(bool visible) = 0;
    // The pointer position in desktop coordinates.
    virtual ScreenPoint CursorPosition() = 0;
    // Copies what the monitor area of the desktop shows into the picture (resized to the area).
    virtual bool CopyDesktop(const ScreenRect& area, Bitmap32& picture) = 0;
};

}  // namespace glimmerbox
