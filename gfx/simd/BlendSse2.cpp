// SSE2 forms of the blend rule. Per 16-bit lane, x = s * a + d * (255 - a) is at most 255 * 255,
// and (x + 127) / 255 equals ((x + 128) * 257) >> 16 for every such x, which mulhi computes.

#include <emmintrin.h>

#include "gfx/simd/SimdKernels.h"

namespace glimmerbox::simd {

size_t BlendRowSse2(uint32_t* out, const uint32_t* back, const uint32_t* front, size_t count,
                    uint32_t masterAlpha) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaBits = _mm_set1_epi32(int32_t(0xFF000000u));
    const __m128i master = _mm_set1_epi32(int32_t(masterAlpha));
    // For front 200, back 100 and a 128: x = 38300, and ((38300 + 128) * 257) >> 16 = 150.
    const __m128i round = _mm_set1_epi16(128);
    const __m128i scale = _mm_set1_epi16(257);
    const __m128i full = _mm_set1_epi16(255);
    const __m128i opaque = _mm_set1_epi32(255);
    // Opaque sources (every crossfade frame) all have the effective alpha of the master alpha.
    const __m128i masterWide = _mm_set1_epi16(int16_t(masterAlpha));
    const __m128i masterRest = _mm_sub_epi16(full, masterWide);
    size_t i = 0;
    // Four pixels per pass. The last count % 4 pixels are left unwritten, and the returned i marks
    // where they start.
    for (; i + 4 <= count; i += 4) {
        __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(front + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(back + i));
        // All four alpha bytes are 0xFF (all 16 movemask bits set) and masterAlpha is below 255,
        // so every pixel blends with the same pair of weights.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(f, alphaBits), f)) == 0xFFFF &&
            masterAlpha != 255) {
            // Sums reach at most 65025, which fits an unsigned 16-bit lane. mullo and add wrap
            // only as signed values, and mulhi_epu16 reads them as unsigned.
            __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(f, zero), masterWide),
                                       _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), masterRest));
            __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(f, zero), masterWide),
                                       _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), masterRest));
            lo = _mm_mulhi_epu16(_mm_add_epi16(lo, round), scale);
            hi = _mm_mulhi_epu16(_mm_add_epi16(hi, round), scale);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
            continue;
        }
        // Effective alpha per pixel in the low half of each 32-bit lane.
        __m128i a = _mm_mullo_epi16(_mm_srli_epi32(f, 24), master);
        // a is the rounded front alpha * masterAlpha / 255, where 255 * 255 becomes 255. It stays
        // in 0..255 in the low 16 bits, so the 32-bit compares test it directly.
        a = _mm_mulhi_epu16(_mm_add_epi16(a, round), scale);
        int transparent = _mm_movemask_epi8(_mm_cmpeq_epi32(a, zero));
        // Every pixel is fully transparent, so the result is back, and no store is needed when out
        // is back.
        if (transparent == 0xFFFF) {
            if (out != back) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), b);
            }
            continue;
        }
        __m128i fs = _mm_or_si128(f, alphaBits);
        // Every pixel is fully opaque after the master alpha, so the result is front with its
        // alpha byte set to 255.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, opaque)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), fs);
            continue;
        }
        __m128i aa = _mm_or_si128(a, _mm_slli_epi32(a, 16));
        // unpacklo_epi32 doubles lanes 0 and 1, giving alpha words aligned with the channel words
        // of pixels 0 and 1 from unpacklo_epi8. unpackhi does the same for pixels 2 and 3.
        __m128i aLo = _mm_unpacklo_epi32(aa, aa);
        __m128i aHi = _mm_unpackhi_epi32(aa, aa);
        __m128i lo =
            _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(fs, zero), aLo),
                          _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), _mm_sub_epi16(full, aLo)));
        __m128i hi =
            _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(fs, zero), aHi),
                          _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), _mm_sub_epi16(full, aHi)));
        lo = _mm_mulhi_epu16(_mm_add_epi16(lo, round), scale);
        hi = _mm_mulhi_epu16(_mm_add_epi16(hi, round), scale);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
    return i;
}

}  // namespace glimmerbox::simd
