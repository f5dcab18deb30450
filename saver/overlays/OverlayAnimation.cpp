#include "saver/overlays/OverlayAnimation.h"

#include <algorithm>
#include <cmath>

#include "gfx/codecs/PngDecoder.h"

namespace glimmerbox {

namespace {

// A clock face or a calendar sheet larger than any screen serves nobody; refusing it early
// keeps the copies the animations make of it small.
constexpr uint64_t kMaxOverlayPixels = 4096ull * 4096ull;
// Far enough for any screen, near enough that sums of a few such values stay in 32 bits.
constexpr int64_t kFarAway = int64_t{1} << 26;

int32_t ClampFar(int64_t value) {
    return static_cast<int32_t>(std::clamp(value, -kFarAway, kFarAway));
}

}  // namespace

TOverlayAnimation::TOverlayAnimation(TOverlayDataProvider& provider, Clock& clock)
    : provider_(provider), clock_(clock) {}

void TOverlayAnimation::Draw(Bitmap32& /*target*/, UseDevice /*useDevice*/, int32_t elapsed,
                             ScreenKind /*screenKind*/) {
    // The sum wraps like the 32-bit counter it is, instead of overflowing.
    runTime_ = static_cast<int32_t>(static_cast<uint32_t>(runTime_) +
                                    static_cast<uint32_t>(std::max(elapsed, 0)));
}

void TOverlayAnimation::LoadOverlay(TBitmapOverlay& overlay, std::string_view name) {
    MemoryStream stream;
    if (!provider_.LoadStream(stream, name)) {
        return;
    }
    PngDecoder png;
    DecodeOptions options;
    options.maxPixels = kMaxOverlayPixels;
    overlay.Bitmap.SetSize(0, 0);
    if (!png.Decode(stream.Remaining(), options)) {
        return;
    }
    overlay.Bitmap.SetSize(png.Width(), png.Height());
    overlay.Bitmap.Clear(0);
    overlay.Bitmap.CopyRect(0, 0, png.Picture(), png.Picture().BoundsRect());
}

std::string TOverlayAnimation::ReadString(std::string_view name) {
    std::string text;
    if (!provider_.LoadString(text, name)) {
        return {};
    }
    // An authoring tool may end its texts with a zero byte; no name holds one.
    if (size_t end = text.find('\0'); end != std::string::npos) {
        text.resize(end);
    }
    return text;
}

int32_t TOverlayAnimation::ReadInteger(std::string_view name) {
    int32_t value = 0;
    return provider_.LoadInteger(value, name) ? value : 0;
}

uint32_t TOverlayAnimation::ReadColour(std::string_view name) {
    uint32_t stored = static_cast<uint32_t>(ReadInteger(name));
    return (stored & 0xFF00FF00u) | (stored & 0xFFu) << 16 | (stored >> 16 & 0xFFu);
}

Point PlaceAnimatedOverlay(int32_t anchor, int32_t W, int32_t H, int32_t w, int32_t h,
                           int32_t spacing, const PlacementMargins& margins) {
    enum class Side { Start, End, Centre };
    Side vertical = Side::Centre;
    Side horizontal = Side::Centre;
    switch (anchor) {
        case 0:
            break;
        case 1:
            vertical = Side::Start;
            horizontal = Side::Start;
            break;
        case 2:
            vertical = Side::Start;
            horizontal = Side::End;
            break;
        case 3:
            vertical = Side::Start;
            break;
        case 4:
            vertical = Side::End;
            horizontal = Side::Start;
            break;
        case 5:
            vertical = Side::End;
            horizontal = Side::End;
            break;
        case 6:
            vertical = Side::End;
            break;
        default:
            return {0, 0};
    }
    auto place = [spacing](Side side, int64_t whole, int64_t size, int64_t before,
                           int64_t after) -> int64_t {
        switch (side) {
            case Side::Start:
                return int64_t{spacing} + before;
            case Side::End:
                return whole - size - spacing - after;
            case Side::Centre:
                break;
        }
        return (whole + before - after - size) / 2;
    };
    return {ClampFar(place(horizontal, W, w, margins.left, margins.right)),
            ClampFar(place(vertical, H, h, margins.top, margins.bottom))};
}

int32_t RoundScaled(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    return static_cast<int32_t>(std::nearbyint(
        std::clamp(value, -static_cast<double>(kFarAway), static_cast<double>(kFarAway))));
}

}  // namespace glimmerbox
