/*
 * Runs the show's main-thread loop: each round runs queued calls, handles pending X events, fires
 * due timers, runs the calls those left, calls the idle handlers, then sleeps in poll until the X
 * socket, the wake eventfd, the signal descriptor or a watched descriptor is readable or the next
 * timer is due. Other threads reach it only by adding to calls_ under mutex_ and writing the
 * eventfd, which ends the poll. Workers are counted so that the destructor can wait for their
 * final post.
 */
#include "platform/linux/X11EventLoop.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "gfx/RowParallel.h"
#include "platform/linux/ThreadPriority.h"
#include "platform/linux/X11Keys.h"

namespace glimmerbox {

namespace {

// Milliseconds of the monotonic clock, the timers' time.
uint64_t MonotonicMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

}  // namespace

X11EventLoop::X11EventLoop(X11Connection& connection) : connection_(connection) {
    // An eventfd's counter gathers any number of wakes into one read, and non-blocking writes keep
    // Wake from ever stalling a thread.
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
    {
        // A worker that has finished its work still posts its termination event; wait for
        // that, but not for ever: a worker stuck elsewhere must not hang the program's end.
        std::unique_lock lock(mutex_);
        workerEnded_.wait_for(lock, std::chrono::seconds(5), [this] { return liveWorkers_ == 0; });
    }
    if (wakeFd_ >= 0) {
        close(wakeFd_);
    }
    if (signalFd_ >= 0) {
        close(signalFd_);
    }
}

std::unique_ptr<WindowTimer> X11EventLoop::CreateTimer(std::string_view, uint32_t intervalMs,
                                                       std::function<void()> onTick) {
    return std::make_unique<IntervalTimer>(timers_, MonotonicMs, intervalMs, std::move(onTick));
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
    // Blocks until the main thread has run `call`; called from the loop's own thread it would
    // never return.
    finished.wait();
}

void X11EventLoop::Post(std::function<void()> call) {
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(Call{std::move(call), nullptr});
    }
    Wake();
}

void X11EventLoop::StartWorker(std::function<void()> body, std::function<void()> onEnded,
                               WorkerPriority priority) {
    {
        std::lock_guard lock(mutex_);
        // Counted before the thread starts, so the destructor cannot miss a worker that has yet to
        // run.
        ++liveWorkers_;
    }
    std::thread([this, priority, body = std::move(body), onEnded = std::move(onEnded)] {
        if (priority == WorkerPriority::Background) {
            LowerThisThreadPriority();
            DrawRowsOnThisThreadOnly();
        }
        body();
        // The lock is held through Wake, so the destructor, which waits on the same mutex, cannot
        // close the eventfd before this worker's last write; onEnded itself runs later on the main
        // thread.
        std::lock_guard lock(mutex_);
        if (onEnded) {
            calls_.push_back(Call{onEnded, nullptr});
        }
        --liveWorkers_;
        workerEnded_.notify_all();
        Wake();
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
            // Calls are taken one at a time and run with the lock released, so a call may queue
            // further calls, which run in this same pass.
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
        // Input events go only to the hook, never to a window's handler; all others are routed by
        // window.
        if (isInput) {
            if (hook_) {
                hook_(input);
            }
        } else {
            connection_.Dispatch(event);
        }
        // Calls posted by a handler run before the next event, and a quit from either ends the
        // pass with events left queued.
        RunCalls();
        if (quit_) {
            return;
        }
    }
}

void X11EventLoop::FireDueTimers() {
    // Only what is due now: a timer that comes due while these run waits for the next round.
    const uint64_t now = MonotonicMs();
    while (!quit_) {
        // Asked again after each fire with the same `now`, because a tick or the calls after it
        // may create or delete timers.
        IntervalTimer* first = IntervalTimer::FirstDue(timers_, now);
        if (first == nullptr) {
            return;
        }
        first->Fire();
        RunCalls();
    }
}

int X11EventLoop::MillisecondsToNextTimer() const {
    uint64_t due = 0;
    if (!IntervalTimer::NextDue(timers_, due)) {
        return -1;
    }
    uint64_t now = MonotonicMs();
    // Example: due at 1,050 with now at 1,000 waits 50 ms; an overdue timer gives 0 so poll
    // returns at once; long waits are capped at 2^30 ms to fit an int. With no timer, -1 makes
    // poll wait until activity.
    return due <= now ? 0 : static_cast<int>(std::min<uint64_t>(due - now, 1u << 30));
}

void X11EventLoop::WaitForActivity(int timeoutMs) {
    // Requests are flushed so the server sees them before the sleep, and events Xlib has already
    // read would leave the socket quiet, hence the XPending check.
    XFlush(connection_.Display());
    if (XPending(connection_.Display()) > 0) {
        return;
    }
    // A negative descriptor (no signal descriptor) is skipped by poll.
    std::vector<pollfd> fds = {
        {connection_.Fd(), POLLIN, 0}, {wakeFd_, POLLIN, 0}, {signalFd_, POLLIN, 0}};
    for (const auto& [fd, handler] : watched_) {
        fds.push_back({fd, POLLIN, 0});
    }
    // On timeout or error, including an interrupted poll, nothing is read and Run simply begins
    // another round.
    if (poll(fds.data(), fds.size(), timeoutMs) <= 0) {
        return;
    }
    if (fds[1].revents & POLLIN) {
        uint64_t count = 0;
        ssize_t ignored = read(wakeFd_, &count, sizeof count);
        (void)ignored;
    }
    if (signalFd_ >= 0 && (fds[2].revents & POLLIN)) {
        signalfd_siginfo info{};
        // Reading takes the signal off the descriptor, which would otherwise stay readable and
        // fire every round.
        ssize_t ignored = read(signalFd_, &info, sizeof info);
        (void)ignored;
        if (onSignal_) {
            onSignal_();
        } else {
            Quit();
        }
    }
    for (size_t i = 3; i < fds.size(); ++i) {
        if ((fds[i].revents & (POLLIN | POLLERR | POLLHUP)) == 0) {
            continue;
        }
        // Looked up again and copied: an earlier handler may have unwatched this one, and a
        // handler may unwatch itself.
        auto watch = watched_.find(fds[i].fd);
        if (watch != watched_.end()) {
            std::function<void()> handler = watch->second;
            handler();
        }
    }
}

void X11EventLoop::WatchDescriptor(int fd, std::function<void()> onReadable) {
    watched_[fd] = std::move(onReadable);
}

void X11EventLoop::UnwatchDescriptor(int fd) {
    watched_.erase(fd);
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
    // Wake ends a poll in progress so the flag is seen without waiting for the next timer or
    // event.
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
        // Only the eventfd is polled, for at most 20 ms so `done` is checked again even without a
        // wake; X events and timers wait meanwhile.
        if (poll(&wake, 1, 20) > 0) {
            uint64_t count = 0;
            ssize_t ignored = read(wakeFd_, &count, sizeof count);
            (void)ignored;
        }
    }
    RunCalls();
}

}  // namespace glimmerbox
