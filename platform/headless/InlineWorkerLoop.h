#pragma once
// A main loop for running one transition by itself, as the frame renderer, the gallery, the
// tests and the benchmark do: the worker runs on the calling thread as soon as it is started,
// and its calls into the main thread run at once. With a virtual clock whose Sleep moves time
// forward, a transition then takes only the time its drawing takes, with no thread hand-over
// per frame. Nothing here waits for time, so timers are kept but never fire.

#include <deque>
#include <functional>
#include <memory>

#include "platform/EventLoop.h"

namespace glimmerbox {

class InlineWorkerLoop : public EventLoop {
  public:
    std::unique_ptr<WindowTimer> CreateTimer(std::string_view name, uint32_t intervalMs,
                                             std::function<void()> onTick) override;
    void Synchronize(const std::function<void()>& call) override;
    void Post(std::function<void()> call) override;
    // Runs the body now; its end event is posted and runs with the other posted calls.
    void StartWorker(std::function<void()> body, std::function<void()> onEnded,
                     WorkerPriority priority = WorkerPriority::Normal) override;
    void SetInputHook(InputHook hook) override;
    void ServeWorkersUntil(const std::function<bool()>& done) override;
    void Run() override;
    void Quit() override;
    void ProcessPending() override;

  private:
    // Runs posted calls until `stop` holds or none is left.
    void RunPosted(const std::function<bool()>& stop);

    std::deque<std::function<void()>> posted_;
    InputHook hook_;
    bool quit_ = false;
};

}  // namespace glimmerbox
