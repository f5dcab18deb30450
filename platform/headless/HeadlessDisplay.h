#pragma once
// Virtual monitors and windows: each window keeps what it shows in a picture, so tests and
// frame dumps can look at the screen. The desktop is a fixed pattern, the pointer a position
// that injected input moves.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gfx/Bitmap32.h"
#include "platform/Display.h"
#include "platform/headless/HeadlessEventLoop.h"
#include "platform/shared/MonitorLayout.h"

namespace glimmerbox {

class HeadlessWindow : public ShowWindow {
  public:
    HeadlessWindow(const ScreenRect& bounds, bool embedded);

    int32_t Width() const override { return bounds_.width; }
    int32_t Height() const override { return bounds_.height; }
    void Present(const Bitmap32& picture, int32_t x, int32_t y) override;
    void PresentTransitionFrame(const Bitmap32& picture) override;
    void SetPaintHandler(std::function<void()> paint) override { paint_ = std::move(paint); }
    void Invalidate() override { invalid_ = true; }
    void Show() override;
    void Hide() override { visible_ = false; }
    std::unique_ptr<ChildPanel> CreateChildPanel() override;
    bool HostGone() const override { return false; }

    const ScreenRect& Bounds() const { return bounds_; }
    bool Visible() const { return visible_; }
    bool Embedded() const { return embedded_; }
    // A popup window's title; empty for the others.
    const std::string& Title() const { return title_; }
    void SetTitle(std::string title) { title_ = std::move(title); }
    // What the window shows now.
    const Bitmap32& Surface() const { return surface_; }
    uint64_t PresentCount() const { return presents_; }
    // Of those, the presents of transition frames.
    uint64_t TransitionFrameCount() const { return transitionFrames_; }
    // Runs after each present, on the presenting thread (a transition's frames come from its
    // worker): benchmarks time frames with it.
    void SetPresentObserver(std::function<void()> observer) {
        presentObserver_ = std::move(observer);
    }
    // Runs the paint handler if the window was invalidated.
    void PaintIfInvalid();

  private:
    ScreenRect bounds_;
    bool embedded_;
    std::string title_;
    Bitmap32 surface_;
    std::function<void()> paint_;
    bool invalid_ = false;
    bool visible_ = false;
    uint64_t presents_ = 0;
    uint64_t transitionFrames_ = 0;
    std::function<void()> presentObserver_;
};

class HeadlessDisplay : public Display {
  public:
    HeadlessDisplay(HeadlessEventLoop& loop, std::vector<MonitorInfo> monitors);

    std::vector<MonitorInfo> Monitors() override { return monitors_; }
    std::unique_ptr<ShowWindow> CreateFullScreenWindow(const MonitorInfo& monitor,
                                                       WindowGrab grab) override;
    std::unique_ptr<ShowWindow> CreateEmbeddedWindow(uint64_t hostHandle) override;
    std::unique_ptr<ShowWindow> CreatePopupWindow(const ScreenRect& bounds,
                                                  std::string_view title) override;
    void SetCursorVisible(bool visible) override { cursorVisible_ = visible; }
    ScreenPoint CursorPosition() override { return cursor_; }
    bool CopyDesktop(const ScreenRect& area, Bitmap32& picture) override;

    void MoveCursorTo(ScreenPoint point) { cursor_ = point; }
    bool CursorVisible() const { return cursorVisible_; }
    // The windows alive now, in creation order.
    std::vector<HeadlessWindow*> Windows() const;
    // The size of the window a host handle stands for (the preview's host by default).
    void SetHostSize(int32_t width, int32_t height) { hostSize_ = {0, 0, width, height}; }

    // The desktop's pixel at a desktop position: a pattern in which every position is told
    // apart, so a wrong copy shows.
    static Color32 DesktopPixel(int32_t x, int32_t y);

  private:
    std::vector<MonitorInfo> monitors_;
    ScreenPoint cursor_;
    bool cursorVisible_ = true;
    ScreenRect hostSize_{0, 0, 152, 112};
    std::shared_ptr<std::vector<HeadlessWindow*>> windows_;
};

}  // namespace glimmerbox
