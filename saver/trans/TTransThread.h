#pragma once
// The transition worker: its private pictures, the frame primitives every effect draws with,
// and the pacing helpers. Effects see the thread as their drawing surface.

#include <cstdint>
#include <memory>

#include "gfx/Bitmap32.h"
#include "saver/trans/TransitionEngine.h"

namespace glimmerbox {

class TTransThread {
    // The pictures, lent by the engine for this transition and handed back at its end. Declared
    // first: the picture members below refer into it.
    std::unique_ptr<TransitionPictures> pictures_;

  public:
    // `pictures` holds the new and the old picture; the other pictures are drawn ready on the
    // worker, so that starting a transition costs the main thread no drawing (only, for a new
    // size, the memory).
    TTransThread(TransitionEngine& engine, FrameTarget target,
                 std::unique_ptr<TransitionPictures> pictures, int32_t effectId,
                 FrameCallback onFrame);

    // Runs the effect and the final frame; the caller deletes the thread afterwards.
    void Execute();

    // Frame primitives.
    void RestoreFrame();     // Backdrop whole onto Frame
    void DrawNewPart();      // SrcRect of NewPicture into DstRect of Frame, then into Backdrop
    void DrawOldPart();      // SrcRect of OldPicture into DstRect of Frame
    void DrawScratchPart();  // SrcRect of Scratch into DstRect of Frame
    void PresentFrame();     // OnFrame and the blit, on the main thread; waits until shown

    // Pacing.
    bool StopRequested() const;  // TransAbort or TransSkip
    uint32_t Now() const;
    // Sleeps at most 100 ms, so stop requests are noticed quickly; nothing for ms <= 0.
    void Pause(int32_t ms) const;
    // (now - TransStartTime) / TransDuration.
    double Progress() const;
    int32_t Duration() const { return engine_.TransDuration(); }
    void MarkStart() { engine_.SetTransStartTime(Now()); }
    RandomSource& Random() const { return engine_.Random(); }

    int32_t EffectId = 0;
    Bitmap32& NewPicture;
    Bitmap32& OldPicture;
    Bitmap32& Scratch;
    Bitmap32& Frame;
    Bitmap32& Backdrop;
    int32_t Width = 0;
    int32_t Height = 0;
    Rect SrcRect;
    Rect DstRect;

  private:
    // Frame, Backdrop and Scratch as a transition starts from (the old picture over a cleared
    // picture of the new one's size, the old picture, cleared), reusing their memory; only the
    // draw modes for a family that draws its frames whole.
    void PreparePictures(bool framesDrawnWhole);

    TransitionEngine& engine_;
    FrameTarget target_;
    FrameCallback onFrame_;
};

}  // namespace glimmerbox
