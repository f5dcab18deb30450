#include "gfx/LinearFilter.h"

#include <algorithm>
#include <vector>

#include "gfx/LinearSample.h"
#include "gfx/PixelKernels.h"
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
             const Rect& srcRect, StretchSetup& setup) {
    setup.src = Intersect(srcRect, source.BoundsRect());
    setup.clipped = Intersect(dstRect, target.BoundsRect());
    if (setup.src.Empty() || setup.clipped.Empty() || dstRect.Empty() || srcRect.Empty()) {
        return false;
    }
    setup.blend = source.GetDrawMode() == DrawMode::Blend;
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
    FilteredRows(const Bitmap32& source, std::vector<int32_t> offsets, std::vector<int16_t> weights)
        : source_(source), offsets_(std::move(offsets)), weights_(std::move(weights)) {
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
    std::vector<int32_t> offsets_;
    std::vector<int16_t> weights_;
    Slot slots_[2];
    uint64_t clock_ = 0;
};

}  // namespace

void StretchLinearReference(Bitmap32& target, const Rect& dstRect, const Bitmap32& source,
                            const Rect& srcRect) {
    StretchSetup setup;
    if (!Prepare(target, dstRect, source, srcRect, setup)) {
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

void StretchLinear(Bitmap32& target, const Rect& dstRect, const Bitmap32& source,
                   const Rect& srcRect) {
    StretchLinearAt(BestSimdLevel(), target, dstRect, source, srcRect);
}

void StretchLinearAt(SimdLevel level, Bitmap32& target, const Rect& dstRect, const Bitmap32& source,
                     const Rect& srcRect) {
#if defined(GLIMMERBOX_X86_SIMD)
    StretchSetup setup;
    if (!Prepare(target, dstRect, source, srcRect, setup)) {
        return;
    }
    if (level == SimdLevel::Scalar || setup.src.Width() < 2 || &target == &source) {
        StretchLinearReference(target, dstRect, source, srcRect);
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
    std::vector<Color32> line(setup.blend ? width : 0);
    auto output = [&](int32_t y) {
        return setup.blend ? line.data() : target.Row(y) + setup.clipped.left;
    };
    auto finish = [&](int32_t y) {
        if (setup.blend) {
            Color32* to = target.Row(y) + setup.clipped.left;
            BlendRowAt(level, to, to, line.data(), width, setup.master);
        }
    };
    if (dstRect.Height() > srcRect.Height()) {
        // Made taller: neighbouring target rows share source rows, so each source row is
        // filtered across once and kept, and the rows are then blended per target row.
        FilteredRows rows(source, std::move(offsets), std::move(weights));
        auto vertical = avx2 ? simd::LinearRowVerticalAvx2 : simd::LinearRowVerticalSse2;
        for (int32_t y = setup.clipped.top; y < setup.clipped.bottom; ++y) {
            linear::Taps taps = RowTaps(y, dstRect, srcRect, setup.src);
            const int16_t* top = rows.Row(taps.first);
            const int16_t* bottom = taps.weight == 0 ? top : rows.Row(taps.second);
            vertical(output(y), top, bottom, taps.weight, width);
            finish(y);
        }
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
    // Four sums per column, and room for the 16-byte loads of the last pair.
    std::vector<int16_t> sums(4 * span + 8);
    auto blendRows = avx2 ? simd::LinearBlendRowsAvx2 : simd::LinearBlendRowsSse2;
    auto gather = avx2 ? simd::LinearGatherRowAvx2 : simd::LinearGatherRowSse2;
    for (int32_t y = setup.clipped.top; y < setup.clipped.bottom; ++y) {
        linear::Taps taps = RowTaps(y, dstRect, srcRect, setup.src);
        const Color32* top = source.Row(taps.first) + firstColumn;
        const Color32* bottom = source.Row(taps.second) + firstColumn;
        // A large source comes from memory, not the caches: ask for the next target row's
        // source rows while this one is computed.
        if (y + 1 < setup.clipped.bottom) {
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
        blendRows(sums.data(), top, bottom, taps.weight, span);
        gather(output(y), sums.data(), offsets.data(), pairs.data(), width);
        finish(y);
    }
#else
    (void)level;
    StretchLinearReference(target, dstRect, source, srcRect);
#endif
}

}  // namespace glimmerbox
