/*
 * Lists monitors as rectangles, the primary first, with only that entry marked primary. The list
 * comes from RandR's active monitors, or from Xinerama's screens when RandR reports at most one,
 * or is the whole default screen when both give nothing.
 */
#include "platform/linux/X11Monitors.h"

// Xlib last: its macros (None, Bool, Status) would clash with names above.
#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

namespace glimmerbox {

std::vector<MonitorInfo> QueryX11Monitors(X11Connection& connection) {
    ::Display* dpy = connection.Display();
    std::vector<MonitorInfo> monitors;
    int count = 0;
    if (XRRMonitorInfo* info = XRRGetMonitors(dpy, connection.Root(), True, &count)) {
        for (int i = 0; i < count; ++i) {
            MonitorInfo monitor{{info[i].x, info[i].y, info[i].width, info[i].height},
                                info[i].primary != 0};
            if (monitor.primary) {
                // A primary goes to the front; if RandR marks several, the last one met ends up
                // first.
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
            // Xinerama replaces the list only when it has more than one screen, and its first
            // screen is taken as primary.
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
        Screen* screen = ScreenOfDisplay(dpy, connection.Screen());
        monitors.push_back({{0, 0, WidthOfScreen(screen), HeightOfScreen(screen)}, true});
    }
    // Whatever the source, only the front entry stays primary, so a RandR list without a primary
    // gets its first monitor marked.
    monitors.front().primary = true;
    for (size_t i = 1; i < monitors.size(); ++i) {
        monitors[i].primary = false;
    }
    return monitors;
}

}  // namespace glimmerbox
