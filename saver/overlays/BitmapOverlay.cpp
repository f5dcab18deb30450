#include "saver/overlays/BitmapOverlay.h"

#include <algorithm>

namespace glimmerbox {

void TBitmapOverlay::DrawTo(Bitmap32& target) const {
    if (!Bitmap.Empty()) {
        target.Draw(Left, Top, Bitmap);
    }
}

void TBitmapOverlay::SetBounds(const Rect& bounds) {
    Bitmap.SetSize(bounds.Width(), bounds.Height());
    Left = bounds.left;
    Top = bounds.top;
}

Point PlaceByAnchor(int32_t anchor, int32_t W, int32_t H, int32_t w, int32_t h, int32_t x,
                    int32_t y) {
    // Offsets come from packages unchecked: work in 64 bits and keep the result well inside
    // the range that later rectangle arithmetic can add picture sizes to.
    constexpr int64_t kFarAway = int64_t{1} << 28;
    int64_t left = 0;
    int64_t top = 0;
    switch (anchor) {
        case 0:
        case 3:
            left = x;
            break;
        case 1:
        case 4:
            left = int64_t{W} - w - x;
            break;
        default:
            left = x + (int64_t{W} - w) / 2;
            break;
    }
    switch (anchor) {
        case 3:
        case 4:
        case 5:
            top = int64_t{H} - h - y;
            break;
        case 0:
        case 1:
        case 2:
            top = y;
            break;
        default:
            top = y + (int64_t{H} - h) / 2;
            break;
    }
    return {static_cast<int32_t>(std::clamp(left, -kFarAway, kFarAway)),
            static_cast<int32_t>(std::clamp(top, -kFarAway, kFarAway))};
}

}  // namespace glimmerbox
