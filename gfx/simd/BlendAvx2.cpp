// AVX2 form of the blend rule, eight pixels at a time, with the arithmetic of BlendSse2.cpp. The
// 256-bit unpack and pack instructions work within each 128-bit half, so pixels come out in the
// order they went in.

#include <immintrin.h>

#include "gfx/simd/SimdKernels.h"

namespace glimmerbox::simd {

// Returns how many pixels were written, always a multiple of eight and at most count; the last
// count % 8 pixels are left unwritten.
size_t BlendRowAvx2(uint32_t* out, const uint32_t* back, const uint32_t* front, size_t count,
                    uint32_t masterAlpha) {
    const __m256i zero = _mm256_setzero_si256();
    // A pixel's alpha byte is 0xFF exactly when OR-ing in this mask leaves the pixel unchanged.
    const __m256i alphaBits = _mm256_set1_epi32(int32_t(0xFF000000u));
    const __m256i master = _mm256_set1_epi32(int32_t(masterAlpha));
    const __m256i round = _mm256_set1_epi16(128);
    const __m256i scale = _mm256_set1_epi16(257);
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i opaque = _mm256_set1_epi32(255);
    // Opaque sources (every crossfade frame) all have the effective alpha of the master alpha.
    const __m256i masterWide = _mm256_set1_epi16(int16_t(masterAlpha));
    const __m256i masterRest = _mm256_sub_epi16(full, masterWide);
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(front + i));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(back + i));
        // Taken when all eight alpha bytes are 0xFF (all 32 movemask bits set). With masterAlpha
        // 255, the opaque store below gives the same pixels with less work.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_or_si256(f, alphaBits), f)) ==
                int(0xFFFFFFFF) &&
            masterAlpha != 255) {
            __m256i lo =
                _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(f, zero), masterWide),
                                 _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), masterRest));
            __m256i hi =
                _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(f, zero), masterWide),
                                 _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), masterRest));
            lo = _mm256_mulhi_epu16(_mm256_add_epi16(lo, round), scale);
            hi = _mm256_mulhi_epu16(_mm256_add_epi16(hi, round), scale);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
            continue;
        }
        // Effective alpha per pixel in the low half of each 32-bit lane.
        __m256i a = _mm256_mullo_epi16(_mm256_srli_epi32(f, 24), master);
        // Rounded division by 255: front alpha 128 with master 200 gives 25600, and (25600 + 128)
        // * 257 >> 16 = 100. The upper 16 bits of each lane get only 128, which mulhi turns back
        // to 0, so each 32-bit lane holds a alone for the 32-bit compares below.
        a = _mm256_mulhi_epu16(_mm256_add_epi16(a, round), scale);
        int transparent = _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, zero));
        if (transparent == int(0xFFFFFFFF)) {
            // When blending in place (out == back), the block already holds the result.
            if (out != back) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), b);
            }
            continue;
        }
        // With front alpha forced to 255, the alpha channel blends like the colours, to a + back
        // alpha * (255 - a) / 255.
        __m256i fs = _mm256_or_si256(f, alphaBits);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, opaque)) == int(0xFFFFFFFF)) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), fs);
            continue;
        }
        // a is copied into both 16-bit halves, and each lane is then doubled. Every channel word
        // of the pixels that unpacklo_epi8 and unpackhi_epi8 widen in each half thus meets that
        // pixel's own alpha.
        __m256i aa = _mm256_or_si256(a, _mm256_slli_epi32(a, 16));
        __m256i aLo = _mm256_unpacklo_epi32(aa, aa);
        __m256i aHi = _mm256_unpackhi_epi32(aa, aa);
        __m256i lo = _mm256_add_epi16(
            _mm256_mullo_epi16(_mm256_unpacklo_epi8(fs, zero), aLo),
            _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), _mm256_sub_epi16(full, aLo)));
        __m256i hi = _mm256_add_epi16(
            _mm256_mullo_epi16(_mm256_unpackhi_epi8(fs, zero), aHi),
            _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), _mm256_sub_epi16(full, aHi)));
        lo = _mm256_mulhi_epu16(_mm256_add_epi16(lo, round), scale);
        hi = _mm256_mulhi_epu16(_mm256_add_epi16(hi, round), scale);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}

}  // namespace glimmerbox::simd
