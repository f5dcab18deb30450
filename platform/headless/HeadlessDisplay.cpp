/*
 * Implements the headless display, in which windows keep each presented picture in a surface
 * bitmap. Every window created through the display adds itself to a shared list and removes itself
 * when destroyed. The constructor adds an idle handler to the event loop. That handler walks a
 * copy of the list and lets each invalidated, visible window run its paint handler, so painting
 * happens only after the loop has handled everything due. Child panels only store what they are
 * told, and the desktop is computed from each pixel's position rather than stored.
 */
#include "platform/headless/HeadlessDisplay.h"

#include <algorithm>

namespace glimmerbox {

namespace {

// A child panel with no native counterpart: it keeps its placement, visibility and mouse setting,
// and reports a zero handle.
class HeadlessPanel : public ChildPanel {
  public:
    void Place(const ScreenRect& rect) override { rect_ = rect; }
    void SetVisible(bool visible) override { visible_ = visible; }
    void SetMouseInputEnabled(bool enabled) override { mouse_ = enabled; }
    uint64_t NativeHandle() const override { return 0; }

  private:
    ScreenRect rect_;
    bool visible_ = false;
    bool mouse_ = true;
};

// A window that removes itself from the display's list when it goes.
class ListedWindow : public HeadlessWindow {
  public:
    ListedWindow(const ScreenRect& bounds, bool embedded,
                 std::shared_ptr<std::vector<HeadlessWindow*>> list)
        : HeadlessWindow(bounds, embedded), list_(std::move(list)) {
        // The list is shared by pointer, so the vector stays alive for the erase in the destructor
        // as long as any window holds it.
        list_->push_back(this);
    }
    // std::erase drops every entry equal to this pointer, so later idle passes no longer reach
    // this window.
    ~ListedWindow() override { std::erase(*list_, this); }

  private:
    std::shared_ptr<std::vector<HeadlessWindow*>> list_;
};

}  // namespace

// The surface starts black at the window's full size, and Present draws into it.
HeadlessWindow::HeadlessWindow(const ScreenRect& bounds, bool embedded)
    : bounds_(bounds), embedded_(embedded), surface_(bounds.width, bounds.height, kBlack32) {}

void HeadlessWindow::Present(const Bitmap32& picture, int32_t x, int32_t y) {
    // Copies the whole picture to (x, y) on the surface. The observer runs after the count is
    // raised, so it sees this present already counted.
    surface_.CopyRect(x, y, picture, picture.BoundsRect());
    ++presents_;
    if (presentObserver_) {
        presentObserver_();
    }
}

// Transition frames are counted here and then go through Present at the origin, so PresentCount
// includes them as well.
void HeadlessWindow::PresentTransitionFrame(const Bitmap32& picture) {
    ++transitionFrames_;
    Present(picture, 0, 0);
}

void HeadlessWindow::Show() {
    visible_ = true;
    // Showing marks the window invalid, so the next idle pass paints it even if Invalidate was
    // never called.
    invalid_ = true;
}

std::unique_ptr<ChildPanel> HeadlessWindow::CreateChildPanel() {
    return std::make_unique<HeadlessPanel>();
}

void HeadlessWindow::PaintIfInvalid() {
    // A hidden window keeps its invalid flag and paints once it is shown. The flag is cleared
    // before the handler runs, so an Invalidate from inside the handler asks for another paint.
    if (invalid_ && visible_) {
        invalid_ = false;
        if (paint_) {
            paint_();
        }
    }
}

HeadlessDisplay::HeadlessDisplay(HeadlessEventLoop& loop, std::vector<MonitorInfo> monitors)
    : monitors_(std::move(monitors)), windows_(std::make_shared<std::vector<HeadlessWindow*>>()) {
    // With no monitors the cursor keeps its default value. Otherwise it starts at the centre of
    // the first monitor, e.g. bounds (0, 0, 1920, 1080) give (960, 540).
    if (!monitors_.empty()) {
        const ScreenRect& primary = monitors_[0].bounds;
        cursor_ = {primary.left + primary.width / 2, primary.top + primary.height / 2};
    }
    // Windows repaint when the loop has nothing else to do at the current time, as invalidated
    // windows do.
    loop.AddIdleHandler([windows = windows_](uint64_t, uint64_t) {
        // Iterates over a copy, because a paint handler may create or destroy windows and so
        // change the shared vector.
        for (HeadlessWindow* window : std::vector<HeadlessWindow*>(*windows)) {
            window->PaintIfInvalid();
        }
    });
}

std::unique_ptr<ShowWindow> HeadlessDisplay::CreateFullScreenWindow(const MonitorInfo& monitor,
                                                                    WindowGrab) {
    // A full-screen window takes the monitor's bounds, and the grab mode has no effect here.
    return std::make_unique<ListedWindow>(monitor.bounds, false, windows_);
}

std::unique_ptr<ShowWindow> HeadlessDisplay::CreateEmbeddedWindow(uint64_t) {
    // An embedded window takes the size set by SetHostSize, whatever host handle is given.
    return std::make_unique<ListedWindow>(hostSize_, true, windows_);
}

std::unique_ptr<ShowWindow> HeadlessDisplay::CreatePopupWindow(const ScreenRect& bounds,
                                                               std::string_view title) {
    auto window = std::make_unique<ListedWindow>(bounds, false, windows_);
    window->SetTitle(std::string(title));
    return window;
}

std::vector<HeadlessWindow*> HeadlessDisplay::Windows() const {
    // Returns a copy, so the caller's list does not change as windows come and go.
    return *windows_;
}

Color32 HeadlessDisplay::DesktopPixel(int32_t x, int32_t y) {
    // Red and green are the low bytes of x and y, and blue holds bits 8 to 11 of x in its high
    // nibble and of y in its low nibble. For example, (300, 5) gives red 44, green 5, blue 16, and
    // any two positions in 0..4095 differ in colour.
    return MakeColor32(static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                       static_cast<uint8_t>(((x >> 8) & 15) << 4 | ((y >> 8) & 15)));
}

bool HeadlessDisplay::CopyDesktop(const ScreenRect& area, Bitmap32& picture) {
    // The picture is resized to the area and filled from the pattern, so the copy succeeds for any
    // area.
    picture.SetSize(area.width, area.height);
    for (int32_t y = 0; y < area.height; ++y) {
        Color32* row = picture.Row(y);
        for (int32_t x = 0; x < area.width; ++x) {
            row[x] = DesktopPixel(area.left + x, area.top + y);
        }
    }
    return true;
}

}  // namespace glimmerbox
