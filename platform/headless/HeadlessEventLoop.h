#pragma once
// The main loop on virtual time: timers fire at their virtual due times, input arrives at the
// times a test or a command line gives, worker threads run as co-routines of the loop (see
// VirtualClock), and a run of any virtual length takes only the time its computing takes.

#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/EventLoop.h"
#include "platform/headless/VirtualClock.h"
#include "platform/shared/IntervalTimer.h"

namespace glimmerbox {

class HeadlessEventLoop : public EventLoop {
  public:
    explicit HeadlessEventLoop(VirtualClock& clock);
    ~HeadlessEventLoop() override;

    std::unique_ptr<WindowTimer> CreateTimer(std::string_view name, uint32_t intervalMs,
                                             std::function<void()> onTick) override;
    void Synchronize(const std::function<void()>& call) override;
    void Post(std::function<void()> call) override;
    void StartWorker(std::function<void()> body, std::function<void()> onEnded,
                     WorkerPriority priority = WorkerPriority::Normal) override;
    void SetInputHook(InputHook hook) override;
    void ServeWorkersUntil(const std::function<bool()>& done) override;
    void Run() override;
    void Quit() override;
    void ProcessPending() override;

    // Headless controls.
    // Run stops when virtual time reaches this (relative to the clock's start).
    void SetEndTime(uint64_t elapsedMs) { endTime_ = elapsedMs; }
    // Delivers the event through the input hook, then to the dispatcher, at that virtual time;
    // `before` runs first (to move the pointer the event reports, say).
    void ScheduleInput(uint64_t elapsedMs, const InputEvent& event,
                       std::function<void()> before = nullptr);
    void SetInputDispatcher(std::function<void(const InputEvent&)> dispatch);
    // Called whenever the loop has handled everything due at the current time, before time
    // moves on to `next` (painting and frame capture hook in here).
    void AddIdleHandler(std::function<void(uint64_t now, uint64_t next)> handler);
    // Lets the remaining workers finish, serving their calls, without firing timers.
    void DrainWorkers();
    bool QuitRequested() const { return quit_; }
    VirtualClock& Clock() { return clock_; }

  private:
    struct Call {
        std::function<void()> call;
        std::optional<std::thread::id> waitingWorker;  // released when the call has run
        std::shared_ptr<std::promise<void>> done;
    };

    void RunCalls();
    std::optional<uint64_t> NextTimerDue() const;
    void FireDueTimers(uint64_t now);
    void RunIdleHandlers(uint64_t next);

    VirtualClock& clock_;
    std::thread::id mainThread_;
    mutable std::mutex callsMutex_;
    std::deque<Call> calls_;
    std::vector<IntervalTimer*> timers_;
    struct PendingInput {
        InputEvent event;
        std::function<void()> before;
    };
    std::multimap<uint64_t, PendingInput> inputs_;
    InputHook hook_;
    std::function<void(const InputEvent&)> dispatch_;
    std::vector<std::function<void(uint64_t, uint64_t)>> idleHandlers_;
    std::optional<uint64_t> endTime_;
    bool quit_ = false;
};

}  // namespace glimmerbox
