#pragma once
// Vector kernels behind PixelKernels.h and the filters. These files see no C++ library headers
// on purpose: the AVX2 file is compiled with -mavx2, and an inline function it shared with the
// rest of the program could be picked by the linker for callers on processors without AVX2.

#include <cstddef>
#include <cstdint>

namespace glimmerbox::simd {

// Blend rule of Bitmap32.h over whole vectors; the tail (count % width) is left to the caller.
// Returns how many pixels were done.
size_t BlendRowSse2(uint32_t* out, const uint32_t* back, const uint32_t* front, size_t count,
                    uint32_t masterAlpha);
size_t BlendRowAvx2(uint32_t* out, const uint32_t* back, const uint32_t* front, size_t count,
                    uint32_t masterAlpha);
size_t BlendRowAvx512(uint32_t* out, const uint32_t* back, const uint32_t* front, size_t count,
                      uint32_t masterAlpha);

// Horizontal pass of the linear filter: for each output pixel i, the left tap is
// row[offsets[i]], the right tap row[offsets[i] + 1], weights 128 - weights[i] and weights[i].
// Writes four 16-bit sums per pixel (blue, green, red, alpha; each at most 255 * 128).
void LinearRowHorizontalSse2(int16_t* out, const uint32_t* row, const int32_t* offsets,
                             const int16_t* weights, size_t count);
// Vertical pass: out = (top * (128 - weight) + bottom * weight + 8192) >> 14 per channel.
void LinearRowVerticalSse2(uint32_t* out, const int16_t* top, const int16_t* bottom, int32_t weight,
                           size_t count);

// The vertical-first order, for pictures made shorter: first the two rows blended column by
// column, out = top * (128 - weight) + bottom * weight (four 16-bit sums per pixel)...
void LinearBlendRowsSse2(int16_t* out, const uint32_t* top, const uint32_t* bottom, int32_t weight,
                         size_t count);
// ...then across: out[i] = (v[o] * (128 - w) + v[o + 1] * w + 8192) >> 14 per channel, where v
// are those sums, o = offsets[i] and the weights come as pairs (128 - w) | w << 16.
void LinearGatherRowSse2(uint32_t* out, const int16_t* sums, const int32_t* offsets,
                         const uint32_t* weightPairs, size_t count);

// Bilinear samples along a line of the source: output pixel i samples the source at
// (u + i * du, v + i * dv), in 1/65536 pixel with pixel centres at whole numbers. Positions are
// clamped to [minX, maxX] x [minY, maxY] (inclusive, in pixels); the taps never leave them.
struct LinearLine {
    const uint32_t* pixels;
    int64_t stride;  // pixels per source row
    int32_t minX;
    int32_t maxX;
    int32_t minY;
    int32_t maxY;
    int64_t u;
    int64_t v;
    int64_t du;
    int64_t dv;
};
void LinearLineSse2(uint32_t* out, const LinearLine& line, size_t count);

// AVX2 forms of the same kernels, with the same results; the SSE2 form takes over for what
// they do not handle (sources of one column or row, or beyond 32767 pixels).
void LinearBlendRowsAvx2(int16_t* out, const uint32_t* top, const uint32_t* bottom, int32_t weight,
                         size_t count);
void LinearGatherRowAvx2(uint32_t* out, const int16_t* sums, const int32_t* offsets,
                         const uint32_t* weightPairs, size_t count);
void LinearRowVerticalAvx2(uint32_t* out, const int16_t* top, const int16_t* bottom, int32_t weight,
                           size_t count);
void LinearLineAvx2(uint32_t* out, const LinearLine& line, size_t count);
// And the AVX-512 form of the last, which hands what it does not handle to the AVX2 form.
void LinearLineAvx512(uint32_t* out, const LinearLine& line, size_t count);

}  // namespace glimmerbox::simd

namespace glimmerbox::simd {

// The area-averaging filter's two passes (LinearFilter.h). Down the rows: sums[k] = the sum over
// r < rowCount of weights[r] * rows[r][k], for every byte k < byteCount (each at most
// 4096 * 255). Then across: output pixel i sums the `counts[i]` pixels of `sums` from pixel
// firsts[i] on, each channel times the next weight in `weights` (which runs on from pixel to
// pixel), and keeps (sum + 2^23) >> 24 per channel.
void AreaColumnsAvx2(uint32_t* sums, const uint8_t* const* rows, const uint32_t* weights,
                     size_t rowCount, size_t byteCount);
void AreaRowAvx2(uint32_t* out, const uint32_t* sums, const int32_t* firsts, const int32_t* counts,
                 const uint32_t* weights, size_t count);

}  // namespace glimmerbox::simd
