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

namespace glimmerbox {

// The filter for pictures shown at another size (photos, masks, background pictures). An axis
// made more than twice smaller would have the linear filter's two taps skip the source pixels
// between them, and fine detail would alias into moiré; along such an axis every source pixel
// under a destination pixel counts, by the share of it that the destination pixel covers (area
// averaging). Along any other axis the taps are the linear filter's, so a stretch that reduces
// neither axis by more than two gives exactly StretchLinear's pixels.
//
// The rule, in integers: along each axis a destination index d has a run of source indices with
// weights in 1/4096 that add up to 4096.
//   Linear axis: the taps x0, x1 and weight w of the rule above, weighted 32 (128 - w) and 32 w.
//   Reduced axis (srcLength > 2 dstLength): with i = d - dst.start, the destination pixel covers
//     [B(i), B(i + 1)) with B(i) = src.start * dstLength + i * srcLength, and source pixel j
//     covers [j dstLength, (j + 1) dstLength), both in 1/dstLength source pixel. With
//     Q(u) = floor(((u - B(i)) * 4096 + floor(srcLength / 2)) / srcLength), source pixel j
//     weighs Q(min(B(i + 1), (j + 1) dstLength)) - Q(max(B(i), j dstLength)). Source indices
//     outside srcRect cut to the source picture count for the nearest edge pixel.
//   Per channel: out = (sum over y taps of wy * (sum over x taps of wx * c) + 2^23) >> 24.
// The drawing follows `mode` (blended with the source's master alpha, or opaque), whatever the
// source's own draw mode.
void StretchSmooth(Bitmap32& target, const Rect& dstRect, const Bitmap32& source,
                   const Rect& srcRect, DrawMode mode);
void StretchSmoothAt(SimdLevel level, Bitmap32& target, const Rect& dstRect, const Bitmap32& source,
                     const Rect& srcRect, DrawMode mode);
// One pixel at a time straight from the rule: the reference the fast paths are tested against.
void StretchSmoothReference(Bitmap32& target, const Rect& dstRect, const Bitmap32& source,
                            const Rect& srcRect, DrawMode mode);

}  // namespace glimmerbox
