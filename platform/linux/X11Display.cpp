#include "platform/linux/X11Display.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "gfx/Bitmap32.h"
#include "platform/shared/MonitorLayout.h"

// Xlib last: its macros (None, Bool, Status) would clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

namespace glimmerbox {

namespace {

constexpr auto kGrabRetry = std::chrono::milliseconds(20);
constexpr int kGrabAttempts = 50;
constexpr double kBurstGapSeconds = 0.1;
constexpr double kMissedGapSeconds = 0.025;

// Where the channels of a 32-bit-per-pixel image lie; the common case needs no conversion.
struct PixelLayout {
    bool direct = false;
    int redShift = 16;
    int greenShift = 8;
    int blueShift = 0;
};

int ShiftOf(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

PixelLayout LayoutOf(const XImage* image) {
    PixelLayout layout;
    layout.redShift = ShiftOf(image->red_mask);
    layout.greenShift = ShiftOf(image->green_mask);
    layout.blueShift = ShiftOf(image->blue_mask);
    layout.direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                    image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                    image->blue_mask == 0xFF;
    return layout;
}

}  // namespace

class X11Window : public ShowWindow {
  public:
    X11Window(X11Display& display, XWindowId window, bool owned, int32_t width, int32_t height)
        : display_(display), window_(window), owned_(owned), width_(width), height_(height) {
        ::Display* dpy = Dpy();
        XWindowAttributes attributes;
        XGetWindowAttributes(dpy, window_, &attributes);
        visual_ = attributes.visual;
        depth_ = attributes.depth;
        gc_ = XCreateGC(dpy, window_, 0, nullptr);
        display_.windows_.push_back(this);
        display_.connection_.Route(window_, [this](const XEvent& event) { Handle(event); });
        stats_.width = width;
        stats_.height = height;
    }

    ~X11Window() override {
        display_.connection_.Unroute(window_);
        std::erase(display_.windows_, this);
        display_.finished_.push_back(stats_);
        FreeImage();
        ::Display* dpy = Dpy();
        XFreeGC(dpy, gc_);
        if (owned_) {
            XUngrabKeyboard(dpy, CurrentTime);
            XUngrabPointer(dpy, CurrentTime);
            XDestroyWindow(dpy, window_);
        } else if (!hostGone_) {
            XSelectInput(dpy, window_, NoEventMask);
        }
        XFlush(dpy);
    }

    int32_t Width() const override { return width_; }
    int32_t Height() const override { return height_; }

    void Present(const Bitmap32& picture, int32_t x, int32_t y) override {
        if (hostGone_ || !visible_) {
            return;
        }
        if (!EnsureImage()) {
            return;
        }
        Rect area = Intersect(Rect{x, y, x + picture.Width(), y + picture.Height()},
                              Rect{0, 0, width_, height_});
        if (area.Empty()) {
            return;
        }
        for (int32_t row = area.top; row < area.bottom; ++row) {
            const Color32* from = picture.Row(row - y) + (area.left - x);
            auto* to = reinterpret_cast<uint32_t*>(image_->data + row * image_->bytes_per_line) +
                       area.left;
            if (layout_.direct) {
                std::memcpy(to, from, size_t(area.Width()) * 4);
            } else {
                for (int32_t i = 0; i < area.Width(); ++i) {
                    XPutPixel(image_, area.left + i, row,
                              (unsigned long)RedOf(from[i]) << layout_.redShift |
                                  (unsigned long)GreenOf(from[i]) << layout_.greenShift |
                                  (unsigned long)BlueOf(from[i]) << layout_.blueShift);
                }
            }
        }
        ::Display* dpy = Dpy();
        if (shm_) {
            XShmPutImage(dpy, window_, gc_, image_, area.left, area.top, area.left, area.top,
                         unsigned(area.Width()), unsigned(area.Height()), False);
            // The server reads the shared pixels after the call returns; wait for it before
            // the next frame overwrites them.
            XSync(dpy, False);
        } else {
            XPutImage(dpy, window_, gc_, image_, area.left, area.top, area.left, area.top,
                      unsigned(area.Width()), unsigned(area.Height()));
            XFlush(dpy);
        }
        CountPresent();
    }

