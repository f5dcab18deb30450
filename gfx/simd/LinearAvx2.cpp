// AVX2 forms of the linear filter's kernels (see LinearSse2.cpp for the arithmetic). Every
// result equals the SSE2 form's; the 256-bit unpack and pack instructions work within each
// 128-bit half, which the layouts below follow.

#include <immintrin.h>

#include "gfx/simd/SimdKernels.h"

namespace glimmerbox::simd {

namespace {

inline __m256i WeightPair256(int32_t w) {
    return _mm256_set1_epi32(int32_t(uint32_t(128 - w) | uint32_t(w) << 16));
}

}  // namespace

void LinearBlendRowsAvx2(int16_t* out, const uint32_t* top, const uint32_t* bottom, int32_t weight,
                         size_t count) {
    size_t i = 0;
    if (weight == 0) {
        // 128 * top, the one weight pair that does not fit the signed bytes used below.
        const __m256i zero = _mm256_setzero_si256();
        for (; i + 8 <= count; i += 8) {
            __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + i));
            t = _mm256_permute4x64_epi64(t, 0xD8);  // so that the unpacks keep pixel order
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i),
                                _mm256_slli_epi16(_mm256_unpacklo_epi8(t, zero), 7));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i + 16),
                                _mm256_slli_epi16(_mm256_unpackhi_epi8(t, zero), 7));
        }
    } else {
        // Weights 128 - w and w both fit a signed byte: one multiply-add of unsigned pixel
        // bytes by signed weight bytes gives each 16-bit sum (at most 255 * 128, no saturation).
        const __m256i weights =
            _mm256_set1_epi16(int16_t(uint16_t(128 - weight) | uint16_t(weight) << 8));
        for (; i + 8 <= count; i += 8) {
            __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + i));
            __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + i));
            t = _mm256_permute4x64_epi64(t, 0xD8);
            b = _mm256_permute4x64_epi64(b, 0xD8);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i),
                                _mm256_maddubs_epi16(_mm256_unpacklo_epi8(t, b), weights));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i + 16),
                                _mm256_maddubs_epi16(_mm256_unpackhi_epi8(t, b), weights));
        }
    }
    if (i < count) {
        LinearBlendRowsSse2(out + 4 * i, top + i, bottom + i, weight, count - i);
    }
}

void LinearGatherRowAvx2(uint32_t* out, const int16_t* sums, const int32_t* offsets,
                         const uint32_t* weightPairs, size_t count) {
    const __m256i round = _mm256_set1_epi32(8192);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256i spreadLow = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
    const __m256i spreadHigh = _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        // One output pixel per 128-bit half: pixels i and i + 1, then i + 2 and i + 3.
        __m256i ab = _mm256_inserti128_si256(
            _mm256_castsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 4 * offsets[i]))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 4 * offsets[i + 1])), 1);
        __m256i cd = _mm256_inserti128_si256(
            _mm256_castsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 4 * offsets[i + 2]))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 4 * offsets[i + 3])), 1);
        ab = _mm256_unpacklo_epi16(ab, _mm256_srli_si256(ab, 8));
        cd = _mm256_unpacklo_epi16(cd, _mm256_srli_si256(cd, 8));
        __m256i pairs = _mm256_castsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(weightPairs + i)));
        __m256i sab = _mm256_madd_epi16(ab, _mm256_permutevar8x32_epi32(pairs, spreadLow));
        __m256i scd = _mm256_madd_epi16(cd, _mm256_permutevar8x32_epi32(pairs, spreadHigh));
        sab = _mm256_srai_epi32(_mm256_add_epi32(sab, round), 14);
        scd = _mm256_srai_epi32(_mm256_add_epi32(scd, round), 14);
        // Halves hold (i, i + 2) and (i + 1, i + 3) after packing; put them back in order.
        __m256i packed = _mm256_packs_epi32(sab, scd);
        packed = _mm256_packus_epi16(packed, packed);
        packed = _mm256_permutevar8x32_epi32(packed, order);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(packed));
    }
    if (i < count) {
        LinearGatherRowSse2(out + i, sums, offsets + i, weightPairs + i, count - i);
    }
}

