// The stand-in for the display settings' preview box: a window of another process that a
// screensaver started with /p draws into. It prints its window handle in decimal on one line;
// when a visible child window appears in it, one more line, "child WIDTHxHEIGHT
// enabled|disabled". It keeps its window until it is killed or LIFETIME_MS (the argument, 60 s
// without one) have passed.

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kLeft = 100;
constexpr int kTop = 100;
// The preview's size in the display settings.
constexpr int kWidth = 152;
constexpr int kHeight = 112;

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    const UINT lifetimeMs =
        argc > 1 ? static_cast<UINT>(std::strtoul(argv[1], nullptr, 10)) : 60000;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = HostProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = L"PreviewHost";
    RegisterClassW(&windowClass);
    // A popup's client area is the whole window, so the preview's place on screen is known.
    HWND host =
        CreateWindowExW(0, L"PreviewHost", L"Preview host", WS_POPUP | WS_VISIBLE, kLeft, kTop,
                        kWidth, kHeight, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!host) {
        return 1;
    }
    std::printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(host)));
    std::fflush(stdout);
    constexpr UINT_PTR kLifetimeTimer = 1;
    constexpr UINT_PTR kChildTimer = 2;
    SetTimer(host, kLifetimeTimer, lifetimeMs, nullptr);
    SetTimer(host, kChildTimer, 100, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER && message.wParam == kLifetimeTimer) {
            DestroyWindow(host);
        } else if (message.message == WM_TIMER && message.wParam == kChildTimer) {
            if (HWND child = GetWindow(host, GW_CHILD); child && IsWindowVisible(child)) {
                RECT client{};
                GetClientRect(child, &client);
                std::printf("child %ldx%ld %s\n", client.right, client.bottom,
                            IsWindowEnabled(child) ? "enabled" : "disabled");
                std::fflush(stdout);
                KillTimer(host, kChildTimer);
            }
        }
        DispatchMessageW(&message);
    }
    return 0;
}
