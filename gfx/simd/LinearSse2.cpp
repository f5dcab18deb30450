// SSE2 forms of the linear filter. Weights are in 1/128, so every partial sum fits the 16-bit
// and 32-bit lanes the multiply-add instructions give: a channel times a weight is at most
// 255 * 128, and the sum over both directions at most 255 * 128 * 128.

#include <emmintrin.h>

#include "gfx/simd/SimdKernels.h"

namespace glimmerbox::simd {

namespace {

// Only the low lane holds the pixel; the other three are zero, so an unpack of two such loads
// leaves zeros above their eight bytes.
inline __m128i LoadPixel(const uint32_t* p) {
    return _mm_cvtsi32_si128(int32_t(*p));
}

// Weight pair (128 - w, w) repeated in every 32-bit lane, for _mm_madd_epi16.
inline __m128i WeightPair(int32_t w) {
    // Low half 128 - w, high half w, so _mm_madd_epi16 on (left, right) 16-bit pairs gives left *
    // (128 - w) + right * w per lane. For w = 32, a lane holds 96 | 32 << 16.
    return _mm_set1_epi32(int32_t(uint32_t(128 - w) | uint32_t(w) << 16));
}

inline int64_t Clamp(int64_t v, int64_t lo, int64_t hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

// Two pixels per step: each pixel's interleaved bytes are widened to 16 bits, so one multiply-add
// gives its four channel sums. Packing two pixels' sums then stores eight 16-bit values. The right
// tap is read even when weights[i] is 0, so row[offsets[i] + 1] must exist.
void LinearRowHorizontalSse2(int16_t* out, const uint32_t* row, const int32_t* offsets,
                             const int16_t* weights, size_t count) {
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 2 <= count; i += 2) {
        // Bytes of the two taps interleaved per channel: b0 b1 g0 g1 r0 r1 a0 a1.
        __m128i a = _mm_unpacklo_epi8(LoadPixel(row + offsets[i]), LoadPixel(row + offsets[i] + 1));
        __m128i b =
            _mm_unpacklo_epi8(LoadPixel(row + offsets[i + 1]), LoadPixel(row + offsets[i + 1] + 1));
        __m128i sa = _mm_madd_epi16(_mm_unpacklo_epi8(a, zero), WeightPair(weights[i]));
        __m128i sb = _mm_madd_epi16(_mm_unpacklo_epi8(b, zero), WeightPair(weights[i + 1]));
        // The sums stay scaled by 128, at most 32640, which the signed 16-bit pack keeps exactly.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_packs_epi32(sa, sb));
    }
    for (; i < count; ++i) {
        __m128i a = _mm_unpacklo_epi8(LoadPixel(row + offsets[i]), LoadPixel(row + offsets[i] + 1));
        __m128i sa = _mm_madd_epi16(_mm_unpacklo_epi8(a, zero), WeightPair(weights[i]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * i), _mm_packs_epi32(sa, sa));
    }
}

// Four pixels per step, each load taking two pixels' sums; unpacking top with bottom lines up
// (top, bottom) per channel. The total, at most 255 * 128 * 128, is scaled by 2^14, and adding
// 8192 rounds to nearest. Example: top 25600 and bottom 12800 at weight 64 give 2457600, which
// becomes 150.
void LinearRowVerticalSse2(uint32_t* out, const int16_t* top, const int16_t* bottom, int32_t weight,
                           size_t count) {
    const __m128i pair = WeightPair(weight);
    const __m128i round = _mm_set1_epi32(8192);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i t0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 4 * i));
        __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 4 * i));
        __m128i t1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 4 * i + 8));
        __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 4 * i + 8));
        __m128i s0 = _mm_srai_epi32(
            _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(t0, b0), pair), round), 14);
        __m128i s1 = _mm_srai_epi32(
            _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(t0, b0), pair), round), 14);
        __m128i s2 = _mm_srai_epi32(
            _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(t1, b1), pair), round), 14);
        __m128i s3 = _mm_srai_epi32(
            _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(t1, b1), pair), round), 14);
        // s0 .. s3 are pixels i .. i + 3, so the packs keep pixel order, and the unsigned byte
        // pack clamps each channel to 0..255.
        __m128i packed = _mm_packus_epi16(_mm_packs_epi32(s0, s1), _mm_packs_epi32(s2, s3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
    }
    for (; i < count; ++i) {
        __m128i t = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + 4 * i));
        __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom + 4 * i));
        __m128i s = _mm_srai_epi32(
            _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(t, b), pair), round), 14);
        s = _mm_packs_epi32(s, s);
        out[i] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(s, s)));
    }
}

// Uses the horizontal pass's interleave and multiply-add with the two rows as the two taps, four
// pixels per step. Results stay scaled by 128 for LinearGatherRowSse2.
void LinearBlendRowsSse2(int16_t* out, const uint32_t* top, const uint32_t* bottom, int32_t weight,
                         size_t count) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i pair = WeightPair(weight);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i));
        // Bytes of both rows interleaved per channel, then widened: (top, bottom) pairs.
        __m128i lo = _mm_unpacklo_epi8(t, b);
        __m128i hi = _mm_unpackhi_epi8(t, b);
        __m128i s0 = _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), pair);
        __m128i s1 = _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), pair);
        __m128i s2 = _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), pair);
        __m128i s3 = _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), pair);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_packs_epi32(s0, s1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i + 8), _mm_packs_epi32(s2, s3));
    }
    for (; i < count; ++i) {
        __m128i t = _mm_unpacklo_epi8(LoadPixel(top + i), LoadPixel(bottom + i));
        __m128i s = _mm_madd_epi16(_mm_unpacklo_epi8(t, zero), pair);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * i), _mm_packs_epi32(s, s));
    }
}

