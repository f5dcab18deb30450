#pragma once
// The transition engine: one transition at a time runs on a worker thread, draws every frame
// into private pictures and has the main thread put each finished frame on screen. The stop
// flags are written by one side and polled by the other, once per frame.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>

#include "gfx/Bitmap32.h"

namespace glimmerbox {

class Clock;
class EventLoop;
class RandomSource;
class TTransThread;

// Runs on the main thread just before a frame is put on screen (the overlay refresh).
using FrameCallback = std::function<void(Bitmap32& frame)>;
// Puts a finished frame 1:1 at (0, 0) of the target window (or preview picture).
using FrameTarget = std::function<void(const Bitmap32& frame)>;

enum class WaitForEnd { No, Yes };

class TransitionEngine {
  public:
    TransitionEngine(Clock& clock, EventLoop& loop, RandomSource& random);
    ~TransitionEngine();

    // Starts a transition from oldPicture to newPicture on the target. The pictures are copied
    // before this returns. `onEnded` runs on the main thread once the thread has finished (its
    // termination event); it is not called when no thread could be started, in which case
    // Start returns false and the caller carries on as after an ended transition.
    bool StartTransition(FrameTarget target, const Bitmap32& newPicture, int32_t effectId,
                         int32_t durationMs, WaitForEnd wait, FrameCallback onFrame,
                         const Bitmap32& oldPicture, std::function<void()> onEnded);

    // The flags, shared with the show and the panel.
    std::atomic<bool> TransRunning{false};
    std::atomic<bool> TransAbort{false};
    std::atomic<bool> TransSkip{false};
    std::atomic<bool> TransNoFinalFrame{false};

    int32_t TransDuration() const { return transDuration_.load(std::memory_order_relaxed); }
    uint32_t TransStartTime() const { return transStartTime_.load(std::memory_order_relaxed); }
    void SetTransStartTime(uint32_t ms) { transStartTime_.store(ms, std::memory_order_relaxed); }
    bool HasCurrentThread() const { return currentThread_.load() != nullptr; }

    Clock& GetClock() { return clock_; }
    EventLoop& Loop() { return loop_; }
    RandomSource& Random() { return random_; }

  private:
    friend class TTransThread;

    Clock& clock_;
    EventLoop& loop_;
    RandomSource& random_;
    std::atomic<int32_t> transDuration_{4000};
    std::atomic<uint32_t> transStartTime_{0};
    std::atomic<TTransThread*> currentThread_{nullptr};
};

// One character of the selection chosen uniformly; its code is the effect number. 0 for an
// empty selection.
int32_t RandomEffect(std::string_view selection, RandomSource& random);

}  // namespace glimmerbox
