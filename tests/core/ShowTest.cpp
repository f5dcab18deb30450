/*
 * Runs whole shows on the headless platform through ShowRun and checks what the recorder and the
 * screens hold. The tests cover item order and timing, monitors, input that ends or steers a show,
 * exit addresses, transitions, animated GIFs, motion, captions, masks, the logo and a composed
 * screen checked against a golden image. Each test builds a package, calls Package and then Start,
 * advances virtual time with RunUntil, and reads back show, transition, timer, exit and open
 * events or screen pixels. Events queued with Input, MoveBy or Key fire only when a later RunUntil
 * passes their time.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "gfx/codecs/PictureWriter.h"
#include "saver/overlays/BitmapOverlay.h"
#include "saver/show/Slideshow.h"
#include "saver/trans/FadeSteps.h"
#include "saver/trans/TransitionEngine.h"
#include "tests/core/ShowHarness.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TestPictures.h"

namespace glimmerbox::testing {
namespace {

// Gives the virtual time of each event, in recorded order.
std::vector<uint64_t> Times(const std::vector<ShowEvent>& events) {
    std::vector<uint64_t> times;
    for (const ShowEvent& e : events) {
        times.push_back(e.t);
    }
    return times;
}

TEST(Show, SequentialOrderShowsEachItemForItsTime) {
    ShowRun run;
    sspack::PackageSpec spec = SolidPictures(3);
    spec.items[1].record.Duration = 5;  // longer than "Seconds" = 2
    run.Package(spec);
    ASSERT_EQ(run.Start(), StartOutcome::Run);
    run.RunUntil(14000);
    // With no effects chosen, every change is instant: item 1 stays 5 s, the others 2 s.
    EXPECT_EQ(run.ShownItems(), (std::vector<int64_t>{0, 1, 2, 0, 1}));
    // Item 0 shows at 0, item 1 at 2000 and stays 5 s, item 2 at 7000, item 0 again at 9000 and
    // item 1 at 11000. At 14000 item 1 is still up, so the screen holds its colour.
    EXPECT_EQ(Times(run.recorder.Of("show")), (std::vector<uint64_t>{0, 2000, 7000, 9000, 11000}));
    EXPECT_EQ(run.ScreenPixel(0, 10, 10), ItemColour(1));
    EXPECT_FALSE(run.Exited());
}

TEST(Show, TheIntroItemComesOnceAndTwoItemsWithIntroStayOnTheSecond) {
    ShowRun three;
    sspack::PackageSpec spec = SolidPictures(3);
    spec.header.IntroFirstItem = true;
    three.Package(spec);
    three.Start();
    three.RunUntil(11000);
    // With the intro flag item 0 comes once and the rest alternate 1, 2 every 2 s, which gives six
    // shows by 11000 (0, 2000, 4000, 6000, 8000, 10000).
    EXPECT_EQ(three.ShownItems(), (std::vector<int64_t>{0, 1, 2, 1, 2, 1}));

    ShowRun two;
    sspack::PackageSpec pair = SolidPictures(2);
    pair.header.IntroFirstItem = true;
    // The same effect string as the crossfade tests below.
    pair.strings[PackageString::Effect] = "\x73";
    two.Package(pair);
    two.Start();
    two.RunUntil(20000);
    std::vector<int64_t> shown = two.ShownItems();
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[0], 0);
    for (size_t i = 1; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i], 1) << i;
    }
    // The crossfade runs into item 1 once; after that the effect list is empty.
    std::vector<ShowEvent> transitions = two.recorder.Of("transition");
    ASSERT_GE(transitions.size(), 2u);
    EXPECT_EQ(transitions[0].a, 115);
    for (size_t i = 1; i < transitions.size(); ++i) {
        EXPECT_EQ(transitions[i].a, 0) << i;
    }
}

TEST(Show, RandomAndShuffleOrders) {
    // Both orders must show every item once in each round of four, and order 2 must also repeat
    // its first round exactly. 24000 ms at 2 s an item gives at least three full rounds.
    for (int32_t order : {1, 2}) {
        ShowRun run;
        sspack::PackageSpec spec = SolidPictures(4);
        spec.header.DisplayOrder = order;
        run.Package(spec);
        run.Start();
        run.RunUntil(24000);
        std::vector<int64_t> shown = run.ShownItems();
        ASSERT_GE(shown.size(), 12u);
        for (size_t round = 0; round < 3; ++round) {
            // The set has four members only if the round's four shows are four different items.
            std::set<int64_t> items(shown.begin() + 4 * round, shown.begin() + 4 * round + 4);
            EXPECT_EQ(items.size(), 4u) << "order " << order << " round " << round;
        }
        if (order == 2) {
            for (size_t i = 4; i < shown.size(); ++i) {
                EXPECT_EQ(shown[i], shown[i - 4]);
            }
        }
    }
}

TEST(Show, OneItemStaysAndNoItemsShowNothing) {
    ShowRun one;
    one.Package(SolidPictures(1));
    one.Start();
    one.RunUntil(10000);
    EXPECT_EQ(one.ShownItems(), std::vector<int64_t>{0});
    // With one item the slide timer stays off and the effect list is emptied, so nothing ever
    // changes.
    EXPECT_FALSE(one.window->Show()->SlideTimer().Enabled());
    EXPECT_TRUE(one.window->Data().Settings().Effect.empty());

    ShowRun none;
    sspack::PackageSpec empty = SolidPictures(0);
    // No items and an effect still start as Run, but show nothing, fire no timer and empty the
    // effect list.
    empty.strings[PackageString::Effect] = "\x73";
    none.Package(empty);
    ASSERT_EQ(none.Start(), StartOutcome::Run);
    none.RunUntil(10000);
    EXPECT_TRUE(none.ShownItems().empty());
    EXPECT_TRUE(none.recorder.Of("timer").empty());
    EXPECT_TRUE(none.window->Data().Settings().Effect.empty());
}

TEST(Show, TwoMonitorsOfOneSizeTakeTheItemsInTurn) {
    // The monitor text reads width x height, with +x+y placing each monitor after the first.
    ShowRun run("320x240,320x240+320+0");
    run.Package(SolidPictures(4));
    run.Start();
    run.RunUntil(7000);
    std::vector<ShowEvent> shown = run.recorder.Of("show");
    ASSERT_EQ(shown.size(), 4u);
    // Monitors of one size alternate, item i going to screen i % 2, so at 7000 screen 0 holds item
    // 2 and screen 1 holds item 3.
    const int64_t screens[] = {0, 1, 0, 1};
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].a, static_cast<int64_t>(i));
        EXPECT_EQ(shown[i].b, screens[i]);
    }
    EXPECT_EQ(run.ScreenPixel(0, 5, 5), ItemColour(2));
    EXPECT_EQ(run.ScreenPixel(1, 5, 5), ItemColour(3));

    // Six monitors: the first five are used, the sixth keeps its desktop.
    ShowRun six("64x48,64x48+64+0,64x48+128+0,64x48+192+0,64x48+256+0,64x48+320+0");
    six.Package(SolidPictures(6));
    six.Start();
    six.RunUntil(11000);
    // Six monitors get only five show windows.
    EXPECT_EQ(six.display.Windows().size(), 5u);
    std::set<int64_t> screensUsed;
    for (const ShowEvent& e : six.recorder.Of("show")) {
        screensUsed.insert(e.b);
    }
    EXPECT_EQ(screensUsed, (std::set<int64_t>{0, 1, 2, 3, 4}));

    ShowRun disabled("320x240,320x240+320+0");
    sspack::PackageSpec spec = SolidPictures(3);
    spec.header.DisableTwoMonitors = true;
    disabled.Package(spec);
    disabled.Start();
    disabled.RunUntil(5000);
    // DisableTwoMonitors keeps the show to one window, and every item lands on screen 0.
    EXPECT_EQ(disabled.display.Windows().size(), 1u);
    for (const ShowEvent& e : disabled.recorder.Of("show")) {
        EXPECT_EQ(e.b, 0);
    }
}

TEST(Show, AMoveOfFivePixelsKeepsTheShowAndSixEndIt) {
    ShowRun run;
    run.Package(SolidPictures(2));
    run.Start();
    // The first move is 5 px on each axis and does not end the show, although its straight-line
    // length is about 7 px, so the limit is checked per axis. The zero move still fires an event
    // but stays within the limit.
    run.MoveBy(1000, 5, -5);
    run.MoveBy(1500, 0, 0);
    run.RunUntil(3000);
    EXPECT_FALSE(run.Exited());
    run.MoveBy(3500, 1, 0);  // now 6 pixels from the start point
    run.RunUntil(10000);
    ASSERT_TRUE(run.Exited());
    // The exit is recorded at the time of the move that crosses the limit, and the pointer is
    // shown again.
    EXPECT_EQ(run.recorder.Of("exit")[0].t, 3500u);
    EXPECT_TRUE(run.display.CursorVisible());
}

TEST(Show, WithoutExitOnMouseMoveAMoveShowsThePointerOnly) {
    ShowRun run;
    sspack::PackageSpec spec = SolidPictures(2);
    spec.header.ExitMouseMove = false;
    run.Package(spec);
    run.Start();
    // The pointer is hidden from Start on; with ExitMouseMove off, a 40 px move only brings it
    // back.
    EXPECT_FALSE(run.display.CursorVisible());
    run.MoveBy(1000, 40, 40);
    run.RunUntil(5000);
    EXPECT_FALSE(run.Exited());
    EXPECT_TRUE(run.display.CursorVisible());
}

TEST(Show, F1OpensItsAddressInsteadOfTheExitAddress) {
    struct Case {
        const char* f1;
        uint32_t key;
        const char* opened;
    };
    // F1 opens its own address when one is set. With an empty F1 address, or on Escape, the exit
    // address opens instead. Every case ends the show and opens exactly one address.
    const Case cases[] = {
        {"http://f1.example/", key::kF1, "http://f1.example/"},
        {"", key::kF1, "http://exit.example/"},
        {"http://f1.example/", key::kEscape, "http://exit.example/"},
    };
    for (const Case& c : cases) {
        ShowRun run;
        sspack::PackageSpec spec = SolidPictures(2);
        spec.strings[PackageString::F1Url] = c.f1;
        spec.strings[PackageString::ExitUrl] = "http://exit.example/";
        run.Package(spec);
        run.Start();
        run.Key(1000, c.key);
        run.RunUntil(3000);
        ASSERT_TRUE(run.Exited());
        EXPECT_EQ(run.shell.OpenedAddresses(), std::vector<std::string>{c.opened});
        ASSERT_EQ(run.recorder.Of("open").size(), 1u);
        EXPECT_EQ(run.recorder.Of("open")[0].url, c.opened);
    }
}

TEST(Show, OnSystemsFiveAndSixTheExitAddressWaitsForTheEndOfTheProcess) {
    for (int32_t osCode : {4, 5, 6, 7}) {
        ShowRun run;
        // Only os codes 5 and 6 defer: the exit address is kept on the window and nothing is
        // opened, while 4 and 7 open the address at once.
        run.platform.osCode = osCode;
        sspack::PackageSpec spec = SolidPictures(2);
        spec.strings[PackageString::ExitUrl] = "http://exit.example/";
        run.Package(spec);
        run.Start();
        run.Key(1000, key::kEscape);
        run.RunUntil(3000);
        ASSERT_TRUE(run.Exited());
        const bool deferred = osCode == 5 || osCode == 6;
        EXPECT_EQ(run.window->DeferredExitAddress(), deferred ? "http://exit.example/" : "")
            << osCode;
        EXPECT_EQ(run.shell.OpenedAddresses().empty(), deferred) << osCode;
    }
}

TEST(Show, F2WithKeyboardExitFinishesOnlyOnItsRelease) {
    ShowRun run;
    sspack::PackageSpec spec = SolidPictures(2);
    spec.header.F2Wallpaper = true;
    run.Package(spec);
    run.Start();
    // With F2Wallpaper the key press alone does not end the show; only the release at 1600 does.
    run.Key(1000, key::kF2, InputKind::KeyDown);
    run.RunUntil(1500);
    EXPECT_FALSE(run.Exited());
    run.Key(1600, key::kF2, InputKind::KeyUp);
    run.RunUntil(3000);
    EXPECT_TRUE(run.Exited());

    // Without the keyboard exit, F1 and F2 do nothing.
    ShowRun quiet;
    sspack::PackageSpec noKeys = SolidPictures(2);
    noKeys.header.F2Wallpaper = true;
    noKeys.header.ExitKeyboard = false;
    noKeys.header.ExitESC = false;
    noKeys.strings[PackageString::F1Url] = "http://f1.example/";
    quiet.Package(noKeys);
    quiet.Start();
    // Both keys go down and up at 1000. With the keyboard and Escape exits off, none of this ends
    // the show or opens the F1 address.
    for (uint32_t key : {key::kF1, key::kF2}) {
        quiet.Key(1000, key, InputKind::KeyDown);
        quiet.Key(1000, key, InputKind::KeyUp);
    }
    quiet.RunUntil(3000);
    EXPECT_FALSE(quiet.Exited());
    EXPECT_TRUE(quiet.shell.OpenedAddresses().empty());
}

TEST(Show, APresentationEndsOnEscapeOnlyAndAClickMovesOn) {
    ShowRun run;
    // The .EXE name makes this a presentation even with /s, as in the run-mode table.
    run.Package(SolidPictures(3), "show.EXE");
    ASSERT_EQ(run.Start({"/s"}), StartOutcome::Run);
    InputEvent click;
    click.kind = InputKind::ButtonDown;
    click.button = MouseButton::Left;
    // A left click, a letter key and a 50 px move all fail to end a presentation; the click
    // instead brings the next item at once, and the presentation panel is showing afterwards.
    run.Input(500, click);
    run.Key(800, 'A');
    run.MoveBy(900, 50, 50);
    run.RunUntil(1500);
    EXPECT_FALSE(run.Exited());
    // The click brought item 1 at once instead of after 2 s.
    std::vector<ShowEvent> shown = run.recorder.Of("show");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].a, 1);
    // The second show comes before 600 ms, well ahead of the 2000 ms slide time.
    EXPECT_LT(shown[1].t, 600u);
    EXPECT_TRUE(run.window->PresPanelVisible());
    run.Key(2000, key::kEscape);
    run.RunUntil(4000);
    EXPECT_TRUE(run.Exited());
}

TEST(Show, AClickWhereThePresentationBarLiesDoesNotMoveOn) {
    ShowRun run;
    run.Package(SolidPictures(3), "show.exe");
    run.Start();
    Rect bar = run.window->PresPanelRect();
    InputEvent click;
    click.kind = InputKind::ButtonDown;
    click.button = MouseButton::Left;
    // The callback puts the cursor inside the bar just before the click fires, so the click lands
    // on the bar and only item 0 is shown by 1500.
    run.Input(500, click, [&] { run.display.MoveCursorTo({bar.left + 5, bar.top + 5}); });
    run.RunUntil(1500);
    EXPECT_EQ(run.ShownItems().size(), 1u);
}

TEST(Show, AShowItsHostEndsOpensNoExitAddress) {
    ShowRun run;
    sspack::PackageSpec spec = SolidPictures(2);
    spec.strings[PackageString::ExitUrl] = "http://exit.example/";
    run.Package(spec);
    run.Start();
    run.RunUntil(1000);
    // Closing with EndedBy::Host records the exit but opens no address, even though the package
    // has an exit address.
    run.window->FormClose(EndedBy::Host);
    EXPECT_TRUE(run.Exited());
    EXPECT_TRUE(run.shell.OpenedAddresses().empty());
}

TEST(Show, APresentationNotAllowedByItsPackageEndsSilently) {
    ShowRun run;
    sspack::PackageSpec spec = SolidPictures(2);
    spec.header.AllowPresentation = false;
    run.Package(spec, "show.exe");
    // Starting as a presentation that the package does not allow gives End, with no message and no
    // items.
    EXPECT_EQ(run.Start(), StartOutcome::End);
    EXPECT_TRUE(run.dialogs.Messages().empty());
    EXPECT_TRUE(run.ShownItems().empty());
}

TEST(Show, APlainProgramShowsThePackageMessage) {
    ShowRun run;
    // The program file is plain bytes with no package after them, so Start ends after exactly one
    // message captioned Screen Saver and leaves the pointer visible.
    run.programPath = run.temp.File("plain.scr");
    WriteFile(run.programPath, Bytes(4000, 1));
    run.shell.SetProgramPath(run.programPath);
    EXPECT_EQ(run.Start(), StartOutcome::End);
    ASSERT_EQ(run.dialogs.Messages().size(), 1u);
    EXPECT_EQ(run.dialogs.Messages()[0].caption, "Screen Saver");
    EXPECT_TRUE(run.display.CursorVisible());
}

TEST(Show, FinishingDuringATransitionWaitsForItsEnd) {
    ShowRun run;
    sspack::PackageSpec spec = SolidPictures(2);
    spec.strings[PackageString::Effect] = "\x73";  // crossfade
    spec.header.EffectSpeed = 4;                   // 4000 ms
    run.Package(spec);
    run.Start();
    // The crossfade runs from 2000 to 6000, so Escape at 3000 falls a quarter of the way in.
    run.Key(3000, key::kEscape);  // the crossfade into item 1 runs from 2000 on
    run.RunUntil(20000);
    ASSERT_TRUE(run.Exited());
    uint64_t exitAt = run.recorder.Of("exit")[0].t;
    // The transition notices the request within a frame and ends without its final frame.
    EXPECT_GE(exitAt, 3000u);
    EXPECT_LT(exitAt, 3100u);
    // The screen never reaches item 1's colour, and the engine has stopped.
    EXPECT_NE(run.ScreenPixel(0, 5, 5), ItemColour(1));
    EXPECT_FALSE(run.window->Engine().TransRunning);
}

TEST(Show, TheCrossfadeBlendsTheOldPictureIntoTheNew) {
    ShowRun run;
    sspack::PackageSpec spec = SolidPictures(2);
    spec.strings[PackageString::Effect] = "\x73";
    spec.header.EffectSpeed = 4;
    run.Package(spec);
    run.Start();
    // At 4000 the crossfade from 2000 to 6000 is halfway, so the pixel matches neither item's
    // colour.
    run.RunUntil(2000 + 2000);
    Color32 middle = run.ScreenPixel(0, 5, 5);
    EXPECT_NE(middle, ItemColour(0));
    EXPECT_NE(middle, ItemColour(1));
    run.RunUntil(7000);
    EXPECT_EQ(run.ScreenPixel(0, 5, 5), ItemColour(1));
    // The slide timer restarts when the transition has ended: after its fixed number of
    // frames, each followed by the fade's pause.
    FadeSteps steps = ComputeFadeSteps(4000);
    uint64_t frames = 0;
    // The level starts at 1 and grows by steps.q until it reaches 255; with a q of 10, for
    // example, that is 26 frames (1, 11, up to 251).
    for (double p = 1; p < 255; p += steps.q) {
        ++frames;
    }
    std::vector<ShowEvent> timers = run.recorder.Of("timer");
    ASSERT_GE(timers.size(), 2u);
    // The second timer event lands at 2000 plus the frames times the pause; 26 frames with a 150
    // ms pause, for example, would put it at 5900.
    EXPECT_EQ(timers[1].t, 2000u + frames * static_cast<uint64_t>(steps.pauseMs));
}

TEST(Show, DesktopStartShowsTheDesktopFirstOnce) {
    ShowRun run;
    sspack::PackageSpec spec = SolidPictures(2);
    spec.header.DesktopStart = true;
    spec.strings[PackageString::Effect] = "\x73";
    run.Package(spec);
    run.Start();
    // At Start nothing has been shown yet, and the screen still holds the desktop picture.
    EXPECT_TRUE(run.ShownItems().empty());
    EXPECT_EQ(run.ScreenPixel(0, 7, 9), HeadlessDisplay::DesktopPixel(7, 9));
    run.RunUntil(100);
    std::vector<ShowEvent> shown = run.recorder.Of("show");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].a, 0);
    EXPECT_LE(shown[0].t, 16u);  // at the timer's first tick
    EXPECT_EQ(run.recorder.Of("transition").size(), 1u);
    // The flag is cleared once it has been used, so the desktop comes first only once.
    EXPECT_FALSE(run.window->Data().Settings().DesktopStart);
}

TEST(Show, TheDesktopsPictureIsLetGoOnceTheShowHasStartedUnlessItIsTheBackground) {
    struct Case {
        bool desktopStart;
        bool desktopBackground;
    };
    // Three cases: neither flag, desktop start alone, desktop background alone. The desktop copy
    // must be kept only in the background case.
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(::testing::Message() << "desktop start " << c.desktopStart
                                          << ", desktop background " << c.desktopBackground);
        ShowRun run;
        sspack::PackageSpec spec = SolidPictures(3);
        spec.header.DesktopStart = c.desktopStart;
        spec.header.DesktopBackground = c.desktopBackground;
        spec.strings[PackageString::Effect] = "\x73";
        run.Package(spec);
        run.Start();
        run.RunUntil(12000);
        ASSERT_GE(run.recorder.Of("transition").size(), 2u);
        const ShowScreen& screen = run.window->Screens()[0];
        EXPECT_EQ(screen.Desktop.Empty(), !c.desktopBackground);
        // Items still lie on the desktop where it is their background.
        bool desktopEverywhere = true;
        // Samples the background every 7 px along the line y = x / 2. Every sample must match the
        // desktop when it is the background, and at least one must differ otherwise.
        for (int32_t x = 0; x < screen.ScreenBackground.Width(); x += 7) {
            desktopEverywhere = desktopEverywhere && screen.ScreenBackground.Pixel(x, x / 2) ==
                                                         HeadlessDisplay::DesktopPixel(x, x / 2);
        }
        EXPECT_EQ(desktopEverywhere, c.desktopBackground);
    }
}

TEST(Show, AnAnimatedGifPlaysItsFramesAtTheirDelays) {
    ShowRun run;
    sspack::PackageSpec spec = SolidPictures(1);
    spec.items[0].record.Ext = ".gif";
    spec.items[0].data.bytes = AnimatedGif(32, 24,
                                           {{MakeColor32(255, 0, 0), 100},
                                            {MakeColor32(0, 255, 0), 100},
                                            {MakeColor32(0, 0, 255), 100}},
                                           true);
    run.Package(spec);
    run.Start();
    std::vector<Color32> seen;
    std::vector<uint64_t> changes;
    // Polls every 16 ms up to 1 s and notes each colour change with the time it was first seen.
    for (uint64_t t = 16; t <= 1000; t += 16) {
        run.RunUntil(t);
        Color32 pixel = run.ScreenPixel(0, 100, 100);
        if (seen.empty() || seen.back() != pixel) {
            seen.push_back(pixel);
            changes.push_back(t);
        }
    }
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0], MakeColor32(255, 0, 0));
    EXPECT_EQ(seen[1], MakeColor32(0, 255, 0));
    EXPECT_EQ(seen[2], MakeColor32(0, 0, 255));
    EXPECT_EQ(seen[3], MakeColor32(255, 0, 0));  // it loops
    // Frames change within one timer tick after every 100 ms.
    for (size_t i = 1; i < changes.size(); ++i) {
        uint64_t step = changes[i] - changes[i - 1];
        // Changes can only be seen at 16 ms sample points, so a 100 ms frame shows up as a gap of
        // 96 to 128 ms.
        EXPECT_GE(step, 96u) << i;
        EXPECT_LE(step, 128u) << i;
    }
}

TEST(Show, AGifThatDoesNotLoopStaysOnItsLastFrame) {
    ShowRun run;
    sspack::PackageSpec spec = SolidPictures(1);
    spec.items[0].record.Ext = ".gif";
    spec.items[0].data.bytes =
        AnimatedGif(32, 24, {{MakeColor32(255, 0, 0), 100}, {MakeColor32(0, 0, 255), 100}}, false);
    run.Package(spec);
    run.Start();
    run.RunUntil(2000);
    // Without looping, the second frame stays on long after both 100 ms frames have passed.
    EXPECT_EQ(run.ScreenPixel(0, 100, 100), MakeColor32(0, 0, 255));
}

TEST(Show, MotionCoversAllButTheLastSecondOfTheWay) {
    struct Case {
        uint32_t interval;
        uint32_t elapsed;
        uint32_t progress;
    };
    // For a 10000 ms slide the motion stops 1000 ms early at 9000. In the middle it rises straight
    // (5000 gives 4500, 8500 gives 8000) and it eases near both ends (500 gives 125, 9500 gives
    // 8875). For 1500 ms it caps at 500, and at 1000 ms or less there is no motion.
    const Case cases[] = {
        {10000, 0, 0},        {10000, 500, 125},   {10000, 1000, 500},  {10000, 5000, 4500},
        {10000, 8500, 8000},  {10000, 9000, 8500}, {10000, 9500, 8875}, {10000, 10000, 9000},
        {10000, 60000, 9000}, {1500, 300, 300},    {1500, 500, 500},    {1500, 1400, 500},
        {1000, 700, 0},       {800, 5000, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PictureAnimation::MotionProgress(c.interval, c.elapsed), c.progress)
            << c.interval << " at " << c.elapsed;
    }
}

TEST(Show, AZoomingPictureReachesNinetyPercentAtTheSlideChange) {
    ShowRun run;
    sspack::PackageSpec spec = SolidPictures(2, 160, 120);
    // Random motion over a 10 s slide; the end rectangle must be at least 5% wider than the start
    // (start.Width() / 20).
    spec.header.MotionRandom = true;
    spec.header.Seconds = 10;
    spec.header.Stretch = 2;  // own size, centred
    run.Package(spec);
    run.Start();
    run.RunUntil(0);  // the first picture is decoded and composed as the loop starts
    PictureAnimation& show = run.window->Show()->Animation();
    const Rect start = show.PlacedRect();
    const Rect end = show.EndRect();
    EXPECT_GE(end.Width() - start.Width(), start.Width() / 20);
    run.RunUntil(9990);
    const RectF now = show.CurrentRect();
    // Each edge is expected at 9000 / 10000 of the way from its start to its end, the progress the
    // table gives at the end of the slide, within 0.01 px.
    auto at90 = [](int32_t from, int32_t to) { return from + (to - from) * 9000 / 10000.0; };
    EXPECT_NEAR(now.left, at90(start.left, end.left), 0.01);
    EXPECT_NEAR(now.top, at90(start.top, end.top), 0.01);
    EXPECT_NEAR(now.right, at90(start.right, end.right), 0.01);
    EXPECT_NEAR(now.bottom, at90(start.bottom, end.bottom), 0.01);
    // One timer tick past 10000, the second item has come.
    run.RunUntil(10000 + 16);
    EXPECT_EQ(run.ShownItems().size(), 2u);
}

TEST(Show, AStillPictureWithoutMotionStaysWhereItIs) {
    ShowRun run;
    sspack::PackageSpec spec = SolidPictures(2, 100, 80);
    spec.header.Stretch = 2;
    run.Package(spec);
    run.Start();
    // With no motion the current rectangle stays equal to the placed one; the 100x80 picture is
    // centred, so it covers 160,120 on the 320x240 screen.
    run.RunUntil(0);
    Rect placed = run.window->Show()->Animation().PlacedRect();
    run.RunUntil(1900);
    const RectF now = run.window->Show()->Animation().CurrentRect();
    EXPECT_EQ(now.left, placed.left);
    EXPECT_EQ(now.right, placed.right);
    EXPECT_EQ(run.ScreenPixel(0, 160, 120), ItemColour(0));
}

TEST(Show, CaptionsSitAtTheirAnchors) {
    // A caption with a box: the box reaches 5 pixels beyond the text on every side.
    for (int32_t anchor = 0; anchor <= 6; ++anchor) {
        ShowRun run("400x300");
        sspack::PackageSpec spec = SolidPictures(1);
        ShowItem& item = spec.items[0].record;
        item.Caption = "Label";
        item.FontStyle = 0;
        item.FontSize = 12;
        item.LabelPosition = anchor;
        item.LabelX = 10;
        item.LabelY = 20;
        item.LabelTransparent = 0;
        item.LabelAntialiased = 0;
        item.LabelShadow = 0;
        item.LabelBg = 0x00FFFF;  // yellow box
        spec.header.Stretch = 1;
        run.Package(spec);
        run.Start();
        run.RunUntil(100);
        const Bitmap32& screen = run.display.Windows()[0]->Surface();
        // The yellow box locates the caption. Shrinking it by 5 px gives the text rectangle, which
        // must sit where PlaceByAnchor puts a w by h block with offsets 10, 20 on a 400x300
        // screen.
        Rect box = BoundsOfColour(screen, MakeColor32(255, 255, 0));
        ASSERT_FALSE(box.Empty()) << anchor;
        // The text's rectangle is the box less 5 pixels; it lies by the anchor rule.
        Rect text{box.left + 5, box.top + 5, box.right - 5, box.bottom - 5};
        int32_t w = text.Width();
        int32_t h = text.Height();
        Point expected = PlaceByAnchor(anchor, 400, 300, w, h, 10, 20);
        EXPECT_EQ(text.left, expected.x) << "anchor " << anchor;
        EXPECT_EQ(text.top, expected.y) << "anchor " << anchor;
    }
}

TEST(Show, ThePreviewShowsThePackagePreviewAndLeavesNoFile) {
    ShowRun run;
    sspack::PackageSpec spec = SolidPictures(1);
    // 76,56 is the centre of this 152x112 preview.
    Bitmap32 preview(152, 112, MakeColor32(10, 120, 240));
    spec.preview = EncodeBmp(preview, BmpDepth::Bits32);
    run.Package(spec);
    ASSERT_EQ(run.Start({"/p", "1234"}), StartOutcome::Run);
    run.RunUntil(5000);
    EXPECT_EQ(run.ScreenPixel(0, 76, 56), MakeColor32(10, 120, 240));
    EXPECT_TRUE(run.ShownItems().empty());
    // The work folder must stay empty, so the preview leaves no file behind.
    std::optional<std::string> work = run.shell.Folder(SpecialFolder::Work);
    ASSERT_TRUE(work);
    EXPECT_TRUE(std::filesystem::is_empty(*work));

    ShowRun black;
    black.Package(SolidPictures(1));
    black.Start({"/p", "1234"});
    black.RunUntil(100);
    // Without a preview in the package, the preview screen stays black.
    EXPECT_EQ(black.ScreenPixel(0, 76, 56), kBlack32);
}

TEST(Show, TransitionsPlayOnTheTargetScreenWithTheChosenSpeed) {
    ShowRun run;
    sspack::PackageSpec spec = SolidPictures(3);
    spec.strings[PackageString::Effect] = "\x73";
    // The package effect at speed 10 gives 500 ms. Item 2's own effect at speed 6 gives 3500 ms
    // and takes the place of the package's effect for the change into item 2.
    spec.header.EffectSpeed = 10;
    spec.items[2].record.ItemEffect = "\x74";
    spec.items[2].record.ItemEffectSpeed = 6;
    run.Package(spec);
    run.Start();
    run.RunUntil(8000);
    std::vector<ShowEvent> transitions = run.recorder.Of("transition");
    ASSERT_GE(transitions.size(), 2u);
    EXPECT_EQ(transitions[0].a, 115);
    EXPECT_EQ(transitions[0].b, 500);
    EXPECT_EQ(transitions[1].a, 116);  // the item's own effect and speed
    EXPECT_EQ(transitions[1].b, 3500);
    // The transitions' frames reach the window as such, for the pacing figures; the show's
    // own paints do not.
    const HeadlessWindow& window = *run.display.Windows().at(0);
    // Every transition sends more than two frames, yet not every present is a transition frame.
    EXPECT_GT(window.TransitionFrameCount(), 2u * transitions.size());
    EXPECT_LT(window.TransitionFrameCount(), window.PresentCount());
}

TEST(Show, EachOfTwoMonitorsOfOneSizeComposesOverItsOwnBackground) {
    // The second screen's item, while its transition runs, lies on that screen's background
    // (its own desktop, its own kept pictures), the one its animation then redraws.
    struct Case {
        const char* name;
        bool desktop;
        bool keep;
    };
    const Case cases[] = {
        {"desktop", true, false},
        {"desktop, kept pictures", true, true},
        {"gradient, kept pictures", false, true},
    };
    for (const Case& c : cases) {
        ShowRun run("320x240,320x240+320+0");
        // Stretch 3 places 40x30 pictures at random spots, so most of each screen is background.
        sspack::PackageSpec spec = SolidPictures(3, 40, 30);
        spec.header.DesktopBackground = c.desktop;
        spec.header.KeepPictures = c.keep;
        spec.header.Stretch = 3;  // own size, at random places
        spec.strings[PackageString::Effect] = "\x73";
        run.Package(spec);
        run.Start();
        run.RunUntil(2020);  // item 1 has gone to screen 1 and its transition runs
        std::vector<ShowEvent> transitions = run.recorder.Of("transition");
        ASSERT_EQ(transitions.size(), 1u) << c.name;
        ASSERT_EQ(transitions[0].c, 1) << c.name;
        // At 2020 the transition onto screen 1 has not ended yet: it began at t and lasts b ms.
        ASSERT_GT(transitions[0].t + static_cast<uint64_t>(transitions[0].b), 2020u) << c.name;
        const ShowScreen& screen = run.window->Screens()[1];
        const Rect placed = run.window->Show()->Animation().PlacedRect();
        int32_t outside = 0;
        // Every pixel of screen 1's main buffer outside the placed picture must equal that
        // screen's background, with alpha ignored.
        for (int32_t y = 0; y < 240; ++y) {
            for (int32_t x = 0; x < 320; ++x) {
                if (!placed.Contains(x, y)) {
                    ASSERT_EQ(screen.BufferMain.Pixel(x, y) | 0xFF000000u,
                              screen.ScreenBackground.Pixel(x, y) | 0xFF000000u)
                        << c.name << " at " << x << "," << y;
                    ++outside;
                }
            }
        }
        EXPECT_GT(outside, 0);
        if (c.desktop) {
            // Screen 1 begins at x = 320, so its pixel 5,5 is the desktop's pixel 325,5.
            EXPECT_EQ(screen.ScreenBackground.Pixel(5, 5) | 0xFF000000u,
                      HeadlessDisplay::DesktopPixel(325, 5));
        }
    }
}

TEST(Show, KeptPicturesPileUpOnTheBackground) {
    ShowRun run;
    sspack::PackageSpec spec = SolidPictures(3, 40, 30);
    spec.header.KeepPictures = true;
    spec.header.Stretch = 3;  // own size, at random places
    run.Package(spec);
    run.Start();
    // Items come at 0, 2000 and 4000; with KeepPictures the earlier ones stay drawn into the
    // background.
    run.RunUntil(4100);  // items 0, 1 and 2 have come
    const Bitmap32& background = run.window->Screens()[0].ScreenBackground;
    std::set<Color32> kept;
    for (Color32 p : background.Pixels()) {
        kept.insert(p | 0xFF000000u);
    }
    EXPECT_TRUE(kept.contains(ItemColour(0)));
    EXPECT_TRUE(kept.contains(ItemColour(1)));

    ShowRun plain;
    sspack::PackageSpec without = SolidPictures(3, 40, 30);
    without.header.Stretch = 3;
    plain.Package(without);
    plain.Start();
    plain.RunUntil(4100);
    // Without KeepPictures, item 0's colour appears nowhere in the background.
    for (Color32 p : plain.window->Screens()[0].ScreenBackground.Pixels()) {
        ASSERT_NE(p | 0xFF000000u, ItemColour(0));
    }
}

TEST(Show, TiltTurnsAPictureThatDoesNotFillTheHeightByAtMostFiveDegrees) {
    // Twelve seeds vary the tilt. Motion stops 1000 ms before the change, so at 2990 of a 3000 ms
    // slide the angle may be at most 2000/3000 of 5 degrees, about 3.33.
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        ShowRun run;
        run.random.Seed(seed);
        sspack::PackageSpec spec = SolidPictures(2, 100, 60);
        spec.header.MotionTilt = true;
        spec.header.Stretch = 2;
        spec.header.Seconds = 3;
        run.Package(spec);
        run.Start();
        run.RunUntil(2990);
        double angle = run.window->Show()->Animation().CurrentAngle();
        EXPECT_LE(std::abs(angle), 5.0 * 2000 / 3000 + 1e-9) << seed;
    }
}

TEST(Show, AMaskCutsThePictureAndABorderFramesIt) {
    ShowRun run("200x100");
    sspack::PackageSpec spec = SolidPictures(2, 100, 50);
    spec.header.Stretch = 2;
    // A mask whose left half lets the picture through and whose right half hides it.
    Bitmap32 mask(2, 1);
    mask.SetPixel(0, 0, kWhite32);
    mask.SetPixel(1, 0, kBlack32);
    spec.masks.push_back({1, {PicturePng(mask), sspack::Storage::Compressed}});
    // Index 0 picks the one mask pushed above.
    spec.items[0].record.MaskIndex = 0;
    spec.items[1].record.PictureEffects = 8;
    // A black background lets masked pixels and border pixels be told apart.
    spec.header.BackColor1 = 0;
    spec.header.BackColor2 = 0;
    run.Package(spec);
    run.Start();
    run.RunUntil(100);
    // The 100x50 picture is centred on 200x100 and spans x 50 to 149, so x 60 lies in the left
    // half and x 140 in the right half.
    EXPECT_EQ(run.ScreenPixel(0, 60, 50), ItemColour(0));  // left part of the picture
    EXPECT_EQ(run.ScreenPixel(0, 140, 50), kBlack32);      // masked away
    run.RunUntil(2100);
    EXPECT_EQ(run.ScreenPixel(0, 100, 50), ItemColour(1));
    EXPECT_EQ(run.ScreenPixel(0, 49, 50), kWhite32);  // the border, one pixel left of the picture
    EXPECT_EQ(run.ScreenPixel(0, 30, 50), kWhite32);  // and twenty
    EXPECT_EQ(run.ScreenPixel(0, 29, 50), kBlack32);
}

TEST(Show, TheLogoIsOnEveryPicture) {
    ShowRun run;
    sspack::PackageSpec spec = SolidPictures(2);
    spec.logo = PicturePng(Bitmap32(20, 10, MakeColor32(255, 255, 255)));
    spec.header.LogoExt = ".png";
    // With these offsets the 20x10 logo covers x 4 to 23 and y 6 to 15, which includes 10,10 but
    // not 30,30.
    spec.header.LogoPosition = 0;
    spec.header.LogoOffsetX = 4;
    spec.header.LogoOffsetY = 6;
    run.Package(spec);
    run.Start();
    run.RunUntil(100);
    EXPECT_EQ(run.ScreenPixel(0, 10, 10), kWhite32);
    EXPECT_EQ(run.ScreenPixel(0, 30, 30), ItemColour(0));
    run.RunUntil(2100);
    EXPECT_EQ(run.ScreenPixel(0, 10, 10), kWhite32);
    EXPECT_EQ(run.ScreenPixel(0, 30, 30), ItemColour(1));
}

// A whole composed screen: the gradient, the picture placed by its size mode with the white
// border, the logo and a smoothed caption with its shadow.
TEST(Show, AComposedScreenMatchesItsGolden) {
    // The picture's red and green grow with x and y, so any mistake in placing or scaling changes
    // the image. MatchesGolden compares the result with the stored golden image within the
    // tolerance given.
    ShowRun run("320x200");
    sspack::PackageSpec spec = SolidPictures(2);
    Bitmap32 picture(96, 64);
    for (int32_t y = 0; y < 64; ++y) {
        for (int32_t x = 0; x < 96; ++x) {
            picture.SetPixel(x, y, MakeColor32(uint8_t(x * 2), uint8_t(y * 4), 160));
        }
    }
    spec.items[0].data.bytes = PicturePng(picture);
    ShowItem& item = spec.items[0].record;
    item.SizeMode = 2;
    item.PictureEffects = 8;
    item.Caption = "Golden hour";
    item.FontStyle = 2;
    item.FontSize = 14;
    item.LabelPosition = 5;
    item.LabelY = 8;
    item.LabelAntialiased = 1;
    item.LabelShadow = 1;
    item.LabelTransparent = 1;
    item.FontColor = 0x40E0FF;
    spec.header.GradientStyle = 3;
    spec.header.BackColor1 = 0x402000;
    spec.header.BackColor2 = 0xC08040;
    spec.logo = PicturePng(Bitmap32(24, 12, MakeColor32(255, 255, 255, 180)));
    spec.header.LogoExt = ".png";
    spec.header.LogoPosition = 1;
    spec.header.LogoOffsetX = 6;
    spec.header.LogoOffsetY = 6;
    run.Package(spec);
    run.Start();
    run.RunUntil(200);
    EXPECT_TRUE(
        MatchesGolden(run.display.Windows()[0]->Surface(), "show/composed-screen", {8, 0.004}));
}

}  // namespace
}  // namespace glimmerbox::testing