// A 16-byte load at sums + 4 * offsets[i] takes pixels o and o + 1; shifting by 8 bytes brings o +
// 1 under o, so the unpack pairs them per channel. Pixel o + 1 is read even at weight 0, so sums
// must reach one pixel past every offset.
void LinearGatherRowSse2(uint32_t* out, const int16_t* sums, const int32_t* offsets,
                         const uint32_t* weightPairs, size_t count) {
    const __m128i round = _mm_set1_epi32(8192);
    size_t i = 0;
    for (; i + 2 <= count; i += 2) {
        // The sums of columns o and o + 1 are eight neighbouring 16-bit values; pair them up
        // per channel.
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 4 * offsets[i]));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 4 * offsets[i + 1]));
        a = _mm_unpacklo_epi16(a, _mm_srli_si128(a, 8));
        b = _mm_unpacklo_epi16(b, _mm_srli_si128(b, 8));
        // Loads the two pixels' weight pairs; shuffle 0x00 broadcasts the first, 0x55 the second.
        __m128i pairs = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(weightPairs + i));
        __m128i sa = _mm_madd_epi16(a, _mm_shuffle_epi32(pairs, 0x00));
        __m128i sb = _mm_madd_epi16(b, _mm_shuffle_epi32(pairs, 0x55));
        sa = _mm_srai_epi32(_mm_add_epi32(sa, round), 14);
        sb = _mm_srai_epi32(_mm_add_epi32(sb, round), 14);
        __m128i packed = _mm_packs_epi32(sa, sb);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(packed, packed));
    }
    for (; i < count; ++i) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 4 * offsets[i]));
        a = _mm_unpacklo_epi16(a, _mm_srli_si128(a, 8));
        __m128i s = _mm_madd_epi16(a, _mm_set1_epi32(int32_t(weightPairs[i])));
        s = _mm_srai_epi32(_mm_add_epi32(s, round), 14);
        s = _mm_packs_epi32(s, s);
        out[i] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(s, s)));
    }
}

// A position in 1/65536 pixel is clamped, then (p + 256) >> 9 rounds it to 1/128 pixel. The bits
// above the low seven give the tap, and the low seven give the weight of the next tap. Example: u
// = 347341 (5.3 pixels) gives 347597 >> 9 = 678, so x0 = 5 and wx = 38.
void LinearLineSse2(uint32_t* out, const LinearLine& line, size_t count) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(8192);
    const int64_t minU = int64_t(line.minX) << 16;
    const int64_t maxU = int64_t(line.maxX) << 16;
    const int64_t minV = int64_t(line.minY) << 16;
    const int64_t maxV = int64_t(line.maxY) << 16;
    int64_t u = line.u;
    int64_t v = line.v;
    for (size_t i = 0; i < count; ++i, u += line.du, v += line.dv) {
        int64_t pu = (Clamp(u, minU, maxU) + 256) >> 9;
        int64_t pv = (Clamp(v, minV, maxV) + 256) >> 9;
        int32_t x0 = int32_t(pu >> 7);
        int32_t y0 = int32_t(pv >> 7);
        int32_t wx = int32_t(pu & 127);
        int32_t wy = int32_t(pv & 127);
        // At the last column or row the second tap repeats the first. Clamping gives weight 0
        // there, since maxX << 16 maps to exactly maxX * 128, so no tap leaves the bounds.
        int32_t x1 = x0 < line.maxX ? x0 + 1 : x0;
        int32_t y1 = y0 < line.maxY ? y0 + 1 : y0;
        const uint32_t* r0 = line.pixels + y0 * line.stride;
        const uint32_t* r1 = line.pixels + y1 * line.stride;
        // Vertical first: per column, the rows' bytes interleaved and weighted by (128 - wy, wy).
        __m128i top = _mm_unpacklo_epi32(LoadPixel(r0 + x0), LoadPixel(r0 + x1));
        __m128i bottom = _mm_unpacklo_epi32(LoadPixel(r1 + x0), LoadPixel(r1 + x1));
        __m128i t = _mm_unpacklo_epi8(top, bottom);
        __m128i wyPair = WeightPair(wy);
        __m128i left = _mm_madd_epi16(_mm_unpacklo_epi8(t, zero), wyPair);
        __m128i right = _mm_madd_epi16(_mm_unpackhi_epi8(t, zero), wyPair);
        // Then across: the two columns' sums interleaved per channel.
        __m128i p = _mm_packs_epi32(left, right);
        // The left column's sums fill the low four 16-bit lanes and the right's the high four.
        // Shifting the right down and unpacking pairs them per channel for the horizontal
        // multiply-add.
        __m128i h = _mm_unpacklo_epi16(p, _mm_srli_si128(p, 8));
        __m128i s = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(h, WeightPair(wx)), round), 14);
        s = _mm_packs_epi32(s, s);
        out[i] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(s, s)));
    }
}

}  // namespace glimmerbox::simd
