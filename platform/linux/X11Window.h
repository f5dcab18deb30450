#pragma once
// One show window on an X display: an override-redirect window of the program's own that
// covers a monitor (or a normal window for trying a show), or a window another program owns
// that the show draws into (the preview, a hack's window). It puts pictures on screen, repaints
// when exposed, follows a host window's size and notices when the host goes away.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Display.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11Image.h"

namespace glimmerbox {

class X11Display;

// Frames put on screen, for --stats. Only transition frames are timed: the show's other pictures
// (the first paint, a slide settling after its transition) come when they are ready, and a gap
// before them is no stall. Bursts of transition frames closer than 100 ms apart are the
// transitions; a gap over 25 ms within a burst is a missed frame at 60 frames a second. A longer
// pause, up to half a second, between frames that come at a burst's pace on both sides is a stall
// within one transition rather than the end of one and the start of the next, which lie at least
// a slide's second apart; it counts as a gap of that burst. The longest gap within a burst shows
// a stall that the average rate hides.
enum class PresentedFrame { Other, Transition };

struct PresentStats {
    uint64_t frames = 0;  // every picture put on screen
    uint64_t burstFrames = 0;
    double burstSeconds = 0;
    double longestBurstGapSeconds = 0;
    uint64_t missed = 0;
    int32_t width = 0;
    int32_t height = 0;
    // When the first pictures were on screen (the server had them), on the system clock.
    std::vector<std::chrono::system_clock::time_point> firstTimes;

    void Count(std::chrono::steady_clock::time_point presented, PresentedFrame kind);

  private:
    void CountBurstGap(double seconds);

    std::optional<std::chrono::steady_clock::time_point> last_;
    bool inBurst_ = false;
    // A long gap that follows a burst's frame; it is a stall if the next gap is short again.
    std::optional<double> stall_;
};

enum class WindowOwner { Program, Host };

class X11Window : public ShowWindow {
  public:
    X11Window(X11Display& display, XWindowId window, WindowOwner owner, int32_t width,
              int32_t height);
    ~X11Window() override;

    int32_t Width() const override { return width_; }
    int32_t Height() const override { return height_; }
    void Present(const Bitmap32& picture, int32_t x, int32_t y) override;
    void PresentTransitionFrame(const Bitmap32& picture) override;
    void SetPaintHandler(std::function<void()> paint) override { paint_ = std::move(paint); }
    void Invalidate() override { invalid_ = true; }
    void Show() override;
    void Hide() override;
    std::unique_ptr<ChildPanel> CreateChildPanel() override;
    bool HostGone() const override { return hostGone_; }

    // The input is taken when the window appears, so that nothing is grabbed while a start
    // that fails still shows its message.
    void GrabWhenShown() { grabOnShow_ = true; }
    void PaintIfInvalid();
    XWindowId Id() const { return window_; }
    // Where the program's own window lies on the root window, once placed.
    void SetPlace(const ScreenRect& place) { place_ = place; }
    // Reads the desktop under the window while it is not on screen yet, through the image it
    // puts its pictures with; false when it is elsewhere or on screen, or the read fails.
    bool ReadDesktopUnder(const ScreenRect& area, Bitmap32& picture);
    const PresentStats& Stats() const { return stats_; }

  private:
    bool Owned() const { return owner_ == WindowOwner::Program; }
    void Grab();
    void Handle(const _XEvent& event);
    void Put(const Bitmap32& picture, int32_t x, int32_t y, PresentedFrame kind);

    X11Display& display_;
    X11Connection& connection_;
    XWindowId window_;
    WindowOwner owner_;
    int32_t width_;
    int32_t height_;
    std::optional<ScreenRect> place_;
    std::unique_ptr<X11Image> image_;
    std::function<void()> paint_;
    bool invalid_ = false;
    bool visible_ = false;
    bool hostGone_ = false;
    bool grabOnShow_ = false;
    PresentStats stats_;
};

}  // namespace glimmerbox
