#pragma once
// The transition engine: one transition at a time runs on a worker thread, draws every frame
// into private pictures and has the main thread put each finished frame on screen. The stop
// flags are written by one side and polled by the other, once per frame.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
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

// The pictures a transition draws with. They outlive the transition: the next one of the same
// size finds them allocated, so a slide change neither allocates nor clears a screen's worth of
// memory several times over. Scratch is kept cleared between transitions, as a new one would be.
struct TransitionPictures {
    Bitmap32 NewPicture;
    Bitmap32 OldPicture;
    Bitmap32 Scratch;
    Bitmap32 Frame;
    Bitmap32 Backdrop;
};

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
    // The same, taking over the new picture instead of copying it: a caller that has no more
    // use for its picture saves a copy of a whole screen.
    bool StartTransition(FrameTarget target, Bitmap32&& newPicture, int32_t effectId,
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

    // Makes the pictures of a transition on a screen of this size ahead, on a background worker,
    // unless some are kept already or a transition is running: the first transition then does
    // not wait while the system hands over the memory of four new screen pictures page by page.
    // True while they are being made; false when the next transition has its pictures (kept, or
    // held by the running transition) or the size is empty.
    bool ReserveAhead(int32_t width, int32_t height);

    // The memory of the last transition's new picture, for composing the next one, so that a
    // slide change asks the system for no new memory (whose pages it would hand over one fault
    // at a time). Empty when there is none to spare, as while a transition runs.
    Bitmap32 TakeSparePicture();

    // The pictures kept for the next transition (null while a transition holds them); for tests.
    const TransitionPictures* KeptPictures() const;

  private:
    friend class TTransThread;

    bool Start(FrameTarget target, std::unique_ptr<TransitionPictures> pictures, int32_t effectId,
               int32_t durationMs, WaitForEnd wait, FrameCallback onFrame,
               std::function<void()> onEnded);
    // The kept pictures, or a new set when there are none (the first transition, or one starting
    // while another still draws).
    std::unique_ptr<TransitionPictures> TakePictures();
    // Called by the transition thread once it has drawn its last frame.
    void KeepPictures(std::unique_ptr<TransitionPictures> pictures);

    Clock& clock_;
    EventLoop& loop_;
    RandomSource& random_;
    std::atomic<int32_t> transDuration_{4000};
    std::atomic<uint32_t> transStartTime_{0};
    std::atomic<TTransThread*> currentThread_{nullptr};
    // Handed to each transition thread and back at its end; the mutex covers the hand-over.
    mutable std::mutex picturesMutex_;
    std::unique_ptr<TransitionPictures> keptPictures_;
    bool reserving_ = false;
    // The reserving worker's end event checks this first: it may arrive after the engine is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// One character of the selection chosen uniformly; its code is the effect number. 0 for an
// empty selection.
int32_t RandomEffect(std::string_view selection, RandomSource& random);

}  // namespace glimmerbox
