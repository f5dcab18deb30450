#include "gfx/Bitmap32.h"

#include <algorithm>

#include "gfx/LinearFilter.h"
#include "gfx/PixelKernels.h"
#include "gfx/RowParallel.h"

namespace glimmerbox {

namespace {

constexpr uint32_t Div255(uint32_t x) {
    return (x + 127) / 255;
}

// The part of a destination rectangle inside the target, with the matching source mapping for
// nearest-neighbour sampling: destination column x samples source column
// srcLeft + floor((x - dstLeft) * srcWidth / dstWidth).
struct NearestMap {
    std::vector<int32_t> columns;  // source x per clipped destination column
    std::vector<int32_t> rows;
    Rect clipped;
};

NearestMap MapNearest(const Rect& dst, const Rect& src, const Rect& targetBounds,
                      const Rect& sourceBounds) {
    NearestMap map;
    Rect clipped = Intersect(dst, targetBounds);
    if (clipped.Empty() || dst.Empty() || src.Empty()) {
        return map;
    }
    int64_t dw = dst.Width();
    int64_t dh = dst.Height();
    int64_t sw = src.Width();
    int64_t sh = src.Height();
    // Columns and rows whose source pixel lies outside the source picture are dropped.
    int32_t firstX = clipped.right;
    int32_t lastX = clipped.left;
    for (int32_t x = clipped.left; x < clipped.right; ++x) {
        int32_t sx = src.left + int32_t((int64_t(x) - dst.left) * sw / dw);
        if (sx >= sourceBounds.left && sx < sourceBounds.right) {
            firstX = std::min(firstX, x);
            lastX = std::max(lastX, x + 1);
        }
    }
    int32_t firstY = clipped.bottom;
    int32_t lastY = clipped.top;
    for (int32_t y = clipped.top; y < clipped.bottom; ++y) {
        int32_t sy = src.top + int32_t((int64_t(y) - dst.top) * sh / dh);
        if (sy >= sourceBounds.top && sy < sourceBounds.bottom) {
            firstY = std::min(firstY, y);
            lastY = std::max(lastY, y + 1);
        }
    }
    if (firstX >= lastX || firstY >= lastY) {
        return map;
    }
    map.clipped = {firstX, firstY, lastX, lastY};
    for (int32_t x = firstX; x < lastX; ++x) {
        map.columns.push_back(src.left + int32_t((int64_t(x) - dst.left) * sw / dw));
    }
    for (int32_t y = firstY; y < lastY; ++y) {
        map.rows.push_back(src.top + int32_t((int64_t(y) - dst.top) * sh / dh));
    }
    return map;
}

}  // namespace

Color32 BlendPixel(Color32 source, Color32 target, uint8_t masterAlpha) {
    uint32_t a = Div255(uint32_t(AlphaOf(source)) * masterAlpha);
    if (a == 0) {
        return target;
    }
    if (a == 255) {
        return source | 0xFF000000u;
    }
    uint32_t na = 255 - a;
    uint32_t r = Div255(RedOf(source) * a + RedOf(target) * na);
    uint32_t g = Div255(GreenOf(source) * a + GreenOf(target) * na);
    uint32_t b = Div255(BlueOf(source) * a + BlueOf(target) * na);
    uint32_t alpha = Div255(255 * a + AlphaOf(target) * na);
    return alpha << 24 | r << 16 | g << 8 | b;
}

Bitmap32::Bitmap32(int32_t width, int32_t height, Color32 fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {
    pixels_.assign(size_t(width_) * size_t(height_), fill);
}

void Bitmap32::SetSize(int32_t width, int32_t height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    pixels_.assign(size_t(width_) * size_t(height_), 0);
}

Color32 Bitmap32::PixelOrZero(int32_t x, int32_t y) const {
    return (x >= 0 && x < width_ && y >= 0 && y < height_) ? Pixel(x, y) : 0;
}

void Bitmap32::SetPixelClipped(int32_t x, int32_t y, Color32 c) {
    if (x >= 0 && x < width_ && y >= 0 && y < height_) {
        SetPixel(x, y, c);
    }
}

void Bitmap32::Fill(Color32 c) {
    std::fill(pixels_.begin(), pixels_.end(), c);
}

void Bitmap32::FillRect(const Rect& rect, Color32 c) {
    Rect r = Intersect(rect, BoundsRect());
    for (int32_t y = r.top; y < r.bottom; ++y) {
        std::fill(Row(y) + r.left, Row(y) + r.right, c);
    }
}

void Bitmap32::ResetAlpha() {
    // Most pictures are opaque already: a run of pixels is written only when one of them is
    // not, so that an opaque picture is only read (and its memory not made dirty).
    constexpr size_t kRun = 16;
    constexpr Color32 kOpaque = 0xFF000000u;
    Color32* pixels = pixels_.data();
    const size_t count = pixels_.size();
    size_t i = 0;
    for (; i + kRun <= count; i += kRun) {
        Color32 all = kOpaque;
        for (size_t k = 0; k < kRun; ++k) {
            all &= pixels[i + k];
        }
        if (all < kOpaque) {
            for (size_t k = 0; k < kRun; ++k) {
                pixels[i + k] |= kOpaque;
            }
        }
    }
    for (; i < count; ++i) {
        pixels[i] |= kOpaque;
    }
}

void Bitmap32::ReplaceColor(Color32 colour, Color32 replacement) {
    std::replace(pixels_.begin(), pixels_.end(), colour, replacement);
}

void Bitmap32::Assign(const Bitmap32& other) {
    width_ = other.width_;
    height_ = other.height_;
    pixels_ = other.pixels_;
}

void Bitmap32::AssignOpaque(const Bitmap32& other) {
    if (&other == this) {
        ResetAlpha();
        return;
    }
    width_ = other.width_;
    height_ = other.height_;
    pixels_.resize(other.pixels_.size());
    std::transform(other.pixels_.begin(), other.pixels_.end(), pixels_.begin(),
                   [](Color32 p) { return p | 0xFF000000u; });
}

void Bitmap32::CopyRect(int32_t x, int32_t y, const Bitmap32& source, const Rect& srcRect) {
    if (&source == this) {
        Bitmap32 copy;
        copy.Assign(source);
        CopyRect(x, y, copy, srcRect);
        return;
    }
    Rect src = Intersect(srcRect, source.BoundsRect());
    // Keep the source's offset inside srcRect when it was clipped on the left or top.
    Rect dst = Rect{x + (src.left - srcRect.left), y + (src.top - srcRect.top), 0, 0};
    dst.right = dst.left + src.Width();
    dst.bottom = dst.top + src.Height();
    Rect clipped = Intersect(dst, BoundsRect());
    if (clipped.Empty()) {
        return;
    }
    // A 4K frame is 33 MB: two cores copy it sooner than one.
    DrawRowsInParallel(
        clipped.Height(), int64_t(clipped.Width()) * clipped.Height(),
        [&](int32_t first, int32_t last) {
            for (int32_t row = clipped.top + first; row < clipped.top + last; ++row) {
                const Color32* from =
                    source.Row(src.top + row - dst.top) + src.left + clipped.left - dst.left;
                std::copy(from, from + clipped.Width(), Row(row) + clipped.left);
            }
        });
}

void Bitmap32::Draw(int32_t x, int32_t y, const Bitmap32& source) {
    Draw(Rect{x, y, x + source.Width(), y + source.Height()}, source.BoundsRect(), source);
}

void Bitmap32::Draw(const Rect& dstRect, const Rect& srcRect, const Bitmap32& source,
                    StretchFilter filter) {
    if (&source == this) {
        // Reading while writing the same pixels would smear them; draw from a copy.
        Bitmap32 copy;
        copy.Assign(source);
        copy.SetDrawMode(drawMode_);
        copy.SetMasterAlpha(masterAlpha_);
        Draw(dstRect, srcRect, copy, filter);
        return;
    }
    if (dstRect.Width() != srcRect.Width() || dstRect.Height() != srcRect.Height()) {
        if (filter == StretchFilter::Linear) {
            StretchLinear(*this, dstRect, source, srcRect);
            return;
        }
    }
    NearestMap map = MapNearest(dstRect, srcRect, BoundsRect(), source.BoundsRect());
    if (map.columns.empty()) {
        return;
    }
    bool blend = source.GetDrawMode() == DrawMode::Blend;
    uint8_t master = source.MasterAlpha();
    if (blend && master == 0) {
        return;
    }
    int32_t width = map.clipped.Width();
    // Consecutive source columns (always so when nothing is stretched across) need no gather.
    bool contiguous = map.columns.back() - map.columns.front() == width - 1;
    // Rows are drawn independently of each other, so large drawings (a zoom over a 4K screen)
    // share them out over two cores.
    const int64_t pixels = int64_t(width) * int64_t(map.rows.size());
    const int64_t work = blend        ? pixels * kBlendWorkPerPixel
                         : contiguous ? pixels
                                      : pixels * kGatherWorkPerPixel;
    DrawRowsInParallel(int32_t(map.rows.size()), work, [&](int32_t first, int32_t last) {
        std::vector<Color32> gathered(contiguous || !blend ? 0 : size_t(width));
        for (size_t j = size_t(first); j < size_t(last); ++j) {
            const Color32* from = source.Row(map.rows[j]);
            Color32* to = Row(map.clipped.top + int32_t(j)) + map.clipped.left;
            // An enlarged picture shows a source row on several target rows: opaque, the row
            // just drawn is the same pixels, and a copy of it costs less than a gather.
            if (!blend && j > size_t(first) && map.rows[j] == map.rows[j - 1]) {
                const Color32* previous = to - width_;
                std::copy(previous, previous + width, to);
                continue;
            }
            const Color32* row = from + map.columns.front();
            if (!contiguous) {
                // Opaque, the gathered pixels are the row: no stop on the way.
                Color32* into = blend ? gathered.data() : to;
                for (int32_t i = 0; i < width; ++i) {
                    into[i] = from[map.columns[size_t(i)]];
                }
                if (!blend) {
                    continue;
                }
                row = gathered.data();
            }
            if (blend) {
                BlendRow(to, to, row, size_t(width), master);
            } else {
                std::copy(row, row + width, to);
            }
        }
    });
}

}  // namespace glimmerbox
