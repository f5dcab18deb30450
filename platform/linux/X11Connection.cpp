/*
 * Owns the program's X display connection. Open records the default screen, its root window and
 * whether the shared-memory and XFixes extensions exist, then installs the process-wide error
 * handler. Window handlers are kept by window id for Dispatch, and Checked brackets a call with
 * syncs so that only errors that call caused are counted against it.
 */
#include "platform/linux/X11Connection.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>

namespace glimmerbox {

namespace {

// X reports errors asynchronously through one process-wide handler; Checked() syncs and
// looks at what this one saw.
int lastError = 0;

// Xlib ignores the return value; a later error overwrites the code of an earlier one.
int RecordError(::Display*, XErrorEvent* event) {
    lastError = event->error_code;
    return 0;
}

}  // namespace

std::unique_ptr<X11Connection> X11Connection::Open(std::string& error) {
    ::Display* display = XOpenDisplay(nullptr);
    if (!display) {
        error = "cannot open the X display (is DISPLAY set?)";
        return nullptr;
    }
    std::unique_ptr<X11Connection> connection(new X11Connection());
    connection->display_ = display;
    connection->screen_ = DefaultScreen(display);
    connection->root_ = RootWindow(display, connection->screen_);
    int major = 0;
    int minor = 0;
    Bool pixmaps = False;
    connection->shm_ = XShmQueryVersion(display, &major, &minor, &pixmaps) == True;
    int eventBase = 0;
    int errorBase = 0;
    connection->xfixes_ = XFixesQueryExtension(display, &eventBase, &errorBase) == True;
    XSetErrorHandler(RecordError);
    return connection;
}

X11Connection::~X11Connection() {
    if (display_) {
        XCloseDisplay(display_);
    }
}

int X11Connection::Fd() const {
    return ConnectionNumber(display_);
}

void X11Connection::Route(XWindowId window, EventHandler handler) {
    handlers_[window] = std::move(handler);
}

void X11Connection::Unroute(XWindowId window) {
    handlers_.erase(window);
}

bool X11Connection::Dispatch(const _XEvent& event) {
    auto found = handlers_.find(event.xany.window);
    if (found == handlers_.end()) {
        return false;
    }
    EventHandler handler = found->second;  // the handler may unroute its window
    handler(event);
    return true;
}

bool X11Connection::Checked(const std::function<void()>& call) {
    // The first sync clears out errors from earlier requests so they are not blamed on `call`; the
    // second waits for the server's replies to everything `call` sent.
    XSync(display_, False);
    lastError = 0;
    call();
    XSync(display_, False);
    return lastError == 0;
}

}  // namespace glimmerbox
