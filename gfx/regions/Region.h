#pragma once
// Sets of pixels in the sense of GDI regions: rectangles, polygons, ellipses and rounded
// rectangles, combined by union, intersection, exclusive-or and difference.
//
// Coverage is decided at pixel centres, without anti-aliasing: pixel (x, y) belongs to a shape
// when (x + 0.5, y + 0.5) lies inside it. So a rectangle covers its pixels from left to right - 1
// and top to bottom - 1 (a 10 x 10 rectangle is 100 pixels), and an ellipse inscribed in
// (0, 0, 1, 1) is one pixel. A centre exactly on a polygon's edge belongs to it on the left and
// top sides and not on the right and bottom ones; on an ellipse's outline it belongs to it.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "gfx/Geometry.h"

namespace glimmerbox {

enum class FillRule { Alternate, Winding };
enum class RegionOp { Union, Intersect, Xor, Difference };

class Region {
  public:
    Region() = default;
    explicit Region(const Rect& rect);

    // A closed polygon (the last point joins the first). Coordinates beyond +-2^24 are cut away.
    static Region Polygon(std::span<const Point> points, FillRule rule = FillRule::Winding);
    // The ellipse inscribed in the rectangle.
    static Region Ellipse(const Rect& bounds);
    // A rectangle whose corners are quarter ellipses of the given width and height; a corner
    // larger than the rectangle is reduced to its size (which makes an ellipse), and a corner
    // size of 0 gives the plain rectangle.
    static Region RoundRect(const Rect& bounds, int32_t cornerWidth, int32_t cornerHeight);

    bool Empty() const { return bands_.empty(); }
    Rect Bounds() const;
    bool Contains(int32_t x, int32_t y) const;
    // Number of pixels.
    int64_t Area() const;

    Region Combine(const Region& other, RegionOp op) const;
    Region& operator|=(const Region& other) { return *this = Combine(other, RegionOp::Union); }
    Region& operator&=(const Region& other) { return *this = Combine(other, RegionOp::Intersect); }
    Region& operator^=(const Region& other) { return *this = Combine(other, RegionOp::Xor); }
    Region& operator-=(const Region& other) { return *this = Combine(other, RegionOp::Difference); }
    void Offset(int32_t dx, int32_t dy);

    // Calls visit(y, left, right) for every horizontal run of pixels [left, right) of row y,
    // rows from top to bottom, runs from left to right.
    template <typename Visit>
    void ForEachRun(Visit&& visit) const {
        for (const Band& band : bands_) {
            for (int32_t y = band.top; y < band.bottom; ++y) {
                for (size_t i = 0; i + 1 < band.xs.size(); i += 2) {
                    visit(y, band.xs[i], band.xs[i + 1]);
                }
            }
        }
    }
    // The same, limited to the rows and columns of `clip`.
    template <typename Visit>
    void ForEachRunIn(const Rect& clip, Visit&& visit) const {
        for (const Band& band : bands_) {
            int32_t top = std::max(band.top, clip.top);
            int32_t bottom = std::min(band.bottom, clip.bottom);
            for (int32_t y = top; y < bottom; ++y) {
                for (size_t i = 0; i + 1 < band.xs.size(); i += 2) {
                    int32_t left = std::max(band.xs[i], clip.left);
                    int32_t right = std::min(band.xs[i + 1], clip.right);
                    if (left < right) {
                        visit(y, left, right);
                    }
                }
            }
        }
    }

    bool operator==(const Region&) const = default;

  private:
    // Rows top to bottom - 1 share the runs xs[0]..xs[1], xs[2]..xs[3], ...: sorted, disjoint
    // and not touching. Bands are sorted, do not overlap, and two touching bands never have the
    // same runs, so every set of pixels has exactly one form.
    struct Band {
        int32_t top = 0;
        int32_t bottom = 0;
        std::vector<int32_t> xs;
        bool operator==(const Band&) const = default;
    };

    // Appends rows y of runs xs, merging with the last band when it continues it.
    void AppendRow(int32_t y, std::vector<int32_t>&& xs);
    void AppendBand(int32_t top, int32_t bottom, std::vector<int32_t>&& xs);

    std::vector<Band> bands_;
};

}  // namespace glimmerbox
