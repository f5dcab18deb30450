/*
 * A region is a list of bands: each band spans rows [top, bottom) and shares one sorted edge list
 * whose pairs are half-open runs [xs[0], xs[1]), [xs[2], xs[3]), and so on. Shapes are built row
 * by row through AppendRow, and AppendBand merges a row into the band above when their runs match.
 * Bands therefore come out top to bottom, disjoint and merged, which Combine, Contains and Bounds
 * rely on.
 */
#include "gfx/regions/Region.h"

#include <algorithm>
#include <cmath>

namespace glimmerbox {

namespace {

// Shape coordinates are clamped to ±2^24 (16,777,216), which bounds the rows Polygon and RoundRect
// walk.
constexpr int64_t kCoordinateLimit = int64_t(1) << 24;

// Rounds toward negative infinity where C++ division truncates: FloorDiv(-3, 2) is -2, not -1. b
// must not be zero.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// CeilDiv(3, 2) = -FloorDiv(-3, 2) = 2.
int64_t CeilDiv(int64_t a, int64_t b) {
    return -FloorDiv(-a, b);
}

// Runs of one row combined by an operation: a sweep over both runs' ends.
std::vector<int32_t> CombineRuns(const std::vector<int32_t>& a, const std::vector<int32_t>& b,
                                 RegionOp op) {
    std::vector<int32_t> out;
    size_t i = 0;
    size_t j = 0;
    bool inA = false;
    bool inB = false;
    bool inOut = false;
    // Both inputs are sorted edge lists; each edge toggles inA or inB, and an edge is emitted
    // whenever the combined state changes. Example: a {0, 10}, b {5, 15}, Difference gives 0
    // (entering) and 5 (leaving), nothing at 10 or 15, so {0, 5}.
    while (i < a.size() || j < b.size()) {
        int32_t x;
        if (j >= b.size() || (i < a.size() && a[i] <= b[j])) {
            x = a[i];
        } else {
            x = b[j];
        }
        // Take every end at this x from both lists before deciding.
        while (i < a.size() && a[i] == x) {
            inA = !inA;
            ++i;
        }
        while (j < b.size() && b[j] == x) {
            inB = !inB;
            ++j;
        }
        bool now = false;
        switch (op) {
            case RegionOp::Union:
                now = inA || inB;
                break;
            case RegionOp::Intersect:
                now = inA && inB;
                break;
            case RegionOp::Xor:
                now = inA != inB;
                break;
            case RegionOp::Difference:
                now = inA && !inB;
                break;
        }
        // Emitting only on a change keeps the output minimal: a union of {0, 5} and {5, 9} toggles
        // both at 5, does not change, and gives {0, 9}.
        if (now != inOut) {
            out.push_back(x);
            inOut = now;
        }
    }
    return out;
}

// Runs from crossing points of one row: (first pixel at or right of the crossing, direction).
std::vector<int32_t> RunsFromCrossings(std::vector<std::pair<int64_t, int32_t>>& crossings,
                                       FillRule rule) {
    // Sorting by position orders the crossings left to right; under even-odd every crossing
    // toggles, and under winding each adds its direction.
    std::sort(crossings.begin(), crossings.end());
    std::vector<int32_t> xs;
    int32_t winding = 0;
    for (size_t k = 0; k < crossings.size(); ++k) {
        bool wasInside = rule == FillRule::Winding ? winding != 0 : (winding & 1) != 0;
        winding += rule == FillRule::Winding ? crossings[k].second : 1;
        bool inside = rule == FillRule::Winding ? winding != 0 : (winding & 1) != 0;
        if (inside != wasInside) {
            int32_t x =
                int32_t(std::clamp(crossings[k].first, -kCoordinateLimit, kCoordinateLimit));
            // An empty run (two crossings in the same gap between centres) cancels out.
            if (!xs.empty() && xs.back() == x) {
                xs.pop_back();
            } else {
                xs.push_back(x);
            }
        }
    }
    return xs;
}

}  // namespace

Region::Region(const Rect& rect) {
    if (!rect.Empty()) {
        bands_.push_back({rect.top, rect.bottom, {rect.left, rect.right}});
    }
}

// Empty run lists and empty row spans add nothing. Rows must arrive top to bottom, since only the
// last band is considered for merging.
void Region::AppendBand(int32_t top, int32_t bottom, std::vector<int32_t>&& xs) {
    if (xs.empty() || top >= bottom) {
        return;
    }
    // A band that ends where this one starts and has the same runs is extended, so a rectangle
    // built row by row stays one band.
    if (!bands_.empty() && bands_.back().bottom == top && bands_.back().xs == xs) {
        bands_.back().bottom = bottom;
        return;
    }
    bands_.push_back({top, bottom, std::move(xs)});
}

void Region::AppendRow(int32_t y, std::vector<int32_t>&& xs) {
    AppendBand(y, y + 1, std::move(xs));
}

// Scan-converts the closed outline one row at a time: a pixel is inside when its centre is inside
// under the fill rule. Fewer than three points enclose nothing.
Region Region::Polygon(std::span<const Point> points, FillRule rule) {
    Region region;
    if (points.size() < 3) {
        return region;
    }
    int64_t top = points[0].y;
    int64_t bottom = points[0].y;
    for (const Point& p : points) {
        top = std::min<int64_t>(top, p.y);
        bottom = std::max<int64_t>(bottom, p.y);
    }
    top = std::max(top, -kCoordinateLimit);
    bottom = std::min(bottom, kCoordinateLimit);
    std::vector<std::pair<int64_t, int32_t>> crossings;
    for (int64_t y = top; y < bottom; ++y) {
        crossings.clear();
        for (size_t k = 0; k < points.size(); ++k) {
            Point p = points[k];
            Point q = points[(k + 1) % points.size()];
            if (p.y == q.y) {
                continue;
            }
            // Each edge is oriented so p has the smaller y; direction records whether it ran
            // toward larger y (+1) or smaller y (-1) for the winding rule.
            int32_t direction = q.y > p.y ? 1 : -1;
            if (direction < 0) {
                std::swap(p, q);
            }
            // The edge crosses the row's centre line y + 1/2 when p.y <= y and y < q.y.
            if (y < p.y || y >= q.y) {
                continue;
            }
            // Crossing at x with 2x = n / dy; the first pixel whose centre is at or right of it
            // is ceil((n - dy) / (2 dy)).
            int64_t dy = int64_t(q.y) - p.y;
            // Example: p (0, 0), q (4, 4), row y = 1: dy = 4, n = 3 * 4 = 12, so the crossing is
            // at x = 1.5, and CeilDiv(8, 8) = 1 is the first pixel, whose centre 1.5 lies on it.
            int64_t n =
                2 * int64_t(p.x) * dy + (2 * y + 1 - 2 * int64_t(p.y)) * (int64_t(q.x) - p.x);
            crossings.push_back({CeilDiv(n - dy, 2 * dy), direction});
        }
        region.AppendRow(int32_t(y), RunsFromCrossings(crossings, rule));
    }
    return region;
}

// Each row keeps the pixels whose centres lie inside the rectangle with elliptical corners of the
// given size, clamped to the bounds' size; a corner of zero or less gives the plain rectangle.
Region Region::RoundRect(const Rect& bounds, int32_t cornerWidth, int32_t cornerHeight) {
    if (bounds.Empty()) {
        return {};
    }
    int64_t w = std::min<int64_t>(cornerWidth, int64_t(bounds.right) - bounds.left);
    int64_t h = std::min<int64_t>(cornerHeight, int64_t(bounds.bottom) - bounds.top);
    if (w <= 0 || h <= 0) {
        return Region(bounds);
    }
    Region region;
    double rx = double(w) / 2;
    double ry = double(h) / 2;
    double upper = double(bounds.top) + ry;     // centre line of the top corners
    double lower = double(bounds.bottom) - ry;  // and of the bottom corners
    int32_t top = int32_t(std::max<int64_t>(bounds.top, -kCoordinateLimit));
    int32_t bottom = int32_t(std::min<int64_t>(bounds.bottom, kCoordinateLimit));
    for (int32_t y = top; y < bottom; ++y) {
        double centre = double(y) + 0.5;
        // The centre's distance past the nearer corner centre line, and zero in the straight part
        // between the two lines.
        double dy = centre < upper ? upper - centre : (centre > lower ? centre - lower : 0.0);
        if (dy > ry) {
            continue;
        }
        double t = dy / ry;
        // Example: a 10 by 10 ellipse, row 0: dy 4.5, t 0.9, inset about 2.82, skip 3, run {3, 7},
        // the pixels whose centres from 3.5 to 6.5 lie within the curve.
        double inset = rx - rx * std::sqrt(std::max(0.0, 1.0 - t * t));
        // Both sides from the same inset keep the shape mirror-symmetric; the tolerance keeps
        // centres that lie on the outline in spite of rounding.
        int64_t skip = int64_t(std::ceil(inset - 0.5 - 1e-9));
        int64_t left = int64_t(bounds.left) + std::max<int64_t>(skip, 0);
        int64_t right = int64_t(bounds.right) - std::max<int64_t>(skip, 0);
        if (left < right) {
            region.AppendRow(y, {int32_t(left), int32_t(right)});
        }
    }
    return region;
}

Region Region::Ellipse(const Rect& bounds) {
    return RoundRect(bounds, bounds.right - bounds.left, bounds.bottom - bounds.top);
}

// The top comes from the first band and the bottom from the last, which relies on the bands'
// order; left and right need every band.
Rect Region::Bounds() const {
    if (bands_.empty()) {
        return {};
    }
    Rect r{bands_.front().xs.front(), bands_.front().top, bands_.front().xs.back(),
           bands_.back().bottom};
    for (const Band& band : bands_) {
        r.left = std::min(r.left, band.xs.front());
        r.right = std::max(r.right, band.xs.back());
    }
    return r;
}

bool Region::Contains(int32_t x, int32_t y) const {
    for (const Band& band : bands_) {
        if (y < band.top || y >= band.bottom) {
            continue;
        }
        for (size_t i = 0; i + 1 < band.xs.size(); i += 2) {
            if (x >= band.xs[i] && x < band.xs[i + 1]) {
                return true;
            }
        }
        // y lies in this band but in none of its runs, and since bands do not overlap, no other
        // band covers y.
        return false;
    }
    return false;
}

// Run widths times band height, summed in 64 bits.
int64_t Region::Area() const {
    int64_t area = 0;
    for (const Band& band : bands_) {
        int64_t width = 0;
        for (size_t i = 0; i + 1 < band.xs.size(); i += 2) {
            width += int64_t(band.xs[i + 1]) - band.xs[i];
        }
        area += width * (int64_t(band.bottom) - band.top);
    }
    return area;
}

// The tops and bottoms of both regions cut the rows into slabs; within a slab each region has one
// run list or none, and the combined lists are appended top to bottom, so equal neighbours merge
// again.
Region Region::Combine(const Region& other, RegionOp op) const {
    std::vector<int32_t> edges;
    edges.reserve(2 * (bands_.size() + other.bands_.size()));
    for (const Band& band : bands_) {
        edges.push_back(band.top);
        edges.push_back(band.bottom);
    }
    for (const Band& band : other.bands_) {
        edges.push_back(band.top);
        edges.push_back(band.bottom);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    Region result;
    static const std::vector<int32_t> kNoRuns;
    size_t i = 0;
    size_t j = 0;
    for (size_t k = 0; k + 1 < edges.size(); ++k) {
        int32_t top = edges[k];
        int32_t bottom = edges[k + 1];
        // Band indices only move forward, since slabs are visited top to bottom; kNoRuns stands in
        // when a region has no band over the slab.
        while (i < bands_.size() && bands_[i].bottom <= top) {
            ++i;
        }
        while (j < other.bands_.size() && other.bands_[j].bottom <= top) {
            ++j;
        }
        const std::vector<int32_t>& a =
            (i < bands_.size() && bands_[i].top <= top) ? bands_[i].xs : kNoRuns;
        const std::vector<int32_t>& b =
            (j < other.bands_.size() && other.bands_[j].top <= top) ? other.bands_[j].xs : kNoRuns;
        result.AppendBand(top, bottom, CombineRuns(a, b, op));
    }
    return result;
}

void Region::Offset(int32_t dx, int32_t dy) {
    for (Band& band : bands_) {
        band.top += dy;
        band.bottom += dy;
        for (int32_t& x : band.xs) {
            x += dx;
        }
    }
}

}  // namespace glimmerbox
