#include "gfx/LinearFilter.h"

#include <algorithm>
#include <vector>

#include "gfx/LinearSample.h"
#include "gfx/PixelKernels.h"
#include "gfx/RowParallel.h"
#include "gfx/simd/SimdKernels.h"

namespace glimmerbox {

namespace {

struct StretchSetup {
    Rect src;      // srcRect cut to the source picture
    Rect clipped;  // dstRect cut to the target picture
    bool blend = false;
    uint8_t master = 255;
};

bool Prepare(const Bitmap32& target, const Rect& dstRect, const Bitmap32& source,
             const Rect& srcRect, DrawMode mode, StretchSetup& setup) {
    setup.src = Intersect(srcRect, source.BoundsRect());
    setup.clipped = Intersect(dstRect, target.BoundsRect());
    if (setup.src.Empty() || setup.clipped.Empty() || dstRect.Empty() || srcRect.Empty()) {
        return false;
    }
    setup.blend = mode == DrawMode::Blend;
    setup.master = source.MasterAlpha();
    return !(setup.blend && setup.master == 0);
}

linear::Taps ColumnTaps(int32_t x, const Rect& dstRect, const Rect& srcRect, const Rect& src) {
    return linear::TapsAt(linear::StretchPosition(int64_t(x) - dstRect.left, dstRect.Width(),
                                                  srcRect.Width(), srcRect.left),
                          src.left, src.right - 1);
}

linear::Taps RowTaps(int32_t y, const Rect& dstRect, const Rect& srcRect, const Rect& src) {
    return linear::TapsAt(linear::StretchPosition(int64_t(y) - dstRect.top, dstRect.Height(),
                                                  srcRect.Height(), srcRect.top),
                          src.top, src.bottom - 1);
}

// Horizontally filtered source rows, four 16-bit sums per pixel, kept while consecutive
// destination rows use them.
class FilteredRows {
  public:
    FilteredRows(const Bitmap32& source, const std::vector<int32_t>& offsets,
                 const std::vector<int16_t>& weights)
        : source_(source), offsets_(offsets), weights_(weights) {
        for (Slot& slot : slots_) {
            slot.values.resize(offsets_.size() * 4);
        }
    }

    const int16_t* Row(int32_t y) {
        for (Slot& slot : slots_) {
            if (slot.y == y) {
                slot.used = ++clock_;
                return slot.values.data();
            }
        }
        Slot& slot = slots_[0].used <= slots_[1].used ? slots_[0] : slots_[1];
        slot.y = y;
        slot.used = ++clock_;
        simd::LinearRowHorizontalSse2(slot.values.data(), source_.Row(y), offsets_.data(),
                                      weights_.data(), offsets_.size());
        return slot.values.data();
    }

