#include "saver/overlays/BitmapOverlay.h"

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
    Point p;
    switch (anchor) {
        case 0:
        case 3:
            p.x = x;
            break;
        case 1:
        case 4:
            p.x = W - w - x;
            break;
        default:
            p.x = x + (W - w) / 2;
            break;
    }
    switch (anchor) {
        case 3:
        case 4:
        case 5:
            p.y = H - h - y;
            break;
        case 0:
        case 1:
        case 2:
            p.y = y;
            break;
        default:
            p.y = y + (H - h) / 2;
            break;
    }
    return p;
}

}  // namespace glimmerbox
