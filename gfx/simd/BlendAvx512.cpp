// AVX-512 form of the blend rule, sixteen pixels at a time, with the arithmetic of
// BlendSse2.cpp. The 512-bit unpack and pack instructions work within each 128-bit quarter, so
// pixels come out in the order they went in.

// GCC 12 warns about the placeholder operand inside its own AVX-512 intrinsics.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <immintrin.h>

#include "gfx/simd/SimdKernels.h"

namespace glimmerbox::simd {

size_t BlendRowAvx512(uint32_t* out, const uint32_t* back, const uint32_t* front, size_t count,
                      uint32_t masterAlpha) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i alphaBits = _mm512_set1_epi32(int32_t(0xFF000000u));
    const __m512i master = _mm512_set1_epi32(int32_t(masterAlpha));
    const __m512i round = _mm512_set1_epi16(128);
    const __m512i scale = _mm512_set1_epi16(257);
    const __m512i full = _mm512_set1_epi16(255);
    const __m512i opaque = _mm512_set1_epi32(255);
    // Opaque sources (every crossfade frame) all have the effective alpha of the master alpha.
    const __m512i masterWide = _mm512_set1_epi16(int16_t(masterAlpha));
    const __m512i masterRest = _mm512_sub_epi16(full, masterWide);
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        __m512i f = _mm512_loadu_si512(reinterpret_cast<const __m512i*>(front + i));
        __m512i b = _mm512_loadu_si512(reinterpret_cast<const __m512i*>(back + i));
        if (_mm512_cmpneq_epi32_mask(_mm512_or_si512(f, alphaBits), f) == 0 && masterAlpha != 255) {
            __m512i lo =
                _mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpacklo_epi8(f, zero), masterWide),
                                 _mm512_mullo_epi16(_mm512_unpacklo_epi8(b, zero), masterRest));
            __m512i hi =
                _mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpackhi_epi8(f, zero), masterWide),
                                 _mm512_mullo_epi16(_mm512_unpackhi_epi8(b, zero), masterRest));
            lo = _mm512_mulhi_epu16(_mm512_add_epi16(lo, round), scale);
            hi = _mm512_mulhi_epu16(_mm512_add_epi16(hi, round), scale);
            _mm512_storeu_si512(reinterpret_cast<__m512i*>(out + i), _mm512_packus_epi16(lo, hi));
            continue;
        }
        // Effective alpha per pixel in the low half of each 32-bit lane.
        __m512i a = _mm512_mullo_epi16(_mm512_srli_epi32(f, 24), master);
        a = _mm512_mulhi_epu16(_mm512_add_epi16(a, round), scale);
        if (_mm512_cmpneq_epi32_mask(a, zero) == 0) {
            if (out != back) {
                _mm512_storeu_si512(reinterpret_cast<__m512i*>(out + i), b);
            }
            continue;
        }
        __m512i fs = _mm512_or_si512(f, alphaBits);
        if (_mm512_cmpneq_epi32_mask(a, opaque) == 0) {
            _mm512_storeu_si512(reinterpret_cast<__m512i*>(out + i), fs);
            continue;
        }
        __m512i aa = _mm512_or_si512(a, _mm512_slli_epi32(a, 16));
        __m512i aLo = _mm512_unpacklo_epi32(aa, aa);
        __m512i aHi = _mm512_unpackhi_epi32(aa, aa);
        __m512i lo = _mm512_add_epi16(
            _mm512_mullo_epi16(_mm512_unpacklo_epi8(fs, zero), aLo),
            _mm512_mullo_epi16(_mm512_unpacklo_epi8(b, zero), _mm512_sub_epi16(full, aLo)));
        __m512i hi = _mm512_add_epi16(
            _mm512_mullo_epi16(_mm512_unpackhi_epi8(fs, zero), aHi),
            _mm512_mullo_epi16(_mm512_unpackhi_epi8(b, zero), _mm512_sub_epi16(full, aHi)));
        lo = _mm512_mulhi_epu16(_mm512_add_epi16(lo, round), scale);
        hi = _mm512_mulhi_epu16(_mm512_add_epi16(hi, round), scale);
        _mm512_storeu_si512(reinterpret_cast<__m512i*>(out + i), _mm512_packus_epi16(lo, hi));
    }
    return i;
}

}  // namespace glimmerbox::simd
