// AVX-512 form of the affine sampling kernel (LinearLineAvx2 sixteen pixels at a time, with the
// same results). The 512-bit unpack, pack and byte-shuffle instructions work within each
// 128-bit quarter, which the layout follows: one pixel per quarter while it is computed.
//
// A picture turned by a few degrees and enlarged a little (a still picture's motion) takes its
// sixteen samples from a short stretch of two or three source rows. Such a block loads those
// stretches whole and picks the tap pairs out of them with permutes, which costs far less than
// gathering them pixel by pixel; any other block gathers. Both give the same tap pairs.
//
// The short loops over rows, halves and pairs are unrolled on request: left to itself, GCC keeps
// their arrays of vectors on the stack, which cost a third of the kernel's time.

// GCC 12 warns about the placeholder operand inside its own AVX-512 intrinsics.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <immintrin.h>

#include "gfx/simd/SimdKernels.h"

namespace glimmerbox::simd {

namespace {

// The first column tap of a position, as the vector lanes compute it (with a tap on the last
// column moved one left).
inline int32_t ColumnTap(int64_t u, const LinearLine& line) {
    const int64_t low = int64_t(line.minX) << 16;
    const int64_t high = int64_t(line.maxX) << 16;
    const int32_t x = int32_t(((u < low ? low : u > high ? high : u) + 256) >> 16);
    return x == line.maxX ? x - 1 : x;
}

inline int32_t RowTap(int64_t v, const LinearLine& line) {
    const int64_t low = int64_t(line.minY) << 16;
    const int64_t high = int64_t(line.maxY) << 16;
    return int32_t(((v < low ? low : v > high ? high : v) + 256) >> 16);
}

}  // namespace

void LinearLineAvx512(uint32_t* out, const LinearLine& line, size_t count) {
    // The same limits as the AVX2 form: positions in 32-bit lanes, indexes below 2^31.
    const int64_t limit = int64_t(1) << 30;
    int64_t lastU = line.u + int64_t(count) * line.du;
    int64_t lastV = line.v + int64_t(count) * line.dv;
    if (count < 16 || line.maxX <= line.minX || line.maxX >= 32767 || line.maxY >= 32767 ||
        line.minX < 0 || line.minY < 0 ||
        (int64_t(line.maxY) + 1) * line.stride >= (int64_t(1) << 31) || line.u < -limit ||
        line.u > limit || line.v < -limit || line.v > limit || lastU < -limit || lastU > limit ||
        lastV < -limit || lastV > limit) {
        LinearLineAvx2(out, line, count);
        return;
    }
    const __m512i round = _mm512_set1_epi32(8192);
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i minU = _mm512_set1_epi32(line.minX << 16);
    const __m512i maxU = _mm512_set1_epi32(line.maxX << 16);
    const __m512i minV = _mm512_set1_epi32(line.minY << 16);
    const __m512i maxV = _mm512_set1_epi32(line.maxY << 16);
    const __m512i lastX = _mm512_set1_epi32(line.maxX);
    const __m512i stride = _mm512_set1_epi32(int32_t(line.stride));
    const __m512i half = _mm512_set1_epi32(256);
    const __m512i fraction = _mm512_set1_epi32(127);
    const __m512i full = _mm512_set1_epi32(128);
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i evenRows = _mm512_set1_epi32(0x40404040);
    const int32_t du = int32_t(line.du);
    const int32_t dv = int32_t(line.dv);
    __m512i u = _mm512_add_epi32(_mm512_set1_epi32(int32_t(line.u)),
                                 _mm512_mullo_epi32(lanes, _mm512_set1_epi32(du)));
    __m512i v = _mm512_add_epi32(_mm512_set1_epi32(int32_t(line.v)),
                                 _mm512_mullo_epi32(lanes, _mm512_set1_epi32(dv)));
    const __m512i stepU = _mm512_set1_epi32(int32_t(uint32_t(du) * 16u));
    const __m512i stepV = _mm512_set1_epi32(int32_t(uint32_t(dv) * 16u));
    // Broadcasts of lanes (k, k + 2, k + 4, k + 6) into the four quarters, for k = 0, 1, 8, 9.
    const __m512i spread[4] = {
        _mm512_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2, 4, 4, 4, 4, 6, 6, 6, 6),
        _mm512_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3, 5, 5, 5, 5, 7, 7, 7, 7),
        _mm512_setr_epi32(8, 8, 8, 8, 10, 10, 10, 10, 12, 12, 12, 12, 14, 14, 14, 14),
        _mm512_setr_epi32(9, 9, 9, 9, 11, 11, 11, 11, 13, 13, 13, 13, 15, 15, 15, 15)};
    const __m512i inOrder = _mm512_setr_epi32(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
    const __m512i byChannel =
        _mm512_broadcast_i32x4(_mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15));
    const long long* base = reinterpret_cast<const long long*>(line.pixels);
    // For the loaded stretches: where the pairs of pixels 0-7 and 8-15 find their two taps.
    const __m512i pairLanesLow = _mm512_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
    const __m512i pairLanesHigh =
        _mm512_setr_epi32(8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15);
    const __m512i rightTap = _mm512_setr_epi32(0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1);
    // A stretch is 32 pixels: the taps of a block must lie within it.
    const int32_t stretchSpan = 30;
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        // Taps and weights as in LinearLineAvx2.
        __m512i pu = _mm512_srai_epi32(
            _mm512_add_epi32(_mm512_min_epi32(_mm512_max_epi32(u, minU), maxU), half), 9);
        __m512i pv = _mm512_srai_epi32(
            _mm512_add_epi32(_mm512_min_epi32(_mm512_max_epi32(v, minV), maxV), half), 9);
        __m512i x0 = _mm512_srai_epi32(pu, 7);
        __m512i y0 = _mm512_srai_epi32(pv, 7);
        __m512i wx = _mm512_and_si512(pu, fraction);
        __m512i wy = _mm512_and_si512(pv, fraction);
        __mmask16 edgeX = _mm512_cmpeq_epi32_mask(x0, lastX);
        x0 = _mm512_mask_sub_epi32(x0, edgeX, x0, one);
        wx = _mm512_mask_mov_epi32(wx, edgeX, full);
        __mmask16 oneRow = _mm512_cmpeq_epi32_mask(wy, zero);
        __m512i index = _mm512_add_epi32(_mm512_mullo_epi32(y0, stride), x0);
        __m512i below = _mm512_mask_add_epi32(index, __mmask16(~oneRow), index, stride);
        __m512i xPairs = _mm512_or_si512(_mm512_sub_epi32(full, wx), _mm512_slli_epi32(wx, 16));
        __m512i yBytes = _mm512_or_si512(_mm512_sub_epi32(full, wy), _mm512_slli_epi32(wy, 8));
        yBytes = _mm512_or_si512(yBytes, _mm512_slli_epi32(yBytes, 16));
        yBytes = _mm512_mask_mov_epi32(yBytes, oneRow, evenRows);
        u = _mm512_add_epi32(u, stepU);
        v = _mm512_add_epi32(v, stepV);

        // The taps run monotonically along the line: the first and last pixels bound them.
        // They are worked out again in scalar registers, so that the loads below need not wait
        // for the vector lanes.
        const int64_t uFirst = line.u + int64_t(i) * line.du;
        const int64_t vFirst = line.v + int64_t(i) * line.dv;
        const int32_t xFirst = ColumnTap(uFirst, line);
        const int32_t xLast = ColumnTap(uFirst + 15 * line.du, line);
        const int32_t yFirst = RowTap(vFirst, line);
        const int32_t yLast = RowTap(vFirst + 15 * line.dv, line);
        const int32_t xLow = xFirst < xLast ? xFirst : xLast;
        const int32_t yLow = yFirst < yLast ? yFirst : yLast;
        const bool stretches = (xFirst < xLast ? xLast - xFirst : xFirst - xLast) <= stretchSpan &&
                               (yFirst < yLast ? yLast - yFirst : yFirst - yLast) <= 1;
        __m512i pairs[2][2];  // [top, bottom][pixels 0-7, 8-15], as (left, right) tap pairs
        if (stretches) {
            // Rows yLow .. yLow + 2 from column xLow on; columns past the last are not read
            // (no pair uses them), and a row past the last is only ever taken with weight 0.
            const int32_t valid = line.maxX + 1 - xLow;
            const bool whole = valid >= 32;
            const uint32_t columns = whole ? ~0u : (1u << valid) - 1;
            const __mmask16 low = __mmask16(columns);
            const __mmask16 high = __mmask16(columns >> 16);
            const __m512i relative = _mm512_sub_epi32(x0, _mm512_set1_epi32(xLow));
            const __m512i at[2] = {
                _mm512_add_epi32(_mm512_permutexvar_epi32(pairLanesLow, relative), rightTap),
                _mm512_add_epi32(_mm512_permutexvar_epi32(pairLanesHigh, relative), rightTap)};
            // The next target row reads these rows again and the one below them: fetch that
            // one now, as the slanting reads leave the processor nothing to predict.
            {
                const int32_t y = yLow + 3 < line.maxY ? yLow + 3 : line.maxY;
                const char* ahead =
                    reinterpret_cast<const char*>(line.pixels + y * line.stride + xLow);
                _mm_prefetch(ahead, _MM_HINT_T0);
                _mm_prefetch(ahead + 64, _MM_HINT_T0);
                _mm_prefetch(ahead + 127, _MM_HINT_T0);
            }
            __m512i rows[3][2];
#pragma GCC unroll 4
            for (int r = 0; r < 3; ++r) {
                const int32_t y = yLow + r < line.maxY ? yLow + r : line.maxY;
                const uint32_t* from = line.pixels + y * line.stride + xLow;
                const __m512i first16 =
                    whole ? _mm512_loadu_si512(from) : _mm512_maskz_loadu_epi32(low, from);
                const __m512i next16 = whole ? _mm512_loadu_si512(from + 16)
                                             : _mm512_maskz_loadu_epi32(high, from + 16);
                rows[r][0] = _mm512_permutex2var_epi32(first16, at[0], next16);
                rows[r][1] = _mm512_permutex2var_epi32(first16, at[1], next16);
            }
            // Per pixel: the upper tap row is yLow or yLow + 1, the lower one the row after it,
            // or the upper row again where its weight is 0 (as `below` above).
            const __mmask16 second = _mm512_cmpgt_epi32_mask(y0, _mm512_set1_epi32(yLow));
#pragma GCC unroll 4
            for (int q = 0; q < 2; ++q) {
                const __mmask8 lower = __mmask8(second >> (8 * q));
                const __mmask8 same = __mmask8(oneRow >> (8 * q));
                pairs[0][q] = _mm512_mask_blend_epi64(lower, rows[0][q], rows[1][q]);
                pairs[1][q] = _mm512_mask_blend_epi64(
                    same, _mm512_mask_blend_epi64(lower, rows[1][q], rows[2][q]), pairs[0][q]);
            }
        } else {
#pragma GCC unroll 4
            for (int q = 0; q < 2; ++q) {
                __m256i at =
                    q == 0 ? _mm512_castsi512_si256(index) : _mm512_extracti64x4_epi64(index, 1);
                __m256i atBelow =
                    q == 0 ? _mm512_castsi512_si256(below) : _mm512_extracti64x4_epi64(below, 1);
                pairs[0][q] = _mm512_i32gather_epi64(at, base, 4);
                pairs[1][q] = _mm512_i32gather_epi64(atBelow, base, 4);
            }
        }

        __m512i octets[2];
