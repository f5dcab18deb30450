#pragma once
// Virtual time for headless runs. Nothing waits for real: time moves only when the main loop
// (or a main-thread Sleep) moves it, and computing takes no time at all.
//
// Worker threads registered here run as co-routines of the main loop: the loop advances time
// only when every worker is blocked, in Sleep or in a call into the main thread, and wakes
// sleepers in the order of their wake times. A run with workers is therefore as repeatable as
// one without. A thread that is neither the main thread nor a registered worker moves time
// forward directly when it sleeps.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/Clock.h"

namespace glimmerbox {

class VirtualClock : public Clock {
  public:
    explicit VirtualClock(LocalDateTime start = {});

    uint32_t MsClock() override;
    LocalDateTime Now() override;
    void Sleep(uint32_t ms) override;

    uint64_t ElapsedMs() const;
    void Advance(uint64_t ms);

    // For the headless event loop.
    void SetMainThread(std::thread::id id);
    // Called on the main thread before the worker starts, so the loop waits for it from the
    // first moment; the worker calls WorkerEnded as its last act.
    void RegisterWorker(std::thread::id id);
    void WorkerEnded();
    // A worker blocks on the main thread (a synchronous call); the main thread releases it.
    void WorkerWaits();
    void ReleaseWorker(std::thread::id id);
    bool IsRegisteredWorker() const;
    // Main thread: blocks until no registered worker is running.
    void WaitUntilWorkersIdle();
    std::optional<uint64_t> EarliestWake() const;
    size_t WorkerCount() const;
    // Main thread: moves time to `ms` (never backwards), waking the sleepers due by then in
    // order and letting each run until it blocks again.
    void AdvanceTo(uint64_t ms);

  private:
    enum class WorkerState { Running, Sleeping, Waiting };
    struct Worker {
        WorkerState state = WorkerState::Running;
        uint64_t wake = 0;
        uint64_t order = 0;  // registration order, to break ties between equal wake times
    };

    void WaitIdleLocked(std::unique_lock<std::mutex>& lock);

    LocalDateTime start_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t elapsed_ = 0;
    std::optional<std::thread::id> mainThread_;
    std::map<std::thread::id, Worker> workers_;
    uint64_t registrations_ = 0;
};

}  // namespace glimmerbox
