#pragma once
// The layers the show draws over its pictures, in a fixed order: the logo under the caption,
// the caption under the ticker, and so on. A feature adds its overlay here instead of the show
// drawing each one by name; the show draws the whole stack over every composed picture and on
// every animation tick.

#include <cstdint>
#include <vector>

#include "gfx/Bitmap32.h"

namespace glimmerbox {

// Lower layers are drawn first.
enum class OverlayLayer : int32_t {
    Logo = 10,
    Caption = 20,
    Ticker = 30,
    Clock = 40,
    Calendar = 50,
    PresentationBar = 90,
};

// Whether an overlay is also drawn on every frame of a transition (the clock keeps ticking
// through one), or only over composed and animated pictures (the logo and the caption are part
// of the picture a transition brings in already).
enum class TransitionFrames { Skip, Draw };

class ShowOverlay {
  public:
    virtual ~ShowOverlay() = default;
    // Draws onto the picture that screen `screen` (0 the primary) is about to show.
    virtual void DrawOverlay(Bitmap32& target, int32_t screen) = 0;
};

class OverlayStack {
  public:
    // Overlays of the same layer are drawn in the order they were added. The stack does not
    // own them: each stays registered until it is removed or the stack goes.
    void Add(OverlayLayer layer, ShowOverlay& overlay,
             TransitionFrames frames = TransitionFrames::Skip);
    void Remove(const ShowOverlay& overlay);
    void DrawAll(Bitmap32& target, int32_t screen) const;
    // The overlays added with TransitionFrames::Draw, onto a frame of a transition on `screen`.
    void DrawOnTransitionFrame(Bitmap32& frame, int32_t screen) const;
    bool DrawsOnTransitionFrames() const;
    // The overlays added with TransitionFrames::Skip: what a screen's last picture keeps. The
    // others are drawn afresh on every frame of the next transition, so a copy of them in the
    // old picture would show through their transparent parts.
    void DrawOnLastFrame(Bitmap32& target, int32_t screen) const;
    bool Empty() const { return entries_.empty(); }

  private:
    struct Entry {
        OverlayLayer layer;
        ShowOverlay* overlay;
        TransitionFrames frames;
    };
    std::vector<Entry> entries_;
};

}  // namespace glimmerbox
