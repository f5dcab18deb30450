#include "platform/win32/Win32Display.h"

#include <algorithm>
#include <cstdlib>

#include "gfx/Bitmap32.h"
#include "platform/shared/MonitorLayout.h"
#include "platform/win32/Win32Text.h"

namespace glimmerbox {

namespace {

constexpr wchar_t kShowWindowClass[] = L"GlimmerboxShow";
constexpr wchar_t kPanelWindowClass[] = L"GlimmerboxPanel";

void RegisterWindowClasses() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW show{};
    show.cbSize = sizeof show;
    show.lpfnWndProc = DefWindowProcW;  // replaced per window once its object is attached
    show.hInstance = instance;
    show.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // Black, so that a window shows no flash of white before its first picture.
    show.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    show.lpszClassName = kShowWindowClass;
    // Registering again (a second display in one process) fails harmlessly.
    RegisterClassExW(&show);
    WNDCLASSEXW panel = show;
    panel.lpszClassName = kPanelWindowClass;
    RegisterClassExW(&panel);
}

BITMAPINFO TopDownInfo(int32_t width, int32_t height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // rows from the top, as Bitmap32 keeps them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// A child window that a media player draws video into.
class Win32Panel : public ChildPanel {
  public:
    explicit Win32Panel(HWND parent) {
        window_ = CreateWindowExW(0, kPanelWindowClass, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 1, 1,
                                  parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    ~Win32Panel() override {
        if (window_) {
            DestroyWindow(window_);
        }
    }
    Win32Panel(const Win32Panel&) = delete;
    Win32Panel& operator=(const Win32Panel&) = delete;

    void Place(const ScreenRect& rect) override {
        MoveWindow(window_, rect.left, rect.top, std::max(rect.width, 1), std::max(rect.height, 1),
                   TRUE);
    }
    void SetVisible(bool visible) override {
        if (visible) {
            SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
        } else {
            ::ShowWindow(window_, SW_HIDE);
        }
    }
    // A disabled child passes the mouse on to the show window under it.
    void SetMouseInputEnabled(bool enabled) override { EnableWindow(window_, enabled); }
    uint64_t NativeHandle() const override { return reinterpret_cast<uintptr_t>(window_); }

  private:
    HWND window_ = nullptr;
};

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info)) {
        const RECT& r = info.rcMonitor;
        reinterpret_cast<std::vector<MonitorInfo>*>(list)->push_back(
            MonitorInfo{{r.left, r.top, r.right - r.left, r.bottom - r.top},
                        (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    }
    return TRUE;
}

}  // namespace

Win32Window::Win32Window(Win32Display& display, Win32WindowKind kind, const ScreenRect& bounds,
                         HWND host, const std::wstring& title)
    : display_(display), kind_(kind), host_(host), width_(bounds.width), height_(bounds.height) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    DWORD style = WS_POPUP;
    DWORD extended = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
    int x = bounds.left;
    int y = bounds.top;
    int width = bounds.width;
    int height = bounds.height;
    switch (kind) {
        case Win32WindowKind::FullScreen:
        case Win32WindowKind::Popup:
            break;
        case Win32WindowKind::Windowed: {
            style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
            extended = 0;
            // The size asked for is the picture's; the frame comes around it, where the system
            // likes to put a new window.
            RECT frame{0, 0, bounds.width, bounds.height};
            AdjustWindowRectEx(&frame, style, FALSE, extended);
            x = y = CW_USEDEFAULT;
            width = frame.right - frame.left;
            height = frame.bottom - frame.top;
            break;
        }
        case Win32WindowKind::Embedded:
            // Disabled, so that the host (the display settings) keeps every click and key.
            style = WS_CHILD | WS_DISABLED | WS_CLIPSIBLINGS;
            extended = 0;
            x = y = 0;
            break;
    }
    window_ = CreateWindowExW(extended, kShowWindowClass, title.c_str(), style, x, y, width, height,
                              host, nullptr, instance, nullptr);
    if (window_) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowProc));
        display_.Register(this);
    }
}

Win32Window::~Win32Window() {
    if (!window_) {
        return;
    }
    display_.Unregister(this);
    if (!destroyed_) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

LRESULT CALLBACK Win32Window::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->Handle(message, wParam, lParam);
}

