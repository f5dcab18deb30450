/*
 * Builds an analog clock overlay from a face picture and three hand pictures read from the
 * package. The constructor loads them when the package holds a face. On its first Draw the clock
 * fixes its place on the target. After that, Draw composes the face and hands again only when the
 * second or minute has changed since the last composition, and then blends the composed picture
 * onto the target. Each hand is rotated onto a clear scratch picture and merged into the
 * composition without touching the face's alpha.
 */
#include "saver/overlays/AnalogClock.h"

#include <numbers>

#include "gfx/Affine.h"
#include "saver/overlays/ClockCalendarEntries.h"

namespace glimmerbox {

namespace {

// One minute mark is a sixtieth of a turn, that is 6 degrees.
constexpr double kRadiansPerMinuteMark = std::numbers::pi / 30;

double Degrees(double radians) {
    return radians * 180 / std::numbers::pi;
}

// Turns the hand about its own centre onto a clear picture of the composite's size, then lays
// it over the composite without changing the composite's alpha: a hand shows only where the
// face itself is not transparent.
void AddHand(Bitmap32& composed, Bitmap32& hand, double angle) {
    if (hand.Empty()) {
        return;
    }
    // Colour 0 makes the scratch fully transparent, so only the turned hand's pixels are blended
    // below.
    Bitmap32 scratch(composed.Width(), composed.Height(), 0);
    AffineTransform turn;
    // The hands have the face's size, so turning about the hand's centre also turns it about the
    // face's centre.
    turn.Rotate(hand.Width() / 2, hand.Height() / 2, Degrees(angle));
    // Opaque mode copies the hand's pixels with their alpha onto the scratch as they are; the
    // saved mode is put back afterwards.
    const DrawMode mode = hand.GetDrawMode();
    hand.SetDrawMode(DrawMode::Opaque);
    DrawTransformed(scratch, hand, turn);
    hand.SetDrawMode(mode);
    std::span<const Color32> over = scratch.Pixels();
    std::span<Color32> out = composed.Pixels();
    for (size_t i = 0; i < out.size(); ++i) {
        const Color32 blended = BlendPixel(over[i], out[i], 255);
        // The alpha byte stays the face's and only the colour comes from the blend, so a hand
        // cannot fill the face's transparent corners.
        out[i] = (out[i] & 0xFF000000u) | (blended & 0x00FFFFFFu);
    }
}

}  // namespace

HandAngles HandAnglesAt(const LocalDateTime& time) {
    HandAngles angles;
    // The hour hand moves 5 marks per hour plus its share of the minutes; at 3:30 that is (15 +
    // 2.5) × 6° = 105°.
    angles.hour = (time.hour * 5 + time.minute * 5 / 60.0) * kRadiansPerMinuteMark;
    angles.minute = (time.minute + time.second / 60.0) * kRadiansPerMinuteMark;
    angles.second = time.second * kRadiansPerMinuteMark;
    return angles;
}

TOverlayAnimationAnalogClock::TOverlayAnimationAnalogClock(TOverlayDataProvider& provider,
                                                           Clock& clock)
    : TOverlayAnimation(provider, clock) {
    // Without a face, nothing else is read: hands, position and spacing keep their defaults.
    if (!HasEntry(entries::kClockFace)) {
        return;
    }
    LoadOverlay(face_, entries::kClockFace);
    LoadOverlay(secondHand_, entries::kClockSecondHand);
    LoadOverlay(minuteHand_, entries::kClockMinuteHand);
    LoadOverlay(hourHand_, entries::kClockHourHand);
    position_ = ReadInteger(entries::kClockPosition);
    spacing_ = ReadInteger(entries::kClockSpacing);
    composed_.SetSize(face_.Width(), face_.Height());
    composed_.SetDrawMode(DrawMode::Blend);
    // A face that does not decode would leave a clock of hands in the air, or nothing at all.
    active_ = !face_.Bitmap.Empty();
}

void TOverlayAnimationAnalogClock::Draw(Bitmap32& target, UseDevice useDevice, int32_t elapsed,
                                        ScreenKind screenKind) {
    TOverlayAnimation::Draw(target, useDevice, elapsed, screenKind);
    const LocalDateTime now = clock_.Now();
    // The place is worked out once, from the first target's size; later targets of another size do
    // not move it.
    if (!placed_) {
        Point at = PlaceAnimatedOverlay(position_, target.Width(), target.Height(), face_.Width(),
                                        face_.Height(), spacing_);
        for (TBitmapOverlay* layer : {&face_, &secondHand_, &minuteHand_, &hourHand_}) {
            layer->Left = at.x;
            layer->Top = at.y;
        }
        placed_ = true;
    }
    // Composing is the costly step, so it runs only when the second or minute differs from the
    // last composed time.
    if (!lastRendered_ || lastRendered_->second != now.second ||
        lastRendered_->minute != now.minute) {
        Render(now);
    }
    target.Draw(face_.Left, face_.Top, composed_);
}

void TOverlayAnimationAnalogClock::Render(const LocalDateTime& now) {
    composed_.Assign(face_.Bitmap);
    const HandAngles angles = HandAnglesAt(now);
    AddHand(composed_, hourHand_.Bitmap, angles.hour);
    AddHand(composed_, minuteHand_.Bitmap, angles.minute);
    AddHand(composed_, secondHand_.Bitmap, angles.second);
    lastRendered_ = now;
    ++renderCount_;
}

}  // namespace glimmerbox
