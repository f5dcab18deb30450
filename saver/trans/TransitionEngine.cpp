/*
 * Runs one transition at a time. StartTransition fills a picture set, either the kept one or a new
 * one, with the two pictures. Start hands that set to a TTransThread run by an event-loop worker,
 * and the thread gives it back through KeepPictures when it ends. Every access to the kept set
 * holds picturesMutex_. ReserveAhead can fill that set on a background worker before the first
 * transition, and TakeSparePicture lends out its new picture for composing the next slide. The
 * destructor raises the stop flags and serves workers until no transition thread is left.
 */
#include "saver/trans/TransitionEngine.h"

#include <exception>
#include <utility>

#include "common/Random.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "saver/trans/TTransThread.h"

namespace glimmerbox {

TransitionEngine::TransitionEngine(Clock& clock, EventLoop& loop, RandomSource& random)
    : clock_(clock), loop_(loop), random_(random) {}

TransitionEngine::~TransitionEngine() {
    // A running worker draws with this engine: stop it and let it finish first.
    TransAbort = true;
    TransNoFinalFrame = true;
    // Serving the loop rather than just waiting lets a worker blocked in PresentFrame's
    // Synchronize go on until Execute clears currentThread_.
    loop_.ServeWorkersUntil([this] { return currentThread_.load() == nullptr; });
}

bool TransitionEngine::StartTransition(FrameTarget target, const Bitmap32& newPicture,
                                       int32_t effectId, int32_t durationMs, WaitForEnd wait,
                                       FrameCallback onFrame, const Bitmap32& oldPicture,
                                       std::function<void()> onEnded) {
    std::unique_ptr<TransitionPictures> pictures;
    try {
        // If taking or filling the set throws, the set is freed and no worker starts, so onEnded
        // is not called.
        pictures = TakePictures();
        pictures->NewPicture.Assign(newPicture);
        pictures->OldPicture.Assign(oldPicture);
    } catch (const std::exception&) {
        return false;
    }
    return Start(std::move(target), std::move(pictures), effectId, durationMs, wait,
                 std::move(onFrame), std::move(onEnded));
}

bool TransitionEngine::StartTransition(FrameTarget target, Bitmap32&& newPicture, int32_t effectId,
                                       int32_t durationMs, WaitForEnd wait, FrameCallback onFrame,
                                       const Bitmap32& oldPicture, std::function<void()> onEnded) {
    std::unique_ptr<TransitionPictures> pictures;
    try {
        pictures = TakePictures();
        pictures->NewPicture = std::move(newPicture);
        pictures->OldPicture.Assign(oldPicture);
    } catch (const std::exception&) {
        return false;
    }
    return Start(std::move(target), std::move(pictures), effectId, durationMs, wait,
                 std::move(onFrame), std::move(onEnded));
}

bool TransitionEngine::Start(FrameTarget target, std::unique_ptr<TransitionPictures> pictures,
                             int32_t effectId, int32_t durationMs, WaitForEnd wait,
                             FrameCallback onFrame, std::function<void()> onEnded) {
    // Reseeded at each start, so the random effect choice differs between transitions.
    random_.Seed(clock_.MsClock());
    // The flags are reset before the thread exists, so a stop meant for the previous transition
    // cannot end this one at its first frame.
    TransAbort = false;
    TransSkip = false;
    TransRunning = true;
    transDuration_ = durationMs;
    try {
        auto* thread = new TTransThread(*this, std::move(target), std::move(pictures), effectId,
                                        std::move(onFrame));
        // Set before the worker starts, so the destructor's wait sees this thread; Execute clears
        // it when done.
        currentThread_ = thread;
        loop_.StartWorker(
            [thread] {
                thread->Execute();
                delete thread;
            },
            std::move(onEnded));
    } catch (const std::exception&) {
        // Back to idle, so the caller can carry on as after an ended transition.
        currentThread_ = nullptr;
        TransRunning = false;
        return false;
    }
    if (wait == WaitForEnd::Yes) {
        // Execute clears TransRunning as its last step, which ends this wait.
        loop_.ServeWorkersUntil([this] { return !TransRunning.load(); });
    }
    return true;
}

bool TransitionEngine::ReserveAhead(int32_t width, int32_t height) {
    {
        std::lock_guard lock(picturesMutex_);
        if (reserving_) {
            // A reservation under way already counts; no second worker starts.
            return true;
        }
        // A running transition holds the pictures the next one will take over; a reservation
        // now would only make a second set.
        if (keptPictures_ || TransRunning || width <= 0 || height <= 0) {
            return false;
        }
        // Set under the lock, so two calls cannot both start a worker.
        reserving_ = true;
    }
    // A slot shared by the worker, which fills it, and its end event, which reads it. Each holds a
    // copy of the pointer, so the slot outlives both.
    auto reserved = std::make_shared<std::unique_ptr<TransitionPictures>>();
    try {
        loop_.StartWorker(
            [reserved, width, height] {
                try {
                    auto pictures = std::make_unique<TransitionPictures>();
                    // Cleared, which touches every page of them; the new picture is the
                    // caller's, who composes it in the spare one.
                    for (Bitmap32* picture :
                         {&pictures->NewPicture, &pictures->OldPicture, &pictures->Scratch,
                          &pictures->Frame, &pictures->Backdrop}) {
                        picture->SetSize(width, height);
                    }
                    *reserved = std::move(pictures);
                } catch (const std::bad_alloc&) {
                    // The first transition takes its memory itself.
                }
            },
            [this, alive = std::weak_ptr<bool>(alive_), reserved] {
                // The engine's destructor frees alive_, so a failed lock means `this` is gone and
                // must not be touched.
                if (!alive.lock()) {
                    return;
                }
                {
                    std::lock_guard lock(picturesMutex_);
                    reserving_ = false;
                }
                if (*reserved) {
                    // KeepPictures keeps an already-held set. If a transition ended and kept its
                    // set first, the reserved one is freed here.
                    KeepPictures(std::move(*reserved));
                }
            },
            WorkerPriority::Background);
    } catch (const std::exception&) {
        std::lock_guard lock(picturesMutex_);
        // Cleared, so a later call can try again.
        reserving_ = false;
        return false;
    }
    return true;
}

Bitmap32 TransitionEngine::TakeSparePicture() {
    std::lock_guard lock(picturesMutex_);
    if (!keptPictures_) {
        return {};
    }
    // Leaves an empty picture in the kept set; both StartTransition overloads overwrite NewPicture
    // anyway.
    Bitmap32 spare = std::exchange(keptPictures_->NewPicture, Bitmap32());
    // An effect may have left its own way of drawing on it.
    spare.SetDrawMode(DrawMode::Opaque);
    spare.SetMasterAlpha(255);
    return spare;
}

std::unique_ptr<TransitionPictures> TransitionEngine::TakePictures() {
    {
        std::lock_guard lock(picturesMutex_);
        if (keptPictures_) {
            // Moving out leaves keptPictures_ null, which is what KeptPictures reports while a
            // transition holds the set.
            return std::move(keptPictures_);
        }
    }
    // An empty set; TTransThread's constructor and the Assign calls give the pictures their sizes.
    return std::make_unique<TransitionPictures>();
}

void TransitionEngine::KeepPictures(std::unique_ptr<TransitionPictures> pictures) {
    std::lock_guard lock(picturesMutex_);
    // Only the first set is kept. A second one, for example from a transition that started while
    // another drew and took a new set, is freed as `pictures` leaves scope.
    if (!keptPictures_) {
        keptPictures_ = std::move(pictures);
    }
}

const TransitionPictures* TransitionEngine::KeptPictures() const {
    std::lock_guard lock(picturesMutex_);
    // The pointer is read after the lock is released; it stays valid only while nothing takes or
    // replaces the set.
    return keptPictures_.get();
}

int32_t RandomEffect(std::string_view selection, RandomSource& random) {
    if (selection.empty()) {
        return 0;
    }
    // The index comes from random.Random(size). The cast to unsigned char makes a character with
    // code 200 give 200 rather than a negative number where char is signed.
    return static_cast<unsigned char>(
        selection[static_cast<size_t>(random.Random(static_cast<int32_t>(selection.size())))]);
}

}  // namespace glimmerbox
