/*
 * Picks the vector instruction level once per process and runs blended or copied rows through it,
 * with whole frames split over rows by DrawRowsInParallel. BlendRowAt chains the kernels from
 * widest to narrowest: each vector kernel returns how many pixels it handled, the next one starts
 * after them, and the scalar loop takes whatever is left. BlendFrames and AssignTwice size their
 * outputs first and only then hand row ranges to the parallel driver. Its lambda may run on two
 * threads at once, each on its own rows, so nothing is resized inside it.
 */
#include "gfx/PixelKernels.h"

#include <algorithm>

#include "gfx/RowParallel.h"
#include "gfx/simd/SimdKernels.h"

namespace glimmerbox {

namespace {

// Without GLIMMERBOX_X86_SIMD no processor is probed, and every row runs the scalar loop.
SimdLevel DetectSimdLevel() {
#if defined(GLIMMERBOX_X86_SIMD)
    __builtin_cpu_init();
    // Avx512 needs both F and BW; a processor with only F falls to the AVX2 check.
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512f")) {
        return SimdLevel::Avx512;
    }
    if (__builtin_cpu_supports("avx2")) {
        return SimdLevel::Avx2;
    }
    return SimdLevel::Sse2;
#else
    return SimdLevel::Scalar;
#endif
}

void BlendRowScalar(Color32* out, const Color32* back, const Color32* front, size_t count,
                    uint8_t masterAlpha) {
    for (size_t i = 0; i < count; ++i) {
        out[i] = BlendPixel(front[i], back[i], masterAlpha);
    }
}

}  // namespace

SimdLevel BestSimdLevel() {
    // A function-local static, so detection runs once and its first initialisation is thread-safe.
    static const SimdLevel level = DetectSimdLevel();
    return level;
}

void BlendRowAt(SimdLevel level, Color32* out, const Color32* back, const Color32* front,
                size_t count, uint8_t masterAlpha) {
    size_t done = 0;
#if defined(GLIMMERBOX_X86_SIMD)
    // These are separate ifs, not else-ifs: each narrower kernel continues from `done` on what the
    // wider ones left, and the scalar loop finishes the tail, so any count works at any level.
    if (level == SimdLevel::Avx512) {
        done = simd::BlendRowAvx512(out, back, front, count, masterAlpha);
    }
    if (level >= SimdLevel::Avx2) {
        done +=
            simd::BlendRowAvx2(out + done, back + done, front + done, count - done, masterAlpha);
    }
    if (level >= SimdLevel::Sse2) {
        done +=
            simd::BlendRowSse2(out + done, back + done, front + done, count - done, masterAlpha);
    }
#else
    (void)level;
#endif
    BlendRowScalar(out + done, back + done, front + done, count - done, masterAlpha);
}

void BlendRow(Color32* out, const Color32* back, const Color32* front, size_t count,
              uint8_t masterAlpha) {
    // A master alpha of 0 makes the result a copy of back, done without the kernels; in place (out
    // == back) nothing is written at all.
    if (masterAlpha == 0) {
        if (out != back) {
            std::copy(back, back + count, out);
        }
        return;
    }
    BlendRowAt(BestSimdLevel(), out, back, front, count, masterAlpha);
}

void BlendFrames(Bitmap32& out, const Bitmap32& back, const Bitmap32& front, uint8_t masterAlpha) {
    // Frames of different sizes are left alone: nothing is written and out keeps its size.
    if (back.Width() != front.Width() || back.Height() != front.Height()) {
        return;
    }
    // When out is back it already has the right size, so it is resized only as a separate picture.
    if (&out != &back && (out.Width() != back.Width() || out.Height() != back.Height())) {
        out.SetSize(back.Width(), back.Height());
    }
    // A crossfade reads two frames and writes a third: two cores between them move it sooner.
    Color32* to = out.Pixels().data();
    const Color32* under = back.Pixels().data();
    const Color32* over = front.Pixels().data();
    const size_t width = size_t(back.Width());
    // Rows are contiguous, so the range [first, last) is the pixels from first * width, (last -
    // first) * width of them, blended as one long row.
    DrawRowsInParallel(back.Height(), int64_t(back.Pixels().size()) * kBlendWorkPerPixel,
                       [&](int32_t first, int32_t last) {
                           const size_t at = size_t(first) * width;
                           BlendRow(to + at, under + at, over + at, size_t(last - first) * width,
                                    masterAlpha);
                       });
}

void AssignTwice(Bitmap32& first, Bitmap32& second, const Bitmap32& source) {
    for (Bitmap32* copy : {&first, &second}) {
        // Reallocated only when the size differs, so a reused copy of the same size keeps its
        // pixel block.
        if (copy->Width() != source.Width() || copy->Height() != source.Height()) {
            copy->SetSize(source.Width(), source.Height());
        }
    }
    Color32* one = first.Pixels().data();
    Color32* two = second.Pixels().data();
    const Color32* from = source.Pixels().data();
    const size_t width = size_t(source.Width());
    // One read and two writes: counted as two copies.
    DrawRowsInParallel(source.Height(), int64_t(source.Pixels().size()) * 2,
                       [&](int32_t firstRow, int32_t lastRow) {
                           const size_t at = size_t(firstRow) * width;
                           const size_t count = size_t(lastRow - firstRow) * width;
                           // Both copies are written from the same run of source pixels while it
                           // is still fresh in the cache.
                           std::copy(from + at, from + at + count, one + at);
                           std::copy(from + at, from + at + count, two + at);
                       });
}

}  // namespace glimmerbox
