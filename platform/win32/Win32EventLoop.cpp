#include "platform/win32/Win32EventLoop.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "gfx/RowParallel.h"

namespace glimmerbox {

namespace {

constexpr wchar_t kMessageWindowClass[] = L"GlimmerboxLoop";
// Posted to the message-only window: calls are waiting.
constexpr UINT kWakeMessage = WM_APP + 1;
constexpr DWORD kServeWaitMs = 20;

uint64_t MonotonicMs() {
    return GetTickCount64();
}

MouseButton ButtonOf(UINT message) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
            return MouseButton::Left;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
            return MouseButton::Right;
        default:
            return MouseButton::Middle;
    }
}

}  // namespace

std::optional<InputEvent> InputEventFromMessage(const MSG& message) {
    InputEvent input;
    // The position when the message was queued, in desktop coordinates whichever window it
    // went to.
    input.screenX = message.pt.x;
    input.screenY = message.pt.y;
    switch (message.message) {
        case WM_MOUSEMOVE:
            input.kind = InputKind::MouseMove;
            return input;
        // A double click is a second press to the show, as it is to a window without
        // CS_DBLCLKS.
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK:
            input.kind = InputKind::ButtonDown;
            input.button = ButtonOf(message.message);
            return input;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            input.kind = InputKind::ButtonUp;
            input.button = ButtonOf(message.message);
            return input;
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            input.kind = message.message == WM_KEYDOWN      ? InputKind::KeyDown
                         : message.message == WM_KEYUP      ? InputKind::KeyUp
                         : message.message == WM_SYSKEYDOWN ? InputKind::SystemKeyDown
                                                            : InputKind::SystemKeyUp;
            input.key = static_cast<uint32_t>(message.wParam);
            return input;
        default:
            return std::nullopt;
    }
}

Win32EventLoop::Win32EventLoop() : mainThread_(GetCurrentThreadId()) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = MessageWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kMessageWindowClass;
    // A second loop in the same process (tests) finds the class registered already.
    RegisterClassExW(&windowClass);
    messageWindow_ = CreateWindowExW(0, kMessageWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                     nullptr, instance, nullptr);
    SetWindowLongPtrW(messageWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    wakeEvent_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

Win32EventLoop::~Win32EventLoop() {
    {
        // A worker that has finished its work still posts its termination event; wait for
        // that, but not for ever: a worker stuck elsewhere must not hang the program's end.
        std::unique_lock lock(mutex_);
        workerEnded_.wait_for(lock, std::chrono::seconds(5), [this] { return liveWorkers_ == 0; });
    }
    if (messageWindow_) {
        SetWindowLongPtrW(messageWindow_, GWLP_USERDATA, 0);
        DestroyWindow(messageWindow_);
    }
    if (wakeEvent_) {
        CloseHandle(wakeEvent_);
    }
}

LRESULT CALLBACK Win32EventLoop::MessageWindowProc(HWND window, UINT message, WPARAM wParam,
                                                   LPARAM lParam) {
    auto* loop = reinterpret_cast<Win32EventLoop*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (loop && message == kWakeMessage) {
        loop->wakePosted_ = false;
        loop->RunCalls();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

std::unique_ptr<WindowTimer> Win32EventLoop::CreateTimer(std::string_view, uint32_t intervalMs,
                                                         std::function<void()> onTick) {
    return std::make_unique<IntervalTimer>(timers_, MonotonicMs, intervalMs, std::move(onTick));
}

void Win32EventLoop::Wake() {
    SetEvent(wakeEvent_);
    // One wake message in the queue at a time: a worker handing over sixty frames a second
    // must not fill the queue, whose length the system limits.
    if (!wakePosted_.exchange(true)) {
        PostMessageW(messageWindow_, kWakeMessage, 0, 0);
    }
}

void Win32EventLoop::Synchronize(const std::function<void()>& call) {
    if (OnMainThread()) {
        call();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(Call{call, done});
    }
    Wake();
    finished.wait();
}

void Win32EventLoop::Post(std::function<void()> call) {
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(Call{std::move(call), nullptr});
    }
    Wake();
}

void Win32EventLoop::PostInput(const InputEvent& event) {
    Post([this, event] {
        if (hook_) {
            hook_(event);
        }
    });
}

void Win32EventLoop::StartWorker(std::function<void()> body, std::function<void()> onEnded,
                                 WorkerPriority priority) {
    {
        std::lock_guard lock(mutex_);
        ++liveWorkers_;
    }
    std::thread([this, priority, body = std::move(body), onEnded = std::move(onEnded)] {
        if (priority == WorkerPriority::Background) {
            // Windows gives every thread its own priority, so only this worker yields.
            SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
            DrawRowsOnThisThreadOnly();
        }
        body();
        std::lock_guard lock(mutex_);
        if (onEnded) {
            calls_.push_back(Call{onEnded, nullptr});
        }
        --liveWorkers_;
        workerEnded_.notify_all();
        Wake();
    }).detach();
}

void Win32EventLoop::RunCalls() {
    while (true) {
        Call call;
        {
            std::lock_guard lock(mutex_);
            if (calls_.empty()) {
                return;
            }
            call = std::move(calls_.front());
            calls_.pop_front();
        }
        call.call();
        if (call.done) {
            call.done->set_value();
        }
    }
}

void Win32EventLoop::HandleMessages() {
    MSG message{};
    while (!quit_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            quit_ = true;
            return;
        }
        if (std::optional<InputEvent> input = InputEventFromMessage(message); input && hook_) {
            hook_(*input);
        }
        // The hook may have destroyed the window; dispatching to a window that is gone does
        // nothing.
        TranslateMessage(&message);
        DispatchMessageW(&message);
        RunCalls();
    }
}

void Win32EventLoop::FireDueTimers() {
    // Only what is due now: a timer that comes due while these run waits for the next round.
    const uint64_t now = MonotonicMs();
    while (!quit_) {
        IntervalTimer* first = IntervalTimer::FirstDue(timers_, now);
        if (first == nullptr) {
            return;
        }
        first->Fire();
        RunCalls();
    }
}

DWORD Win32EventLoop::MillisecondsToNextTimer() const {
    uint64_t due = 0;
    if (!IntervalTimer::NextDue(timers_, due)) {
        return INFINITE;
    }
    uint64_t now = MonotonicMs();
    return due <= now ? 0 : static_cast<DWORD>(std::min<uint64_t>(due - now, 1u << 30));
}

void Win32EventLoop::Run() {
    quit_ = false;
    while (!quit_) {
        RunCalls();
        HandleMessages();
        if (quit_) {
            break;
        }
        FireDueTimers();
        if (quit_) {
            break;
        }
        RunCalls();
        for (auto& handler : idle_) {
            handler();
        }
        if (quit_) {
            break;
        }
        // Woken by a message in the queue (posted, input or sent), or by a worker's call.
        MsgWaitForMultipleObjectsEx(1, &wakeEvent_, MillisecondsToNextTimer(), QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
    }
}

void Win32EventLoop::Quit() {
    quit_ = true;
    Wake();
}

void Win32EventLoop::ProcessPending() {
    RunCalls();
    HandleMessages();
    RunCalls();
}

void Win32EventLoop::ServeWorkersUntil(const std::function<bool()>& done) {
    while (!done()) {
        RunCalls();
        if (done()) {
            break;
        }
        WaitForSingleObject(wakeEvent_, kServeWaitMs);
    }
    RunCalls();
}

}  // namespace glimmerbox