    void SetPaintHandler(std::function<void()> paint) override { paint_ = std::move(paint); }
    void Invalidate() override { invalid_ = true; }
    void Show() override {
        if (owned_) {
            XMapRaised(Dpy(), window_);
            XSync(Dpy(), False);
            if (grabOnShow_) {
                Grab();
            }
        }
        visible_ = true;
        invalid_ = true;
    }
    // The input is taken when the window appears, so that nothing is grabbed while a start
    // that fails still shows its message.
    void GrabWhenShown() { grabOnShow_ = true; }
    void Hide() override {
        if (owned_) {
            XUnmapWindow(Dpy(), window_);
            XFlush(Dpy());
        }
        visible_ = false;
    }
    std::unique_ptr<ChildPanel> CreateChildPanel() override;
    bool HostGone() const override { return hostGone_; }

    void PaintIfInvalid() {
        if (invalid_ && visible_ && !hostGone_ && paint_) {
            invalid_ = false;
            paint_();
        }
    }

    void Grab() {
        ::Display* dpy = Dpy();
        for (int attempt = 0; attempt < kGrabAttempts; ++attempt) {
            bool keyboard = XGrabKeyboard(dpy, window_, True, GrabModeAsync, GrabModeAsync,
                                          CurrentTime) == GrabSuccess;
            bool pointer =
                XGrabPointer(dpy, window_, True,
                             ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                             GrabModeAsync, 0, 0, CurrentTime) == GrabSuccess;
            if (keyboard && pointer) {
                return;
            }
            // Someone else holds a grab for a moment (a menu, a key repeat); try again.
            std::this_thread::sleep_for(kGrabRetry);
        }
    }

    XWindowId Id() const { return window_; }
    const PresentStats& Stats() const { return stats_; }

  private:
    ::Display* Dpy() const { return display_.connection_.Display(); }

    void Handle(const XEvent& event) {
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
                    FreeImage();
                    invalid_ = true;
                }
                break;
            case VisibilityNotify:
                // Something covers the show: it stays on top.
                if (owned_ && event.xvisibility.state != VisibilityUnobscured && !windowed()) {
                    XRaiseWindow(Dpy(), window_);
                }
                break;
            case DestroyNotify:
                if (!owned_) {
                    hostGone_ = true;
                    display_.connection_.Unroute(window_);
                }
                break;
            case ClientMessage:
                if (display_.onClose_) {
                    display_.onClose_();
                }
                break;
            default:
                break;
        }
    }

    bool windowed() const { return display_.options_.windowed.has_value(); }

    bool EnsureImage() {
        if (image_ && image_->width == width_ && image_->height == height_) {
            return true;
        }
        FreeImage();
        if (width_ <= 0 || height_ <= 0) {
            return false;
        }
        ::Display* dpy = Dpy();
        if (display_.connection_.ShmAvailable()) {
            image_ = XShmCreateImage(dpy, visual_, unsigned(depth_), ZPixmap, nullptr, &shmInfo_,
                                     unsigned(width_), unsigned(height_));
            if (image_) {
                shmInfo_.shmid =
                    shmget(IPC_PRIVATE, size_t(image_->bytes_per_line) * height_, IPC_CREAT | 0600);
                if (shmInfo_.shmid >= 0) {
                    shmInfo_.shmaddr = image_->data =
                        static_cast<char*>(shmat(shmInfo_.shmid, nullptr, 0));
                    shmInfo_.readOnly = False;
                    bool attached =
                        image_->data != reinterpret_cast<char*>(-1) &&
                        display_.connection_.Checked([&] { XShmAttach(dpy, &shmInfo_); });
                    // Marked for removal now: it goes when both sides have detached.
                    shmctl(shmInfo_.shmid, IPC_RMID, nullptr);
                    if (attached) {
                        shm_ = true;
                        layout_ = LayoutOf(image_);
                        return true;
                    }
                    if (image_->data != reinterpret_cast<char*>(-1)) {
                        shmdt(image_->data);
                    }
                }
                image_->data = nullptr;
                XDestroyImage(image_);
                image_ = nullptr;
            }
        }
        // A remote display: plain images through the connection.
        image_ = XCreateImage(dpy, visual_, unsigned(depth_), ZPixmap, 0, nullptr, unsigned(width_),
                              unsigned(height_), 32, 0);
        if (!image_) {
            return false;
        }
        image_->data =
            static_cast<char*>(std::calloc(size_t(image_->bytes_per_line), size_t(height_)));
        shm_ = false;
        layout_ = LayoutOf(image_);
        return image_->data != nullptr;
    }

