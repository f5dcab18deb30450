#pragma once
// The linear (bilinear) filter used when a picture is stretched into a rectangle of another
// size, by the source's draw mode (opaque, or blended with its master alpha).
//
// The rule, in integers so that every implementation gives the same pixels:
//   Destination column x (absolute) samples the source at
//     P = floor((2 (x - dst.left) + 1) * srcW * 65536 / (2 dstW)) + (src.left - 1/2) * 65536
//   in 1/65536 pixel, with the source's pixel centres at whole numbers; rows likewise. P is
//   clamped to the source pixels [first, last] of srcRect cut to the source picture, then
//   rounded to 1/128: p = (P + 256) >> 9 (floor), tap x0 = p >> 7, weight w = p & 127, and the
//   second tap x1 = min(x0 + 1, last).
//   Per channel, with the taps' values c(x, y):
//     h(y) = c(x0, y) * (128 - wx) + c(x1, y) * wx
//     out  = (h(y0) * (128 - wy) + h(y1) * wy + 8192) >> 14
//   All four channels, alpha included, are filtered alike (not premultiplied). The weights are
//   at most 1/256 from the exact ones, so compared with bilinear filtering in real numbers a
//   channel is off by at most two levels, and by more than one only next to sharp edges.

#include "gfx/Bitmap32.h"
#include "gfx/PixelKernels.h"

namespace glimmerbox {

// Draws srcRect of the source into dstRect of the target. Either rectangle may reach outside
// its picture; the mapping is that of the whole rectangles, and only the target pixels inside
// the target are written.
void StretchLinear(Bitmap32& target, const Rect& dstRect, const Bitmap32& source,
                   const Rect& srcRect);

// The same with the vector kernels of one level (Scalar is the reference below).
void StretchLinearAt(SimdLevel level, Bitmap32& target, const Rect& dstRect, const Bitmap32& source,
                     const Rect& srcRect);

// The same, one pixel at a time straight from the rule above: the reference the fast paths are
// tested against.
void StretchLinearReference(Bitmap32& target, const Rect& dstRect, const Bitmap32& source,
                            const Rect& srcRect);

}  // namespace glimmerbox