void LinearRowVerticalAvx2(uint32_t* out, const int16_t* top, const int16_t* bottom, int32_t weight,
                           size_t count) {
    const __m256i pair = WeightPair256(weight);
    const __m256i round = _mm256_set1_epi32(8192);
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i t0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + 4 * i));
        __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + 4 * i));
        __m256i t1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + 4 * i + 16));
        __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + 4 * i + 16));
        __m256i s0 = _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(t0, b0), pair), round), 14);
        __m256i s1 = _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(t0, b0), pair), round), 14);
        __m256i s2 = _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(t1, b1), pair), round), 14);
        __m256i s3 = _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(t1, b1), pair), round), 14);
        // Per half: s0 holds pixel 0 (and 2 in the upper half), s1 pixel 1 (and 3); packing
        // the pairs keeps pixels 0-1 | 2-3 and 4-5 | 6-7 in their halves.
        __m256i lo = _mm256_packs_epi32(s0, s1);
        __m256i hi = _mm256_packs_epi32(s2, s3);
        __m256i packed = _mm256_packus_epi16(lo, hi);
        packed = _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), packed);
    }
    if (i < count) {
        LinearRowVerticalSse2(out + i, top + 4 * i, bottom + 4 * i, weight, count - i);
    }
}

void LinearLineAvx2(uint32_t* out, const LinearLine& line, size_t count) {
    // Positions of the whole line must fit 32-bit lanes: they do when the source is under
    // 32768 pixels each way and every position is inside it, as the callers guarantee for
    // the pixels they ask for; the last position is checked too.
    const int64_t limit = int64_t(1) << 30;
    int64_t lastU = line.u + int64_t(count) * line.du;
    int64_t lastV = line.v + int64_t(count) * line.dv;
    if (count < 8 || line.maxX <= line.minX || line.maxX >= 32767 || line.maxY >= 32767 ||
        line.minX < 0 || line.minY < 0 || line.minY > line.maxY ||
        (int64_t(line.maxY) + 1) * line.stride >= (int64_t(1) << 31) || line.u < -limit ||
        line.u > limit || line.v < -limit || line.v > limit || lastU < -limit || lastU > limit ||
        lastV < -limit || lastV > limit) {
        LinearLineSse2(out, line, count);
        return;
    }
    const __m256i round = _mm256_set1_epi32(8192);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i minU = _mm256_set1_epi32(line.minX << 16);
    const __m256i maxU = _mm256_set1_epi32(line.maxX << 16);
    const __m256i minV = _mm256_set1_epi32(line.minY << 16);
    const __m256i maxV = _mm256_set1_epi32(line.maxY << 16);
    const __m256i lastX = _mm256_set1_epi32(line.maxX);
    const __m256i stride = _mm256_set1_epi32(int32_t(line.stride));
    const __m256i half = _mm256_set1_epi32(256);
    const __m256i fraction = _mm256_set1_epi32(127);
    const __m256i full = _mm256_set1_epi32(128);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i evenRows = _mm256_set1_epi32(0x40404040);
    const int32_t du = int32_t(line.du);
    const int32_t dv = int32_t(line.dv);
    __m256i u = _mm256_add_epi32(_mm256_set1_epi32(int32_t(line.u)),
                                 _mm256_mullo_epi32(lanes, _mm256_set1_epi32(du)));
    __m256i v = _mm256_add_epi32(_mm256_set1_epi32(int32_t(line.v)),
                                 _mm256_mullo_epi32(lanes, _mm256_set1_epi32(dv)));
    const __m256i stepU = _mm256_set1_epi32(int32_t(uint32_t(du) * 8u));
    const __m256i stepV = _mm256_set1_epi32(int32_t(uint32_t(dv) * 8u));
    // Broadcasts of lanes (k, k + 2) of a vector into the two halves, for k = 0, 1, 4, 5.
    const __m256i spread[4] = {
        _mm256_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2), _mm256_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3),
        _mm256_setr_epi32(4, 4, 4, 4, 6, 6, 6, 6), _mm256_setr_epi32(5, 5, 5, 5, 7, 7, 7, 7)};
    const __m256i inOrder = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
    const __m256i byChannel =
        _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2, 6, 3,
                         7, 8, 12, 9, 13, 10, 14, 11, 15);
    const long long* base = reinterpret_cast<const long long*>(line.pixels);
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        // Taps and weights of eight pixels at once, as LinearSample.h's TapsAt computes them. A
        // column tap on the last column becomes (last - 1, last) with the weight 128. Rows are
        // blended with a multiply-add of bytes, whose signed weights stop at 127: a row weight
        // of 0 (always so on the last row) takes the upper row twice at 64 and 64 instead.
        __m256i pu = _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_min_epi32(_mm256_max_epi32(u, minU), maxU), half), 9);
        __m256i pv = _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_min_epi32(_mm256_max_epi32(v, minV), maxV), half), 9);
        __m256i x0 = _mm256_srai_epi32(pu, 7);
        __m256i y0 = _mm256_srai_epi32(pv, 7);
        __m256i wx = _mm256_and_si256(pu, fraction);
        __m256i wy = _mm256_and_si256(pv, fraction);
        __m256i edgeX = _mm256_cmpeq_epi32(x0, lastX);
        x0 = _mm256_add_epi32(x0, edgeX);
        wx = _mm256_or_si256(wx, _mm256_and_si256(edgeX, full));
        __m256i oneRow = _mm256_cmpeq_epi32(wy, zero);
        __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(y0, stride), x0);
        __m256i below = _mm256_add_epi32(index, _mm256_andnot_si256(oneRow, stride));
        __m256i xPairs = _mm256_or_si256(_mm256_sub_epi32(full, wx), _mm256_slli_epi32(wx, 16));
        // Byte weights (128 - wy, wy) in each 16-bit half of a lane.
        __m256i yBytes = _mm256_or_si256(_mm256_sub_epi32(full, wy), _mm256_slli_epi32(wy, 8));
        yBytes = _mm256_or_si256(yBytes, _mm256_slli_epi32(yBytes, 16));
        yBytes = _mm256_blendv_epi8(yBytes, evenRows, oneRow);
        u = _mm256_add_epi32(u, stepU);
        v = _mm256_add_epi32(v, stepV);

        __m256i quads[2];
        // Unrolled on request, so that the vectors of these short loops stay in registers.
