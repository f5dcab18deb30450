/*
 * Places a w x h picture on a W x H screen. FitRect and CoverRect scale the picture to the area's
 * width or height, whichever keeps it inside (fit) or lets it overhang (cover), round the other
 * side half to even and centre the result. FixedPlacement handles the size modes that need no
 * random numbers. PlaceBySizeMode uses it first and otherwise moves the picture by draws from the
 * random source. IsFixedSizeMode asks FixedPlacement about the mode alone.
 */
#include "saver/show/Placement.h"

#include <cmath>

#include "common/Random.h"

namespace glimmerbox {

namespace {

Rect Centred(int32_t aw, int32_t ah, int32_t width, int32_t height) {
    // Integer division truncates toward zero, so a picture larger than the area gets a negative
    // left and overhangs both edges: area 100 wide, picture 301 wide gives left -100 and right
    // 201.
    int32_t left = (aw - width) / 2;
    int32_t top = (ah - height) / 2;
    return {left, top, left + width, top + height};
}

// The products are 32-bit in the classic program; pictures are at most 100 megapixels, so the
// products of a side by a side fit.
int32_t Product(int32_t a, int32_t b) {
    return static_cast<int32_t>(int64_t{a} * b);
}

}  // namespace

int32_t RoundHalfEven(double value) {
    // nearbyint follows the current rounding mode; in the default round-to-nearest mode, 2.5
    // becomes 2 and 3.5 becomes 4.
    return static_cast<int32_t>(std::nearbyint(value));
}

Rect FitRect(int32_t aw, int32_t ah, int32_t pw, int32_t ph) {
    if (aw == 0 || ah == 0 || pw == 0 || ph == 0) {
        return {0, 0, aw, ah};
    }
    // A picture relatively wider than the area takes the full width. Otherwise the height is full:
    // a 4000x3000 picture in 1920x1080 gets width 4000*1080/3000 = 1440 and left 240.
    if (static_cast<double>(pw) / ph >= static_cast<double>(aw) / ah) {
        return Centred(aw, ah, aw, RoundHalfEven(static_cast<double>(Product(ph, aw)) / pw));
    }
    return Centred(aw, ah, RoundHalfEven(static_cast<double>(Product(pw, ah)) / ph), ah);
}

Rect CoverRect(int32_t aw, int32_t ah, int32_t pw, int32_t ph) {
    if (aw == 0 || ah == 0 || pw == 0 || ph == 0) {
        return {0, 0, aw, ah};
    }
    // The opposite comparison: the same 4000x3000 picture covering 1920x1080 gets full width,
    // height 3000*1920/4000 = 1440 and top (1080-1440)/2 = -180.
    if (static_cast<double>(pw) / ph <= static_cast<double>(aw) / ah) {
        return Centred(aw, ah, aw, RoundHalfEven(static_cast<double>(Product(ph, aw)) / pw));
    }
    return Centred(aw, ah, RoundHalfEven(static_cast<double>(Product(pw, ah)) / ph), ah);
}

std::optional<Rect> FixedPlacement(int32_t mode, int32_t W, int32_t H, int32_t w, int32_t h) {
    // Unlike FitRect, this truncates instead of rounding and halves the scaled side around the
    // screen's centre, so an odd scaled side comes out one pixel shorter.
    auto aspectBands = [&](bool fill) -> Rect {
        if (w == 0 || h == 0) {
            return {0, 0, W, H};
        }
        double byWidth = static_cast<double>(W) / w;
        double byHeight = static_cast<double>(H) / h;
        // Mode 0 (fill false) takes the smaller scale so the picture fits; mode 6 takes the larger
        // so it covers.
        if (fill ? byWidth >= byHeight : byWidth <= byHeight) {
            int32_t scaled = static_cast<int32_t>(int64_t{h} * W / w);
            return {0, H / 2 - scaled / 2, W, H / 2 + scaled / 2};
        }
        int32_t scaled = static_cast<int32_t>(int64_t{w} * H / h);
        return {W / 2 - scaled / 2, 0, W / 2 + scaled / 2, H};
    };
    switch (mode) {
        case 1:
            return Rect{0, 0, W, H};
        case 0:
            return aspectBands(false);
        case 6:
            return aspectBands(true);
        case 2:
            return Centred(W, H, w, h);
        case 4:
            // Mode 4 keeps the own size only when both sides fit; otherwise it is fitted like mode
            // 0 through FitRect.
            return w <= W && h <= H ? Centred(W, H, w, h) : FitRect(W, H, w, h);
        default:
            return std::nullopt;
    }
}

bool IsFixedSizeMode(int32_t mode) {
    // Which case returns a rectangle depends only on the mode, so any sizes serve as a probe.
    return FixedPlacement(mode, 1, 1, 1, 1).has_value();
}

Rect PlaceBySizeMode(int32_t mode, int32_t W, int32_t H, int32_t w, int32_t h,
                     RandomSource& random) {
    if (std::optional<Rect> fixed = FixedPlacement(mode, W, H, w, h)) {
        return *fixed;
    }
    const bool fits = w <= W && h <= H;
    // Mode 3 always takes a random position; an oversized picture in mode 5 falls through to the
    // fitted, randomly shifted path below.
    if (mode == 3 || (mode == 5 && fits)) {
        int32_t dx = W - w;
        int32_t dy = H - h;
        // The draw takes the sign of the spare room, so a picture larger than the screen is moved
        // left or up, overhanging the screen.
        int32_t left = random.Random(std::abs(dx)) * (dx > 0 ? 1 : -1);
        int32_t top = random.Random(std::abs(dy)) * (dy > 0 ? 1 : -1);
        return {left, top, left + w, top + h};
    }
    Rect r = FitRect(W, H, w, h);
    // Only a fitted picture that leaves bands at the sides or above and below is shifted; the draw
    // from twice the band is recentred on zero by subtracting the band.
    if (r.left > 0) {
        r = r.Offset(random.Random(2 * r.left) - r.left, 0);
    }
    if (r.top > 0) {
        r = r.Offset(0, random.Random(2 * r.top) - r.top);
    }
    return r;
}

}  // namespace glimmerbox
