#include "platform/linux/X11EventLoop.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <thread>

#include "platform/linux/X11Keys.h"

namespace glimmerbox {

class X11Timer : public WindowTimer {
  public:
    X11Timer(X11EventLoop& loop, uint32_t interval, std::function<void()> onTick)
        : loop_(loop), interval_(interval), onTick_(std::move(onTick)) {
        loop_.timers_.push_back(this);
    }
    ~X11Timer() override { std::erase(loop_.timers_, this); }

    void SetInterval(uint32_t ms) override {
        interval_ = ms;
        if (enabled_) {
            Schedule();
        }
    }
    uint32_t Interval() const override { return interval_; }
    void SetEnabled(bool enabled) override {
        if (enabled && !enabled_) {
            enabled_ = true;
            Schedule();
        }
        enabled_ = enabled;
    }
    bool Enabled() const override { return enabled_; }

    bool Armed() const { return enabled_ && interval_ > 0; }
    X11EventLoop::TimePoint Due() const { return due_; }
    void Fire() {
        Schedule();
        onTick_();
    }

  private:
    void Schedule() {
        due_ = std::chrono::steady_clock::now() +
               std::chrono::milliseconds(std::max(interval_, kTimerResolutionMs));
    }

    X11EventLoop& loop_;
    uint32_t interval_;
    std::function<void()> onTick_;
    bool enabled_ = false;
    X11EventLoop::TimePoint due_{};
};

X11EventLoop::X11EventLoop(X11Connection& connection) : connection_(connection) {
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // Blocked here so that they arrive through the descriptor; threads started later inherit
    // the mask and never take them.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    signalFd_ = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
}

X11EventLoop::~X11EventLoop() {
    if (wakeFd_ >= 0) {
        close(wakeFd_);
    }
    if (signalFd_ >= 0) {
        close(signalFd_);
    }
}

std::unique_ptr<WindowTimer> X11EventLoop::CreateTimer(std::string_view, uint32_t intervalMs,
                                                       std::function<void()> onTick) {
    return std::make_unique<X11Timer>(*this, intervalMs, std::move(onTick));
}

void X11EventLoop::Wake() {
    uint64_t one = 1;
    ssize_t ignored = write(wakeFd_, &one, sizeof one);
    (void)ignored;
}

void X11EventLoop::Synchronize(const std::function<void()>& call) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(Call{call, done});
    }
    Wake();
    finished.wait();
}

void X11EventLoop::Post(std::function<void()> call) {
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(Call{std::move(call), nullptr});
    }
    Wake();
}

void X11EventLoop::StartWorker(std::function<void()> body, std::function<void()> onEnded) {
    std::thread([this, body = std::move(body), onEnded = std::move(onEnded)] {
        body();
        if (onEnded) {
            Post(onEnded);
        }
    }).detach();
}

void X11EventLoop::RunCalls() {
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

void X11EventLoop::HandleXEvents() {
    ::Display* display = connection_.Display();
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        InputEvent input;
        bool isInput = true;
        switch (event.type) {
            case KeyPress:
            case KeyRelease: {
                KeySym symbol = XLookupKeysym(&event.xkey, 0);
                input.key = VirtualKeyFromKeysym(symbol);
                bool alt = (event.xkey.state & Mod1Mask) != 0;
                if (event.type == KeyPress) {
                    input.kind = alt ? InputKind::SystemKeyDown : InputKind::KeyDown;
                } else {
                    input.kind = alt ? InputKind::SystemKeyUp : InputKind::KeyUp;
                }
                input.screenX = event.xkey.x_root;
                input.screenY = event.xkey.y_root;
                break;
            }
            case ButtonPress:
            case ButtonRelease:
                // Buttons 4 to 7 are the wheel's steps, not presses.
                if (event.xbutton.button > 3) {
                    isInput = false;
                    break;
                }
                input.kind =
                    event.type == ButtonPress ? InputKind::ButtonDown : InputKind::ButtonUp;
                input.button = event.xbutton.button == 1   ? MouseButton::Left
                               : event.xbutton.button == 2 ? MouseButton::Middle
                                                           : MouseButton::Right;
                input.screenX = event.xbutton.x_root;
                input.screenY = event.xbutton.y_root;
                break;
            case MotionNotify:
                input.kind = InputKind::MouseMove;
                input.screenX = event.xmotion.x_root;
                input.screenY = event.xmotion.y_root;
                break;
            default:
                isInput = false;
                break;
        }
        if (isInput) {
            if (hook_) {
                hook_(input);
            }
        } else {
            connection_.Dispatch(event);
        }
        RunCalls();
        if (quit_) {
            return;
        }
    }
}

void X11EventLoop::FireDueTimers() {
    const TimePoint now = std::chrono::steady_clock::now();
    // Timers due now, in the order of their due times; a callback may change any timer.
    std::vector<X11Timer*> due;
    for (X11Timer* timer : timers_) {
        if (timer->Armed() && timer->Due() <= now) {
            due.push_back(timer);
        }
    }
    std::sort(due.begin(), due.end(),
              [](const X11Timer* a, const X11Timer* b) { return a->Due() < b->Due(); });
    for (X11Timer* timer : due) {
        if (quit_) {
            return;
        }
        // A callback may have deleted or stopped a later timer.
        if (std::find(timers_.begin(), timers_.end(), timer) != timers_.end() && timer->Armed() &&
            timer->Due() <= now) {
            timer->Fire();
            RunCalls();
        }
    }
}

int X11EventLoop::MillisecondsToNextTimer() const {
    std::optional<TimePoint> next;
    for (const X11Timer* timer : timers_) {
        if (timer->Armed() && (!next || timer->Due() < *next)) {
            next = timer->Due();
        }
    }
    if (!next) {
        return -1;
    }
    auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(*next - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<int64_t>(0, wait.count()));
}

void X11EventLoop::WaitForActivity(int timeoutMs) {
    XFlush(connection_.Display());
    if (XPending(connection_.Display()) > 0) {
        return;
    }
    pollfd fds[3] = {{connection_.Fd(), POLLIN, 0}, {wakeFd_, POLLIN, 0}, {signalFd_, POLLIN, 0}};
    if (poll(fds, signalFd_ >= 0 ? 3 : 2, timeoutMs) <= 0) {
        return;
    }
    if (fds[1].revents & POLLIN) {
        uint64_t count = 0;
        ssize_t ignored = read(wakeFd_, &count, sizeof count);
        (void)ignored;
    }
    if (signalFd_ >= 0 && (fds[2].revents & POLLIN)) {
        signalfd_siginfo info{};
        ssize_t ignored = read(signalFd_, &info, sizeof info);
        (void)ignored;
        if (onSignal_) {
            onSignal_();
        } else {
            Quit();
        }
    }
}

void X11EventLoop::Run() {
    quit_ = false;
    while (!quit_) {
        RunCalls();
        HandleXEvents();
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
        WaitForActivity(MillisecondsToNextTimer());
    }
}

void X11EventLoop::Quit() {
    quit_ = true;
    Wake();
}

void X11EventLoop::ProcessPending() {
    RunCalls();
    HandleXEvents();
}

void X11EventLoop::ServeWorkersUntil(const std::function<bool()>& done) {
    while (!done()) {
        RunCalls();
        if (done()) {
            break;
        }
        pollfd wake{wakeFd_, POLLIN, 0};
        if (poll(&wake, 1, 20) > 0) {
            uint64_t count = 0;
            ssize_t ignored = read(wakeFd_, &count, sizeof count);
            (void)ignored;
        }
    }
    RunCalls();
}

}  // namespace glimmerbox
