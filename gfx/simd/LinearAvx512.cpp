// AVX-512 form of the affine sampling kernel (LinearLineAvx2 sixteen pixels at a time, with the
// same results). The 512-bit unpack, pack and byte-shuffle instructions work within each
// 128-bit quarter, which the layout follows: one pixel per quarter while it is computed.

// GCC 12 warns about the placeholder operand inside its own AVX-512 intrinsics.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <immintrin.h>

#include "gfx/simd/SimdKernels.h"

namespace glimmerbox::simd {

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

        __m512i octets[2];
        for (int q = 0; q < 2; ++q) {
            __m256i at =
                q == 0 ? _mm512_castsi512_si256(index) : _mm512_extracti64x4_epi64(index, 1);
            __m256i atBelow =
                q == 0 ? _mm512_castsi512_si256(below) : _mm512_extracti64x4_epi64(below, 1);
            __m512i top = _mm512_shuffle_epi8(_mm512_i32gather_epi64(at, base, 4), byChannel);
            __m512i bottom =
                _mm512_shuffle_epi8(_mm512_i32gather_epi64(atBelow, base, 4), byChannel);
            // Quarters hold pixels 8q + (0, 2, 4, 6) in the first, 8q + (1, 3, 5, 7) in the
            // second.
            __m512i first = _mm512_unpacklo_epi8(top, bottom);
            __m512i second = _mm512_unpackhi_epi8(top, bottom);
            __m512i sums[2];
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
