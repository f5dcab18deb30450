#pragma once
// Painting with regions: solid fills of shapes, and copying one picture into another through a
// region (the masked copy of the transition effects). Pixels are written opaque, alpha included.

#include <span>

#include "gfx/Bitmap32.h"
#include "gfx/regions/Region.h"

namespace glimmerbox {

void FillRegion(Bitmap32& target, const Region& region, Color32 colour);
void FillPolygon(Bitmap32& target, std::span<const Point> points, Color32 colour,
                 FillRule rule = FillRule::Winding);
void FillEllipse(Bitmap32& target, const Rect& bounds, Color32 colour);
void FillRoundRect(Bitmap32& target, const Rect& bounds, int32_t cornerWidth, int32_t cornerHeight,
                   Color32 colour);
// The one-pixel outline just inside the rectangle.
void FrameRect(Bitmap32& target, const Rect& rect, Color32 colour);

// Copies the source's pixels inside the region to the same places of the target.
void CopyThroughRegion(Bitmap32& target, const Bitmap32& source, const Region& region);

}  // namespace glimmerbox