#pragma GCC unroll 4
        for (int q = 0; q < 2; ++q) {
            // Both taps of a row are one 64-bit load: pixels 4q .. 4q + 3, upper and lower row.
            __m128i at =
                q == 0 ? _mm256_castsi256_si128(index) : _mm256_extracti128_si256(index, 1);
            __m128i atBelow =
                q == 0 ? _mm256_castsi256_si128(below) : _mm256_extracti128_si256(below, 1);
            // Each tap pair's bytes regrouped by channel (b0 b1 g0 g1 r0 r1 a0 a1), so that the
            // row blend below leaves the two columns' sums side by side for the column blend.
            __m256i top = _mm256_shuffle_epi8(_mm256_i32gather_epi64(base, at, 4), byChannel);
            __m256i bottom =
                _mm256_shuffle_epi8(_mm256_i32gather_epi64(base, atBelow, 4), byChannel);
            // Halves hold pixels (4q, 4q + 2) in the first, (4q + 1, 4q + 3) in the second:
            // the bytes of both rows interleaved.
            __m256i first = _mm256_unpacklo_epi8(top, bottom);
            __m256i second = _mm256_unpackhi_epi8(top, bottom);
            __m256i sums[2];
#pragma GCC unroll 4
            for (int k = 0; k < 2; ++k) {
                // Down the columns (16-bit sums, at most 255 * 128, the columns' sums of each
                // channel side by side), then across.
                __m256i across =
                    _mm256_maddubs_epi16(k == 0 ? first : second,
                                         _mm256_permutevar8x32_epi32(yBytes, spread[2 * q + k]));
                __m256i wxPair = _mm256_permutevar8x32_epi32(xPairs, spread[2 * q + k]);
                sums[k] = _mm256_srai_epi32(
                    _mm256_add_epi32(_mm256_madd_epi16(across, wxPair), round), 14);
            }
            // Halves (4q, 4q + 1) and (4q + 2, 4q + 3) after packing; put them in order.
            __m256i packed = _mm256_packs_epi32(sums[0], sums[1]);
            packed = _mm256_packus_epi16(packed, packed);
            quads[q] = _mm256_permutevar8x32_epi32(packed, inOrder);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(quads[0]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm256_castsi256_si128(quads[1]));
    }
    if (i < count) {
        LinearLine rest = line;
        rest.u = line.u + int64_t(i) * line.du;
        rest.v = line.v + int64_t(i) * line.dv;
        LinearLineSse2(out + i, rest, count - i);
    }
}

}  // namespace glimmerbox::simd

