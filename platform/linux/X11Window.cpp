/*
 * Ties a show window to the X connection: the constructor registers it with the display and routes
 * its events to Handle, which tracks exposure, size, obscuring and destruction. Present and
 * PresentTransitionFrame go through Put, which clips the picture to the window, hands it to the
 * X11Image and counts it in PresentStats. Repaint requests wait in invalid_ until PaintIfInvalid
 * runs them. Only owned windows are mapped, grabbed and destroyed here; host windows are drawn
 * into and watched.
 */
#include "platform/linux/X11Window.h"

#include <algorithm>
#include <thread>

#include "platform/linux/X11Display.h"

// Xlib last: its macros (None, Bool, Status) would clash with names above.
#include <X11/Xlib.h>

namespace glimmerbox {

namespace {

constexpr auto kGrabRetry = std::chrono::milliseconds(20);
// Up to 50 tries 20 ms apart, so a grab held elsewhere is waited for about one second before
// giving up.
constexpr int kGrabAttempts = 50;
// Enough for a start's pictures and a transition's first frames.
constexpr size_t kRecordedPresentTimes = 64;
constexpr double kBurstGapSeconds = 0.1;
constexpr double kMissedGapSeconds = 0.025;
constexpr double kStallGapSeconds = 0.5;

// A child window that a media player draws video into.
class X11Panel : public ChildPanel {
  public:
    X11Panel(::Display* display, XWindowId parent) : display_(display) {
        window_ = XCreateSimpleWindow(display, parent, 0, 0, 1, 1, 0, 0, 0);
    }
    ~X11Panel() override {
        XDestroyWindow(display_, window_);
        XFlush(display_);
    }
    void Place(const ScreenRect& rect) override {
        // X refuses a zero width or height, so an empty rect becomes 1 pixel wide or high.
        XMoveResizeWindow(display_, window_, rect.left, rect.top, unsigned(std::max(rect.width, 1)),
                          unsigned(std::max(rect.height, 1)));
        XFlush(display_);
    }
    void SetVisible(bool visible) override {
        if (visible) {
            XMapRaised(display_, window_);
        } else {
            XUnmapWindow(display_, window_);
        }
        XFlush(display_);
    }
    void SetMouseInputEnabled(bool enabled) override {
        XSelectInput(display_, window_,
                     enabled ? ButtonPressMask | PointerMotionMask : NoEventMask);
    }
    uint64_t NativeHandle() const override { return window_; }

