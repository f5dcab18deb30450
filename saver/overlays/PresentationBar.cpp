/*
 * Builds and draws the control bar and wraps the primary screen's window so the bar lands on
 * everything it presents. The bar renders its fifteen icons once at construction, lays out its
 * buttons from fixed toolbar metrics, and keeps hover, press and enabled state in look_, which the
 * drawing reads. Each Present first copies the part of the picture under the paint area into
 * under_, then either presents a composite with the bar drawn in or presents the picture and
 * repaints the bar from under_.
 */
#include "saver/overlays/PresentationBar.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "gfx/regions/RegionDrawing.h"
#include "gfx/text/TextRenderer.h"

namespace glimmerbox {

namespace {

// The classic three-dimensional control colours.
constexpr Color32 kFace = MakeColor32(212, 208, 200);
constexpr Color32 kHighlight = MakeColor32(255, 255, 255);
constexpr Color32 kShadow = MakeColor32(128, 128, 128);
constexpr Color32 kHintBack = MakeColor32(255, 255, 225);
constexpr Color32 kHintFrame = MakeColor32(0, 0, 0);
constexpr Color32 kIconGreen = MakeColor32(34, 139, 58);
constexpr Color32 kIconBlue = MakeColor32(36, 78, 168);
constexpr Color32 kIconRed = MakeColor32(196, 40, 36);

// The toolbar inside the panel, and its buttons and separators.
constexpr int32_t kToolbarLeft = 1;
constexpr int32_t kToolbarTop = 1;
constexpr int32_t kToolbarWidth = 191;
constexpr int32_t kToolbarHeight = 38;
constexpr int32_t kButtonWidth = 31;
constexpr int32_t kButtonHeight = 32;
constexpr int32_t kSeparatorWidth = 8;
// 171 pixels for five buttons and two separators, which leaves (191 - 171) / 2 = 10 pixels on each
// side inside the toolbar.
constexpr int32_t kButtonsWidth = 5 * kButtonWidth + 2 * kSeparatorWidth;

constexpr int32_t kIconSize = 18;
// Icons are filled at this many times their size and averaged down, which smooths their
// slanted edges.
constexpr int32_t kIconScale = 4;

// Room for a hint above the panel and beside it, where the hint of an end button may reach.
constexpr int32_t kHintBand = 24;
// The side room lets a hint that starts at the Close button's left edge run past the panel's right
// edge.
constexpr int32_t kHintSideRoom = 48;
constexpr int32_t kHintGap = 3;
constexpr int32_t kHintPadX = 4;
constexpr int32_t kHintPadY = 2;

constexpr std::string_view kHints[kPresActionCount] = {"Play", "Pause", "Back", "Next", "Close"};

// A shape of an icon, as polygons in a square of kIconSize * kIconScale.
struct IconShape {
    Color32 colour;
    std::vector<std::vector<Point>> polygons;
};

IconShape ShapeOf(PresAction action) {
    switch (action) {
        case PresAction::Play:
            return {kIconGreen, {{{18, 10}, {60, 36}, {18, 62}}}};
        case PresAction::Pause:
            return {kIconBlue,
                    {{{16, 12}, {31, 12}, {31, 60}, {16, 60}},
                     {{41, 12}, {56, 12}, {56, 60}, {41, 60}}}};
        case PresAction::Back:
            return {kIconBlue,
                    {{{12, 14}, {23, 14}, {23, 58}, {12, 58}}, {{60, 14}, {60, 58}, {24, 36}}}};
        case PresAction::Next:
            return {kIconBlue,
                    {{{49, 14}, {60, 14}, {60, 58}, {49, 58}}, {{12, 14}, {48, 36}, {12, 58}}}};
        case PresAction::Close:
            return {kIconRed,
                    {{{20, 12}, {60, 52}, {52, 60}, {12, 20}},
                     {{52, 12}, {60, 20}, {20, 60}, {12, 52}}}};
    }
    // Reached only for a value outside the enum; the empty shape renders fully transparent icons.
    return {};
}

// Averages each kIconScale square of the large picture into one pixel, colours weighted by
// their alpha so that the transparent surroundings do not darken the edges.
Bitmap32 ShrinkIcon(const Bitmap32& large) {
    Bitmap32 icon(kIconSize, kIconSize, 0);
    // 16 samples per pixel; the largest weighted sum, 255 * 255 * 16, stays far below 32 bits.
    constexpr uint32_t kSamples = kIconScale * kIconScale;
    for (int32_t y = 0; y < kIconSize; ++y) {
        for (int32_t x = 0; x < kIconSize; ++x) {
            uint32_t a = 0, r = 0, g = 0, b = 0;
            for (int32_t sy = 0; sy < kIconScale; ++sy) {
                for (int32_t sx = 0; sx < kIconScale; ++sx) {
                    Color32 c = large.Pixel(x * kIconScale + sx, y * kIconScale + sy);
                    a += AlphaOf(c);
                    r += RedOf(c) * AlphaOf(c);
                    g += GreenOf(c) * AlphaOf(c);
                    b += BlueOf(c) * AlphaOf(c);
                }
            }
            // A fully transparent square leaves the pixel at the 0 the icon was created with and
            // avoids dividing by zero.
            if (a == 0) {
                continue;
            }
            // Example: 8 opaque green samples of 16 give the exact green and alpha (8 * 255 + 8) /
            // 16 = 128, not a colour halved towards black.
            icon.SetPixel(x, y,
                          MakeColor32(uint8_t(r / a), uint8_t(g / a), uint8_t(b / a),
                                      uint8_t((a + kSamples / 2) / kSamples)));
        }
    }
    icon.SetDrawMode(DrawMode::Blend);
    return icon;
}

Bitmap32 RenderIcon(const IconShape& shape, Color32 colour) {
    Bitmap32 large(kIconSize * kIconScale, kIconSize * kIconScale, 0);
    for (const std::vector<Point>& polygon : shape.polygons) {
        FillPolygon(large, polygon, colour);
    }
    return ShrinkIcon(large);
}

// A one-pixel bevel just inside the rectangle: light top and left, dark bottom and right for a
// raised look, the other way round for a sunken one.
void DrawBevel(Bitmap32& target, const Rect& r, Color32 topLeft, Color32 bottomRight) {
    target.FillRect({r.left, r.top, r.right, r.top + 1}, topLeft);
    target.FillRect({r.left, r.top, r.left + 1, r.bottom}, topLeft);
    // The dark lines are filled last, so the top-right and bottom-left corner pixels take the
    // bottom-right colour.
    target.FillRect({r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    target.FillRect({r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

FontDesc HintFont() {
    FontDesc font;
    font.face = "Tahoma";
    font.size = 8;
    font.colour = kBlack32;
    return font;
}

}  // namespace

// Example: on 1920 x 1080 the panel spans 863..1056 across and 1019..1060 down; the division drops
// the odd half pixel.
Rect PresentationBar::PanelRectFor(int32_t screenWidth, int32_t screenHeight) {
    int32_t left = (screenWidth - kPanelWidth) / 2;
    int32_t top = screenHeight - kPanelHeight - kBottomGap;
    return {left, top, left + kPanelWidth, top + kPanelHeight};
}

PresentationBar::PresentationBar(TextRenderer* text, int32_t screenWidth, int32_t screenHeight)
    : text_(text),
      screen_{0, 0, screenWidth, screenHeight},
      panel_(PanelRectFor(screenWidth, screenHeight)) {
    // The panel widened by kHintSideRoom on both sides and raised by kHintBand, cut to the screen:
    // 815..1104 by 995..1060 on 1920 x 1080.
    area_ = Intersect(Rect{panel_.left - kHintSideRoom, panel_.top - kHintBand,
                           panel_.right + kHintSideRoom, panel_.bottom},
                      screen_);
    // Play starts disabled and the other four enabled.
    look_.enabled = {false, true, true, true, true};
    for (int32_t i = 0; i < kPresActionCount; ++i) {
        IconShape shape = ShapeOf(static_cast<PresAction>(i));
        // Three pictures per button: its own colour, a grey one and a light one, the last two
        // together making the engraved disabled look.
        icons_[static_cast<size_t>(i)] = RenderIcon(shape, shape.colour);
        disabledIcons_[static_cast<size_t>(i)] = RenderIcon(shape, kShadow);
        engravedIcons_[static_cast<size_t>(i)] = RenderIcon(shape, kHighlight);
    }
}

Rect PresentationBar::ButtonRect(PresAction action) const {
    const int32_t i = static_cast<int32_t>(action);
    // Back and Next sit after one separator, Close after two.
    const int32_t separators = i >= 4 ? 2 : i >= 2 ? 1 : 0;
    // Example: Back (i = 2) starts 1 + 10 + 62 + 8 = 81 pixels right of the panel's left edge;
    // Close ends at 182, inside the 193-pixel panel.
    const int32_t left = panel_.left + kToolbarLeft + (kToolbarWidth - kButtonsWidth) / 2 +
                         i * kButtonWidth + separators * kSeparatorWidth;
    // (38 - 32) / 2 centres the button in the toolbar, 4 pixels below the panel top.
    const int32_t top = panel_.top + kToolbarTop + (kToolbarHeight - kButtonHeight) / 2;
    return {left, top, left + kButtonWidth, top + kButtonHeight};
}

std::optional<PresAction> PresentationBar::ButtonAt(Point p) const {
    for (int32_t i = 0; i < kPresActionCount; ++i) {
        if (ButtonRect(static_cast<PresAction>(i)).Contains(p.x, p.y)) {
            return static_cast<PresAction>(i);
        }
    }
    return std::nullopt;
}

void PresentationBar::SetVisible(bool visible) {
    look_.visible = visible;
    // A hidden bar keeps no hover or press that would light up or fire when it reappears.
    if (!visible) {
        look_.hover.reset();
        look_.pressed.reset();
    }
}

void PresentationBar::SetEnabled(PresAction action, bool enabled) {
    look_.enabled[Index(action)] = enabled;
    // Dropping the press keeps a button disabled mid-press from drawing as pressed.
    if (!enabled && look_.pressed == action) {
        look_.pressed.reset();
    }
}

void PresentationBar::PointerAt(Point p) {
    // A hidden bar hovers nothing, so it neither lights a button nor shows a hint.
    look_.hover = look_.visible ? ButtonAt(p) : std::nullopt;
}

void PresentationBar::LeftButtonDown(Point p) {
    PointerAt(p);
    // Cleared first, so a press on a disabled button or between buttons leaves nothing pressed.
    look_.pressed.reset();
    if (look_.hover && Enabled(*look_.hover)) {
        look_.pressed = look_.hover;
    }
}

std::optional<PresAction> PresentationBar::LeftButtonUp(Point p) {
    PointerAt(p);
    std::optional<PresAction> action;
    // Moving off the button before release cancels it; the press is cleared whatever the outcome.
    if (look_.pressed && look_.hover == look_.pressed && Enabled(*look_.pressed)) {
        action = look_.pressed;
    }
    look_.pressed.reset();
    return action;
}

Rect PresentationBar::HintRect() const {
    if (!look_.visible || !look_.hover || !text_) {
        return {};
    }
    const std::string_view hint = kHints[Index(*look_.hover)];
    Size size = text_->MeasureLine(HintFont(), hint);
    // Text plus 4 pixels of padding and 1 of frame on each side, capped at the area's width so the
    // clamp below always gets a valid range.
    const int32_t width = std::min(size.width + 2 * kHintPadX + 2, area_.Width());
    const int32_t height = std::min(size.height + 2 * kHintPadY + 2, kHintBand - kHintGap);
    // Above its button, kept inside the area the bar repaints.
    const Rect button = ButtonRect(*look_.hover);
    // Starts at the button's left edge but slides left when it would cross the area's right edge,
    // as near Close.
    int32_t left = std::clamp(button.left, area_.left, area_.right - width);
    // Example: a 19-pixel-high box sits kHintGap above the panel with its top at panel.top - 22;
    // the height cap keeps it inside kHintBand.
    int32_t top = std::max(panel_.top - kHintGap - height, area_.top);
    return {left, top, left + width, top + height};
}

void PresentationBar::Draw(Bitmap32& target, Point origin) const {
    if (!look_.visible) {
        return;
    }
    // Rectangles are kept in screen coordinates; subtracting origin maps them into the target
    // picture.
    const Rect panel = panel_.Offset(-origin.x, -origin.y);
    target.FillRect(panel, kFace);
    DrawBevel(target, panel, kHighlight, kShadow);
    // Etched separators after Pause and after Next.
    for (PresAction before : {PresAction::Pause, PresAction::Next}) {
        const Rect button = ButtonRect(before).Offset(-origin.x, -origin.y);
        // The separator sits 3 and 4 pixels into the 8-pixel gap, a dark line beside a light one,
        // 3 pixels shorter than the button at each end.
        const int32_t x = button.right + kSeparatorWidth / 2 - 1;
        target.FillRect({x, button.top + 3, x + 1, button.bottom - 3}, kShadow);
        target.FillRect({x + 1, button.top + 3, x + 2, button.bottom - 3}, kHighlight);
    }
    for (int32_t i = 0; i < kPresActionCount; ++i) {
        DrawButton(target, static_cast<PresAction>(i), origin);
    }
    DrawHint(target, origin);
}

void PresentationBar::DrawButton(Bitmap32& target, PresAction action, Point origin) const {
    const Rect r = ButtonRect(action).Offset(-origin.x, -origin.y);
    const bool enabled = Enabled(action);
    // Disabled buttons get no bevel; a hovered one is raised, a hovered and pressed one sunken,
    // and one still pressed while the pointer is elsewhere stays raised.
    const bool hot = enabled && look_.hover == action;
    const bool down = hot && look_.pressed == action;
    if (down) {
        DrawBevel(target, r, kShadow, kHighlight);
    } else if (hot || (enabled && look_.pressed == action)) {
        DrawBevel(target, r, kHighlight, kShadow);
    }
    // A pressed button's face moves down and right by a pixel.
    const int32_t shift = down ? 1 : 0;
    // (31 - 18) / 2 = 6 and (32 - 18) / 2 = 7 centre the icon in the button.
    const int32_t x = r.left + (r.Width() - kIconSize) / 2 + shift;
    const int32_t y = r.top + (r.Height() - kIconSize) / 2 + shift;
    if (enabled) {
        target.Draw(x, y, icons_[Index(action)]);
    } else {
        // Engraved: a light copy below and right of the grey one.
        target.Draw(x + 1, y + 1, engravedIcons_[Index(action)]);
        target.Draw(x, y, disabledIcons_[Index(action)]);
    }
}

void PresentationBar::DrawHint(Bitmap32& target, Point origin) const {
    const Rect box = HintRect();
    // HintRect is empty for a hidden bar, no hover or no text renderer, so text_ is not null
    // below.
    if (box.Empty()) {
        return;
    }
    const Rect r = box.Offset(-origin.x, -origin.y);
    target.FillRect(r, kHintBack);
    FrameRect(target, r, kHintFrame);
    TextFormat format;
    format.align = HorizontalAlign::Centre;
    format.verticalAlign = VerticalAlign::Centre;
    format.lineBreaks = LineBreaks::Ignore;
    text_->DrawText(target, HintFont(), {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1},
                    kHints[Index(*look_.hover)], format);
}

void PresentationBar::DrawOverlay(Bitmap32& target, int32_t screen) {
    // Only the primary screen carries the bar, and its whole pictures start at the screen's
    // corner.
    if (screen == 0) {
        Draw(target, {0, 0});
    }
}

// ---- the window that draws the bar ----

PresentationBarWindow::PresentationBarWindow(std::unique_ptr<ShowWindow> window,
                                             const PresentationBar& bar)
    : window_(std::move(window)),
      bar_(bar),
      area_(bar.PaintArea()),
      under_(area_.Width(), area_.Height(), kBlack32) {}

void PresentationBarWindow::KeepUnderBar(const Bitmap32& picture, int32_t x, int32_t y) {
    const Rect covered = Intersect(area_, Rect{x, y, x + picture.Width(), y + picture.Height()});
    if (covered.Empty()) {
        return;
    }
    // Example: with the area at 815, 995 and a picture at 900, 1000, the covered corner lands at
    // 85, 5 in under_, taken from 0, 0 of the picture.
    under_.CopyRect(covered.left - area_.left, covered.top - area_.top, picture,
                    covered.Offset(-x, -y));
    underKept_ = true;
}

void PresentationBarWindow::Present(const Bitmap32& picture, int32_t x, int32_t y) {
    // Kept even while the bar is hidden, so showing it later puts it over the current picture.
    KeepUnderBar(picture, x, y);
    const Rect placed{x, y, x + picture.Width(), y + picture.Height()};
    if (!bar_.Visible() || Intersect(placed, area_).Empty()) {
        window_->Present(picture, x, y);
        return;
    }
    // The bar is drawn into a copy of the picture, which goes out as one presentation.
    if (x == 0 && y == 0) {
        // One picture with the bar in it: the bar never flickers through a frame without it.
        composite_.Assign(picture);
        bar_.Draw(composite_, {0, 0});
        window_->Present(composite_, 0, 0);
        return;
    }
    window_->Present(picture, x, y);
    // Otherwise the bar is put back over the picture from the under_ just updated.
    RedrawBar();
}

void PresentationBarWindow::RedrawBar() {
    // Until a picture has covered part of the area, under_ holds only the black it was created
    // with.
    if (!underKept_) {
        // Nothing shown yet under the bar: the window's own paint brings the picture and the
        // bar together.
        window_->Invalidate();
        return;
    }
    composite_.Assign(under_);
    // Drawn relative to the area's corner; when the bar is hidden Draw does nothing, so presenting
    // the plain picture underneath takes the bar away.
    bar_.Draw(composite_, {area_.left, area_.top});
    window_->Present(composite_, area_.left, area_.top);
}

}  // namespace glimmerbox
