#include "gfx/Affine.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "gfx/LinearSample.h"
#include "gfx/PixelKernels.h"
#include "gfx/RowParallel.h"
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

namespace {

#if defined(GLIMMERBOX_X86_SIMD)

// The columns of a transformation without rotation: every row takes the same column taps, so
// they are worked out once, and each row is the linear filter's two passes, down (two source
// rows blended) and across (the taps gathered from the blend), as in StretchLinear.
struct SeparableColumns {
    int64_t from = 0;  // the drawn target columns [from, to)
    int64_t to = 0;
    // The source columns the taps reach: [firstColumn, firstColumn + span).
    int32_t firstColumn = 0;
    size_t span = 0;
    std::vector<int32_t> offsets;  // left tap, from firstColumn
    std::vector<uint32_t> pairs;   // weights (128 - w) | w << 16
};

SeparableColumns MakeSeparableColumns(const Setup& setup, const Rect& srcRect, int32_t width) {
    const FixedInverse& m = *setup.inverse;
    const int32_t bits = kPositionBits;
    const int64_t half = int64_t(1) << (bits - 1);
    SeparableColumns columns;
    columns.from = 0;
    columns.to = width;
    NarrowSpan(m.u0, m.ux, int64_t(srcRect.left) << bits, int64_t(srcRect.right) << bits,
               columns.from, columns.to);
    if (columns.from >= columns.to) {
        return columns;
    }
    const size_t count = size_t(columns.to - columns.from);
    columns.offsets.resize(count);
    columns.pairs.resize(count);
    // The vector passes always read the pixel right of the first tap, so a sample resting on
    // the last column is taken as the pair (last - 1, last) with the whole weight on the second.
    int32_t lowest = setup.src.right;
    int32_t highest = setup.src.left;
    for (size_t i = 0; i < count; ++i) {
        linear::Taps taps = linear::TapsAt(m.u0 + (columns.from + int64_t(i)) * m.ux - half,
                                           setup.src.left, setup.src.right - 1);
        if (taps.first == taps.second) {
            taps.first -= 1;
            taps.weight = 128;
        }
        columns.offsets[i] = taps.first;
        columns.pairs[i] = uint32_t(128 - taps.weight) | uint32_t(taps.weight) << 16;
        lowest = std::min(lowest, taps.first);
        highest = std::max(highest, taps.first + 1);
    }
    columns.firstColumn = lowest;
    columns.span = size_t(highest - lowest + 1);
    for (int32_t& offset : columns.offsets) {
        offset -= lowest;
    }
    return columns;
}

#endif

// The fast paths draw each target row on its own from the source (and the background), so the
// rows may be shared out over two cores with the same pixels.
void DrawTransformedRows(SimdLevel level, Bitmap32& target, const Bitmap32* background,
                         const Bitmap32& source, const Rect& srcRect,
                         const AffineTransform& transform) {
#if defined(GLIMMERBOX_X86_SIMD)
    auto copyBackground = [&](int32_t y, int64_t from, int64_t to) {
        if (background == nullptr) {
            return;
        }
        const Color32* back = background->Row(y);
        Color32* row = target.Row(y);
        std::copy(back, back + from, row);
        std::copy(back + to, back + target.Width(), row + to);
    };
    const int64_t pixels = int64_t(target.Width()) * target.Height();
    // What a target pixel costs against a copy (gfx_bench at 1920 x 1080), background included:
    // about 8 for a straight bilinear sample and 15 for a turned one.
    const int64_t straightWork = pixels * 8;
    const int64_t turnedWork = pixels * 15;
    Setup setup;
    if (!Prepare(target, source, srcRect, transform, setup)) {
        if (background != nullptr) {
            DrawRowsInParallel(target.Height(), pixels, [&](int32_t first, int32_t last) {
                for (int32_t y = first; y < last; ++y) {
                    copyBackground(y, target.Width(), target.Width());
                }
            });
        }
        return;
    }
    const FixedInverse& m = *setup.inverse;
    const int32_t bits = kPositionBits;
    const int64_t half = int64_t(1) << (bits - 1);
    const int32_t width = target.Width();
    // Where the blend reads its back pixels: the background, or what the target holds.
    auto backRow = [&](int32_t y) {
        return background != nullptr ? background->Row(y) : target.Row(y);
    };

    if (m.uy == 0 && m.vx == 0 && setup.src.Width() >= 2) {
        const SeparableColumns columns = MakeSeparableColumns(setup, srcRect, width);
        const bool avx2 = level >= SimdLevel::Avx2;
        auto blendRows = avx2 ? simd::LinearBlendRowsAvx2 : simd::LinearBlendRowsSse2;
        auto gather = avx2 ? simd::LinearGatherRowAvx2 : simd::LinearGatherRowSse2;
        const size_t count = columns.from < columns.to ? size_t(columns.to - columns.from) : 0;
        DrawRowsInParallel(target.Height(), straightWork, [&](int32_t first, int32_t last) {
            // Four sums per column, and room for the 16-byte loads of the last pair.
            std::vector<int16_t> sums(4 * columns.span + 8);
            std::vector<Color32> samples(setup.blend ? count : 0);
            for (int32_t y = first; y < last; ++y) {
                const int64_t v = m.v0 + y * m.vy;
                if (count == 0 || v < (int64_t(srcRect.top) << bits) ||
                    v >= (int64_t(srcRect.bottom) << bits)) {
                    copyBackground(y, width, width);
                    continue;
                }
                copyBackground(y, columns.from, columns.to);
                linear::Taps taps = linear::TapsAt(v - half, setup.src.top, setup.src.bottom - 1);
                blendRows(sums.data(), source.Row(taps.first) + columns.firstColumn,
                          source.Row(taps.second) + columns.firstColumn, taps.weight, columns.span);
                Color32* row = target.Row(y) + columns.from;
                if (setup.blend) {
                    gather(samples.data(), sums.data(), columns.offsets.data(),
                           columns.pairs.data(), count);
                    BlendRowAt(level, row, backRow(y) + columns.from, samples.data(), count,
                               setup.master);
                } else {
                    gather(row, sums.data(), columns.offsets.data(), columns.pairs.data(), count);
                }
            }
        });
        return;
    }

    auto sampleLine = level >= SimdLevel::Avx512 ? simd::LinearLineAvx512
                      : level >= SimdLevel::Avx2 ? simd::LinearLineAvx2
                                                 : simd::LinearLineSse2;
    simd::LinearLine line{};
    line.pixels = source.Pixels().data();
    line.stride = source.Width();
    line.minX = setup.src.left;
    line.maxX = setup.src.right - 1;
    line.minY = setup.src.top;
    line.maxY = setup.src.bottom - 1;
    line.du = m.ux;
    line.dv = m.vx;
    // A turned picture is read along slanting lines: a whole target row would cross a
    // hundred source rows and leave them before the next target row comes back to them. The
    // rows are drawn in columns of tiles instead, whose source pixels stay in the caches from
    // one target row to the next. (Each pixel's position is its own, so the order does not
    // change a pixel.)
    constexpr int64_t kTileColumns = 256;
    constexpr int32_t kTileRows = 32;
    DrawRowsInParallel(target.Height(), turnedWork, [&](int32_t first, int32_t last) {
        std::vector<Color32> samples(setup.blend ? size_t(kTileColumns) : 0);
        simd::LinearLine rowLine = line;
        for (int32_t band = first; band < last; band += kTileRows) {
            const int32_t bandEnd = std::min(last, band + kTileRows);
            for (int64_t tile = 0; tile < width; tile += kTileColumns) {
                const int64_t tileEnd = std::min<int64_t>(width, tile + kTileColumns);
                for (int32_t y = band; y < bandEnd; ++y) {
                    int64_t uStart = m.u0 + y * m.uy;
                    int64_t vStart = m.v0 + y * m.vy;
                    int64_t from = tile;
                    int64_t to = tileEnd;
                    NarrowSpan(uStart, m.ux, int64_t(srcRect.left) << bits,
                               int64_t(srcRect.right) << bits, from, to);
                    NarrowSpan(vStart, m.vx, int64_t(srcRect.top) << bits,
                               int64_t(srcRect.bottom) << bits, from, to);
                    Color32* row = target.Row(y);
                    if (from >= to) {
                        if (background != nullptr) {
                            std::copy(background->Row(y) + tile, background->Row(y) + tileEnd,
                                      row + tile);
                        }
                        continue;
                    }
                    if (background != nullptr) {
                        const Color32* back = background->Row(y);
                        std::copy(back + tile, back + from, row + tile);
                        std::copy(back + to, back + tileEnd, row + to);
                    }
                    size_t count = size_t(to - from);
                    rowLine.u = uStart + from * m.ux - half;
                    rowLine.v = vStart + from * m.vx - half;
                    if (setup.blend) {
                        // The blend reads this stretch of the back picture once sampling is
                        // done; ask for it now, as a kilobyte read is too short for the
                        // processor to see coming.
                        const char* back = reinterpret_cast<const char*>(backRow(y) + from);
                        for (size_t offset = 0; offset < count * sizeof(Color32); offset += 64) {
                            __builtin_prefetch(back + offset);
                        }
                        sampleLine(samples.data(), rowLine, count);
                        BlendRowAt(level, row + from, backRow(y) + from, samples.data(), count,
                                   setup.master);
                    } else {
                        sampleLine(row + from, rowLine, count);
                    }
                }
            }
        }
    });
#else
    (void)level;
    if (background != nullptr) {
        target.CopyRect(0, 0, *background, background->BoundsRect());
    }
    DrawTransformedReference(target, source, srcRect, transform);
#endif
}

}  // namespace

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
    if (level == SimdLevel::Scalar) {
        DrawTransformedReference(target, source, srcRect, transform);
        return;
    }
    DrawTransformedRows(level, target, nullptr, source, srcRect, transform);
}

void DrawTransformedOver(Bitmap32& target, const Bitmap32& background, const Bitmap32& source,
                         const AffineTransform& transform) {
    DrawTransformedOverAt(BestSimdLevel(), target, background, source, transform);
}

void DrawTransformedOverAt(SimdLevel level, Bitmap32& target, const Bitmap32& background,
                           const Bitmap32& source, const AffineTransform& transform) {
    // The one-pass form needs a background that covers the target exactly and is neither the
    // target nor drawn from it; anything else takes the two steps it stands for.
    if (level == SimdLevel::Scalar || &source == &target || &background == &target ||
        background.Width() != target.Width() || background.Height() != target.Height()) {
        target.CopyRect(0, 0, background, background.BoundsRect());
        DrawTransformedAt(level, target, source, source.BoundsRect(), transform);
        return;
    }
    DrawTransformedRows(level, target, &background, source, source.BoundsRect(), transform);
}

}  // namespace glimmerbox