  private:
    struct Slot {
        int32_t y = -1;
        uint64_t used = 0;
        std::vector<int16_t> values;
    };
    const Bitmap32& source_;
    const std::vector<int32_t>& offsets_;
    const std::vector<int16_t>& weights_;
    Slot slots_[2];
    uint64_t clock_ = 0;
};

void LinearReference(Bitmap32& target, const Rect& dstRect, const Bitmap32& source,
                     const Rect& srcRect, DrawMode mode) {
    StretchSetup setup;
    if (!Prepare(target, dstRect, source, srcRect, mode, setup)) {
        return;
    }
    for (int32_t y = setup.clipped.top; y < setup.clipped.bottom; ++y) {
        linear::Taps rows = RowTaps(y, dstRect, srcRect, setup.src);
        for (int32_t x = setup.clipped.left; x < setup.clipped.right; ++x) {
            Color32 s = linear::Sample(source, ColumnTaps(x, dstRect, srcRect, setup.src), rows);
            Color32& t = target.Row(y)[x];
            t = setup.blend ? BlendPixel(s, t, setup.master) : s;
        }
    }
}

void LinearAt(SimdLevel level, Bitmap32& target, const Rect& dstRect, const Bitmap32& source,
              const Rect& srcRect, DrawMode mode) {
#if defined(GLIMMERBOX_X86_SIMD)
    StretchSetup setup;
    if (!Prepare(target, dstRect, source, srcRect, mode, setup)) {
        return;
    }
    if (level == SimdLevel::Scalar || setup.src.Width() < 2 || &target == &source) {
        LinearReference(target, dstRect, source, srcRect, mode);
        return;
    }
    // The vector passes always read the pixel right of the first tap, so a sample resting on
    // the last column is taken as the pair (last - 1, last) with the whole weight on the second.
    size_t width = size_t(setup.clipped.Width());
    std::vector<int32_t> offsets(width);
    std::vector<int16_t> weights(width);
    for (size_t i = 0; i < width; ++i) {
        linear::Taps taps =
            ColumnTaps(setup.clipped.left + int32_t(i), dstRect, srcRect, setup.src);
        if (taps.first == taps.second) {
            taps.first -= 1;
            taps.weight = 128;
        }
        offsets[i] = taps.first;
        weights[i] = int16_t(taps.weight);
    }
    const bool avx2 = level >= SimdLevel::Avx2;
    // Each target row is computed from the source alone, so the rows may be shared out over two
    // cores (a zoom over a 4K screen) with the same pixels; each run of rows has its own
    // buffers. A bilinear sample costs about eight copies of a pixel.
    const int32_t top = setup.clipped.top;
    const int64_t rows = setup.clipped.Height();
    const int64_t work = int64_t(width) * rows * 8;
    auto finish = [&](int32_t y, const Color32* line) {
        if (setup.blend) {
            Color32* to = target.Row(y) + setup.clipped.left;
            BlendRowAt(level, to, to, line, width, setup.master);
        }
    };
    if (dstRect.Height() > srcRect.Height()) {
        // Made taller: neighbouring target rows share source rows, so each source row is
        // filtered across once and kept, and the rows are then blended per target row.
        auto vertical = avx2 ? simd::LinearRowVerticalAvx2 : simd::LinearRowVerticalSse2;
        DrawRowsInParallel(setup.clipped.Height(), work, [&](int32_t first, int32_t last) {
            FilteredRows rows(source, offsets, weights);
            std::vector<Color32> line(setup.blend ? width : 0);
            for (int32_t y = top + first; y < top + last; ++y) {
                linear::Taps taps = RowTaps(y, dstRect, srcRect, setup.src);
                const int16_t* upper = rows.Row(taps.first);
                const int16_t* lower = taps.weight == 0 ? upper : rows.Row(taps.second);
                Color32* out = setup.blend ? line.data() : target.Row(y) + setup.clipped.left;
                vertical(out, upper, lower, taps.weight, width);
                finish(y, out);
            }
        });
        return;
    }
    // Made shorter (or kept): every target row has source rows of its own, so the two rows are
    // blended first, over just the columns the taps use, and the blend is filtered across.
    int32_t firstColumn = *std::min_element(offsets.begin(), offsets.end());
    int32_t lastColumn = *std::max_element(offsets.begin(), offsets.end()) + 1;
    std::vector<uint32_t> pairs(width);
    for (size_t i = 0; i < width; ++i) {
        offsets[i] -= firstColumn;
        pairs[i] = uint32_t(128 - weights[i]) | uint32_t(weights[i]) << 16;
    }
    size_t span = size_t(lastColumn - firstColumn + 1);
    auto blendRows = avx2 ? simd::LinearBlendRowsAvx2 : simd::LinearBlendRowsSse2;
    auto gather = avx2 ? simd::LinearGatherRowAvx2 : simd::LinearGatherRowSse2;
    // Each row first blends its two source rows over every column the taps use: a picture
    // squeezed to a narrow strip still costs its source's width.
    const int64_t squeezedWork = (int64_t(width) + int64_t(span)) * rows * 4;
    DrawRowsInParallel(
        setup.clipped.Height(), std::max(work, squeezedWork), [&](int32_t first, int32_t last) {
            // Four sums per column, and room for the 16-byte loads of the last pair.
            std::vector<int16_t> sums(4 * span + 8);
            std::vector<Color32> line(setup.blend ? width : 0);
            for (int32_t y = top + first; y < top + last; ++y) {
                linear::Taps taps = RowTaps(y, dstRect, srcRect, setup.src);
                const Color32* upper = source.Row(taps.first) + firstColumn;
                const Color32* lower = source.Row(taps.second) + firstColumn;
                // A large source comes from memory, not the caches: ask for the next target row's
                // source rows while this one is computed.
                if (y + 1 < top + last) {
                    linear::Taps next = RowTaps(y + 1, dstRect, srcRect, setup.src);
                    for (int32_t row : {next.first, next.second}) {
                        if (row != taps.first && row != taps.second) {
                            const char* bytes =
                                reinterpret_cast<const char*>(source.Row(row) + firstColumn);
                            for (size_t offset = 0; offset < span * 4; offset += 64) {
                                __builtin_prefetch(bytes + offset);
                            }
                        }
                    }
                }
                Color32* out = setup.blend ? line.data() : target.Row(y) + setup.clipped.left;
                blendRows(sums.data(), upper, lower, taps.weight, span);
                gather(out, sums.data(), offsets.data(), pairs.data(), width);
                finish(y, out);
            }
        });
#else
    (void)level;
    LinearReference(target, dstRect, source, srcRect, mode);
#endif
}

}  // namespace

void StretchLinearReference(Bitmap32& target, const Rect& dstRect, const Bitmap32& source,
                            const Rect& srcRect) {
    LinearReference(target, dstRect, source, srcRect, source.GetDrawMode());
}

void StretchLinear(Bitmap32& target, const Rect& dstRect, const Bitmap32& source,
                   const Rect& srcRect) {
    LinearAt(BestSimdLevel(), target, dstRect, source, srcRect, source.GetDrawMode());
}

void StretchLinearAt(SimdLevel level, Bitmap32& target, const Rect& dstRect, const Bitmap32& source,
                     const Rect& srcRect) {
    LinearAt(level, target, dstRect, source, srcRect, source.GetDrawMode());
}

}  // namespace glimmerbox

