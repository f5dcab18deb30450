#pragma once
// A soft-edged strip: a copy of the new picture under a strip that moves linearly over the
// element's duration, its alpha falling from opaque on one side to transparent on the other.
// Blended over the old picture it makes the soft edge of the fade unfolds.

#include <cstdint>
#include <vector>

#include "gfx/Bitmap32.h"
#include "gfx/Geometry.h"
#include "saver/trans/elements/ElementMath.h"

namespace glimmerbox {

// Which side of the strip is opaque; the alpha falls linearly to 0 at the opposite side.
enum class FadeEdge : int32_t { OpaqueLeft = 1, OpaqueRight = 2, OpaqueTop = 3, OpaqueBottom = 4 };

struct FoldFadeSpec {
    FadeEdge edge = FadeEdge::OpaqueLeft;
    int32_t stripWidth = 1;
    int32_t stripHeight = 1;
    PointF from;
    PointF to;
    int32_t durationMs = 0;
};

class TFoldFade {
  public:
    TFoldFade(const FoldFadeSpec& spec, const Bitmap32& newPicture, uint32_t startTime);

    // Moves the strip to where it is at `now` and refills it from the new picture. Outside its
    // time nothing changes.
    void Step(uint32_t now);

    // Where the strip shows, cut to the picture, and the matching part of the strip picture.
    const Rect& ScreenRect() const { return screen_; }
    const Rect& StripRect() const { return inner_; }
    Bitmap32& Strip() { return strip_; }
    const Bitmap32& Strip() const { return strip_; }

    // The alpha of strip column (or row) i for an edge and a strip size.
    static uint8_t EdgeAlpha(FadeEdge edge, int32_t index, int32_t size);

  private:
    void ApplyAlpha(const Rect& area);

    FoldFadeSpec spec_;
    const Bitmap32& newPicture_;
    uint32_t startTime_;
    Bitmap32 strip_;
    std::vector<uint32_t> alphaBits_;  // per column or row, already shifted into place
    Rect screen_;
    Rect inner_;
};

}  // namespace glimmerbox
