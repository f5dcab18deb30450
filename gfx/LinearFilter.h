#pragma once
// The linear (bilinear) filter used when a picture is stretched into a rectangle of another
// size, by the source's draw mode (opaque, or blended with its master alpha).

#include "gfx/Bitmap32.h"

namespace glimmerbox {

// Draws srcRect of the source into dstRect of the target. Either rectangle may reach outside
// its picture; the mapping is that of the whole rectangles, and only the target pixels inside
// the target are written.
void StretchLinear(Bitmap32& target, const Rect& dstRect, const Bitmap32& source,
                   const Rect& srcRect);

}  // namespace glimmerbox
