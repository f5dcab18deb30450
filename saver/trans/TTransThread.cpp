#include "saver/trans/TTransThread.h"

#include <algorithm>
#include <exception>

#include "common/Random.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "saver/trans/EffectFamilies.h"

namespace glimmerbox {

namespace {

constexpr int32_t kLongestPauseMs = 100;

}  // namespace

TTransThread::TTransThread(TransitionEngine& engine, FrameTarget target, const Bitmap32& newPicture,
                           int32_t effectId, FrameCallback onFrame, const Bitmap32& oldPicture)
    : EffectId(effectId),
      engine_(engine),
      target_(std::move(target)),
      onFrame_(std::move(onFrame)) {
    NewPicture.Assign(newPicture);
    Width = NewPicture.Width();
    Height = NewPicture.Height();
    OldPicture.Assign(oldPicture);
    Scratch.SetSize(Width, Height);
    Frame.SetSize(Width, Height);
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
        Rect whole{0, 0, Width, Height};
        if (EffectId == 0) {
            RestoreFrame();
            SrcRect = DstRect = whole;
            DrawNewPart();
            PresentFrame();
        }
        SrcRect = DstRect = Rect{};
        if (const EffectFamily* family = FindEffectFamily(EffectId)) {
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
    NewPicture = Bitmap32();
    OldPicture = Bitmap32();
    Scratch = Bitmap32();
    Frame = Bitmap32();
    Backdrop = Bitmap32();
    engine_.currentThread_.store(nullptr);
    engine_.TransRunning.store(false);
}

}  // namespace glimmerbox
