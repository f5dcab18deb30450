/*
 * Integer and colour helpers for the background gradients, plus the painter itself. PaintGradient
 * fills the area black, then draws a series of shapes. Each shape takes the GradientStep colour of
 * its step k out of n, and later shapes are painted over earlier ones, so the colour runs from
 * colour 1 to colour 2 across the sequence. MulDiv does the rounded scaling of step numbers to
 * pixel positions and to channel differences.
 */
#include "saver/overlays/GradientPainter.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "gfx/regions/RegionDrawing.h"

namespace glimmerbox {

namespace {

// Truncates towards zero, so -2.7 gives -2.
int32_t Trunc(double value) {
    return static_cast<int32_t>(value);
}

}  // namespace

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0) {
        return -1;
    }
    int64_t product = int64_t{a} * b;
    // Adds half the divisor before dividing the magnitudes: 3 / 2 gives (6 + 2) / 4 = 2, and the
    // sign test below turns -3 / 2 into -2.
    int64_t magnitude =
        (std::llabs(product) * 2 + std::llabs(int64_t{c})) / (2 * std::llabs(int64_t{c}));
    if (magnitude > INT32_MAX) {
        return -1;
    }
    bool negative = (product < 0) != (c < 0);
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

int32_t GradientStyleOfIndex(int32_t index) {
    static constexpr std::array<int32_t, 9> kStyles = {0, 1, 0, 2, 3, 4, 5, 10, 12};
    return index >= 0 && index < 9 ? kStyles[static_cast<size_t>(index)] : 0;
}

Color32 GradientStep(uint32_t colour1, uint32_t colour2, int32_t k, int32_t n) {
    auto channel = [&](int shift) {
        int32_t from = static_cast<int32_t>((colour1 >> shift) & 255);
        int32_t to = static_cast<int32_t>((colour2 >> shift) & 255);
        // Example: from 0, to 255, k 128, n 255 gives 0 + 128 = 128. With n 0, MulDiv returns -1,
        // so the channel becomes from - 1 kept to 8 bits.
        return static_cast<uint8_t>((from + MulDiv(k, to - from, n)) & 255);
    };
    return MakeColor32(channel(0), channel(8), channel(16));
}