    void FreeImage() {
        if (!image_) {
            return;
        }
        if (shm_) {
            XShmDetach(Dpy(), &shmInfo_);
            XSync(Dpy(), False);
            shmdt(shmInfo_.shmaddr);
            image_->data = nullptr;
        }
        XDestroyImage(image_);  // frees a plain image's pixels too
        image_ = nullptr;
        shm_ = false;
    }

    void CountPresent() {
        auto now = std::chrono::steady_clock::now();
        ++stats_.frames;
        if (lastPresent_) {
            double gap = std::chrono::duration<double>(now - *lastPresent_).count();
            if (gap < kBurstGapSeconds) {
                ++stats_.burstFrames;
                stats_.burstSeconds += gap;
                if (gap > kMissedGapSeconds) {
                    ++stats_.missed;
                }
            }
        }
        lastPresent_ = now;
    }

    X11Display& display_;
    XWindowId window_;
    bool owned_;
    int32_t width_;
    int32_t height_;
    Visual* visual_ = nullptr;
    int depth_ = 24;
    GC gc_ = nullptr;
    XImage* image_ = nullptr;
    XShmSegmentInfo shmInfo_{};
    bool shm_ = false;
    PixelLayout layout_;
    std::function<void()> paint_;
    bool invalid_ = false;
    bool visible_ = false;
    bool hostGone_ = false;
    bool grabOnShow_ = false;
    PresentStats stats_;
    std::optional<std::chrono::steady_clock::time_point> lastPresent_;
};

