#pragma once
// Overlays that change by themselves while the show runs (the analog clock, the month
// calendar), the source of named package data they take their looks from, and the anchor rule
// that places them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/MemoryStream.h"
#include "gfx/Bitmap32.h"
#include "saver/overlays/BitmapOverlay.h"

namespace glimmerbox {

class Clock;

// Named package data, read by name. The run time reads its own package; tests hand in entries
// of their own.
class TOverlayDataProvider {
  public:
    virtual ~TOverlayDataProvider() = default;
    // The entry's bytes, positioned at 0; false when there is no such entry.
    virtual bool LoadStream(MemoryStream& stream, std::string_view name) = 0;
    virtual bool LoadString(std::string& text, std::string_view name) = 0;
    // False when the entry is missing or is not exactly 4 bytes long.
    virtual bool LoadInteger(int32_t& value, std::string_view name) = 0;
    virtual bool HasEntry(std::string_view name) = 0;
};

// Whether an animation is asked to draw through an accelerated output. The show composes every
// picture in software, so both requests draw the same way; the argument stays so that an
// accelerated output can be added without changing the animations' callers.
enum class UseDevice { No, Yes };

// Which screen an animation draws on: 1 the first, 2 the second, 3 any other.
enum class ScreenKind : int32_t { First = 1, Second = 2, Other = 3 };

class TOverlayAnimation {
  public:
    TOverlayAnimation(TOverlayDataProvider& provider, Clock& clock);
    virtual ~TOverlayAnimation() = default;
    TOverlayAnimation(const TOverlayAnimation&) = delete;
    TOverlayAnimation& operator=(const TOverlayAnimation&) = delete;

    // Draws onto the screen's finished picture. `elapsed` is the time in milliseconds since
    // the previous overlay drawing on that screen (0 the first time). Subclasses call this
    // first: it counts the run time.
    virtual void Draw(Bitmap32& target, UseDevice useDevice, int32_t elapsed,
                      ScreenKind screenKind);

    bool Active() const { return active_; }
    int32_t RunTime() const { return runTime_; }

  protected:
    // Decodes the PNG entry into the overlay's picture, alpha kept; a missing or undecodable
    // entry leaves the picture empty.
    void LoadOverlay(TBitmapOverlay& overlay, std::string_view name);
    std::string ReadString(std::string_view name);
    // 0 when the entry is missing or damaged.
    int32_t ReadInteger(std::string_view name);
    // Package colours hold red in bits 16-23; the result is a Windows colour value (red in
    // bits 0-7).
    uint32_t ReadColour(std::string_view name);
    bool HasEntry(std::string_view name) { return provider_.HasEntry(name); }

    TOverlayDataProvider& provider_;
    Clock& clock_;
    bool active_ = false;

  private:
    int32_t runTime_ = 0;
};

// One screen's animations, drawn in order; an empty slot is a feature that is hidden or whose
// data is absent.
using TOverlayAnimations = std::vector<std::unique_ptr<TOverlayAnimation>>;

// Insets of the area an overlay is placed in.
struct PlacementMargins {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// The top-left corner of a w x h overlay on a W x H target by the clock's and calendar's anchor
// codes (0 centre, 1 top-left, 2 top-right, 3 top-centre, 4 bottom-left, 5 bottom-right,
// 6 bottom-centre; any other code leaves the corner at 0, 0), `spacing` pixels inside the area
// the margins leave.
Point PlaceAnimatedOverlay(int32_t anchor, int32_t W, int32_t H, int32_t w, int32_t h,
                           int32_t spacing, const PlacementMargins& margins = {});

// Rounds to the nearest integer, halves to even, kept within a range that pixel arithmetic
// over the result cannot overflow (package values are not checked by anyone before).
int32_t RoundScaled(double value);

}  // namespace glimmerbox
