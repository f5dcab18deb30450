/*
 * Runs the main loop on virtual time. Each pass runs queued calls and picks the earliest of the
 * next timer, a worker wake-up, a scheduled input and the end time. It then runs the idle
 * handlers, advances the clock to that time, delivers the due inputs and fires the due timers.
 * Workers are real threads that the clock lets run only while the main thread waits for them.
 * Calls from Synchronize and Post are run by the main thread in RunCalls, which first waits until
 * every worker is blocked, so all calls for the current moment are queued.
 */
#include "platform/headless/HeadlessEventLoop.h"

#include <algorithm>
#include <thread>

namespace glimmerbox {

HeadlessEventLoop::HeadlessEventLoop(VirtualClock& clock)
    : clock_(clock), mainThread_(std::this_thread::get_id()) {
    // The constructing thread becomes the main thread. Synchronize, StartWorker and the clock
    // compare against it, so the loop must be built on the thread that runs it.
    clock_.SetMainThread(mainThread_);
}

HeadlessEventLoop::~HeadlessEventLoop() {
    // Lets the remaining workers finish first, since their queued calls and their posted onEnded
    // refer to this loop.
    DrainWorkers();
}

std::unique_ptr<WindowTimer> HeadlessEventLoop::CreateTimer(std::string_view name,
                                                            uint32_t intervalMs,
                                                            std::function<void()> onTick) {
    (void)name;
    // Timers register in timers_ and read the virtual clock, so they fire only when Run advances
    // the clock to their due time. The name is not used.
    return std::make_unique<IntervalTimer>(
        timers_, [this] { return clock_.ElapsedMs(); }, intervalMs, std::move(onTick));
}

void HeadlessEventLoop::Synchronize(const std::function<void()>& call) {
    // On the main thread the call runs at once, because queueing it would wait for a RunCalls that
    // only this thread could perform.
    if (std::this_thread::get_id() == mainThread_) {
        call();
        return;
    }
    // RunCalls sets this promise after the call has run, so a worker returns from Synchronize only
    // once its call is done.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    Call entry{call, std::nullopt, done};
    {
        // Marked blocked and queued under one lock: once the loop sees the worker blocked, it
        // finds its call queued.
        std::lock_guard lock(callsMutex_);
        // A registered worker is counted by the clock as blocked, so the main thread may go on,
        // and RunCalls releases it after its call. A thread the clock does not know only waits on
        // the future.
        if (clock_.IsRegisteredWorker()) {
            entry.waitingWorker = std::this_thread::get_id();
            clock_.WorkerWaits();
        }
        calls_.push_back(std::move(entry));
    }
    finished.wait();
}

void HeadlessEventLoop::Post(std::function<void()> call) {
    std::lock_guard lock(callsMutex_);
    calls_.push_back(Call{std::move(call), std::nullopt, nullptr});
}

// On virtual time a worker runs only while the loop waits for it, so its priority changes nothing.
void HeadlessEventLoop::StartWorker(std::function<void()> body, std::function<void()> onEnded,
                                    WorkerPriority) {
    auto registered = std::make_shared<std::promise<void>>();
    std::shared_future<void> go = registered->get_future().share();
    std::thread worker([this, go, body = std::move(body), onEnded = std::move(onEnded)] {
        // The thread holds here until it is registered with the clock, so it cannot block or end
        // before the clock knows of it.
        go.wait();
        body();
        if (onEnded) {
            // onEnded is posted so that it runs on the main thread. The post happens before
            // WorkerEnded, so the call is already queued when the clock stops waiting for this
            // worker.
            Post(onEnded);
        }
        clock_.WorkerEnded();
    });
    clock_.RegisterWorker(worker.get_id());
    registered->set_value();
    worker.detach();
    // The new worker runs until it first blocks (or ends) before the caller goes on: two workers
    // started at one virtual moment then hand their calls to the main thread in the order they
    // were started, not in the order the threads happen to get there.
    if (std::this_thread::get_id() == mainThread_) {
        clock_.WaitUntilWorkersIdle();
    }
}

void HeadlessEventLoop::SetInputHook(InputHook hook) {
    hook_ = std::move(hook);
}

void HeadlessEventLoop::SetInputDispatcher(std::function<void(const InputEvent&)> dispatch) {
    dispatch_ = std::move(dispatch);
}

void HeadlessEventLoop::ScheduleInput(uint64_t elapsedMs, const InputEvent& event,
                                      std::function<void()> before) {
    // Inputs are keyed by virtual time, and the multimap keeps events with equal times in the
    // order they were scheduled.
    inputs_.emplace(elapsedMs, PendingInput{event, std::move(before)});
}

void HeadlessEventLoop::AddIdleHandler(std::function<void(uint64_t, uint64_t)> handler) {
    idleHandlers_.push_back(std::move(handler));
}

void HeadlessEventLoop::RunCalls() {
    while (true) {
        // Waiting for idle workers first ensures every call they make at this moment is queued
        // before the empty check. The loop returns only with all workers blocked and the queue
        // empty.
        clock_.WaitUntilWorkersIdle();
        Call call;
        {
            std::lock_guard lock(callsMutex_);
            if (calls_.empty()) {
                return;
            }
            // The call is taken under the lock but run outside it, so it may itself Post, and
            // workers may queue further calls meanwhile.
            call = std::move(calls_.front());
            calls_.pop_front();
        }
        call.call();
        if (call.waitingWorker) {
            // Releasing the worker lets it run on after its Synchronize returns. The next
            // WaitUntilWorkersIdle then waits for it to block again.
            clock_.ReleaseWorker(*call.waitingWorker);
        }
        if (call.done) {
            call.done->set_value();
        }
    }
}

void HeadlessEventLoop::ProcessPending() {
    RunCalls();
}

std::optional<uint64_t> HeadlessEventLoop::NextTimerDue() const {
    uint64_t due = 0;
    return IntervalTimer::NextDue(timers_, due) ? std::optional<uint64_t>(due) : std::nullopt;
}

void HeadlessEventLoop::FireDueTimers(uint64_t now) {
    // Fires one timer at a time and runs the calls it caused before looking again, so a timer that
    // a tick enabled or moved is seen. Quit stops the loop between timers.
    while (!quit_) {
        IntervalTimer* first = IntervalTimer::FirstDue(timers_, now);
        if (first == nullptr) {
            return;
        }
        first->Fire();
        RunCalls();
    }
}

void HeadlessEventLoop::RunIdleHandlers(uint64_t next) {
    uint64_t now = clock_.ElapsedMs();
    for (auto& handler : idleHandlers_) {
        handler(now, next);
    }
}

void HeadlessEventLoop::Run() {
    quit_ = false;
    while (!quit_) {
        RunCalls();
        if (quit_) {
            break;
        }
        uint64_t now = clock_.ElapsedMs();
        // Reaching the end time stops the run even when timers remain.
        if (endTime_ && now >= *endTime_) {
            break;
        }
        std::optional<uint64_t> next = NextTimerDue();
        // The next target is the earliest candidate. For example, a timer due at 120, an input at
        // 80 and an end at 500 give 80.
        auto earliest = [&](std::optional<uint64_t> candidate) {
            if (candidate && (!next || *candidate < *next)) {
                next = candidate;
            }
        };
        earliest(clock_.EarliestWake());
        earliest(inputs_.empty() ? std::nullopt : std::optional<uint64_t>(inputs_.begin()->first));
        earliest(endTime_);
        if (!next) {
            break;  // nothing can ever happen again
        }
        // max keeps time from going backwards: a timer overdue at 40 when now is 50 runs at 50.
        uint64_t target = std::max(*next, now);
        // Idle handlers see the state at the current time, before the clock moves on to the
        // target.
        RunIdleHandlers(target);
        clock_.AdvanceTo(target);
        // Calls from workers woken by the advance run before inputs and timers at the new time.
        RunCalls();
        // Each due input runs its before step, the hook and then the dispatcher, followed by the
        // calls it caused, in time order.
        while (!quit_ && !inputs_.empty() && inputs_.begin()->first <= target) {
            PendingInput input = std::move(inputs_.begin()->second);
            inputs_.erase(inputs_.begin());
            if (input.before) {
                input.before();
            }
            const InputEvent& event = input.event;
            if (hook_) {
                hook_(event);
            }
            if (dispatch_) {
                dispatch_(event);
            }
            RunCalls();
        }
        FireDueTimers(target);
    }
    // A last idle pass after the loop ends, so painting and capture see the final state.
    RunIdleHandlers(clock_.ElapsedMs());
}

void HeadlessEventLoop::Quit() {
    quit_ = true;
}

void HeadlessEventLoop::ServeWorkersUntil(const std::function<bool()>& done) {
    RunCalls();
    // Time moves only to worker wake-ups, never to timers or inputs. The loop ends when done is
    // true or no worker remains.
    while (!done() && clock_.WorkerCount() > 0) {
        std::optional<uint64_t> wake = clock_.EarliestWake();
        if (wake) {
            clock_.AdvanceTo(*wake);
        }
        RunCalls();
    }
}

void HeadlessEventLoop::DrainWorkers() {
    // Never done, so it returns only once the worker count reaches zero.
    ServeWorkersUntil([] { return false; });
}

}  // namespace glimmerbox
