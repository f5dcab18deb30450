#include "gfx/Affine.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "gfx/LinearSample.h"
#include "gfx/PixelKernels.h"
#include "gfx/simd/SimdKernels.h"

namespace glimmerbox {

namespace {

using linear::FloorDiv;
using linear::kPositionBits;

constexpr double kOne = double(int64_t(1) << kPositionBits);
// Coefficients beyond this (a picture shrunk a billion times) are refused rather than overflow.
constexpr double kLargestCoefficient = double(int64_t(1) << 40);

// The inverse mapping in 1/65536 pixel, as the rule in Affine.h defines it.
struct FixedInverse {
    int64_t u0, ux, uy;
    int64_t v0, vx, vy;
};

std::optional<FixedInverse> MakeFixedInverse(const AffineTransform& transform) {
    AffineTransform inv;
    if (!transform.Inverse(inv)) {
        return std::nullopt;
    }
    double values[] = {inv.a * kOne, inv.c * kOne, (inv.a * 0.5 + inv.c * 0.5 + inv.e) * kOne,
                       inv.b * kOne, inv.d * kOne, (inv.b * 0.5 + inv.d * 0.5 + inv.f) * kOne};
    for (double v : values) {
        if (!std::isfinite(v) || std::fabs(v) > kLargestCoefficient) {
            return std::nullopt;
        }
    }
    return FixedInverse{std::llround(values[2]), std::llround(values[0]), std::llround(values[1]),
                        std::llround(values[5]), std::llround(values[3]), std::llround(values[4])};
}

int64_t CeilDiv(int64_t a, int64_t b) {
    return -FloorDiv(-a, b);
}

// The columns x with low <= start + x * step < high, as [first, last + 1), cut to [from, to).
void NarrowSpan(int64_t start, int64_t step, int64_t low, int64_t high, int64_t& from,
                int64_t& to) {
    if (step > 0) {
        from = std::max(from, CeilDiv(low - start, step));
        to = std::min(to, FloorDiv(high - 1 - start, step) + 1);
    } else if (step < 0) {
        from = std::max(from, CeilDiv(start - high + 1, -step));
        to = std::min(to, FloorDiv(start - low, -step) + 1);
    } else if (start < low || start >= high) {
        to = from;
    }
}

struct Setup {
    Rect src;  // srcRect cut to the source picture
    std::optional<FixedInverse> inverse;
    bool blend = false;
    uint8_t master = 255;
};

bool Prepare(const Bitmap32& target, const Bitmap32& source, const Rect& srcRect,
             const AffineTransform& transform, Setup& setup) {
    setup.src = Intersect(srcRect, source.BoundsRect());
    if (setup.src.Empty() || target.Empty()) {
        return false;
    }
    setup.blend = source.GetDrawMode() == DrawMode::Blend;
    setup.master = source.MasterAlpha();
    if (setup.blend && setup.master == 0) {
        return false;
    }
    setup.inverse = MakeFixedInverse(transform);
    return setup.inverse.has_value();
}

}  // namespace

AffineTransform& AffineTransform::Translate(double dx, double dy) {
    e += dx;
    f += dy;
    return *this;
}

AffineTransform& AffineTransform::Scale(double sx, double sy) {
    a *= sx;
    c *= sx;
    e *= sx;
    b *= sy;
    d *= sy;
    f *= sy;
    return *this;
}

AffineTransform& AffineTransform::Rotate(double cx, double cy, double degrees) {
    double radians = degrees * std::numbers::pi / 180.0;
    double cosA = std::cos(radians);
    double sinA = std::sin(radians);
    Translate(-cx, -cy);
    // With y pointing down, this matrix turns clockwise on screen for a positive angle.
    AffineTransform turned = *this;
    turned.a = cosA * a - sinA * b;
    turned.c = cosA * c - sinA * d;
    turned.e = cosA * e - sinA * f;
    turned.b = sinA * a + cosA * b;
    turned.d = sinA * c + cosA * d;
    turned.f = sinA * e + cosA * f;
    *this = turned;
    return Translate(cx, cy);
}

bool AffineTransform::Inverse(AffineTransform& inverse) const {
    double det = a * d - b * c;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) {
        return false;
    }
    inverse.a = d / det;
    inverse.b = -b / det;
    inverse.c = -c / det;
    inverse.d = a / det;
    inverse.e = (c * f - d * e) / det;
    inverse.f = (b * e - a * f) / det;
    return true;
}

