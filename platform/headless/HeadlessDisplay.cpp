#include "platform/headless/HeadlessDisplay.h"

#include <algorithm>
#include <charconv>

namespace glimmerbox {

namespace {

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
        list_->push_back(this);
    }
    ~ListedWindow() override { std::erase(*list_, this); }

  private:
    std::shared_ptr<std::vector<HeadlessWindow*>> list_;
};

std::optional<int32_t> Number(std::string_view& text) {
    int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) {
        return std::nullopt;
    }
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return value;
}

}  // namespace

HeadlessWindow::HeadlessWindow(const ScreenRect& bounds, bool embedded)
    : bounds_(bounds), embedded_(embedded), surface_(bounds.width, bounds.height, kBlack32) {}

void HeadlessWindow::Present(const Bitmap32& picture, int32_t x, int32_t y) {
    surface_.CopyRect(x, y, picture, picture.BoundsRect());
    ++presents_;
}

void HeadlessWindow::Show() {
    visible_ = true;
    invalid_ = true;
}

std::unique_ptr<ChildPanel> HeadlessWindow::CreateChildPanel() {
    return std::make_unique<HeadlessPanel>();
}

void HeadlessWindow::PaintIfInvalid() {
    if (invalid_ && visible_) {
        invalid_ = false;
        if (paint_) {
            paint_();
        }
    }
}

HeadlessDisplay::HeadlessDisplay(HeadlessEventLoop& loop, std::vector<MonitorInfo> monitors)
    : monitors_(std::move(monitors)), windows_(std::make_shared<std::vector<HeadlessWindow*>>()) {
    if (!monitors_.empty()) {
        const ScreenRect& primary = monitors_[0].bounds;
        cursor_ = {primary.left + primary.width / 2, primary.top + primary.height / 2};
    }
    // Windows repaint when the loop has nothing else to do at the current time, as invalidated
    // windows do.
    loop.AddIdleHandler([windows = windows_](uint64_t, uint64_t) {
        for (HeadlessWindow* window : std::vector<HeadlessWindow*>(*windows)) {
            window->PaintIfInvalid();
        }
    });
}

std::unique_ptr<ShowWindow> HeadlessDisplay::CreateFullScreenWindow(const MonitorInfo& monitor,
                                                                    WindowGrab) {
    return std::make_unique<ListedWindow>(monitor.bounds, false, windows_);
}

std::unique_ptr<ShowWindow> HeadlessDisplay::CreateEmbeddedWindow(uint64_t) {
    return std::make_unique<ListedWindow>(hostSize_, true, windows_);
}

std::vector<HeadlessWindow*> HeadlessDisplay::Windows() const {
    return *windows_;
}

Color32 HeadlessDisplay::DesktopPixel(int32_t x, int32_t y) {
    return MakeColor32(static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                       static_cast<uint8_t>(((x >> 8) & 15) << 4 | ((y >> 8) & 15)));
}

bool HeadlessDisplay::CopyDesktop(const ScreenRect& area, Bitmap32& picture) {
    picture.SetSize(area.width, area.height);
    for (int32_t y = 0; y < area.height; ++y) {
        Color32* row = picture.Row(y);
        for (int32_t x = 0; x < area.width; ++x) {
            row[x] = DesktopPixel(area.left + x, area.top + y);
        }
    }
    return true;
}

std::optional<std::vector<MonitorInfo>> ParseMonitorLayout(std::string_view text) {
    std::vector<MonitorInfo> monitors;
    while (!text.empty()) {
        size_t comma = text.find(',');
        std::string_view part = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        if (comma != std::string_view::npos && text.empty()) {
            return std::nullopt;
        }
        MonitorInfo monitor;
        std::optional<int32_t> width = Number(part);
        if (!width || part.empty() || part.front() != 'x') {
            return std::nullopt;
        }
        part.remove_prefix(1);
        std::optional<int32_t> height = Number(part);
        if (!height || *width <= 0 || *height <= 0) {
            return std::nullopt;
        }
        monitor.bounds = {0, 0, *width, *height};
        if (!part.empty()) {
            // "+X+Y", either of which may be negative ("+-800+0").
            if (part.front() != '+') {
                return std::nullopt;
            }
            part.remove_prefix(1);
            std::optional<int32_t> x = Number(part);
            if (!x || part.empty() || part.front() != '+') {
                return std::nullopt;
            }
            part.remove_prefix(1);
            std::optional<int32_t> y = Number(part);
            if (!y || !part.empty()) {
                return std::nullopt;
            }
            monitor.bounds.left = *x;
            monitor.bounds.top = *y;
        }
        monitor.primary = monitors.empty();
        monitors.push_back(monitor);
    }
    if (monitors.empty()) {
        return std::nullopt;
    }
    return monitors;
}

}  // namespace glimmerbox
