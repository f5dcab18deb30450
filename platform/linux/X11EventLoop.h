#pragma once
// The main loop of a show on an X display: X events, window timers, calls from worker threads
// and posted work, all waited for in one poll() with no busy waiting. Input events pass the
// program's hook first. SIGTERM and SIGINT end the loop as a quit would.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/EventLoop.h"
#include "platform/linux/X11Connection.h"
#include "platform/shared/IntervalTimer.h"

namespace glimmerbox {

class X11EventLoop : public EventLoop {
  public:
    explicit X11EventLoop(X11Connection& connection);
    ~X11EventLoop() override;

    std::unique_ptr<WindowTimer> CreateTimer(std::string_view name, uint32_t intervalMs,
                                             std::function<void()> onTick) override;
    void Synchronize(const std::function<void()>& call) override;
    void Post(std::function<void()> call) override;
    void StartWorker(std::function<void()> body, std::function<void()> onEnded,
                     WorkerPriority priority = WorkerPriority::Normal) override;
    void SetInputHook(InputHook hook) override { hook_ = std::move(hook); }
    void ServeWorkersUntil(const std::function<bool()>& done) override;
    void Run() override;
    void Quit() override;
    void ProcessPending() override;

    // What a termination signal does; quitting by default.
    void SetTerminationHandler(std::function<void()> handler) { onSignal_ = std::move(handler); }
    // Readable while a termination signal waits to be handled; others may watch it (an open
    // dialog closes), and the loop reads it when it next runs.
    int SignalDescriptor() const { return signalFd_; }
    // Runs after every round of events, before the loop sleeps (repaints coalesce here).
    void AddIdleHandler(std::function<void()> handler) { idle_.push_back(std::move(handler)); }
    // Main thread: while watched, `onReadable` runs on the main thread whenever the descriptor
    // can be read (it must read it, or it runs again at once). Services whose libraries signal
    // from their own threads (the media players) come in this way.
    void WatchDescriptor(int fd, std::function<void()> onReadable);
    void UnwatchDescriptor(int fd);

  private:
    struct Call {
        std::function<void()> call;
        std::shared_ptr<std::promise<void>> done;
    };

    void Wake();
    void RunCalls();
    void HandleXEvents();
    void FireDueTimers();
    int MillisecondsToNextTimer() const;
    void WaitForActivity(int timeoutMs);

    X11Connection& connection_;
    int wakeFd_ = -1;
    int signalFd_ = -1;
    std::mutex mutex_;
    std::deque<Call> calls_;
    // Workers still running; the loop outlives them (their last act is a post into it).
    std::condition_variable workerEnded_;
    int liveWorkers_ = 0;
    std::vector<IntervalTimer*> timers_;
    InputHook hook_;
    std::function<void()> onSignal_;
    std::vector<std::function<void()>> idle_;
    std::map<int, std::function<void()>> watched_;
    bool quit_ = false;
};

}  // namespace glimmerbox