void DrawTransformedReference(Bitmap32& target, const Bitmap32& source, const Rect& srcRect,
                              const AffineTransform& transform) {
    Setup setup;
    if (!Prepare(target, source, srcRect, transform, setup)) {
        return;
    }
    const FixedInverse& m = *setup.inverse;
    const int32_t bits = kPositionBits;
    const int64_t half = int64_t(1) << (bits - 1);
    for (int32_t y = 0; y < target.Height(); ++y) {
        for (int32_t x = 0; x < target.Width(); ++x) {
            int64_t u = m.u0 + x * m.ux + y * m.uy;
            int64_t v = m.v0 + x * m.vx + y * m.vy;
            if (u < (int64_t(srcRect.left) << bits) || u >= (int64_t(srcRect.right) << bits) ||
                v < (int64_t(srcRect.top) << bits) || v >= (int64_t(srcRect.bottom) << bits)) {
                continue;
            }
            Color32 s = linear::Sample(
                source, linear::TapsAt(u - half, setup.src.left, setup.src.right - 1),
                linear::TapsAt(v - half, setup.src.top, setup.src.bottom - 1));
            Color32& t = target.Row(y)[x];
            t = setup.blend ? BlendPixel(s, t, setup.master) : s;
        }
    }
}

void DrawTransformed(Bitmap32& target, const Bitmap32& source, const AffineTransform& transform) {
    DrawTransformed(target, source, source.BoundsRect(), transform);
}

void DrawTransformed(Bitmap32& target, const Bitmap32& source, const Rect& srcRect,
                     const AffineTransform& transform) {
    DrawTransformedAt(BestSimdLevel(), target, source, srcRect, transform);
}

void DrawTransformedAt(SimdLevel level, Bitmap32& target, const Bitmap32& source,
                       const Rect& srcRect, const AffineTransform& transform) {
    if (&target == &source) {
        Bitmap32 copy;
        copy.Assign(source);
        copy.SetDrawMode(source.GetDrawMode());
        copy.SetMasterAlpha(source.MasterAlpha());
        DrawTransformedAt(level, target, copy, srcRect, transform);
        return;
    }
#if defined(GLIMMERBOX_X86_SIMD)
    if (level == SimdLevel::Scalar) {
        DrawTransformedReference(target, source, srcRect, transform);
        return;
    }
    Setup setup;
    if (!Prepare(target, source, srcRect, transform, setup)) {
        return;
    }
    auto sampleLine = level >= SimdLevel::Avx512 ? simd::LinearLineAvx512
                      : level >= SimdLevel::Avx2 ? simd::LinearLineAvx2
                                                 : simd::LinearLineSse2;
    const FixedInverse& m = *setup.inverse;
    const int32_t bits = kPositionBits;
    const int64_t half = int64_t(1) << (bits - 1);
    simd::LinearLine line{};
    line.pixels = source.Pixels().data();
    line.stride = source.Width();
    line.minX = setup.src.left;
    line.maxX = setup.src.right - 1;
    line.minY = setup.src.top;
    line.maxY = setup.src.bottom - 1;
    line.du = m.ux;
    line.dv = m.vx;
    std::vector<Color32> samples(size_t(target.Width()));
    for (int32_t y = 0; y < target.Height(); ++y) {
        int64_t uStart = m.u0 + y * m.uy;
        int64_t vStart = m.v0 + y * m.vy;
        int64_t from = 0;
        int64_t to = target.Width();
        NarrowSpan(uStart, m.ux, int64_t(srcRect.left) << bits, int64_t(srcRect.right) << bits,
                   from, to);
        NarrowSpan(vStart, m.vx, int64_t(srcRect.top) << bits, int64_t(srcRect.bottom) << bits,
                   from, to);
        if (from >= to) {
            continue;
        }
        size_t count = size_t(to - from);
        line.u = uStart + from * m.ux - half;
        line.v = vStart + from * m.vx - half;
        Color32* row = target.Row(y) + from;
        if (setup.blend) {
            sampleLine(samples.data(), line, count);
            BlendRowAt(level, row, row, samples.data(), count, setup.master);
        } else {
            sampleLine(row, line, count);
        }
    }
#else
    (void)level;
    DrawTransformedReference(target, source, srcRect, transform);
#endif
}

}  // namespace glimmerbox
