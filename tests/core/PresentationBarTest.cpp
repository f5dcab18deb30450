// The presentation's control bar in whole shows on virtual time: when it comes and goes, what
// its buttons and the clicks beside it do, and the pixels it puts on the screen.

#include <gtest/gtest.h>

#include "saver/overlays/PresentationBar.h"
#include "saver/show/Slideshow.h"
#include "saver/trans/TransitionEngine.h"
#include "tests/core/ShowHarness.h"

namespace glimmerbox::testing {
namespace {

constexpr Color32 kFace = MakeColor32(212, 208, 200);
constexpr Color32 kHighlight = MakeColor32(255, 255, 255);
constexpr Color32 kShadow = MakeColor32(128, 128, 128);
constexpr Color32 kHintBack = MakeColor32(255, 255, 225);

Point Centre(const Rect& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A presentation of three solid pictures on a 320 x 240 screen, each shown 2 s.
class Presentation {
  public:
    explicit Presentation(int32_t effectSpeed = 0) {
        sspack::PackageSpec spec = SolidPictures(3);
        if (effectSpeed > 0) {
            spec.strings[PackageString::Effect] = "\x73";  // crossfade
            spec.header.EffectSpeed = effectSpeed;
        }
        run.Package(spec, "show.exe");
        EXPECT_EQ(run.Start(), StartOutcome::Run);
    }

    PresentationBar& Bar() { return *run.window->PresBar(); }
    Point ButtonCentre(PresAction action) { return Centre(Bar().ButtonRect(action)); }

    void MoveTo(uint64_t at, Point p) {
        InputEvent move;
        move.kind = InputKind::MouseMove;
        run.Input(at, move, [this, p] { run.display.MoveCursorTo({p.x, p.y}); });
    }
    void Button(uint64_t at, Point p, InputKind kind, MouseButton button = MouseButton::Left) {
        InputEvent event;
        event.kind = kind;
        event.button = button;
        run.Input(at, event, [this, p] { run.display.MoveCursorTo({p.x, p.y}); });
    }
    // Brings the bar up with a move to the point, then clicks there.
    void Click(uint64_t at, Point p) {
        MoveTo(at, {p.x + 20, p.y - 40});
        MoveTo(at, p);
        Button(at, p, InputKind::ButtonDown);
        Button(at, p, InputKind::ButtonUp);
    }
    void ClickButton(uint64_t at, PresAction action) { Click(at, ButtonCentre(action)); }

    ShowRun run;
};

TEST(PresentationBar, ComesWithMovesOfMoreThanFivePixelsAndGoesFiveSecondsAfterTheLast) {
    Presentation show;
    show.run.MoveBy(100, 3, 3);
    show.run.RunUntil(200);
    EXPECT_FALSE(show.run.window->PresPanelVisible());
    EXPECT_FALSE(show.run.display.CursorVisible());

    show.run.MoveBy(300, 6, 0);
    show.run.RunUntil(400);
    EXPECT_TRUE(show.run.window->PresPanelVisible());
    EXPECT_TRUE(show.run.display.CursorVisible());

    // A later qualifying move starts the five seconds again.
    show.run.MoveBy(2000, 0, 6);
    show.run.RunUntil(6990);
    EXPECT_TRUE(show.run.window->PresPanelVisible());
    show.run.RunUntil(7050);
    EXPECT_FALSE(show.run.window->PresPanelVisible());
    EXPECT_FALSE(show.run.display.CursorVisible());
    EXPECT_FALSE(show.run.Exited());
}

TEST(PresentationBar, StaysWhileThePointerRestsOnItAndGoesAfterAMoveOff) {
    Presentation show;
    Rect panel = show.run.window->PresPanelRect();
    show.MoveTo(100, {panel.left + 2, panel.top + 2});
    show.run.RunUntil(9000);
    EXPECT_TRUE(show.run.window->PresPanelVisible());
    EXPECT_TRUE(show.run.display.CursorVisible());

    show.MoveTo(9000, {panel.left + 2, panel.top - 30});
    show.run.RunUntil(13990);
    EXPECT_TRUE(show.run.window->PresPanelVisible());
    show.run.RunUntil(14050);
    EXPECT_FALSE(show.run.window->PresPanelVisible());
    EXPECT_FALSE(show.run.display.CursorVisible());
}

TEST(PresentationBar, ButtonsRunTheirCommandsAndClicksElsewhereMoveOn) {
    struct Case {
        const char* name;
        // Where the left button goes down and comes up, relative to the panel, or a button.
        std::optional<PresAction> downOn;
        Point downAt;
        std::optional<PresAction> upOn;
        Point upAt;
        MouseButton button;
        std::vector<int64_t> shown;
    };
    const Point none{};
    const std::vector<Case> cases = {
        {"Next", PresAction::Next, none, PresAction::Next, none, MouseButton::Left, {0, 1}},
        // In sequential order Back shows the item before the one on screen.
        {"Back", PresAction::Back, none, PresAction::Back, none, MouseButton::Left, {0, 2}},
        {"the disabled Play",
         PresAction::Play,
         none,
         PresAction::Play,
         none,
         MouseButton::Left,
         {0}},
        {"the separator", std::nullopt, {77, 20}, std::nullopt, {77, 20}, MouseButton::Left, {0}},
        {"the panel's edge", std::nullopt, {1, 1}, std::nullopt, {1, 1}, MouseButton::Left, {0}},
        {"released off the button",
         PresAction::Next,
         none,
         PresAction::Back,
         none,
         MouseButton::Left,
         {0}},
        {"the right button",
         PresAction::Next,
         none,
         PresAction::Next,
         none,
         MouseButton::Right,
         {0}},
        {"above the bar",
         std::nullopt,
         {50, -10},
         std::nullopt,
         {50, -10},
         MouseButton::Left,
         {0, 1}},
    };
    for (const Case& c : cases) {
        Presentation show;
        Rect panel = show.run.window->PresPanelRect();
        auto where = [&](std::optional<PresAction> on, Point at) {
            return on ? show.ButtonCentre(*on) : Point{panel.left + at.x, panel.top + at.y};
        };
        Point down = where(c.downOn, c.downAt);
        show.MoveTo(100, {down.x, down.y - 60});
        show.MoveTo(200, down);
        show.Button(500, down, InputKind::ButtonDown, c.button);
        show.Button(520, where(c.upOn, c.upAt), InputKind::ButtonUp, c.button);
        show.run.RunUntil(1500);
        EXPECT_EQ(show.run.ShownItems(), c.shown) << c.name;
        EXPECT_FALSE(show.run.Exited()) << c.name;
        EXPECT_EQ(show.Bar().Look().pressed, std::nullopt) << c.name;
    }
}

TEST(PresentationBar, PauseHoldsTheShowAndSwapsWithPlay) {
    Presentation show;
    EXPECT_FALSE(show.Bar().Enabled(PresAction::Play));
    EXPECT_TRUE(show.Bar().Enabled(PresAction::Pause));
    EXPECT_TRUE(show.Bar().Enabled(PresAction::Back));
    EXPECT_TRUE(show.Bar().Enabled(PresAction::Next));
    EXPECT_TRUE(show.Bar().Enabled(PresAction::Close));

    show.ClickButton(500, PresAction::Pause);
    show.run.RunUntil(10000);
    EXPECT_EQ(show.run.ShownItems(), (std::vector<int64_t>{0}));
    EXPECT_FALSE(show.run.window->Show()->Playing());
    EXPECT_TRUE(show.Bar().Enabled(PresAction::Play));
    EXPECT_FALSE(show.Bar().Enabled(PresAction::Pause));

    // Next still steps while paused, and the show stays on the new item.
    show.ClickButton(10000, PresAction::Next);
    show.run.RunUntil(20000);
    EXPECT_EQ(show.run.ShownItems(), (std::vector<int64_t>{0, 1}));

    show.ClickButton(20000, PresAction::Play);
    show.run.RunUntil(22500);
    std::vector<ShowEvent> shown = show.run.recorder.Of("show");
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[2].a, 2);
    EXPECT_LT(shown[2].t, 20100u);  // at once
    EXPECT_EQ(shown[3].t, shown[2].t + 2000);
    EXPECT_FALSE(show.Bar().Enabled(PresAction::Play));
    EXPECT_TRUE(show.Bar().Enabled(PresAction::Pause));
}

TEST(PresentationBar, PauseDuringATransitionEndsItAndNothingFollows) {
    Presentation show(4);  // crossfades of 4000 ms; the one into item 1 runs from 2000 on
    show.ClickButton(3000, PresAction::Pause);
    show.run.RunUntil(3200);
    EXPECT_FALSE(show.run.window->Engine().TransRunning);
    show.run.RunUntil(30000);
    EXPECT_EQ(show.run.ShownItems(), (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(show.run.recorder.Of("transition").size(), 1u);
    EXPECT_EQ(show.run.ScreenPixel(0, 5, 5), ItemColour(1));
}

TEST(PresentationBar, NextTwiceDuringATransitionEndsItAndShowsTheFollowingItem) {
    Presentation show(4);
    Point elsewhere{40, 40};
    show.Click(3000, elsewhere);
    show.Click(3010, elsewhere);
    show.run.RunUntil(3500);
    std::vector<ShowEvent> shown = show.run.recorder.Of("show");
    ASSERT_EQ(show.run.ShownItems(), (std::vector<int64_t>{0, 1, 2}));
    EXPECT_LT(shown[2].t, 3100u);
    // The item after the interrupted one comes in with its own transition and stays.
    show.run.RunUntil(8000);
    EXPECT_EQ(show.run.ScreenPixel(0, 5, 5), ItemColour(2));
    EXPECT_EQ(show.run.ShownItems(), (std::vector<int64_t>{0, 1, 2}));
}

TEST(PresentationBar, OnlyEscEndsAPresentation) {
    Presentation show;
    for (uint32_t key : {uint32_t('A'), key::kSpace, uint32_t(0x0D), key::kLeft, key::kRight,
                         key::kF1, key::kF2}) {
        show.run.Key(300, key, InputKind::KeyDown);
        show.run.Key(300, key, InputKind::KeyUp);
        show.run.Key(300, key, InputKind::SystemKeyDown);
    }
    show.Button(400, {10, 10}, InputKind::ButtonDown, MouseButton::Right);
    show.Button(400, {10, 10}, InputKind::ButtonDown, MouseButton::Middle);
    InputEvent activate;
    activate.kind = InputKind::AppActivate;
    show.run.Input(400, activate);
    show.run.RunUntil(1000);
    EXPECT_FALSE(show.run.Exited());
    EXPECT_EQ(show.run.ShownItems(), (std::vector<int64_t>{0}));

    show.run.Key(1000, key::kEscape, InputKind::KeyDown);
    show.run.RunUntil(1100);
    EXPECT_TRUE(show.run.Exited());
}

TEST(PresentationBar, CloseEndsTheShow) {
    Presentation show;
    show.ClickButton(500, PresAction::Close);
    show.run.RunUntil(600);
    EXPECT_TRUE(show.run.Exited());
    EXPECT_EQ(show.run.ShownItems(), (std::vector<int64_t>{0}));
    EXPECT_TRUE(show.run.display.CursorVisible());
}

TEST(PresentationBar, IsDrawnOverThePicturesAndNeverIntoThem) {
    Presentation show(9);  // crossfades of 1000 ms
    PresentationBar& bar = show.Bar();
    const Rect panel = show.run.window->PresPanelRect();
    const Rect next = bar.ButtonRect(PresAction::Next);
    const Point inside{panel.left + 3, panel.bottom - 3};

    show.MoveTo(100, {next.left + 10, next.top - 50});
    show.run.RunUntil(200);
    EXPECT_EQ(show.run.ScreenPixel(0, panel.left, panel.top), kHighlight);
    EXPECT_EQ(show.run.ScreenPixel(0, panel.right - 1, panel.bottom - 1), kShadow);
    EXPECT_EQ(show.run.ScreenPixel(0, inside.x, inside.y), kFace);
    // The enabled Pause in its colour, the disabled Play in grey.
    Point pause = show.ButtonCentre(PresAction::Pause);
    Color32 pauseIcon = show.run.ScreenPixel(0, pause.x - 5, pause.y);
    EXPECT_GT(BlueOf(pauseIcon), RedOf(pauseIcon) + 60);
    Point play = show.ButtonCentre(PresAction::Play);
    Color32 playIcon = show.run.ScreenPixel(0, play.x - 3, play.y);
    EXPECT_EQ(RedOf(playIcon), BlueOf(playIcon));
    EXPECT_LT(RedOf(playIcon), 200);
    // A button without the pointer lies flat.
    EXPECT_EQ(show.run.ScreenPixel(0, next.left, next.top), kFace);

    // The pointer on Next raises it and shows its hint above the bar; the press sinks it.
    show.MoveTo(300, Centre(next));
    show.run.RunUntil(400);
    EXPECT_EQ(show.run.ScreenPixel(0, next.left, next.top), kHighlight);
    Rect hint = bar.HintRect();
    ASSERT_FALSE(hint.Empty());
    EXPECT_LE(hint.bottom, panel.top);
    EXPECT_EQ(show.run.ScreenPixel(0, hint.left, hint.top), kBlack32);
    EXPECT_EQ(show.run.ScreenPixel(0, hint.left + 1, hint.top + 1), kHintBack);
    show.Button(500, Centre(next), InputKind::ButtonDown);
    show.run.RunUntil(600);
    EXPECT_EQ(show.run.ScreenPixel(0, next.left, next.top), kShadow);

    // The crossfade into item 1 (from 2000 on) while the button is held: its frames carry the
    // bar, the pictures it is made of do not.
    show.run.RunUntil(2500);
    ASSERT_TRUE(show.run.window->Engine().TransRunning);
    ShowScreen& primary = show.run.window->Screens()[0];
    EXPECT_EQ(show.run.ScreenPixel(0, inside.x, inside.y), kFace);
    EXPECT_EQ(show.run.ScreenPixel(0, next.left, next.top), kShadow);
    EXPECT_EQ(primary.LastFrame.Pixel(inside.x, inside.y) | 0xFF000000u, ItemColour(0));

    // Released off the button: no command; the hint goes and the picture under it comes back.
    show.MoveTo(3100, {hint.left - 30, hint.top - 30});
    show.Button(3100, {hint.left - 30, hint.top - 30}, InputKind::ButtonUp);
    show.run.RunUntil(3200);
    EXPECT_EQ(show.run.ShownItems(), (std::vector<int64_t>{0, 1}));
    EXPECT_TRUE(bar.HintRect().Empty());
    EXPECT_EQ(show.run.ScreenPixel(0, hint.left + 1, hint.top + 1), ItemColour(1));
    EXPECT_EQ(show.run.ScreenPixel(0, next.left, next.top), kFace);

    // Hidden again 5 s after the last move, the screen shows the picture where the bar was.
    show.run.RunUntil(8200);
    EXPECT_FALSE(show.run.window->PresPanelVisible());
    // The pictures are solid: where the bar was looks like the rest of its row.
    EXPECT_EQ(show.run.ScreenPixel(0, inside.x, inside.y), show.run.ScreenPixel(0, 5, inside.y));
    EXPECT_EQ(primary.BufferMain.Pixel(inside.x, inside.y), primary.BufferMain.Pixel(5, inside.y));
    EXPECT_EQ(primary.LastFrame.Pixel(inside.x, inside.y), primary.LastFrame.Pixel(5, inside.y));
}

}  // namespace
}  // namespace glimmerbox::testing