LRESULT Win32Window::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            // Painted once the loop has handled this round of messages, as on the other
            // platforms, so that several reasons to paint make one picture.
            PAINTSTRUCT paint;
            BeginPaint(window_, &paint);
            EndPaint(window_, &paint);
            invalid_ = true;
            return 0;
        }
        case WM_SETCURSOR:
            if (display_.CursorHidden() && LOWORD(lParam) == HTCLIENT) {
                SetCursor(nullptr);
                return TRUE;
            }
            break;
        case WM_SYSCOMMAND:
            // The system must not start the screensaver again over the running show.
            if ((wParam & 0xFFF0) == SC_SCREENSAVE) {
                return 0;
            }
            break;
        case WM_ACTIVATEAPP:
            // Another program took the foreground: to the show that is input like a click.
            if (!wParam && kind_ == Win32WindowKind::FullScreen) {
                InputEvent event;
                event.kind = InputKind::AppActivate;
                display_.Loop().PostInput(event);
            }
            break;
        case WM_CLOSE:
            // The program decides when its windows go.
            display_.WindowClosed();
            return 0;
        case WM_DESTROY:
            // Only a host takes the window away; the program's own destruction comes through
            // the destructor, which detaches the window first.
            destroyed_ = true;
            SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

void Win32Window::Present(const Bitmap32& picture, int32_t x, int32_t y) {
    if (HostGone() || !visible_ || picture.Empty()) {
        return;
    }
    BITMAPINFO info = TopDownInfo(picture.Width(), picture.Height());
    HDC dc = GetDC(window_);
    if (!dc) {
        return;
    }
    // The device context clips to the window; only the part inside shows.
    if (SetDIBitsToDevice(
            dc, x, y, static_cast<DWORD>(picture.Width()), static_cast<DWORD>(picture.Height()), 0,
            0, 0, static_cast<UINT>(picture.Height()), picture.Row(0), &info, DIB_RGB_COLORS) > 0) {
        ++presents_;
    }
    ReleaseDC(window_, dc);
}

void Win32Window::Show() {
    if (!window_ || destroyed_) {
        return;
    }
    if (kind_ == Win32WindowKind::Embedded) {
        ::ShowWindow(window_, SW_SHOWNA);
    } else {
        ::ShowWindow(window_, SW_SHOW);
        if (kind_ == Win32WindowKind::FullScreen) {
            SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        }
        // Keys go to the window in the foreground; the show must have them.
        SetForegroundWindow(window_);
        SetFocus(window_);
    }
    UpdateWindow(window_);
    visible_ = true;
    invalid_ = true;
}

void Win32Window::Hide() {
    if (window_ && !destroyed_) {
        ::ShowWindow(window_, SW_HIDE);
    }
    visible_ = false;
}

std::unique_ptr<ChildPanel> Win32Window::CreateChildPanel() {
    return std::make_unique<Win32Panel>(window_);
}

bool Win32Window::HostGone() const {
    return destroyed_ || (host_ && !IsWindow(host_));
}

void Win32Window::Refresh() {
    if (HostGone()) {
        return;
    }
    if (kind_ == Win32WindowKind::Embedded) {
        RECT client{};
        GetClientRect(host_, &client);
        const int32_t width = client.right - client.left;
        const int32_t height = client.bottom - client.top;
        if (width > 0 && height > 0 && (width != width_ || height != height_)) {
            width_ = width;
            height_ = height;
            MoveWindow(window_, 0, 0, width, height, FALSE);
            invalid_ = true;
        }
    }
    if (invalid_ && visible_ && paint_) {
        invalid_ = false;
        paint_();
    }
}

Win32Display::Win32Display(Win32EventLoop& loop, Win32DisplayOptions options)
    : loop_(loop), options_(std::move(options)) {
    RegisterWindowClasses();
    loop_.AddIdleHandler([this] {
        for (Win32Window* window : std::vector<Win32Window*>(windows_)) {
            // A paint handler may close the show and with it other windows.
            if (std::find(windows_.begin(), windows_.end(), window) != windows_.end()) {
                window->Refresh();
            }
        }
    });
}

Win32Display::~Win32Display() {
    if (cursorHidden_) {
        SetCursorVisible(true);
    }
}