namespace glimmerbox {

namespace {

constexpr int32_t kAreaWeightBits = 12;
constexpr uint32_t kAreaWeightOne = 1u << kAreaWeightBits;
constexpr uint32_t kAreaRound = 1u << (2 * kAreaWeightBits - 1);

// The source indices and weights of every destination index along one axis.
struct AxisTaps {
    std::vector<int32_t> first;     // first source index, per destination index
    std::vector<int32_t> count;     // how many source indices follow it
    std::vector<uint32_t> weights;  // all runs one after another
    std::vector<size_t> offset;     // where each run starts in `weights`
    int32_t lowest = 0;             // the smallest and largest source index used
    int32_t highest = 0;
};

bool AxisReduced(int32_t dstLength, int32_t srcLength) {
    return int64_t(srcLength) > 2 * int64_t(dstLength);
}

// Destination indices [from, to) of a destination span [dstStart, dstStart + dstLength) that
// shows [srcStart, srcStart + srcLength); source indices are kept within [lo, hi].
AxisTaps BuildAxis(int32_t from, int32_t to, int32_t dstStart, int32_t dstLength, int32_t srcStart,
                   int32_t srcLength, int32_t lo, int32_t hi) {
    AxisTaps axis;
    const size_t n = size_t(to - from);
    axis.first.reserve(n);
    axis.count.reserve(n);
    axis.offset.reserve(n);
    axis.lowest = hi;
    axis.highest = lo;
    std::vector<std::pair<int32_t, uint32_t>> run;
    auto add = [&](int32_t index, uint32_t weight) {
        // Weights of 0 stay in the run, so that a run always holds consecutive indices.
        index = std::clamp(index, lo, hi);
        if (!run.empty() && run.back().first == index) {
            run.back().second += weight;
        } else {
            run.emplace_back(index, weight);
        }
    };
    const bool reduced = AxisReduced(dstLength, srcLength);
    for (int32_t d = from; d < to; ++d) {
        run.clear();
        const int64_t i = int64_t(d) - dstStart;
        if (!reduced) {
            linear::Taps taps =
                linear::TapsAt(linear::StretchPosition(i, dstLength, srcLength, srcStart), lo, hi);
            add(taps.first, uint32_t(128 - taps.weight) * 32);
            add(taps.second, uint32_t(taps.weight) * 32);
        } else {
            const int64_t begin = int64_t(srcStart) * dstLength + i * srcLength;
            const int64_t end = begin + srcLength;
            auto q = [&](int64_t u) {
                return linear::FloorDiv((u - begin) * kAreaWeightOne + srcLength / 2, srcLength);
            };
            const int64_t firstIndex = linear::FloorDiv(begin, dstLength);
            const int64_t lastIndex = linear::FloorDiv(end - 1, dstLength);
            for (int64_t j = firstIndex; j <= lastIndex; ++j) {
                int64_t from64 = std::max(begin, j * dstLength);
                int64_t to64 = std::min(end, (j + 1) * dstLength);
                int32_t index = int32_t(std::clamp<int64_t>(j, lo, hi));
                add(index, uint32_t(q(to64) - q(from64)));
            }
        }
        axis.first.push_back(run.front().first);
        axis.count.push_back(int32_t(run.size()));
        axis.offset.push_back(axis.weights.size());
        for (const auto& [index, weight] : run) {
            axis.weights.push_back(weight);
        }
        axis.lowest = std::min(axis.lowest, run.front().first);
        axis.highest = std::max(axis.highest, run.back().first);
    }
    return axis;
}

struct SmoothSetup {
    StretchSetup stretch;
    AxisTaps columns;
    AxisTaps rows;
};

bool PrepareSmooth(const Bitmap32& target, const Rect& dstRect, const Bitmap32& source,
                   const Rect& srcRect, DrawMode mode, SmoothSetup& setup) {
    if (!Prepare(target, dstRect, source, srcRect, mode, setup.stretch)) {
        return false;
    }
    const Rect& clipped = setup.stretch.clipped;
    const Rect& src = setup.stretch.src;
    setup.columns = BuildAxis(clipped.left, clipped.right, dstRect.left, dstRect.Width(),
                              srcRect.left, srcRect.Width(), src.left, src.right - 1);
    setup.rows = BuildAxis(clipped.top, clipped.bottom, dstRect.top, dstRect.Height(), srcRect.top,
                           srcRect.Height(), src.top, src.bottom - 1);
    return true;
}

void SmoothReference(Bitmap32& target, const Rect& dstRect, const Bitmap32& source,
                     const Rect& srcRect, DrawMode mode) {
    SmoothSetup setup;
    if (!PrepareSmooth(target, dstRect, source, srcRect, mode, setup)) {
        return;
    }
    const Rect& clipped = setup.stretch.clipped;
    for (int32_t y = clipped.top; y < clipped.bottom; ++y) {
        const size_t ry = size_t(y - clipped.top);
        for (int32_t x = clipped.left; x < clipped.right; ++x) {
            const size_t rx = size_t(x - clipped.left);
            Color32 s = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                uint64_t sum = 0;
                for (int32_t ty = 0; ty < setup.rows.count[ry]; ++ty) {
                    uint64_t across = 0;
                    for (int32_t tx = 0; tx < setup.columns.count[rx]; ++tx) {
                        Color32 c =
                            source.Pixel(setup.columns.first[rx] + tx, setup.rows.first[ry] + ty);
                        across +=
                            uint64_t(setup.columns.weights[setup.columns.offset[rx] + size_t(tx)]) *
                            ((c >> shift) & 255);
                    }
                    sum +=
                        uint64_t(setup.rows.weights[setup.rows.offset[ry] + size_t(ty)]) * across;
                }
                s |= Color32((sum + kAreaRound) >> (2 * kAreaWeightBits)) << shift;
            }
            Color32& t = target.Row(y)[x];
            t = setup.stretch.blend ? BlendPixel(s, t, setup.stretch.master) : s;
        }
    }
}

// The scalar twins of the vector kernels in SimdKernels.h.
void AreaColumnsScalar(uint32_t* sums, const uint8_t* const* rows, const uint32_t* weights,
                       size_t rowCount, size_t byteCount) {
    for (size_t k = 0; k < byteCount; ++k) {
        sums[k] = 0;
    }
    for (size_t r = 0; r < rowCount; ++r) {
        for (size_t k = 0; k < byteCount; ++k) {
            sums[k] += weights[r] * rows[r][k];
        }
    }
}

void AreaRowScalar(uint32_t* out, const uint32_t* sums, const int32_t* firsts,
                   const int32_t* counts, const uint32_t* weights, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t* pixel = sums + 4 * size_t(firsts[i]);
        uint32_t channel[4] = {kAreaRound, kAreaRound, kAreaRound, kAreaRound};
        for (int32_t t = 0; t < counts[i]; ++t) {
            for (size_t c = 0; c < 4; ++c) {
                channel[c] += *weights * pixel[4 * size_t(t) + c];
            }
            ++weights;
        }
        out[i] = channel[0] >> 24 | (channel[1] >> 24) << 8 | (channel[2] >> 24) << 16 |
                 (channel[3] >> 24) << 24;
    }
}

}  // namespace

