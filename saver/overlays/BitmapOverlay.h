#pragma once
// A picture with alpha that lies over the show's picture at a fixed place (the logo, the
// caption, the ticker's layers, the clock and calendar), and the anchor rule that places it.

#include <cstdint>

#include "gfx/Bitmap32.h"
#include "saver/overlays/OverlayStack.h"

namespace glimmerbox {

class TBitmapOverlay : public ShowOverlay {
  public:
    TBitmapOverlay() { Bitmap.SetDrawMode(DrawMode::Blend); }

    // Blends the picture onto the target at (Left, Top).
    void DrawTo(Bitmap32& target) const;
    // The same picture on every screen.
    void DrawOverlay(Bitmap32& target, int32_t /*screen*/) override { DrawTo(target); }
    int32_t Width() const { return Bitmap.Width(); }
    int32_t Height() const { return Bitmap.Height(); }
    Rect GetBounds() const { return {Left, Top, Left + Width(), Top + Height()}; }
    // Resizes the picture to the rectangle (the caller fills it) and moves it there.
    void SetBounds(const Rect& bounds);

    Bitmap32 Bitmap;
    int32_t Left = 0;
    int32_t Top = 0;
};

// The top-left corner of a w x h picture on a W x H target by anchor code (0 top-left,
// 1 top-right, 2 top-centre, 3 bottom-left, 4 bottom-right, 5 bottom-centre, anything else
// centre) and offsets x, y from the anchoring edges.
Point PlaceByAnchor(int32_t anchor, int32_t W, int32_t H, int32_t w, int32_t h, int32_t x,
                    int32_t y);

}  // namespace glimmerbox
