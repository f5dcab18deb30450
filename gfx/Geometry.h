/*
 * Plain value types for pixel geometry, compared member by member; Intersect is what the drawing
 * code uses to clip rectangles against pictures.
 */
#pragma once
// Integer rectangles and points in pixel coordinates: origin at the top left, right and bottom
// exclusive.

#include <algorithm>
#include <cstdint>

namespace glimmerbox {

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    // A reversed rectangle (right <= left or bottom <= top) counts as empty, so loops over it run
    // zero times.
    bool Empty() const { return right <= left || bottom <= top; }
    bool Contains(int32_t x, int32_t y) const {
        return x >= left && x < right && y >= top && y < bottom;
    }
    Rect Offset(int32_t dx, int32_t dy) const {
        return {left + dx, top + dy, right + dx, bottom + dy};
    }
    bool operator==(const Rect&) const = default;
};

// Takes the larger left and top and the smaller right and bottom: {0,0,10,10} and {5,5,20,20} give
// {5,5,10,10}. A disjoint pair gives {0,0,0,0}, not an inverted rectangle, so Width and Height are
// then never negative.
inline Rect Intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.Empty()) {
        return {};
    }
    return r;
}

struct Size {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const Size&) const = default;
};

struct RectF {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

}  // namespace glimmerbox
