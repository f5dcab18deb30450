#pragma once
// The main thread's loop on Windows: the thread's message queue, window timers, calls from
// worker threads and posted work. Workers wake the loop by posting to a message-only window of
// the main thread, so their calls are served even while a modal loop (a message box, a window
// being moved) pumps the queue instead of Run. Input messages taken from the queue pass the
// program's hook before they are dispatched.

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/EventLoop.h"
#include "platform/shared/IntervalTimer.h"

namespace glimmerbox {

// The show's view of one queued message: the input event it stands for, if it is input.
std::optional<InputEvent> InputEventFromMessage(const MSG& message);

class Win32EventLoop : public EventLoop {
  public:
    Win32EventLoop();
    ~Win32EventLoop() override;
    Win32EventLoop(const Win32EventLoop&) = delete;
    Win32EventLoop& operator=(const Win32EventLoop&) = delete;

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

    // Input that reaches a window procedure rather than the queue (the program losing the
    // foreground to another one) comes into the hook through here, on a later round of the
    // loop, so that a hook that closes windows never runs inside their window procedure.
    void PostInput(const InputEvent& event);
    // Runs after every round of messages, before the loop sleeps (repaints coalesce here).
    void AddIdleHandler(std::function<void()> handler) { idle_.push_back(std::move(handler)); }

  private:
    struct Call {
        std::function<void()> call;
        std::shared_ptr<std::promise<void>> done;
    };

    static LRESULT CALLBACK MessageWindowProc(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam);
    bool OnMainThread() const { return GetCurrentThreadId() == mainThread_; }
    void Wake();
    void RunCalls();
    void HandleMessages();
    void FireDueTimers();
    DWORD MillisecondsToNextTimer() const;

    DWORD mainThread_;
    HWND messageWindow_ = nullptr;
    HANDLE wakeEvent_ = nullptr;
    std::mutex mutex_;
    std::deque<Call> calls_;
    std::atomic<bool> wakePosted_{false};
    // Workers still running; the loop outlives them (their last act is a post into it).
    std::condition_variable workerEnded_;
    int liveWorkers_ = 0;
    std::vector<IntervalTimer*> timers_;
    InputHook hook_;
    std::vector<std::function<void()>> idle_;
    bool quit_ = false;
};

}  // namespace glimmerbox
