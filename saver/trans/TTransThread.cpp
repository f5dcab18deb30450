#include "saver/trans/TTransThread.h"

#include <algorithm>
#include <exception>

#include "common/Random.h"
#include "gfx/PixelKernels.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "saver/trans/EffectFamilies.h"
#include "saver/trans/families/FrameDrawing.h"

namespace glimmerbox {

namespace {

constexpr int32_t kLongestPauseMs = 100;

}  // namespace

TTransThread::TTransThread(TransitionEngine& engine, FrameTarget target,
                           std::unique_ptr<TransitionPictures> pictures, int32_t effectId,
                           FrameCallback onFrame)
    : pictures_(std::move(pictures)),
      EffectId(effectId),
      NewPicture(pictures_->NewPicture),
      OldPicture(pictures_->OldPicture),
      Scratch(pictures_->Scratch),
      Frame(pictures_->Frame),
      Backdrop(pictures_->Backdrop),
      Width(NewPicture.Width()),
      Height(NewPicture.Height()),
      engine_(engine),
      target_(std::move(target)),
      onFrame_(std::move(onFrame)) {
    // Memory for a new size is taken here, on the main thread, so that it comes from the same
    // heap as the show's other pictures (a worker's allocations stay with its own arena, which
    // would hold a second screen's worth of pictures for good); the drawing is left to the worker.
    auto reserve = [](Bitmap32& picture, int32_t width, int32_t height) {
        if (picture.Width() != width || picture.Height() != height) {
            picture.SetSize(width, height);
        }
    };
    reserve(Scratch, Width, Height);
    reserve(Frame, Width, Height);
    reserve(Backdrop, OldPicture.Width(), OldPicture.Height());
}

void TTransThread::PreparePictures(bool framesDrawnWhole) {
    // A kept picture may still carry the draw mode or master alpha an effect gave it.
    for (Bitmap32* picture : {&NewPicture, &OldPicture, &Scratch, &Frame, &Backdrop}) {
        picture->SetDrawMode(DrawMode::Opaque);
        picture->SetMasterAlpha(255);
    }
    if (framesDrawnWhole && TakingShortcuts() && OldPicture.Width() == Width &&
        OldPicture.Height() == Height) {
        // Nothing reads the frame or the backdrop before writing the whole of it; the final
        // frame too draws the new picture over all of it.
        return;
    }
    // Scratch is handed back cleared, or was made at its new size. Frame and Backdrop have their
    // sizes already: the copies below reuse their memory.
    if (OldPicture.Width() == Width && OldPicture.Height() == Height) {
        AssignTwice(Frame, Backdrop, OldPicture);
        return;
    }
    Frame.Fill(0);
    Frame.CopyRect(0, 0, OldPicture, OldPicture.BoundsRect());
    Backdrop.Assign(OldPicture);
}

void TTransThread::RestoreFrame() {
    Frame.CopyRect(0, 0, Backdrop, Backdrop.BoundsRect());
}

void TTransThread::DrawNewPart() {
    Frame.Draw(DstRect, SrcRect, NewPicture);
    Backdrop.CopyRect(DstRect.left, DstRect.top, Frame, DstRect);
}

void TTransThread::DrawOldPart() {
    Frame.Draw(DstRect, SrcRect, OldPicture);
}

void TTransThread::DrawScratchPart() {
    Frame.Draw(DstRect, SrcRect, Scratch);
}

void TTransThread::PresentFrame() {
    engine_.Loop().Synchronize([this] {
        if (onFrame_) {
            onFrame_(Frame);
        }
        if (target_) {
            target_(Frame);
        }
    });
}

bool TTransThread::StopRequested() const {
    return engine_.TransAbort.load(std::memory_order_relaxed) ||
           engine_.TransSkip.load(std::memory_order_relaxed);
}

uint32_t TTransThread::Now() const {
    return engine_.GetClock().MsClock();
}

void TTransThread::Pause(int32_t ms) const {
    if (ms > 0) {
        engine_.GetClock().Sleep(static_cast<uint32_t>(std::min(ms, kLongestPauseMs)));
    }
}

double TTransThread::Progress() const {
    int32_t duration = engine_.TransDuration();
    if (duration <= 0) {
        return 1.0;
    }
    return static_cast<double>(Now() - engine_.TransStartTime()) / duration;
}

void TTransThread::Execute() {
    try {
        if (EffectId < 0 || EffectId > 120) {
            EffectId = 1 + engine_.Random().Random(120);
        }
        const EffectFamily* family = FindEffectFamily(EffectId);
        PreparePictures(family != nullptr && family->drawsWholeFrames);
        Rect whole{0, 0, Width, Height};
        if (EffectId == 0) {
            RestoreFrame();
            SrcRect = DstRect = whole;
            DrawNewPart();
            PresentFrame();
        }
        SrcRect = DstRect = Rect{};
        if (family != nullptr) {
            family->routine(*this, EffectId - family->first + 1);
        }
        if (!engine_.TransNoFinalFrame.load(std::memory_order_relaxed)) {
            RestoreFrame();
            SrcRect = DstRect = whole;
            DrawNewPart();
            PresentFrame();
        }
    } catch (const std::exception&) {
        // The picture on screen stays as last drawn; the clean-up below still runs.
    }
    // Every picture stays for the next transition, Scratch cleared now rather than when that one
    // starts; the new picture's memory is the show's to compose the next one in.
    Scratch.Clear(0);
    engine_.KeepPictures(std::move(pictures_));
    engine_.currentThread_.store(nullptr);
    engine_.TransRunning.store(false);
}

}  // namespace glimmerbox
