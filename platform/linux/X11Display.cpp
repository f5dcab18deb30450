/*
 * Makes and tracks show windows on the connection's screen. Monitors come from the windowed size,
 * a test layout in an environment variable, or the server. Windows are registered here while they
 * live: the idle handler repaints each after every loop round, CopyDesktop may ask them to read
 * the desktop, and Stats joins live windows' figures with those kept from unregistered ones. A
 * single flag tracks whether the pointer is hidden, so the destructor can restore it.
 */
#include "platform/linux/X11Display.h"

#include <cstdlib>

#include "gfx/Bitmap32.h"
#include "platform/linux/X11Image.h"
#include "platform/linux/X11Monitors.h"
#include "platform/linux/X11Window.h"
#include "platform/shared/MonitorLayout.h"

// Xlib last: its macros (None, Bool, Status) would clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

namespace glimmerbox {

X11Display::X11Display(X11Connection& connection, X11EventLoop& loop, X11DisplayOptions options)
    : connection_(connection), options_(std::move(options)) {
    loop.AddIdleHandler([this] {
        // Iterates a copy so that a window registered or unregistered while painting cannot
        // invalidate the loop.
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
    return QueryX11Monitors(connection_);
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
    // Override-redirect keeps the window manager from framing, moving or resizing full-screen
    // windows; the windowed demo is left to it.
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
        // With WM_DELETE_WINDOW listed, the window manager sends a message for the close box
        // instead of killing the connection.
        Atom deleteWindow = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(dpy, window, &deleteWindow, 1);
        XSizeHints hints{};
        hints.flags = PMinSize | PMaxSize;
        // Equal minimum and maximum sizes keep the user from resizing the window.
        hints.min_width = hints.max_width = b.width;
        hints.min_height = hints.max_height = b.height;
        XSetWMNormalHints(dpy, window, &hints);
    }
    auto shown = std::make_unique<X11Window>(*this, window, WindowOwner::Program, b.width, b.height);
    shown->SetPlace(b);
    // The grab waits until the window is shown, since X refuses to grab for an unmapped window; a
    // windowed demo never grabs.
    if (grab == WindowGrab::GrabInput && !windowed) {
        shown->GrabWhenShown();
    }
    return shown;
}

std::unique_ptr<ShowWindow> X11Display::CreateEmbeddedWindow(uint64_t hostHandle) {
    ::Display* dpy = connection_.Display();
    XWindowAttributes attributes{};
    // Checked turns a stale handle into false instead of an asynchronous error; a window with no
    // width is refused too.
    bool exists =
        connection_.Checked([&] { XGetWindowAttributes(dpy, XWindowId(hostHandle), &attributes); });
    if (!exists || attributes.width <= 0) {
        return nullptr;
    }
    connection_.Checked(
        [&] { XSelectInput(dpy, XWindowId(hostHandle), ExposureMask | StructureNotifyMask); });
    return std::make_unique<X11Window>(*this, XWindowId(hostHandle), WindowOwner::Host,
                                       attributes.width, attributes.height);
}

// A window the window manager knows (it may stack and focus it like any other) but asked to
// draw no frame and to leave where and how large it is alone.
std::unique_ptr<ShowWindow> X11Display::CreatePopupWindow(const ScreenRect& bounds,
                                                          std::string_view title) {
    // A zero or negative size gives no window, since X rejects zero-sized windows.
    if (bounds.width <= 0 || bounds.height <= 0) {
        return nullptr;
    }
    ::Display* dpy = connection_.Display();
    const int screen = connection_.Screen();
    XSetWindowAttributes attributes{};
    attributes.background_pixel = WhitePixel(dpy, screen);
    attributes.event_mask =
        ExposureMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
    XWindowId window =
        XCreateWindow(dpy, connection_.Root(), bounds.left, bounds.top, unsigned(bounds.width),
                      unsigned(bounds.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWBackPixel | CWEventMask, &attributes);
    XStoreName(dpy, window, std::string(title).c_str());
    XSizeHints hints{};
    // USPosition and PPosition ask the window manager to keep the given corner rather than place
    // the window itself.
    hints.flags = USPosition | PPosition | PMinSize | PMaxSize;
    hints.x = bounds.left;
    hints.y = bounds.top;
    hints.min_width = hints.max_width = bounds.width;
    hints.min_height = hints.max_height = bounds.height;
    XSetWMNormalHints(dpy, window, &hints);
    // The Motif hints' decorations field, the one every window manager reads for "no frame".
    constexpr unsigned long kMotifDecorationsFlag = 2;
    // The five longs are flags, functions, decorations, input mode and status; the flag marks only
    // decorations as set, and its value of zero asks for no frame.
    const unsigned long motifHints[5] = {kMotifDecorationsFlag, 0, 0, 0, 0};
    Atom motif = XInternAtom(dpy, "_MOTIF_WM_HINTS", False);
    XChangeProperty(dpy, window, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(motifHints), 5);
    return std::make_unique<X11Window>(*this, window, WindowOwner::Program, bounds.width,
                                       bounds.height);
}

void X11Display::SetCursorVisible(bool visible) {
    // Returns at once without XFixes or when the pointer is already as asked, so hide and show
    // calls to the server stay paired.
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
    // The picture is first made black at the area's full size, so parts off the screen stay black
    // and a failed read still leaves a full-size picture.
    picture = Bitmap32(area.width, area.height, kBlack32);
    Screen* screen = ScreenOfDisplay(dpy, connection_.Screen());
    // Example: an area at (-100, 0) of 300x200 on a 1920x1080 screen keeps (0, 0) to (200, 200),
    // which lands at offset (100, 0) in the picture.
    Rect inside =
        Intersect(Rect{area.left, area.top, area.left + area.width, area.top + area.height},
                  Rect{0, 0, WidthOfScreen(screen), HeightOfScreen(screen)});
    if (inside.Empty()) {
        return false;
    }
    // A show window made for this place but not on screen yet reads it through its own image.
    const bool whole = inside.Width() == area.width && inside.Height() == area.height;
    for (X11Window* window : windows_) {
        // Only an area wholly on screen is offered to the windows, and the first that reads it
        // ends the search.
        if (whole && window->ReadDesktopUnder(area, picture)) {
            return true;
        }
    }
    // Otherwise the visible part is read from the root window and placed at its offset.
    return ReadRootArea(connection_, inside, picture,
                        {inside.left - area.left, inside.top - area.top});
}

std::vector<PresentStats> X11Display::Stats() const {
    std::vector<PresentStats> all = finished_;
    for (const X11Window* window : windows_) {
        all.push_back(window->Stats());
    }
    return all;
}

void X11Display::Register(X11Window* window) {
    windows_.push_back(window);
}

void X11Display::Unregister(X11Window* window) {
    std::erase(windows_, window);
    // The window's figures are kept after it goes so that Stats still reports them.
    finished_.push_back(window->Stats());
}

void X11Display::WindowClosed() {
    if (onClose_) {
        onClose_();
    }
}

}  // namespace glimmerbox
