/*
 * Checks the exit banner a show opens after the user ends it. It is a window the size of the
 * package's picture, centred on the primary screen, with a close box near its top right corner.
 * BannerShow builds a package with such a picture, BannerWindow finds its window by title, and
 * Click sends a left-button press and release at a screen point. Each test starts a show on
 * ShowRun, ends it by ESC or by the host, runs the loop and checks the banner window,
 * TExitWindow's open window, the loop's quit request and any opened address.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "saver/config/ExitWindow.h"
#include "saver/trans/TransitionEngine.h"
#include "tests/core/ShowHarness.h"
#include "tests/support/TestPictures.h"

namespace glimmerbox::testing {
namespace {

constexpr const char* kBannerUrl = "https://example.com/banner";
const Color32 kBannerColour = MakeColor32(20, 90, 160);

// Two solid pictures plus a one-colour PNG banner of the given size; an empty url gives a banner
// whose picture opens nothing.
sspack::PackageSpec BannerShow(int32_t width, int32_t height, const std::string& url) {
    sspack::PackageSpec spec = SolidPictures(2);
    spec.exitBanner = SolidPng(width, height, kBannerColour);
    spec.header.ExitBannerExt = ".png";
    spec.strings[PackageString::ExitBannerUrl] = url;
    return spec;
}

// The banner's window: the one with the banner's caption.
HeadlessWindow* BannerWindow(ShowRun& run) {
    for (HeadlessWindow* window : run.display.Windows()) {
        if (window->Title() == "Exit Banner") {
            return window;
        }
    }
    // Null when no banner window was opened.
    return nullptr;
}

// Sends a left-button down and then an up at the same virtual time, each with a callback that
// moves the display's cursor to the point.
void Click(ShowRun& run, uint64_t at, int32_t x, int32_t y) {
    for (InputKind kind : {InputKind::ButtonDown, InputKind::ButtonUp}) {
        InputEvent event;
        event.kind = kind;
        event.button = MouseButton::Left;
        event.screenX = x;
        event.screenY = y;
        run.Input(at, event, [&run, x, y] { run.display.MoveCursorTo({x, y}); });
    }
}

// True when the work folder holds a file whose name starts with prefix. A missing work folder, or
// one that is not a directory, gives false, and the error_code form of is_directory keeps that
// check from throwing.
bool WorkFileStartingWith(ShowRun& run, const std::string& prefix) {
    std::optional<std::string> work = run.shell.Folder(SpecialFolder::Work);
    std::error_code error;
    if (work && std::filesystem::is_directory(*work, error)) {
        for (const auto& entry : std::filesystem::directory_iterator(*work)) {
            if (entry.path().filename().string().starts_with(prefix)) {
                return true;
            }
        }
    }
    return false;
}

TEST(ExitBanner, OpensCentredOnThePrimaryScreenAtThePicturesSize) {
    struct Case {
        const char* monitors;
        int32_t width;
        int32_t height;
        ScreenRect expected;
    };
    // Centring halves the free space: (1024 - 400) / 2 = 312 and (768 - 300) / 2 = 234. With two
    // monitors the first listed, 800 x 600 at x 1024, is used, giving 1024 + 200 = 1224 and 150. A
    // 401-wide banner on a 320-wide screen gives -81 / 2 = -40.
    const Case cases[] = {
        {"1024x768", 400, 300, {312, 234, 400, 300}},
        {"800x600+1024+0,1024x768+0+0", 400, 300, {1224, 150, 400, 300}},
        // Larger than the screen: the division truncates toward zero.
        {"320x240", 401, 300, {-40, -30, 401, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.monitors);
        ShowRun run(c.monitors);
        run.Package(BannerShow(c.width, c.height, ""));
        ASSERT_EQ(run.Start(), StartOutcome::Run);
        run.Key(1000, key::kEscape);
        run.RunUntil(5000);

        EXPECT_TRUE(run.Exited());
        HeadlessWindow* banner = BannerWindow(run);
        ASSERT_NE(banner, nullptr);
        EXPECT_TRUE(banner->Visible());
        // The show's own window, the first one, is hidden once the banner is up.
        EXPECT_FALSE(run.display.Windows().at(0)->Visible());
        const ScreenRect& b = banner->Bounds();
        EXPECT_EQ(std::vector<int32_t>({b.left, b.top, b.width, b.height}),
                  std::vector<int32_t>(
                      {c.expected.left, c.expected.top, c.expected.width, c.expected.height}));
        // The picture fills the window; the close box sits 8 from the top, 9 from the right.
        const Bitmap32& shown = banner->Surface();
        EXPECT_EQ(shown.Pixel(2, c.height - 3), kBannerColour);
        // For a 400-wide banner the box spans x 370 to 391 and y 8 to 29. The close picture's
        // colour starts one pixel inside it, and the pixels just left and just right of the box
        // are still banner colour.
        Rect close{c.width - 9 - 21, 8, c.width - 9, 29};
        Rect notBanner = BoundsOfColour(shown, ExitClosePicture().Pixel(10, 3));
        EXPECT_EQ(notBanner.left, close.left + 1);
        EXPECT_EQ(notBanner.top, close.top + 1);
        EXPECT_EQ(shown.Pixel(close.left - 1, close.top + 10), kBannerColour);
        EXPECT_EQ(shown.Pixel(close.right, close.top + 10), kBannerColour);
        // Its file is gone once the picture is in the window.
        EXPECT_FALSE(WorkFileStartingWith(run, "SSEB"));
    }
}

TEST(ExitBanner, ClicksCloseItAndOpenTheAddressOnlyFromThePicture) {
    struct Case {
        const char* what;
        const char* url;
        int32_t x;  // from the window's left
        int32_t y;
        bool closes;
        bool opens;
    };
    // The 400 x 300 banner lies at (312, 234) on a 1024 x 768 screen.
    const Case cases[] = {
        {"picture with address", kBannerUrl, 100, 200, true, true},
        {"picture without address", "", 100, 200, true, false},
        {"close box", kBannerUrl, 400 - 9 - 10, 8 + 10, true, false},
        {"next to the close box", kBannerUrl, 400 - 9 - 22, 8 + 10, true, true},
        {"outside the window", kBannerUrl, 400 + 5, 200, false, false},
    };
    // The close box starts at x 400 - 9 - 21 = 370, so x 381 falls inside it and closes without
    // opening. x 369 is picture just left of the box and opens the address. x 405 is past the
    // window, so nothing happens.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShowRun run("1024x768");
        run.Package(BannerShow(400, 300, c.url));
        ASSERT_EQ(run.Start(), StartOutcome::Run);
        run.Key(1000, key::kEscape);
        // ESC at 1000 ends the show and opens the banner; the click at 2000 is offset by the
        // banner's screen position.
        Click(run, 2000, 312 + c.x, 234 + c.y);
        run.RunUntil(10000);

        HeadlessWindow* banner = BannerWindow(run);
        ASSERT_NE(banner, nullptr);
        EXPECT_EQ(banner->Visible(), !c.closes);
        EXPECT_EQ(TExitWindow::OpenWindow() == nullptr, c.closes);
        // Its close ends the program's loop.
        EXPECT_EQ(run.loop.QuitRequested(), c.closes);
        EXPECT_EQ(run.shell.OpenedAddresses(),
                  c.opens ? std::vector<std::string>{kBannerUrl} : std::vector<std::string>{});
    }
}

TEST(ExitBanner, OneBannerAtATime) {
    ShowRun first("1024x768");
    first.Package(BannerShow(400, 300, kBannerUrl));
    ASSERT_EQ(first.Start(), StartOutcome::Run);
    first.Key(1000, key::kEscape);
    first.RunUntil(5000);
    ASSERT_NE(BannerWindow(first), nullptr);

    // A second show closing while the first banner is open has none of its own, and its close
    // ends its loop as a show without a banner does.
    ShowRun second("1024x768");
    second.Package(BannerShow(400, 300, kBannerUrl));
    ASSERT_EQ(second.Start(), StartOutcome::Run);
    second.Key(1000, key::kEscape);
    second.RunUntil(5000);
    EXPECT_TRUE(second.Exited());
    EXPECT_EQ(BannerWindow(second), nullptr);
    EXPECT_TRUE(second.loop.QuitRequested());

    // Once the first is closed, a banner may open again.
    Click(first, 6000, 312 + 391 - 10, 234 + 18);
    first.RunUntil(7000);
    EXPECT_EQ(TExitWindow::OpenWindow(), nullptr);
    ShowRun third("1024x768");
    third.Package(BannerShow(400, 300, kBannerUrl));
    ASSERT_EQ(third.Start(), StartOutcome::Run);
    third.Key(1000, key::kEscape);
    third.RunUntil(5000);
    EXPECT_NE(BannerWindow(third), nullptr);
}

TEST(ExitBanner, NoneWhenTheHostEndsTheShowOrThePackageHasNone) {
    {
        ShowRun run("1024x768");
        run.Package(BannerShow(400, 300, kBannerUrl));
        ASSERT_EQ(run.Start(), StartOutcome::Run);
        run.RunUntil(1000);
        // Ended by the host before any key: no banner opens, yet the loop quits.
        run.window->FormClose(EndedBy::Host);
        EXPECT_EQ(BannerWindow(run), nullptr);
        EXPECT_TRUE(run.loop.QuitRequested());
    }
    {
        ShowRun run("1024x768");
        run.Package(SolidPictures(2));
        ASSERT_EQ(run.Start(), StartOutcome::Run);
        run.Key(1000, key::kEscape);
        run.RunUntil(5000);
        EXPECT_EQ(BannerWindow(run), nullptr);
        EXPECT_TRUE(run.loop.QuitRequested());
    }
    {
        // A banner that does not decode shows nothing and lets the program end.
        ShowRun run("1024x768");
        sspack::PackageSpec spec = BannerShow(400, 300, kBannerUrl);
        spec.exitBanner = Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
        run.Package(spec);
        ASSERT_EQ(run.Start(), StartOutcome::Run);
        run.Key(1000, key::kEscape);
        run.RunUntil(5000);
        EXPECT_EQ(BannerWindow(run), nullptr);
        EXPECT_TRUE(run.loop.QuitRequested());
        // The banner's work file is removed even when its picture does not decode.
        EXPECT_FALSE(WorkFileStartingWith(run, "SSEB"));
    }
}

TEST(ExitBanner, AHostEndingTheProgramClosesAnOpenBanner) {
    ShowRun run("1024x768");
    run.Package(BannerShow(400, 300, kBannerUrl));
    ASSERT_EQ(run.Start(), StartOutcome::Run);
    run.Key(1000, key::kEscape);
    run.RunUntil(5000);
    ASSERT_NE(BannerWindow(run), nullptr);
    // With the banner open the loop keeps running until the host's close, which shuts the banner
    // and opens no address.
    ASSERT_FALSE(run.loop.QuitRequested());
    run.window->FormClose(EndedBy::Host);
    EXPECT_EQ(BannerWindow(run), nullptr);
    EXPECT_EQ(TExitWindow::OpenWindow(), nullptr);
    EXPECT_TRUE(run.loop.QuitRequested());
    EXPECT_TRUE(run.shell.OpenedAddresses().empty());
}

TEST(ExitBanner, ShownAfterAShowEndedDuringATransition) {
    ShowRun run("1024x768");
    sspack::PackageSpec spec = BannerShow(400, 300, "");
    spec.strings[PackageString::Effect] = "\x73";  // crossfade
    spec.header.EffectSpeed = 4;                   // 4000 ms
    run.Package(spec);
    ASSERT_EQ(run.Start(), StartOutcome::Run);
    // The crossfade into item 1 runs from 2000 on.
    run.RunUntil(2500);
    ASSERT_TRUE(run.window->Engine().TransRunning.load());
    // ESC arrives while the crossfade, started at 2000, still runs; the banner still appears once
    // the show has ended.
    run.Key(3000, key::kEscape);
    run.RunUntil(20000);
    EXPECT_TRUE(run.Exited());
    ASSERT_NE(BannerWindow(run), nullptr);
    EXPECT_TRUE(BannerWindow(run)->Visible());
}

}  // namespace
}  // namespace glimmerbox::testing
