#include "gfx/LinearFilter.h"

#include <algorithm>
#include <cmath>

namespace glimmerbox {

namespace {

// Bilinear sample at a continuous source position whose pixel centres lie at i + 0.5; positions
// beyond the source rectangle take its edge pixels.
Color32 Sample(const Bitmap32& source, const Rect& src, double fx, double fy) {
    double x = std::clamp(fx - 0.5, double(src.left), double(src.right - 1));
    double y = std::clamp(fy - 0.5, double(src.top), double(src.bottom - 1));
    int32_t x0 = int32_t(std::floor(x));
    int32_t y0 = int32_t(std::floor(y));
    int32_t x1 = std::min(x0 + 1, src.right - 1);
    int32_t y1 = std::min(y0 + 1, src.bottom - 1);
    double wx = x - x0;
    double wy = y - y0;
    Color32 c00 = source.Pixel(x0, y0);
    Color32 c10 = source.Pixel(x1, y0);
    Color32 c01 = source.Pixel(x0, y1);
    Color32 c11 = source.Pixel(x1, y1);
    Color32 out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        double top = ((c00 >> shift) & 255) * (1 - wx) + ((c10 >> shift) & 255) * wx;
        double bottom = ((c01 >> shift) & 255) * (1 - wx) + ((c11 >> shift) & 255) * wx;
        double v = top * (1 - wy) + bottom * wy;
        out |= Color32(std::lround(v)) << shift;
    }
    return out;
}

}  // namespace

void StretchLinear(Bitmap32& target, const Rect& dstRect, const Bitmap32& source,
                   const Rect& srcRect) {
    Rect src = Intersect(srcRect, source.BoundsRect());
    Rect clipped = Intersect(dstRect, target.BoundsRect());
    if (src.Empty() || clipped.Empty() || dstRect.Empty() || srcRect.Empty()) {
        return;
    }
    double scaleX = double(srcRect.Width()) / dstRect.Width();
    double scaleY = double(srcRect.Height()) / dstRect.Height();
    bool blend = source.GetDrawMode() == DrawMode::Blend;
    for (int32_t y = clipped.top; y < clipped.bottom; ++y) {
        double fy = srcRect.top + (y - dstRect.top + 0.5) * scaleY;
        for (int32_t x = clipped.left; x < clipped.right; ++x) {
            double fx = srcRect.left + (x - dstRect.left + 0.5) * scaleX;
            Color32 s = Sample(source, src, fx, fy);
            Color32& t = target.Row(y)[x];
            t = blend ? BlendPixel(s, t, source.MasterAlpha()) : s;
        }
    }
}

}  // namespace glimmerbox