namespace {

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

std::unique_ptr<ChildPanel> X11Window::CreateChildPanel() {
    return std::make_unique<X11Panel>(Dpy(), window_);
}

X11Display::X11Display(X11Connection& connection, X11EventLoop& loop, X11DisplayOptions options)
    : connection_(connection), options_(std::move(options)) {
    loop.AddIdleHandler([this] {
        for (X11Window* window : std::vector<X11Window*>(windows_)) {
            window->PaintIfInvalid();
        }
    });
}

X11Display::~X11Display() {
    if (cursorHidden_) {
        SetCursorVisible(true);
    }
}

std::vector<MonitorInfo> X11Display::Monitors() {
    if (options_.windowed) {
        return {MonitorInfo{{0, 0, options_.windowed->width, options_.windowed->height}, true}};
    }
    // Tests split one X screen into virtual monitors.
    if (const char* layout = std::getenv("SAVER_MONITORS")) {
        if (auto monitors = ParseMonitorLayout(layout)) {
            return *monitors;
        }
    }
    ::Display* dpy = connection_.Display();
    std::vector<MonitorInfo> monitors;
    int count = 0;
    if (XRRMonitorInfo* info = XRRGetMonitors(dpy, connection_.Root(), True, &count)) {
        for (int i = 0; i < count; ++i) {
            MonitorInfo monitor{{info[i].x, info[i].y, info[i].width, info[i].height},
                                info[i].primary != 0};
            if (monitor.primary) {
                monitors.insert(monitors.begin(), monitor);
            } else {
                monitors.push_back(monitor);
            }
        }
        XRRFreeMonitors(info);
    }
    if (monitors.size() <= 1 && XineramaIsActive(dpy)) {
        int screens = 0;
        if (XineramaScreenInfo* info = XineramaQueryScreens(dpy, &screens)) {
            if (screens > 1) {
                monitors.clear();
                for (int i = 0; i < screens; ++i) {
                    monitors.push_back(
                        {{info[i].x_org, info[i].y_org, info[i].width, info[i].height}, i == 0});
                }
            }
            XFree(info);
        }
    }
    if (monitors.empty()) {
        Screen* screen = ScreenOfDisplay(dpy, connection_.Screen());
        monitors.push_back({{0, 0, WidthOfScreen(screen), HeightOfScreen(screen)}, true});
    }
    if (!monitors.empty()) {
        monitors.front().primary = true;
        for (size_t i = 1; i < monitors.size(); ++i) {
            monitors[i].primary = false;
        }
    }
    return monitors;
}

std::unique_ptr<ShowWindow> X11Display::CreateFullScreenWindow(const MonitorInfo& monitor,
                                                               WindowGrab grab) {
    ::Display* dpy = connection_.Display();
    const int screen = connection_.Screen();
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(dpy, screen);
    attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                            ButtonReleaseMask | PointerMotionMask | StructureNotifyMask |
                            VisibilityChangeMask;
    unsigned long mask = CWBackPixel | CWEventMask;
    const bool windowed = options_.windowed.has_value();
    if (!windowed) {
        attributes.override_redirect = True;
        mask |= CWOverrideRedirect;
    }
    const ScreenRect& b = monitor.bounds;
    XWindowId window =
        XCreateWindow(dpy, connection_.Root(), b.left, b.top, unsigned(b.width), unsigned(b.height),
                      0, CopyFromParent, InputOutput, CopyFromParent, mask, &attributes);
    if (windowed) {
        XStoreName(dpy, window, options_.title.c_str());
        Atom deleteWindow = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(dpy, window, &deleteWindow, 1);
        XSizeHints hints{};
        hints.flags = PMinSize | PMaxSize;
        hints.min_width = hints.max_width = b.width;
        hints.min_height = hints.max_height = b.height;
        XSetWMNormalHints(dpy, window, &hints);
    }
    auto shown = std::make_unique<X11Window>(*this, window, true, b.width, b.height);
    if (grab == WindowGrab::GrabInput && !windowed) {
        shown->GrabWhenShown();
    }
    return shown;
}

std::unique_ptr<ShowWindow> X11Display::CreateEmbeddedWindow(uint64_t hostHandle) {
    ::Display* dpy = connection_.Display();
    XWindowAttributes attributes{};
    bool exists =
        connection_.Checked([&] { XGetWindowAttributes(dpy, XWindowId(hostHandle), &attributes); });
    if (!exists || attributes.width <= 0) {
        return nullptr;
    }
    connection_.Checked(
        [&] { XSelectInput(dpy, XWindowId(hostHandle), ExposureMask | StructureNotifyMask); });
    return std::make_unique<X11Window>(*this, XWindowId(hostHandle), false, attributes.width,
                                       attributes.height);
}

void X11Display::SetCursorVisible(bool visible) {
    if (!connection_.XFixesAvailable() || visible == !cursorHidden_) {
        return;
    }
    ::Display* dpy = connection_.Display();
    if (visible) {
        XFixesShowCursor(dpy, connection_.Root());
    } else {
        XFixesHideCursor(dpy, connection_.Root());
    }
    cursorHidden_ = !visible;
    XFlush(dpy);
}

ScreenPoint X11Display::CursorPosition() {
    ::Display* dpy = connection_.Display();
    XWindowId root = 0;
    XWindowId child = 0;
    int rootX = 0;
    int rootY = 0;
    int winX = 0;
    int winY = 0;
    unsigned int buttons = 0;
    XQueryPointer(dpy, connection_.Root(), &root, &child, &rootX, &rootY, &winX, &winY, &buttons);
    return {rootX, rootY};
}

bool X11Display::CopyDesktop(const ScreenRect& area, Bitmap32& picture) {
    ::Display* dpy = connection_.Display();
    picture = Bitmap32(area.width, area.height, kBlack32);
    Screen* screen = ScreenOfDisplay(dpy, connection_.Screen());
    Rect inside =
        Intersect(Rect{area.left, area.top, area.left + area.width, area.top + area.height},
                  Rect{0, 0, WidthOfScreen(screen), HeightOfScreen(screen)});
    if (inside.Empty()) {
        return false;
    }
    XImage* image = nullptr;
    connection_.Checked([&] {
        image = XGetImage(dpy, connection_.Root(), inside.left, inside.top,
                          unsigned(inside.Width()), unsigned(inside.Height()), AllPlanes, ZPixmap);
    });
    if (!image) {
        return false;
    }
    PixelLayout layout = LayoutOf(image);
    for (int32_t y = 0; y < inside.Height(); ++y) {
        Color32* row = picture.Row(y + inside.top - area.top) + (inside.left - area.left);
        for (int32_t x = 0; x < inside.Width(); ++x) {
            unsigned long p = XGetPixel(image, x, y);
            row[x] = MakeColor32(uint8_t(p >> layout.redShift), uint8_t(p >> layout.greenShift),
                                 uint8_t(p >> layout.blueShift));
        }
    }
    XDestroyImage(image);
    return true;
}

std::vector<PresentStats> X11Display::Stats() const {
    std::vector<PresentStats> all = finished_;
    for (const X11Window* window : windows_) {
        all.push_back(window->Stats());
    }
    return all;
}

}  // namespace glimmerbox
