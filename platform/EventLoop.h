#pragma once
// The main thread's loop: window timers, calls from worker threads, posted work and input. Every
// input event passes the application-wide hook before the window gets it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/Input.h"

namespace glimmerbox {

// A window timer of the main thread. Changing the interval of an enabled timer restarts its
// period, as a classic window timer does. A timer fires at most once per kTimerResolutionMs:
// an interval of 1 ms asks for "as often as the system allows", which is the display's rate,
// not a thousand times a second.
constexpr uint32_t kTimerResolutionMs = 16;

class WindowTimer {
  public:
    virtual ~WindowTimer() = default;
    virtual void SetInterval(uint32_t ms) = 0;
    virtual uint32_t Interval() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool Enabled() const = 0;
};

using InputHook = std::function<void(const InputEvent&)>;

// How a worker shares the processor with the show. Work nobody waits for (feeds, downloads) runs
// below the main thread and the transition thread, so that a slow feed never costs a frame.
enum class WorkerPriority { Normal, Background };

class EventLoop {
  public:
    virtual ~EventLoop() = default;

    // Timers start disabled; the name identifies them in recorded runs.
    virtual std::unique_ptr<WindowTimer> CreateTimer(std::string_view name, uint32_t intervalMs,
                                                     std::function<void()> onTick) = 0;

    // From a worker thread: runs the call on the main thread and returns when it has run.
    // From the main thread: runs it at once.
    virtual void Synchronize(const std::function<void()>& call) = 0;
    // Runs the call on the main thread later, from any thread.
    virtual void Post(std::function<void()> call) = 0;

    // Starts a worker thread running `body`. When it returns, `onEnded` runs on the main thread
    // (the thread's termination event). Every worker of the program starts here, so that the
    // headless platform can run workers on virtual time.
    virtual void StartWorker(std::function<void()> body, std::function<void()> onEnded,
                             WorkerPriority priority = WorkerPriority::Normal) = 0;

    // Sees every input event before it is dispatched.
    virtual void SetInputHook(InputHook hook) = 0;

    // Serves the workers' calls into the main thread until `done` holds; timers and input
    // wait. Used where the main thread must not go on before a worker has finished.
    virtual void ServeWorkersUntil(const std::function<bool()>& done) = 0;

    // Runs until Quit; ProcessPending handles what is due now and returns.
    virtual void Run() = 0;
    virtual void Quit() = 0;
    virtual void ProcessPending() = 0;
};

}  // namespace glimmerbox
