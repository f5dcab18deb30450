#pragma once
// The background gradients: two colours in one of the painter's shapes (0 horizontal bands,
// 1 vertical bands, 2 concentric ellipses, 3 concentric rectangles, 4 mirrored vertical,
// 5 mirrored horizontal, 10 four-fold sweep, 12 diagonal ridge).

#include <cstdint>

#include "gfx/Bitmap32.h"

namespace glimmerbox {

// a * b / c with a 64-bit intermediate, rounded to the nearest integer, halves away from zero;
// -1 when c is 0 or the result does not fit 32 bits, as the system function answers.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// The painter style of a package's style index 0 to 8. An index outside the table, which only
// a damaged package holds, gives style 0.
int32_t GradientStyleOfIndex(int32_t index);

// The colour of step k out of n from colour 1 towards colour 2 (Windows colour values), as an
// opaque pixel.
Color32 GradientStep(uint32_t colour1, uint32_t colour2, int32_t k, int32_t n);

// Paints a width x height gradient and copies it onto the target at (0, 0). A style the painter
// does not know leaves the area black.
void PaintGradient(Bitmap32& target, int32_t style, uint32_t colour1, uint32_t colour2,
                   int32_t width, int32_t height);

}  // namespace glimmerbox