void PaintGradient(Bitmap32& target, int32_t style, uint32_t colour1, uint32_t colour2, int32_t W,
                   int32_t H) {
    // The shapes reach outside the area and are cut to it: painted straight into a target of
    // the area's size (a screen's background), or else into a picture of its own and copied.
    if (target.Width() != W || target.Height() != H) {
        // The nested call sees a target of exactly W x H, so it paints directly and the recursion
        // goes only one level deep.
        Bitmap32 area(W, H);
        PaintGradient(area, style, colour1, colour2, W, H);
        target.CopyRect(0, 0, area, area.BoundsRect());
        return;
    }
    Bitmap32& area = target;
    // Anything no shape covers stays black, as does the whole area for a style the switch does not
    // handle.
    area.Fill(kBlack32);
    auto step = [&](int32_t k, int32_t n) { return GradientStep(colour1, colour2, k, n); };
    switch (style) {
        case 0:
            // 256 strips across the width, strip k running from k*W/256 to (k+1)*W/256, rounded.
            // For W 1024, strip 10 covers 40 to 44. Step 255 of 255 makes the last strip exactly
            // colour 2.
            for (int32_t k = 0; k <= 255; ++k) {
                area.FillRect({MulDiv(k, W, 256), 0, MulDiv(k + 1, W, 256), H}, step(k, 255));
            }
            break;
        case 1:
            for (int32_t k = 0; k <= 255; ++k) {
                area.FillRect({0, MulDiv(k, H, 256), W, MulDiv(k + 1, H, 256)}, step(k, 255));
            }
            break;
        case 2: {
            // The ellipses start a quarter of the size outside each edge, with the far edges 4
            // pixels further out. Each side moves in by (W/4 + W/2)/155 per step, so each later
            // ellipse is smaller and is painted over the earlier ones. The first ellipse drawn is
            // already one step in.
            double x1 = -W / 4.0, x2 = W + W / 4.0 + 4, y1 = -H / 4.0, y2 = H + H / 4.0 + 4;
            double sx = (W / 4.0 + W / 2.0) / 155;
            double sy = (H / 4.0 + H / 2.0) / 155;
            for (int32_t k = 0; k <= 155; ++k) {
                x1 += sx;
                x2 -= sx;
                y1 += sy;
                y2 -= sy;
                FillEllipse(area, {Trunc(x1), Trunc(y1), Trunc(x2), Trunc(y2)}, step(k, 155));
            }
            break;
        }
        case 3: {
            double x1 = 0, y1 = 0, x2 = W, y2 = H;
            // Each rectangle is drawn before the shrink, so step 0 covers the whole area in colour
            // 1. Each side then moves in by half the size over 255 steps.
            double sx = W / 2.0 / 255;
            double sy = H / 2.0 / 255;
            for (int32_t k = 0; k <= 255; ++k) {
                area.FillRect({Trunc(x1), Trunc(y1), Trunc(x2), Trunc(y2)}, step(k, 255));
                x1 += sx;
                x2 -= sx;
                y1 += sy;
                y2 -= sy;
            }
            break;
        }
        case 4: {
            // Rows are painted in pairs, from the top and bottom edges towards the middle,
            // reaching colour 2 at row H/2. With H 100, the last pair is rows 50 and 49.
            int32_t s = H / 2;
            for (int32_t k = 0; k <= s; ++k) {
                area.FillRect({0, k, W, k + 1}, step(k, s));
                area.FillRect({0, H - 1 - k, W, H - k}, step(k, s));
            }
            break;
        }
        case 5: {
            // The same as the rows above, but for columns from the left and right edges.
            int32_t s = W / 2;
            for (int32_t k = 0; k <= s; ++k) {
                area.FillRect({k, 0, k + 1, H}, step(k, s));
                area.FillRect({W - 1 - k, 0, W - k, H}, step(k, s));
            }
            break;
        }
        case 10: {
            // Each step paints four triangles, from the centre to one segment of each edge. The
            // right and bottom segments are measured from the far corner, so the sweep turns the
            // same way round on all four sides. At k 255 the segment end is 256/255 of the size,
            // at or just past the edge.
            const Point centre{W / 2, H / 2};
            for (int32_t k = 0; k <= 255; ++k) {
                int32_t x1 = MulDiv(k, W, 255), x2 = MulDiv(k + 1, W, 255);
                int32_t y1 = MulDiv(k, H, 255), y2 = MulDiv(k + 1, H, 255);
                Color32 c = step(k, 255);
                const Point left[] = {centre, {0, y1}, {0, y2}};
                const Point right[] = {centre, {W, H - y1}, {W, H - y2}};
                const Point top[] = {centre, {x1, 0}, {x2, 0}};
                const Point bottom[] = {centre, {W - x1, H}, {W - x2, H}};
                FillPolygon(area, left, c);
                FillPolygon(area, right, c);
                FillPolygon(area, top, c);
                FillPolygon(area, bottom, c);
            }
            break;
        }
        case 12:
            for (int32_t k = 0; k <= 255; ++k) {
                // Each quadrilateral keeps the bottom-left and top-right corners, while its other
                // two corners move from the top-left and bottom-right towards the centre. Step 0
                // therefore covers the whole area, and each later shape is thinner around that
                // diagonal.
                int32_t px = MulDiv(k, W / 2, 255);
                int32_t py = MulDiv(k, H / 2, 255);
                const Point ridge[] = {{px, py}, {0, H}, {W - px, H - py}, {W, 0}};
                FillPolygon(area, ridge, step(k, 255));
            }
            break;
        default:
            break;
    }
}

}  // namespace glimmerbox
