/*
 * Runs everything on the calling thread. StartWorker runs the body to its end at once, Synchronize
 * calls straight through, and Post only queues. The queue drains in order when Run, ProcessPending
 * or ServeWorkersUntil is called.
 */
#include "platform/headless/InlineWorkerLoop.h"

namespace glimmerbox {

namespace {

class InertTimer : public WindowTimer {
  public:
    explicit InertTimer(uint32_t intervalMs) : interval_(intervalMs) {}
    void SetInterval(uint32_t ms) override { interval_ = ms; }
    uint32_t Interval() const override { return interval_; }
    void SetEnabled(bool enabled) override { enabled_ = enabled; }
    bool Enabled() const override { return enabled_; }

  private:
    uint32_t interval_;
    bool enabled_ = false;
};

}  // namespace

std::unique_ptr<WindowTimer> InlineWorkerLoop::CreateTimer(std::string_view, uint32_t intervalMs,
                                                           std::function<void()>) {
    // The tick callback is dropped, so a timer made here only stores its interval and enabled flag
    // and never fires.
    return std::make_unique<InertTimer>(intervalMs);
}

void InlineWorkerLoop::Synchronize(const std::function<void()>& call) {
    call();
}

void InlineWorkerLoop::Post(std::function<void()> call) {
    posted_.push_back(std::move(call));
}

void InlineWorkerLoop::StartWorker(std::function<void()> body, std::function<void()> onEnded,
                                   WorkerPriority) {
    // The body finishes before onEnded is queued, so the end event runs after any calls the body
    // posted itself.
    body();
    if (onEnded) {
        Post(std::move(onEnded));
    }
}

void InlineWorkerLoop::SetInputHook(InputHook hook) {
    hook_ = std::move(hook);
}

// A call posted by a running call joins the back of the queue and runs in the same pass. `stop` is
// checked before each call.
void InlineWorkerLoop::RunPosted(const std::function<bool()>& stop) {
    while (!posted_.empty() && !stop()) {
        std::function<void()> call = std::move(posted_.front());
        posted_.pop_front();
        call();
    }
}

void InlineWorkerLoop::ServeWorkersUntil(const std::function<bool()>& done) {
    // Workers have finished by the time StartWorker returns; only their end events are left.
    RunPosted(done);
}

void InlineWorkerLoop::Run() {
    // Clearing the flag keeps an earlier Quit from stopping this run. Run also returns once the
    // queue is empty.
    quit_ = false;
    RunPosted([this] { return quit_; });
}

void InlineWorkerLoop::Quit() {
    quit_ = true;
}

void InlineWorkerLoop::ProcessPending() {
    RunPosted([] { return false; });
}

}  // namespace glimmerbox