#pragma GCC unroll 4
        for (int q = 0; q < 2; ++q) {
            __m512i top = _mm512_shuffle_epi8(pairs[0][q], byChannel);
            __m512i bottom = _mm512_shuffle_epi8(pairs[1][q], byChannel);
            // Quarters hold pixels 8q + (0, 2, 4, 6) in the first, 8q + (1, 3, 5, 7) in the
            // second.
            __m512i first = _mm512_unpacklo_epi8(top, bottom);
            __m512i second = _mm512_unpackhi_epi8(top, bottom);
            __m512i sums[2];
#pragma GCC unroll 4
            for (int k = 0; k < 2; ++k) {
                __m512i across = _mm512_maddubs_epi16(
                    k == 0 ? first : second, _mm512_permutexvar_epi32(spread[2 * q + k], yBytes));
                __m512i wxPair = _mm512_permutexvar_epi32(spread[2 * q + k], xPairs);
                sums[k] = _mm512_srai_epi32(
                    _mm512_add_epi32(_mm512_madd_epi16(across, wxPair), round), 14);
            }
            // Quarter j holds pixels 8q + 2j and 8q + 2j + 1 after packing; gather them in order.
            __m512i packed = _mm512_packs_epi32(sums[0], sums[1]);
            packed = _mm512_packus_epi16(packed, packed);
            octets[q] = _mm512_permutexvar_epi32(inOrder, packed);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm512_castsi512_si256(octets[0]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 8),
                            _mm512_castsi512_si256(octets[1]));
    }
    if (i < count) {
        LinearLine rest = line;
        rest.u = line.u + int64_t(i) * line.du;
        rest.v = line.v + int64_t(i) * line.dv;
        LinearLineAvx2(out + i, rest, count - i);
    }
}

}  // namespace glimmerbox::simd