  private:
    ::Display* display_;
    XWindowId window_ = 0;
};

}  // namespace

X11Window::X11Window(X11Display& display, XWindowId window, WindowOwner owner, int32_t width,
                     int32_t height)
    : display_(display),
      connection_(display.Connection()),
      window_(window),
      owner_(owner),
      width_(width),
      height_(height),
      image_(std::make_unique<X11Image>(connection_, window)) {
    // Event routing is set up here and undone first in the destructor, so Handle never runs on a
    // half-destroyed window.
    display_.Register(this);
    connection_.Route(window_, [this](const XEvent& event) { Handle(event); });
    stats_.width = width;
    stats_.height = height;
}

X11Window::~X11Window() {
    connection_.Unroute(window_);
    display_.Unregister(this);
    image_.reset();
    ::Display* dpy = connection_.Display();
    if (Owned()) {
        XUngrabKeyboard(dpy, CurrentTime);
        XUngrabPointer(dpy, CurrentTime);
        XDestroyWindow(dpy, window_);
    } else if (!hostGone_) {
        // A host window that still exists stops sending events to this connection; one already
        // destroyed is left alone.
        XSelectInput(dpy, window_, NoEventMask);
    }
    XFlush(dpy);
}

void X11Window::Present(const Bitmap32& picture, int32_t x, int32_t y) {
    Put(picture, x, y, PresentedFrame::Other);
}

void X11Window::PresentTransitionFrame(const Bitmap32& picture) {
    Put(picture, 0, 0, PresentedFrame::Transition);
}

void X11Window::Put(const Bitmap32& picture, int32_t x, int32_t y, PresentedFrame kind) {
    if (hostGone_ || !visible_) {
        return;
    }
    // Rect holds left, top, right, bottom: a 100 by 50 picture at (-20, 10) in an 80 by 60 window
    // gives the area (0, 10, 80, 60).
    Rect area = Intersect(Rect{x, y, x + picture.Width(), y + picture.Height()},
                          Rect{0, 0, width_, height_});
    if (area.Empty()) {
        return;
    }
    // Frames are counted only when the image put succeeded; the first 64 also get a wall-clock
    // time.
    if (image_->Put(picture, x, y, area, width_, height_)) {
        stats_.Count(std::chrono::steady_clock::now(), kind);
        if (stats_.firstTimes.size() < kRecordedPresentTimes) {
            stats_.firstTimes.push_back(std::chrono::system_clock::now());
        }
    }
}

bool X11Window::ReadDesktopUnder(const ScreenRect& area, Bitmap32& picture) {
    // The read goes through the window's own image, whose size follows the window. So it is done
    // only while the owned window is hidden and placed exactly on the area, with the area the
    // window's size.
    if (!Owned() || visible_ || !place_ || place_->left != area.left || place_->top != area.top ||
        place_->width != area.width || place_->height != area.height || area.width != width_ ||
        area.height != height_) {
        return false;
    }
    return image_->ReadRoot(
        Rect{area.left, area.top, area.left + area.width, area.top + area.height}, picture);
}

void X11Window::Show() {
    if (Owned()) {
        XMapRaised(connection_.Display(), window_);
        // XSync makes sure the map has been processed before grabbing, since the server refuses a
        // grab for a window that is not yet viewable.
        XSync(connection_.Display(), False);
        if (grabOnShow_) {
            Grab();
        }
    }
    visible_ = true;
    invalid_ = true;
}

void X11Window::Hide() {
    if (Owned()) {
        XUnmapWindow(connection_.Display(), window_);
        XFlush(connection_.Display());
    }
    visible_ = false;
}

std::unique_ptr<ChildPanel> X11Window::CreateChildPanel() {
    return std::make_unique<X11Panel>(connection_.Display(), window_);
}

void X11Window::PaintIfInvalid() {
    if (invalid_ && visible_ && !hostGone_ && paint_) {
        // The flag is cleared before painting, so an Invalidate made during the paint handler
        // stays for the next call.
        invalid_ = false;
        paint_();
    }
}

void X11Window::Grab() {
    ::Display* dpy = connection_.Display();
    for (int attempt = 0; attempt < kGrabAttempts; ++attempt) {
        // Both grabs are asked for on each attempt, and the loop ends early only when both hold at
        // once; after the last attempt it returns without them.
        bool keyboard = XGrabKeyboard(dpy, window_, True, GrabModeAsync, GrabModeAsync,
                                      CurrentTime) == GrabSuccess;
        bool pointer = XGrabPointer(dpy, window_, True,
                                    ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                    GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime) == GrabSuccess;
        if (keyboard && pointer) {
            return;
        }
        // Someone else holds a grab for a moment (a menu, a key repeat); try again.
        std::this_thread::sleep_for(kGrabRetry);
    }
}

void X11Window::Handle(const XEvent& event) {
    switch (event.type) {
        case Expose:
            if (event.xexpose.count == 0) {
                invalid_ = true;
            }
            break;
        case ConfigureNotify:
            if (event.xconfigure.width != width_ || event.xconfigure.height != height_) {
                width_ = event.xconfigure.width;
                height_ = event.xconfigure.height;
                // The image is sized for the old window; freeing it lets the next Put make one of
                // the new size.
                image_->Free();
                invalid_ = true;
            }
            break;
        case VisibilityNotify:
            // Something covers the show: it stays on top.
            if (Owned() && event.xvisibility.state != VisibilityUnobscured &&
                !display_.Windowed()) {
                XRaiseWindow(connection_.Display(), window_);
            }
            break;
        case DestroyNotify:
            if (!Owned()) {
                hostGone_ = true;
                connection_.Unroute(window_);
            }
            break;
        case ClientMessage:
            display_.WindowClosed();
            break;
        default:
            break;
    }
}

// Transition frames at 0, 16 and 33 ms give two burst gaps. A 267 ms gap after them is held as a
// stall. If the next frame comes 16 ms later, both the 267 ms gap (a missed frame) and the 16 ms
// gap are counted; a long next gap drops the stall instead.
void PresentStats::Count(std::chrono::steady_clock::time_point presented, PresentedFrame kind) {
    ++frames;
    if (kind != PresentedFrame::Transition) {
        return;
    }
    if (last_) {
        double gap = std::chrono::duration<double>(presented - *last_).count();
        if (gap < kBurstGapSeconds) {
            if (stall_) {
                CountBurstGap(*stall_);
                stall_.reset();
            }
            CountBurstGap(gap);
            inBurst_ = true;
        } else {
            stall_.reset();
            if (inBurst_ && gap < kStallGapSeconds) {
                stall_ = gap;
            }
            inBurst_ = false;
        }
    }
    last_ = presented;
}

void PresentStats::CountBurstGap(double seconds) {
    ++burstFrames;
    burstSeconds += seconds;
    longestBurstGapSeconds = std::max(longestBurstGapSeconds, seconds);
    if (seconds > kMissedGapSeconds) {
        ++missed;
    }
}

}  // namespace glimmerbox
