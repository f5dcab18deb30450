// A plain X window for the display tests to draw into: the stand-in for the settings dialog's
// preview area or a screensaver manager's window.
//
//   x11-test-host WIDTH HEIGHT   prints the window's id, then keeps the window until it is
//                                terminated (the server then destroys the window).

#include <cstdio>
#include <cstdlib>

#include <X11/Xlib.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: x11-test-host WIDTH HEIGHT\n");
        return 2;
    }
    int width = std::atoi(argv[1]);
    int height = std::atoi(argv[2]);
    Display* display = XOpenDisplay(nullptr);
    if (!display || width <= 0 || height <= 0) {
        return 1;
    }
    int screen = DefaultScreen(display);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, unsigned(width),
                                        unsigned(height), 0, WhitePixel(display, screen),
                                        WhitePixel(display, screen));
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    XChangeWindowAttributes(display, window, CWOverrideRedirect, &attributes);
    XMapRaised(display, window);
    XSync(display, False);
    std::printf("%lu\n", window);
    std::fflush(stdout);
    while (true) {
        XEvent event;
        XNextEvent(display, &event);
    }
}