namespace glimmerbox::simd {

void AreaColumnsAvx2(uint32_t* sums, const uint8_t* const* rows, const uint32_t* weights,
                     size_t rowCount, size_t byteCount) {
    size_t k = 0;
    // 32 bytes at a time, down all the rows, in four registers of eight sums.
    for (; k + 32 <= byteCount; k += 32) {
        __m256i s0 = _mm256_setzero_si256();
        __m256i s1 = _mm256_setzero_si256();
        __m256i s2 = _mm256_setzero_si256();
        __m256i s3 = _mm256_setzero_si256();
        for (size_t r = 0; r < rowCount; ++r) {
            const __m256i w = _mm256_set1_epi32(int32_t(weights[r]));
            const uint8_t* p = rows[r] + k;
            __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
            s0 = _mm256_add_epi32(s0, _mm256_mullo_epi32(w, _mm256_cvtepu8_epi32(lo)));
            s1 = _mm256_add_epi32(
                s1, _mm256_mullo_epi32(w, _mm256_cvtepu8_epi32(_mm_srli_si128(lo, 8))));
            s2 = _mm256_add_epi32(s2, _mm256_mullo_epi32(w, _mm256_cvtepu8_epi32(hi)));
            s3 = _mm256_add_epi32(
                s3, _mm256_mullo_epi32(w, _mm256_cvtepu8_epi32(_mm_srli_si128(hi, 8))));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + k), s0);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + k + 8), s1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + k + 16), s2);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + k + 24), s3);
    }
    for (; k < byteCount; ++k) {
        uint32_t sum = 0;
        for (size_t r = 0; r < rowCount; ++r) {
            sum += weights[r] * rows[r][k];
        }
        sums[k] = sum;
    }
}

void AreaRowAvx2(uint32_t* out, const uint32_t* sums, const int32_t* firsts, const int32_t* counts,
                 const uint32_t* weights, size_t count) {
    const __m128i round = _mm_set1_epi32(1 << 23);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t* pixel = sums + 4 * size_t(firsts[i]);
        __m128i sum = round;
        for (int32_t t = 0; t < counts[i]; ++t) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel + 4 * t));
            sum = _mm_add_epi32(sum, _mm_mullo_epi32(v, _mm_set1_epi32(int32_t(*weights++))));
        }
        sum = _mm_srli_epi32(sum, 24);
        sum = _mm_packus_epi32(sum, sum);
        sum = _mm_packus_epi16(sum, sum);
        out[i] = uint32_t(_mm_cvtsi128_si32(sum));
    }
}

}  // namespace glimmerbox::simd
