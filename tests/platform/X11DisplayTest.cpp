// The X display service against a real server (Xvfb in the test run): reading the desktop.
// Without a display the cases skip; ctest runs them under xvfb-run as their own entry.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "gfx/Bitmap32.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11Display.h"
#include "platform/linux/X11EventLoop.h"
#include "platform/linux/X11Window.h"

// Xlib last: its macros (None, Bool, Status) would clash with names above.
#include <X11/Xlib.h>

namespace glimmerbox {
namespace {

class X11DisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "needs an X display";
        }
        std::string error;
        connection_ = X11Connection::Open(error);
        if (!connection_) {
            GTEST_SKIP() << error;
        }
        loop_ = std::make_unique<X11EventLoop>(*connection_);
        display_ = std::make_unique<X11Display>(*connection_, *loop_, X11DisplayOptions{});
    }

    void TearDown() override {
        if (connection_ && painted_ != 0) {
            XDestroyWindow(connection_->Display(), painted_);
            XSync(connection_->Display(), False);
        }
    }

    // Something on the desktop: a window of one colour at a place of the root window.
    void PaintDesktop(int x, int y, unsigned width, unsigned height, unsigned long pixel) {
        ::Display* dpy = connection_->Display();
        XSetWindowAttributes attributes{};
        attributes.background_pixel = pixel;
        attributes.override_redirect = True;
        painted_ = XCreateWindow(dpy, connection_->Root(), x, y, width, height, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect,
                                 &attributes);
        XMapRaised(dpy, painted_);
        XSync(dpy, False);
    }

    std::unique_ptr<X11Connection> connection_;
    std::unique_ptr<X11EventLoop> loop_;
    std::unique_ptr<X11Display> display_;
    XWindowId painted_ = 0;
};

// A show window made for a monitor but not on screen yet reads the desktop under it through its
// own image; what it reads is what the root window shows, as read without it.
TEST_F(X11DisplayTest, AShowWindowNotYetShownReadsTheDesktopUnderIt) {
    const MonitorInfo monitor = display_->Monitors().at(0);
    const ScreenRect& area = monitor.bounds;
    PaintDesktop(area.left + 40, area.top + 30, 120, 60, 0xC04020);

    Bitmap32 fromRoot;
    ASSERT_TRUE(display_->CopyDesktop(area, fromRoot));
    EXPECT_EQ(fromRoot.Pixel(100, 60), MakeColor32(0xC0, 0x40, 0x20));

    std::unique_ptr<ShowWindow> shown =
        display_->CreateFullScreenWindow(monitor, WindowGrab::NoGrab);
    auto* window = static_cast<X11Window*>(shown.get());
    Bitmap32 underWindow(area.width, area.height, kBlack32);
    ASSERT_TRUE(window->ReadDesktopUnder(area, underWindow));
    EXPECT_EQ(underWindow, fromRoot);
    Bitmap32 throughDisplay;
    ASSERT_TRUE(display_->CopyDesktop(area, throughDisplay));
    EXPECT_EQ(throughDisplay, fromRoot);

    // Elsewhere, or once the window is on screen (it would read itself), it does not.
    Bitmap32 part(area.width / 2, area.height / 2);
    EXPECT_FALSE(
        window->ReadDesktopUnder({area.left, area.top, area.width / 2, area.height / 2}, part));
    shown->Show();
    EXPECT_FALSE(window->ReadDesktopUnder(area, underWindow));
}

}  // namespace
}  // namespace glimmerbox
