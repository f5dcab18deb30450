#pragma once
// The presentation's control bar: a small raised panel near the bottom of the primary screen
// with Play, Pause, Back, Next and Close. It is not part of any picture the show composes: the
// primary screen's window draws it over whatever it presents (PresentationBarWindow), so that a
// transition never takes the bar along as part of its old picture, and the bar can change on its
// own between two pictures.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "gfx/Bitmap32.h"
#include "platform/Display.h"
#include "saver/overlays/OverlayStack.h"

namespace glimmerbox {

class TextRenderer;

// The bar's buttons, in the order they stand on it (separators after Pause and after Next).
enum class PresAction : int32_t { Play, Pause, Back, Next, Close };
constexpr int32_t kPresActionCount = 5;

// What the bar looks like; two equal looks draw the same pixels.
struct PresBarLook {
    bool visible = false;
    std::optional<PresAction> hover;
    std::optional<PresAction> pressed;
    std::array<bool, kPresActionCount> enabled{};
    bool operator==(const PresBarLook&) const = default;
};

class PresentationBar : public ShowOverlay {
  public:
    static constexpr int32_t kPanelWidth = 193;
    static constexpr int32_t kPanelHeight = 41;
    static constexpr int32_t kBottomGap = 20;

    // The panel's place on a screen of that size: centred, kBottomGap above the bottom edge.
    static Rect PanelRectFor(int32_t screenWidth, int32_t screenHeight);

    // The bar of a screen of that size. Without a text renderer the buttons have no hints.
    PresentationBar(TextRenderer* text, int32_t screenWidth, int32_t screenHeight);

    // In the screen's own coordinates.
    const Rect& PanelRect() const { return panel_; }
    Rect ButtonRect(PresAction action) const;
    // Where the bar and its hints may draw: what a redraw of the bar repaints.
    const Rect& PaintArea() const { return area_; }
    // The hint's box for the button under the pointer; empty when no hint shows.
    Rect HintRect() const;

    const PresBarLook& Look() const { return look_; }
    bool Visible() const { return look_.visible; }
    // Hiding forgets the pointer and a press in progress.
    void SetVisible(bool visible);
    bool Enabled(PresAction action) const { return look_.enabled[Index(action)]; }
    void SetEnabled(PresAction action, bool enabled);
    // The button at a point of the screen, enabled or not; nothing between buttons.
    std::optional<PresAction> ButtonAt(Point p) const;

    // The pointer moved to p: the button under it lights up and shows its hint.
    void PointerAt(Point p);
    // The left button went down at p: an enabled button there is pressed.
    void LeftButtonDown(Point p);
    // The left button came up at p: the action to run when it comes up on the button it went
    // down on, as a push button does.
    std::optional<PresAction> LeftButtonUp(Point p);

    // Draws the bar onto a picture whose top-left corner lies at `origin` of the screen.
    void Draw(Bitmap32& target, Point origin) const;
    // ShowOverlay: onto a whole picture of the primary screen.
    void DrawOverlay(Bitmap32& target, int32_t screen) override;

  private:
    static size_t Index(PresAction action) { return static_cast<size_t>(action); }
    void DrawButton(Bitmap32& target, PresAction action, Point origin) const;
    void DrawHint(Bitmap32& target, Point origin) const;

    TextRenderer* text_;
    Rect screen_;
    Rect panel_;
    Rect area_;
    PresBarLook look_;
    std::array<Bitmap32, kPresActionCount> icons_;
    std::array<Bitmap32, kPresActionCount> disabledIcons_;
    std::array<Bitmap32, kPresActionCount> engravedIcons_;
};

// The primary screen's window in a presentation: everything the show presents passes through it
// and gets the bar drawn over it while the bar is shown. It keeps what lies under the bar from
// the last picture, so the bar can be shown, hidden or changed without composing anything.
class PresentationBarWindow : public ShowWindow {
  public:
    PresentationBarWindow(std::unique_ptr<ShowWindow> window, const PresentationBar& bar);

    int32_t Width() const override { return window_->Width(); }
    int32_t Height() const override { return window_->Height(); }
    void Present(const Bitmap32& picture, int32_t x = 0, int32_t y = 0) override;
    void SetPaintHandler(std::function<void()> paint) override {
        window_->SetPaintHandler(std::move(paint));
    }
    void Invalidate() override { window_->Invalidate(); }
    void Show() override { window_->Show(); }
    void Hide() override { window_->Hide(); }
    std::unique_ptr<ChildPanel> CreateChildPanel() override { return window_->CreateChildPanel(); }
    bool HostGone() const override { return window_->HostGone(); }

    // Puts the bar as it looks now over the last picture (or takes it away).
    void RedrawBar();

  private:
    void KeepUnderBar(const Bitmap32& picture, int32_t x, int32_t y);

    std::unique_ptr<ShowWindow> window_;
    const PresentationBar& bar_;
    Rect area_;
    Bitmap32 under_;
    bool underKept_ = false;
    Bitmap32 composite_;
};

}  // namespace glimmerbox
