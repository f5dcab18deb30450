#pragma once
// The arithmetic every effect's geometry is written in: rounding to the nearest integer with ties
// to even, ceil and floor into pixel coordinates, and clock differences that survive the
// millisecond clock's wrap-around.

#include <cmath>
#include <cstdint>

namespace glimmerbox {

// Pixel coordinates far beyond any picture; keeps conversions of huge or infinite values
// defined. Geometry this large only ever gets clipped away.
constexpr double kCoordinateBound = 1e9;

inline int32_t ToPixel(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<int32_t>(std::fmax(-kCoordinateBound, std::fmin(kCoordinateBound, value)));
}

// Nearest integer, ties to even (the default rounding mode of the floating-point unit).
inline int32_t RoundHalfEven(double value) {
    return ToPixel(std::nearbyint(value));
}
inline int32_t CeilToInt(double value) {
    return ToPixel(std::ceil(value));
}
inline int32_t FloorToInt(double value) {
    return ToPixel(std::floor(value));
}

// Milliseconds from one clock reading to a later one, negative when the clock went backwards.
inline int64_t MsBetween(uint32_t from, uint32_t to) {
    return static_cast<int32_t>(to - from);
}

// Whether a coordinate lies in [0, extent], the test the elements use to tell a visible
// rectangle from one that is wholly outside the picture.
inline bool WithinSpan(double value, int32_t extent) {
    return value >= 0 && value <= extent;
}

struct PointF {
    double x = 0;
    double y = 0;
};

}  // namespace glimmerbox