void StretchSmoothReference(Bitmap32& target, const Rect& dstRect, const Bitmap32& source,
                            const Rect& srcRect, DrawMode mode) {
    SmoothReference(target, dstRect, source, srcRect, mode);
}

void StretchSmooth(Bitmap32& target, const Rect& dstRect, const Bitmap32& source,
                   const Rect& srcRect, DrawMode mode) {
    StretchSmoothAt(BestSimdLevel(), target, dstRect, source, srcRect, mode);
}

void StretchSmoothAt(SimdLevel level, Bitmap32& target, const Rect& dstRect, const Bitmap32& source,
                     const Rect& srcRect, DrawMode mode) {
    if (!AxisReduced(dstRect.Width(), srcRect.Width()) &&
        !AxisReduced(dstRect.Height(), srcRect.Height())) {
        LinearAt(level, target, dstRect, source, srcRect, mode);
        return;
    }
    if (&target == &source) {
        SmoothReference(target, dstRect, source, srcRect, mode);
        return;
    }
    SmoothSetup setup;
    if (!PrepareSmooth(target, dstRect, source, srcRect, mode, setup)) {
        return;
    }
    // Each target row first sums its source rows column by column, over just the columns the
    // taps use, and then sums those across: the work is one pass over the source pixels under
    // the target, whatever the factor.
    const Rect& clipped = setup.stretch.clipped;
    const size_t width = size_t(clipped.Width());
    const int32_t firstColumn = setup.columns.lowest;
    const size_t span = size_t(setup.columns.highest - firstColumn + 1);
    std::vector<int32_t> firsts(width);
    for (size_t i = 0; i < width; ++i) {
        firsts[i] = setup.columns.first[i] - firstColumn;
    }
    std::vector<uint32_t> sums(4 * span);
    std::vector<const uint8_t*> rowPointers;
    std::vector<Color32> line(width);
    auto columns = AreaColumnsScalar;
    auto across = AreaRowScalar;
#if defined(GLIMMERBOX_X86_SIMD)
    if (level >= SimdLevel::Avx2) {
        columns = simd::AreaColumnsAvx2;
        across = simd::AreaRowAvx2;
    }
#endif
    for (int32_t y = clipped.top; y < clipped.bottom; ++y) {
        const size_t ry = size_t(y - clipped.top);
        const int32_t count = setup.rows.count[ry];
        rowPointers.resize(size_t(count));
        for (int32_t t = 0; t < count; ++t) {
            rowPointers[size_t(t)] = reinterpret_cast<const uint8_t*>(
                source.Row(setup.rows.first[ry] + t) + firstColumn);
        }
        columns(sums.data(), rowPointers.data(), setup.rows.weights.data() + setup.rows.offset[ry],
                size_t(count), 4 * span);
        across(line.data(), sums.data(), firsts.data(), setup.columns.count.data(),
               setup.columns.weights.data(), width);
        Color32* to = target.Row(y) + clipped.left;
        if (setup.stretch.blend) {
            BlendRowAt(level, to, to, line.data(), width, setup.stretch.master);
        } else {
            std::copy(line.begin(), line.end(), to);
        }
    }
}

}  // namespace glimmerbox
