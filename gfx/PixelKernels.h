#pragma once
// The row operations every drawing ends in, with the instruction set chosen once at run time.
// Each has a plain scalar reference that the vector versions match bit for bit; tests and
// benchmarks may pick a level explicitly.

#include <cstddef>
#include <cstdint>

#include "gfx/Bitmap32.h"

namespace glimmerbox {

// Avx512 (AVX-512 F and BW) serves the blend rows and the affine sampling; every other kernel
// runs its AVX2 form there.
enum class SimdLevel { Scalar, Sse2, Avx2, Avx512 };

// The best level this processor runs.
SimdLevel BestSimdLevel();

// out[i] = BlendPixel(front[i], back[i], masterAlpha). `out` may be `back`.
void BlendRow(Color32* out, const Color32* back, const Color32* front, size_t count,
              uint8_t masterAlpha);
void BlendRowAt(SimdLevel level, Color32* out, const Color32* back, const Color32* front,
                size_t count, uint8_t masterAlpha);

// The whole-frame form of a crossfade: out = front blended over back with the master alpha, in
// one pass over the three pictures. Equal to out.Assign(back) followed by a blended Draw of
// front at (0, 0). The three pictures must have the same size; `out` may be `back`.
void BlendFrames(Bitmap32& out, const Bitmap32& back, const Bitmap32& front, uint8_t masterAlpha);

// first.Assign(source) and second.Assign(source) in one pass that reads the source once, shared
// over two cores for a large picture. Neither copy may be the source.
void AssignTwice(Bitmap32& first, Bitmap32& second, const Bitmap32& source);

}  // namespace glimmerbox
