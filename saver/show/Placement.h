#pragma once
// Where a picture goes on a screen: fitting and covering rectangles, and the placement by the
// size modes (0 fit, 1 stretch, 2 own size centred, 3 own size at random, 4 as 2 but reduced
// when too big, 5 as 4 at random, 6 fill).

#include <cstdint>
#include <optional>

#include "gfx/Geometry.h"

namespace glimmerbox {

class RandomSource;

// Inside the area, centred, keeping the aspect ratio; the whole area when any size is 0.
Rect FitRect(int32_t areaWidth, int32_t areaHeight, int32_t pictureWidth, int32_t pictureHeight);
// Covering the area, centred, keeping the aspect ratio (may reach outside the area).
Rect CoverRect(int32_t areaWidth, int32_t areaHeight, int32_t pictureWidth, int32_t pictureHeight);

// The rectangle of a W x H screen that a w x h picture occupies in the size mode.
Rect PlaceBySizeMode(int32_t sizeMode, int32_t screenWidth, int32_t screenHeight,
                     int32_t pictureWidth, int32_t pictureHeight, RandomSource& random);

// The same placement for the size modes that never draw from the random source (0, 1, 2, 4 and
// 6), which can therefore be made ahead on any thread; nothing for the others.
std::optional<Rect> FixedPlacement(int32_t sizeMode, int32_t screenWidth, int32_t screenHeight,
                                   int32_t pictureWidth, int32_t pictureHeight);
bool IsFixedSizeMode(int32_t sizeMode);

// Round to the nearest integer, halves to the even neighbour.
int32_t RoundHalfEven(double value);

}  // namespace glimmerbox