std::vector<MonitorInfo> Win32Display::Monitors() {
    if (options_.windowed) {
        return {MonitorInfo{{0, 0, options_.windowed->width, options_.windowed->height}, true}};
    }
    // Tests split one screen into virtual monitors.
    if (const char* layout = std::getenv("SAVER_MONITORS")) {
        if (auto monitors = ParseMonitorLayout(layout)) {
            return *monitors;
        }
    }
    std::vector<MonitorInfo> monitors;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
    std::stable_partition(monitors.begin(), monitors.end(),
                          [](const MonitorInfo& m) { return m.primary; });
    if (monitors.empty()) {
        monitors.push_back(MonitorInfo{
            {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, true});
    }
    return monitors;
}

std::unique_ptr<ShowWindow> Win32Display::Created(std::unique_ptr<Win32Window> window) {
    if (!window->Handle()) {
        return nullptr;
    }
    return window;
}

std::unique_ptr<ShowWindow> Win32Display::CreateFullScreenWindow(const MonitorInfo& monitor,
                                                                 WindowGrab) {
    // Nothing to grab: the show's windows cover every monitor it uses and stay on top, and
    // input reaches the window under the pointer or in the foreground.
    const Win32WindowKind kind =
        options_.windowed ? Win32WindowKind::Windowed : Win32WindowKind::FullScreen;
    return Created(std::make_unique<Win32Window>(*this, kind, monitor.bounds, nullptr,
                                                 WideFrom1252(options_.title)));
}

std::unique_ptr<ShowWindow> Win32Display::CreateEmbeddedWindow(uint64_t hostHandle) {
    HWND host = reinterpret_cast<HWND>(static_cast<uintptr_t>(hostHandle));
    RECT client{};
    if (!host || !IsWindow(host) || !GetClientRect(host, &client) || client.right <= 0 ||
        client.bottom <= 0) {
        return nullptr;
    }
    return Created(std::make_unique<Win32Window>(*this, Win32WindowKind::Embedded,
                                                 ScreenRect{0, 0, client.right, client.bottom},
                                                 host, L""));
}

std::unique_ptr<ShowWindow> Win32Display::CreatePopupWindow(const ScreenRect& bounds,
                                                            std::string_view title) {
    if (bounds.width <= 0 || bounds.height <= 0) {
        return nullptr;
    }
    return Created(std::make_unique<Win32Window>(*this, Win32WindowKind::Popup, bounds, nullptr,
                                                 WideFrom1252(title)));
}

void Win32Display::SetCursorVisible(bool visible) {
    if (visible == !cursorHidden_) {
        return;
    }
    cursorHidden_ = !visible;
    // The display count is the thread's own; one step each way keeps it balanced.
    ShowCursor(visible ? TRUE : FALSE);
    if (!visible) {
        SetCursor(nullptr);
    }
}

ScreenPoint Win32Display::CursorPosition() {
    POINT point{};
    GetCursorPos(&point);
    return {point.x, point.y};
}

bool Win32Display::CopyDesktop(const ScreenRect& area, Bitmap32& picture) {
    picture = Bitmap32(area.width, area.height, kBlack32);
    if (area.width <= 0 || area.height <= 0) {
        return false;
    }
    HDC screen = GetDC(nullptr);
    if (!screen) {
        return false;
    }
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = TopDownInfo(area.width, area.height);
    void* bits = nullptr;
    HBITMAP copy = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool copied = false;
    if (memory && copy && bits) {
        HGDIOBJ previous = SelectObject(memory, copy);
        copied = BitBlt(memory, 0, 0, area.width, area.height, screen, area.left, area.top,
                        SRCCOPY | CAPTUREBLT) != 0;
        GdiFlush();
        if (copied) {
            const auto* source = static_cast<const Color32*>(bits);
            for (int32_t y = 0; y < area.height; ++y) {
                Color32* row = picture.Row(y);
                const Color32* from = source + static_cast<size_t>(y) * size_t(area.width);
                for (int32_t x = 0; x < area.width; ++x) {
                    row[x] = from[x] | 0xFF000000u;  // the screen has no alpha: opaque
                }
            }
        }
        SelectObject(memory, previous);
    }
    if (copy) {
        DeleteObject(copy);
    }
    if (memory) {
        DeleteDC(memory);
    }
    ReleaseDC(nullptr, screen);
    return copied;
}

void Win32Display::Unregister(Win32Window* window) {
    std::erase(windows_, window);
}

void Win32Display::WindowClosed() {
    if (onClose_) {
        onClose_();
    } else {
        loop_.Quit();
    }
}

}  // namespace glimmerbox
