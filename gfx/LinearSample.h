#pragma once
// The arithmetic of the linear filter shared by the stretch and the affine drawing (see
// LinearFilter.h for the rule): positions in 1/65536 pixel, weights in 1/128.

#include <algorithm>
#include <cstdint>

#include "gfx/Bitmap32.h"

namespace glimmerbox::linear {

constexpr int32_t kPositionBits = 16;

// Floor of a / b for b > 0.
constexpr int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The two taps and the weight of the second for a position P along one axis.
struct Taps {
    int32_t first;
    int32_t second;
    int32_t weight;  // of the second tap, 0..127
};

constexpr Taps TapsAt(int64_t position, int32_t lowest, int32_t highest) {
    int64_t clamped =
        std::clamp(position, int64_t(lowest) << kPositionBits, int64_t(highest) << kPositionBits);
    int64_t p = (clamped + 256) >> 9;
    int32_t first = int32_t(p >> 7);
    return {first, std::min(first + 1, highest), int32_t(p & 127)};
}

// The stretch's sample position for destination index i (0 = the destination rectangle's
// first pixel) when dstLength pixels show srcLength pixels starting at srcStart.
// The product is formed in 128 bits: rectangles far outside the pictures must not overflow.
inline int64_t StretchPosition(int64_t i, int32_t dstLength, int32_t srcLength, int32_t srcStart) {
    __extension__ typedef __int128 Wide;
    Wide numerator = Wide(2 * i + 1) * srcLength * (Wide(1) << kPositionBits);
    Wide denominator = 2 * Wide(dstLength);
    Wide q = numerator / denominator;
    if (numerator % denominator != 0 && numerator < 0) {
        q -= 1;
    }
    return int64_t(q) + (int64_t(srcStart) << kPositionBits) - (int64_t(1) << (kPositionBits - 1));
}

// One filtered pixel from four taps.
inline Color32 Filter(Color32 c00, Color32 c10, Color32 c01, Color32 c11, int32_t wx, int32_t wy) {
    Color32 out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        int32_t top =
            int32_t((c00 >> shift) & 255) * (128 - wx) + int32_t((c10 >> shift) & 255) * wx;
        int32_t bottom =
            int32_t((c01 >> shift) & 255) * (128 - wx) + int32_t((c11 >> shift) & 255) * wx;
        out |= Color32((top * (128 - wy) + bottom * wy + 8192) >> 14) << shift;
    }
    return out;
}

inline Color32 Sample(const Bitmap32& source, const Taps& x, const Taps& y) {
    return Filter(source.Pixel(x.first, y.first), source.Pixel(x.second, y.first),
                  source.Pixel(x.first, y.second), source.Pixel(x.second, y.second), x.weight,
                  y.weight);
}

}  // namespace glimmerbox::linear
