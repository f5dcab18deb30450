/*
 * Drives the configuration dialog and the playlist editor on the headless platform and checks what
 * they show and what they store. ConfigRun writes a package to a temporary folder and points the
 * headless platform at it. It then reads the package in its configuration-only form, loads the
 * settings into SettingsControls and opens the ConfigDialog on a recording form host. That host's
 * close handler writes the controls back to the registry. Each test clicks controls, runs the
 * virtual loop and then reads the controls' state or the stored registry values. The Playlist
 * fixture builds a PlaylistWindow on its own and checks its buttons, selection and list after each
 * user action.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "gfx/codecs/PictureWriter.h"
#include "platform/headless/HeadlessPlatform.h"
#include "saver/config/AboutWindow.h"
#include "saver/config/ConfigDialog.h"
#include "saver/config/PlaylistWindow.h"
#include "saver/config/SettingsControls.h"
#include "saver/package/SaverData.h"
#include "saver/sound/OwnPlaylist.h"
#include "tests/support/TempFolder.h"
#include "tools/sspack/PackageWriter.h"
#include "ui/RecordingFormHost.h"

namespace glimmerbox {
namespace {

using testing::TempFolder;

// Every value name the close writes, in the order ValueNames reports them after a first close; the
// closing test compares the whole list, so adding a stored value means adding its name here in its
// place.
const char* const kAllValues[] = {
    "Seconds",      "Stretch",       "DisplayOrder",      "DesktopStart",
    "Loop",         "Mute",          "ShuffleMelody",     "Effect",
    "EffectSpeed",  "PlayOneRandom", "ExitMouseMove",     "ExitMouseButton",
    "ExitKeyboard", "ExitESC",       "UseCustomPlaylist", "DisableTwoMonitors",
    "HideClock",    "HideCalendar",  "DisableRSS",        "DisableAutoupdate",
};

// Package most tests start from: 7 seconds, effect speed 4, exit on mouse move and on ESC, an own
// playlist allowed, the name Demo and two stored melodies; it sets no website, about text or
// banner, so those controls show their defaults.
sspack::PackageSpec DemoSpec() {
    sspack::PackageSpec spec;
    spec.header.Seconds = 7;
    spec.header.EffectSpeed = 4;
    spec.header.ExitMouseMove = true;
    spec.header.ExitESC = true;
    spec.header.AllowOwnPlaylist = true;
    spec.strings[PackageString::SaverName] = "Demo";
    spec.strings[PackageString::Effect] = "\x01\x02";
    // Two melodies, so the sound group shows its shuffle boxes; the sound test resizes this list
    // to 1 or 0.
    spec.melodies.push_back({".mid", {Bytes{1, 2, 3}, sspack::Storage::Stored}});
    spec.melodies.push_back({".mid", {Bytes{1, 2, 3}, sspack::Storage::Stored}});
    return spec;
}

// One configuration start: the package on disk, the headless services, the package read in
// its configuration-only form, the dialog on a recording host; closing it writes the settings
// as the window's close handler does.
class ConfigRun {
  public:
    // The stored callback runs on the registry after the platform exists but before ReadData, so
    // the values it writes are the ones the settings are loaded from; monitors sets how many 800 x
    // 600 screens the platform reports.
    explicit ConfigRun(const sspack::PackageSpec& spec, int32_t monitors = 1,
                       std::function<void(Registry&)> stored = nullptr) {
        // The package is written to demo.scr in the temporary folder, and that path becomes the
        // platform's program path.
        const std::string path = temp_.File("demo.scr");
        Bytes package = sspack::WritePackage(spec);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(package.data()), std::streamsize(package.size()));
        HeadlessPlatformOptions options;
        options.programPath = path;
        options.folderRoot = temp_.Path().string();
        for (int32_t i = 0; i < monitors; ++i) {
            // Monitors lie side by side: monitor i starts at x = i * 800, so a second one spans
            // 800 to 1600, and only the first gets the flag set.
            options.monitors.push_back(MonitorInfo{{i * 800, 0, 800, 600}, i == 0});
        }
        headless = std::make_unique<HeadlessPlatform>(options);
        if (stored) {
            stored(headless->Registry());
        }
        data = std::make_unique<SaverData>(headless->Services());
        // EXPECT is non-fatal, so a failed read is reported but the constructor goes on to build
        // the dialog on whatever settings exist.
        EXPECT_TRUE(data->ReadData(ReadScope::ConfigOnly, false));
        // Controls are filled from the read settings before the dialog is built, since the dialog
        // shows the controls it is given.
        controls.Load(data->Settings());
        dialog = std::make_unique<ConfigDialog>(headless->Services(), *data, controls);
        // The close handler counts each call in closes and writes the controls as the program's
        // window close does; the tests check closes to show that a second Close writes nothing
        // again.
        dialog->ScreenSaverConfigBoxActive(host, [this] {
            ++closes;
            WriteSettingsFromControls(headless->Registry(), *data, controls);
        });
    }

    ui::Form& Form() { return dialog->Form(); }
    ui::Control& operator[](const char* name) { return dialog->Form()[name]; }
    // Opens the saver's settings key read-only; null means nothing has been written yet, which the
    // closing test checks before its first Close.
    std::unique_ptr<RegistryKey> Key() {
        return headless->Registry().Open(RegistryRoot::CurrentUser, "Software\\Glimmerbox\\Demo",
                                         KeyAccess::ReadOnly);
    }
    // Reads one stored integer; -999 stands for a missing key, so a test can tell a key never
    // written from a stored 0.
    int32_t Stored(const char* name) {
        auto key = Key();
        return key ? ReadInteger(*key, name).value : -999;
    }
    // Runs the loop up to this virtual time.
    void RunUntil(uint64_t ms) {
        headless->Loop().SetEndTime(ms);
        headless->Loop().Run();
    }

    // Members are destroyed in reverse order: the dialog goes before the host it shows on and the
    // data it edits, and the temporary folder, declared first, outlives the platform that uses it.
    TempFolder temp_;
    std::unique_ptr<HeadlessPlatform> headless;
    std::unique_ptr<SaverData> data;
    SettingsControls controls;
    ui::RecordingFormHost host;
    std::unique_ptr<ConfigDialog> dialog;
    int closes = 0;
};

TEST(ConfigDialog, WithAllTabsHiddenOnlyTheButtonsRemain) {
    sspack::PackageSpec spec = DemoSpec();
    // Together with the next line this sets all six tab-hiding flags.
    spec.header.HideGeneralTab = spec.header.HidePositionTab = spec.header.HideEffectsTab = true;
    spec.header.HideSoundTab = spec.header.HideBehaviorTab = spec.header.HideFeaturesTab = true;
    ConfigRun run(spec);
    for (const char* tab :
         {"tsGeneral", "tsPosition", "tsEffects", "tsSound", "tsBehavior", "tsFeatures"}) {
        EXPECT_FALSE(run[tab].Visible()) << tab;
    }
    // The page control still shows with no visible tab, and the Close and About buttons keep
    // showing.
    EXPECT_TRUE(run["PageControl"].Showing());
    EXPECT_TRUE(run["btnClose"].Showing());
    EXPECT_TRUE(run["btnAbout"].Showing());
    EXPECT_FALSE(run["btnWebsite"].Visible());  // no web address
    // Building the dialog shows its form once on the host and opens nothing else.
    EXPECT_EQ(run.host.Log(), std::vector<std::string>{"show TSSWindow"});
    // The caption comes from the package's SaverName string.
    EXPECT_EQ(run.Form().Caption(), "Demo");
}

TEST(ConfigDialog, FeatureBoxesStackFromTheTopAndTheTabGoesWhenNoneShows) {
    struct Case {
        const char* what;
        bool clock, calendar, rss, updates;
        std::vector<std::pair<const char*, int32_t>> shown;  // name, top
    };
    // Each visible box takes the next free slot: the first sits at top 20 and each further one 22
    // lower. With clock, calendar, feeds and updates all present they sit at 20, 42, 64 and 86,
    // while calendar and feeds alone take 20 and 42.
    const Case cases[] = {
        {"nothing", false, false, false, false, {}},
        {"only updates", false, false, false, true, {{"cbFeatNoAutoUpdates", 20}}},
        {"calendar and feeds",
         false,
         true,
         true,
         false,
         {{"cbFeatHideCalendar", 20}, {"cbFeatHideRss", 42}}},
        {"all",
         true,
         true,
         true,
         true,
         {{"cbFeatHideClock", 20},
          {"cbFeatHideCalendar", 42},
          {"cbFeatHideRss", 64},
          {"cbFeatNoAutoUpdates", 86}}},
    };
    for (const Case& c : cases) {
        sspack::PackageSpec spec = DemoSpec();
        // Each feature is switched on by what the package holds: a named entry for the clock and
        // another for the calendar, an RSS address for the feeds, and the header's AutoUpdate flag
        // for the updates box.
        if (c.clock) {
            spec.named.push_back({"o:clock:face", Bytes{1}});
        }
        if (c.calendar) {
            spec.named.push_back({"o:cld:bg", Bytes{1}});
        }
        if (c.rss) {
            spec.strings[PackageString::RssUrls] = "http://example.com/feed";
        }
        spec.header.AutoUpdate = c.updates;
        ConfigRun run(spec);
        // The Features tab is visible exactly when at least one of its boxes is.
        EXPECT_EQ(run["tsFeatures"].Visible(), !c.shown.empty()) << c.what;
        int32_t visible = 0;
        for (const char* box :
             {"cbFeatHideClock", "cbFeatHideCalendar", "cbFeatHideRss", "cbFeatNoAutoUpdates"}) {
            visible += run[box].Visible() ? 1 : 0;
        }
        // Counting all four boxes checks that no box outside the case's list is visible.
        EXPECT_EQ(visible, int32_t(c.shown.size())) << c.what;
        for (const auto& [name, top] : c.shown) {
            EXPECT_TRUE(run[name].Visible()) << c.what << " " << name;
            EXPECT_EQ(run[name].Bounds().top, top) << c.what << " " << name;
        }
    }
}

TEST(ConfigDialog, TranslatedTextsKeepTheirSuffixes) {
    sspack::PackageSpec spec = DemoSpec();
    // Entries are English=translated lines separated by CRLF. The first entry leaves the " *" off
    // its English side and the second writes it on both sides, yet both captions end in a single "
    // *". About regains its "...", so such suffixes are matched without being part of the entry
    // and put back after translating.
    spec.strings[PackageString::Translation] =
        "Screen Saver\r\n&Resize to fit screen=&Anpassen\r\nR&esize to fill screen *=&F\xFC"
        "llen "
        "*\r\nAbout=\xDC"
        "ber\r\nGeneral=Allgemein\r\n";
    ConfigRun run(spec);
    EXPECT_EQ(run["rbSizeResize"].Caption(), "&Anpassen *");
    EXPECT_EQ(run["rbSizeFill"].Caption(), "&F\xC3\xBCllen *");
    EXPECT_EQ(run["btnAbout"].Caption(),
              "\xC3\x9C"
              "ber...");  // Windows-1252 made UTF-8
    EXPECT_EQ(run["tsGeneral"].Caption(), "Allgemein");
    // Captions with no matching entry keep their English text.
    EXPECT_EQ(run["rbSizeResizeBig"].Caption(), "Resize &only if too big to fit screen *");
    EXPECT_EQ(run["btnWebsite"].Caption(), "Website...");
}

TEST(ConfigDialog, TheLastExitConditionCannotBeUnticked) {
    ConfigRun run(DemoSpec());  // mouse move and ESC are on
    run["cbExitMouseMove"].UserClick();
    EXPECT_FALSE(run["cbExitMouseMove"].Checked());
    run["cbExitEscape"].UserClick();
    EXPECT_TRUE(run["cbExitEscape"].Checked()) << "the last one is ticked again at once";
    // Ticking keyboard first leaves another condition on, so ESC can then be unticked.
    run["cbExitKeyboard"].UserClick();
    run["cbExitEscape"].UserClick();
    EXPECT_FALSE(run["cbExitEscape"].Checked());
    // The close writes what the boxes now show: only keyboard stays on.
    run.Form().Close();
    EXPECT_EQ(run.Stored("ExitESC"), 0);
    EXPECT_EQ(run.Stored("ExitKeyboard"), 1);
    EXPECT_EQ(run.Stored("ExitMouseMove"), 0);
}

TEST(ConfigDialog, TheWebsiteGetsItsSchemeOnlyWhenItHasNone) {
    struct Case {
        const char* stored;
        const char* opened;
    };
    const Case cases[] = {
        {"www.example.com", "http://www.example.com"},
        {"HTTP://Example.com/", "HTTP://Example.com/"},
        {"https://example.com", "https://example.com"},
    };
    for (const Case& c : cases) {
        sspack::PackageSpec spec = DemoSpec();
        spec.strings[PackageString::WebsiteUrl] = c.stored;
        ConfigRun run(spec);
        ASSERT_TRUE(run["btnWebsite"].Visible());
        run["btnWebsite"].UserClick();
        EXPECT_EQ(run.headless->Shell().OpenedAddresses(), std::vector<std::string>{c.opened});
        // The about link opens the address as the button left it.
        run.host.SetScript("TAboutWindow", [](ui::Form& about) { about["Link"].UserClick(); });
        run["btnAbout"].UserClick();
        EXPECT_EQ(run.headless->Shell().OpenedAddresses().back(), c.opened);
    }
}

// A 40 x 20 picture of a single colour, encoded as PNG, used as the dialog's banner.
Bytes BannerPicture() {
    Bitmap32 banner(40, 20, 0xFF3366CC);
    return EncodePng(banner);
}

TEST(ConfigDialog, TheBannerAreaSetsTheDialogHeight) {
    {
        ConfigRun run(DemoSpec());
        // Without a banner the form loses the 73-pixel banner area, 409 - 73 - 15 = 321, and only
        // the controls panel shows.
        EXPECT_EQ(run.Form().ClientHeight(), 409 - 73 - 15);
        EXPECT_FALSE(run["BannerPlaceHolderPanel"].Visible());
        EXPECT_TRUE(run["ConfigControlsPanel"].Visible());
    }
    sspack::PackageSpec spec = DemoSpec();
    spec.banner = BannerPicture();
    spec.strings[PackageString::BannerUrl] = "http://example.com/banner";
    ConfigRun run(spec);
    // With a banner the form is 73 taller, 394.
    EXPECT_EQ(run.Form().ClientHeight(), 409 - 15);
    EXPECT_TRUE(run["BannerPlaceHolderPanel"].Showing());
    const Bitmap32& picture = run["imgBanner"].Picture();
    ASSERT_EQ(picture.Width(), 40);
    // The top byte is masked off so only the colour channels are compared.
    EXPECT_EQ(picture.Pixel(5, 5) & 0xFFFFFF, 0x3366CCu);
    EXPECT_EQ(run["imgBanner"].Cursor(), ui::PointerCursor::HandPoint);
    // Clicking the banner opens the package's BannerUrl.
    run["imgBanner"].UserClick();
    EXPECT_EQ(run.headless->Shell().OpenedAddresses(),
              std::vector<std::string>{"http://example.com/banner"});
}

TEST(ConfigDialog, StoredSizeModesCheckTheirButtons) {
    struct Case {
        int32_t stretch;
        const char* size;
        const char* position;
        bool positionEnabled;
        int32_t written;  // untouched; a mode no button stands for becomes the checked one's
    };
    // Each stored Stretch value checks one size button and one position button, and the position
    // group is enabled only for 3 and 4. Stored 9 has no button, so the resize button is checked
    // and the close writes 0, that button's mode, in its place.
    const Case cases[] = {
        {0, "rbSizeResize", "rbPosCenter", false, 0},
        {1, "rbSizeStretch", "rbPosCenter", false, 1},
        {3, "rbSizeNone", "rbPosRandom", true, 3},
        {4, "rbSizeResizeBig", "rbPosCenter", true, 4},
        {6, "rbSizeFill", "rbPosCenter", false, 6},
        {9, "rbSizeResize", "rbPosCenter", false, 0},
    };
    for (const Case& c : cases) {
        // The value is written before ReadData, so the dialog starts from it.
        ConfigRun run(DemoSpec(), 1, [&](Registry& registry) {
            auto key = registry.Open(RegistryRoot::CurrentUser, "Software\\Glimmerbox\\Demo",
                                     KeyAccess::CreateIfMissing);
            WriteInteger(*key, "Stretch", c.stretch);
        });
        EXPECT_TRUE(run[c.size].Checked()) << c.stretch;
        EXPECT_TRUE(run[c.position].Checked()) << c.stretch;
        EXPECT_EQ(run["gbPosition"].Enabled(), c.positionEnabled) << c.stretch;
        run.Form().Close();
        EXPECT_EQ(run.Stored("Stretch"), c.written);
    }
}

// rbSizeNone enables the position group and rbPosRandom checks random. Going back to resize
// disables the group, so the later center click changes nothing and the close stores 0, the resize
// mode.
TEST(ConfigDialog, SizeAndPositionClicksSetTheStoredMode) {
    ConfigRun run(DemoSpec());
    run["rbSizeNone"].UserClick();
    EXPECT_TRUE(run["gbPosition"].Enabled());
    run["rbPosRandom"].UserClick();
    EXPECT_FALSE(run["rbPosCenter"].Checked());
    run["rbSizeResize"].UserClick();
    EXPECT_FALSE(run["gbPosition"].Enabled());
    run["rbPosCenter"].UserClick();  // disabled: ignored
    EXPECT_TRUE(run["rbPosRandom"].Checked());
    run.Form().Close();
    EXPECT_EQ(run.Stored("Stretch"), 0);
}

// DisplayOrder 5 has no order button. The sequential button shows checked, yet the close writes 5
// back unchanged, until a click on the mixed button replaces it with 2.
TEST(ConfigDialog, AnUnknownOrderIsWrittenBackUntilAnOrderButtonIsClicked) {
    auto stored = [](Registry& registry) {
        auto key = registry.Open(RegistryRoot::CurrentUser, "Software\\Glimmerbox\\Demo",
                                 KeyAccess::CreateIfMissing);
        WriteInteger(*key, "DisplayOrder", 5);
    };
    {
        ConfigRun run(DemoSpec(), 1, stored);
        EXPECT_TRUE(run["rbSequential"].Checked());
        run.Form().Close();
        EXPECT_EQ(run.Stored("DisplayOrder"), 5);
    }
    ConfigRun run(DemoSpec(), 1, stored);
    run["rbMixed"].UserClick();
    run.Form().Close();
    EXPECT_EQ(run.Stored("DisplayOrder"), 2);
}

TEST(ConfigDialog, ClosingWritesEveryValueAsTheControlsShowThem) {
    ConfigRun run(DemoSpec());
    // Opening the dialog writes nothing; the key only appears at the close.
    EXPECT_EQ(run.Key(), nullptr);
    EXPECT_EQ(run["edSeconds"].Value(), 7);
    run["edSeconds"].UserSetValue(42);
    run["tbEffectSpeed"].UserSetValue(9);
    run["lbEffects"].UserToggleItem(0);  // effect 1 off
    run["lbEffects"].UserToggleItem(4);  // effect 5 on
    run["cbMute"].UserClick();
    run["rbPlayMyOwn"].UserClick();
    run.Form().Close();
    EXPECT_EQ(run.closes, 1);
    auto key = run.Key();
    ASSERT_NE(key, nullptr);
    // The close writes every name in kAllValues and no other.
    EXPECT_EQ(key->ValueNames(),
              std::vector<std::string>(std::begin(kAllValues), std::end(kAllValues)));
    EXPECT_EQ(run.Stored("Seconds"), 42);
    EXPECT_EQ(run.Stored("EffectSpeed"), 9);
    EXPECT_EQ(run.Stored("Mute"), 1);
    EXPECT_EQ(run.Stored("UseCustomPlaylist"), 1);
    // Effect is stored as a string, not an integer, holding the ticked effects left by the two
    // toggles above.
    EXPECT_EQ(key->Get("Effect"), RegistryValue::String("\x02\x05"));
    // A second close (the program's own, after the window's) writes nothing twice.
    run.Form().Close();
    EXPECT_EQ(run.closes, 1);
}

TEST(ConfigDialog, SelectAllAndNoneTickEveryEffect) {
    ConfigRun run(DemoSpec());
    // The list holds 120 effects, and after Select All the stored Effect string has one byte for
    // each.
    ASSERT_EQ(run["lbEffects"].Items().size(), 120u);
    run["btnSelectAll"].UserClick();
    run.Form().Close();
    auto key = run.Key();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(ReadString(*key, "Effect").value.size(), 120u);

    ConfigRun none(DemoSpec());
    none["btnSelectNone"].UserClick();
    none.Form().Close();
    // Select None ticks nothing, so an empty Effect string is stored.
    EXPECT_EQ(ReadString(*none.Key(), "Effect").value, "");
}

TEST(ConfigDialog, TheSoundGroupFollowsThePackage) {
    struct Case {
        const char* what;
        bool allowOwn;
        int32_t melodies;
        int32_t height;
        bool ownShown, shuffleShown, builtInEnabled, ownChecked;
    };
    // The group is 159 high when the own-playlist button and its editor button show. Without them
    // it is 95 with two melodies and 111 with one, where the shuffle and one-random boxes also go.
    // With no melodies the built-in choice is disabled and the own playlist is checked instead.
    const Case cases[] = {
        {"own allowed, two melodies", true, 2, 159, true, true, true, false},
        {"no own playlist", false, 2, 95, false, true, true, false},
        {"no own playlist, one melody", false, 1, 111, false, false, true, false},
        {"no melodies", true, 0, 159, true, true, false, true},
    };
    for (const Case& c : cases) {
        sspack::PackageSpec spec = DemoSpec();
        spec.header.AllowOwnPlaylist = c.allowOwn;
        spec.melodies.resize(c.melodies);
        ConfigRun run(spec);
        // The loop box keeps its top 75 above the group's bottom: at 84 for 159, 20 for 95 and 36
        // for 111.
        EXPECT_EQ(run["gbPlaylist"].Bounds().height, c.height) << c.what;
        EXPECT_EQ(run["rbPlayMyOwn"].Visible(), c.ownShown) << c.what;
        EXPECT_EQ(run["btnPlaylistEditor"].Visible(), c.ownShown) << c.what;
        EXPECT_EQ(run["cbShuffle"].Visible(), c.shuffleShown) << c.what;
        EXPECT_EQ(run["cbPlayOneRandom"].Visible(), c.shuffleShown) << c.what;
        EXPECT_EQ(run["rbPlayBuiltIn"].Enabled(), c.builtInEnabled) << c.what;
        EXPECT_EQ(run["rbPlayMyOwn"].Checked(), c.ownChecked) << c.what;
        // The three boxes keep their distance from the group's bottom.
        EXPECT_EQ(c.height - run["cbLoop"].Bounds().top, 159 - 84) << c.what;
    }
}

TEST(ConfigDialog, TheDualMonitorGroupShowsOnlyWithSeveralMonitors) {
    EXPECT_FALSE(ConfigRun(DemoSpec(), 1)["gbDualMonitor"].Visible());
    EXPECT_TRUE(ConfigRun(DemoSpec(), 2)["gbDualMonitor"].Visible());
}

TEST(ConfigDialog, AClickedEffectIsPreviewedBetweenTheSwappingSamples) {
    int32_t frames = 0;
    bool mixed = false;
    ConfigRun run(DemoSpec());
    ui::Control& preview = run["ImgPreviewTrans"];
    const Bitmap32 sample1 = PreviewSample(1);
    const Bitmap32 sample2 = PreviewSample(2);
    ASSERT_EQ(sample1.Width(), 119);
    ASSERT_EQ(sample1.Height(), 95);
    // Before any click the preview shows the second sample, and a second of loop time starts
    // nothing.
    EXPECT_EQ(preview.Picture(), sample2);
    run.RunUntil(1000);
    EXPECT_EQ(run.dialog->PreviewsStarted(), 0) << "nothing is previewed before a click";

    // A fade (the last effects) shows mixed pictures on the way.
    run.headless->Loop().AddIdleHandler([&](uint64_t, uint64_t) {
        // Called from the loop while it runs: each call counts a frame and notes any picture that
        // matches neither sample.
        const Bitmap32& shown = run["ImgPreviewTrans"].Picture();
        if (!(shown == sample1) && !(shown == sample2)) {
            mixed = true;
        }
        ++frames;
    });
    // Item 119 is the last of the 120 effects, selected at 1000 ms.
    run["lbEffects"].UserSelectItem(119);
    run.RunUntil(1250);
    EXPECT_EQ(run.dialog->PreviewsStarted(), 1) << "the next 200 ms tick starts it";
    run.RunUntil(3000);
    // By 3000 ms the fade has ended, leaving the first sample.
    EXPECT_FALSE(run.dialog->PreviewRunning());
    EXPECT_TRUE(mixed);
    EXPECT_GT(frames, 5);
    EXPECT_EQ(preview.Picture(), sample1) << "ends on the first sample";

    // The next preview goes the other way, even when its effect is not ticked.
    run["lbEffects"].UserSelectItem(2);
    run.RunUntil(5000);
    EXPECT_EQ(run.dialog->PreviewsStarted(), 2);
    // The second preview ends back on the second sample.
    EXPECT_EQ(preview.Picture(), sample2);
}

TEST(ConfigDialog, AClickStopsTheRunningPreviewAndStartsTheNextOne) {
    ConfigRun run(DemoSpec());
    // A second selection at 500 ms, while the first preview still runs, stops it and starts its
    // own preview at once; by 4000 neither runs.
    run["lbEffects"].UserSelectItem(119);
    run.RunUntil(500);
    ASSERT_TRUE(run.dialog->PreviewRunning());
    run["lbEffects"].UserSelectItem(118);
    run.RunUntil(900);
    EXPECT_EQ(run.dialog->PreviewsStarted(), 2) << "the second started long before the first "
                                                   "would have ended";
    run.RunUntil(4000);
    EXPECT_FALSE(run.dialog->PreviewRunning());
}

TEST(ConfigDialog, TheAboutBoxShowsThePackageTexts) {
    {
        ConfigRun run(DemoSpec());
        std::string text;
        bool linkShown = true;
        run.host.SetScript("TAboutWindow", [&](ui::Form& about) {
            text = about["Text"].Caption();
            linkShown = about["Link"].Visible();
            about["btnClose"].UserClick();
        });
        run["btnAbout"].UserClick();
        // With no about text the box shows the default version line, and with no website the link
        // is hidden.
        EXPECT_EQ(text, "Version 1.0");
        EXPECT_FALSE(linkShown);
        EXPECT_EQ(run.host.Log(), (std::vector<std::string>{"show TSSWindow", "modal TAboutWindow",
                                                            "closed TAboutWindow"}));
    }
    sspack::PackageSpec spec = DemoSpec();
    spec.strings[PackageString::AboutText] = "Pictures of the sea";
    spec.strings[PackageString::WebsiteUrl] = "http://example.com";
    ConfigRun run(spec);
    run.host.SetScript("TAboutWindow", [&](ui::Form& about) {
        // The title comes from SaverName, the text from AboutText and the link from WebsiteUrl.
        EXPECT_EQ(about["Title"].Caption(), "Demo");
        EXPECT_EQ(about["Text"].Caption(), "Pictures of the sea");
        EXPECT_EQ(about["Link"].Caption(), "http://example.com");
    });
    run["btnAbout"].UserClick();
}

TEST(ConfigDialog, TheOwnPlaylistIsLoadedBeforeAndSavedAfterTheEditor) {
    ConfigRun run(DemoSpec());
    // The list is stored under the saver name before the editor opens, so the editor loads it. The
    // script moves the first entry down and returns without the close button, yet the stored list
    // comes back swapped.
    ASSERT_TRUE(SaveCustomPlayList(run.headless->Registry(), "Demo", {"/a.mp3", "/b.mp3"}));
    std::vector<std::string> seen;
    run.host.SetScript("TPlaylistWindow", [&](ui::Form& editor) {
        seen = editor["lbMelodies"].Items();
        EXPECT_EQ(editor["lbMelodies"].ItemIndex(), 0);
        editor["btnMelodyDown"].UserClick();
        // Left by the close box: saved all the same.
    });
    run["btnPlaylistEditor"].UserClick();
    EXPECT_EQ(seen, (std::vector<std::string>{"/a.mp3", "/b.mp3"}));
    EXPECT_EQ(LoadCustomPlayListNoWindow(run.headless->Registry(), "Demo"),
              (std::vector<std::string>{"/b.mp3", "/a.mp3"}));
}

// Builds a PlaylistWindow alone on a headless platform, with a translation function that returns
// each text unchanged and the name Demo, which its messages use as their caption.
class Playlist : public ::testing::Test {
  protected:
    Playlist() {
        HeadlessPlatformOptions options;
        options.folderRoot = temp.Path().string();
        headless = std::make_unique<HeadlessPlatform>(options);
        window = std::make_unique<PlaylistWindow>(
            headless->Services(), [](std::string_view text) { return std::string(text); }, "Demo");
    }
    // Load follows SetList with UpdateButtons so the enabled states match the new list.
    void Load(std::vector<std::string> list) {
        window->SetList(list);
        window->UpdateButtons();
    }
    ui::Control& operator[](const char* name) { return window->Form()[name]; }
    // Names of the enabled buttons in this fixed order, so a test can compare the whole list at
    // once.
    std::vector<std::string> Enabled() {
        std::vector<std::string> names;
        for (const char* name :
             {"btnMelodyAdd", "btnMelodyDelete", "btnMelodyDelAll", "btnMelodyUp", "btnMelodyDown",
              "btnPlay", "btnStop", "btnClose"}) {
            if ((*this)[name].Enabled()) {
                names.push_back(name);
            }
        }
        return names;
    }

    TempFolder temp;
    std::unique_ptr<HeadlessPlatform> headless;
    std::unique_ptr<PlaylistWindow> window;
};

TEST_F(Playlist, AnEmptyListLeavesOnlyAddAndClose) {
    // An empty list leaves only Add and Close enabled; one entry enables all eight buttons and
    // selects that entry.
    Load({});
    EXPECT_EQ(Enabled(), (std::vector<std::string>{"btnMelodyAdd", "btnClose"}));
    EXPECT_EQ((*this)["btnMelodyAdd"].Caption(), "Add");
    Load({"/x.mp3"});
    EXPECT_EQ(Enabled().size(), 8u);
    EXPECT_EQ((*this)["lbMelodies"].ItemIndex(), 0) << "the first entry is selected";
}

TEST_F(Playlist, RemovingSelectsTheNeighbour) {
    Load({"/a", "/b", "/c"});
    ui::Control& list = (*this)["lbMelodies"];
    // Deleting the last entry selects the new last one, and deleting the first selects the entry
    // that moved into its place. Deleting the only entry leaves the empty-list buttons.
    list.UserSelectItem(2);
    (*this)["btnMelodyDelete"].UserClick();
    EXPECT_EQ(window->List(), (std::vector<std::string>{"/a", "/b"}));
    EXPECT_EQ(list.ItemIndex(), 1) << "the new last entry";
    list.UserSelectItem(0);
    (*this)["btnMelodyDelete"].UserClick();
    EXPECT_EQ(list.ItemIndex(), 0) << "the entry now at the same place";
    EXPECT_EQ(window->List(), std::vector<std::string>{"/b"});
    (*this)["btnMelodyDelete"].UserClick();
    EXPECT_TRUE(window->List().empty());
    EXPECT_EQ(Enabled(), (std::vector<std::string>{"btnMelodyAdd", "btnClose"}));
}

TEST_F(Playlist, UpAndDownMoveTheSelectedEntryWithinTheList) {
    Load({"/a", "/b", "/c"});
    ui::Control& list = (*this)["lbMelodies"];
    (*this)["btnMelodyUp"].UserClick();  // first: nothing
    EXPECT_EQ(window->List(), (std::vector<std::string>{"/a", "/b", "/c"}));
    (*this)["btnMelodyDown"].UserClick();
    EXPECT_EQ(window->List(), (std::vector<std::string>{"/b", "/a", "/c"}));
    EXPECT_EQ(list.ItemIndex(), 1);
    list.UserSelectItem(2);
    (*this)["btnMelodyDown"].UserClick();  // last: nothing
    EXPECT_EQ(window->List(), (std::vector<std::string>{"/b", "/a", "/c"}));
    (*this)["btnMelodyUp"].UserClick();
    EXPECT_EQ(window->List(), (std::vector<std::string>{"/b", "/c", "/a"}));
    EXPECT_EQ(list.ItemIndex(), 1);
    (*this)["btnMelodyDelAll"].UserClick();
    EXPECT_TRUE(window->List().empty());
}

TEST_F(Playlist, AddAppendsEveryChosenFileAndRemembersTheFolder) {
    Load({"/old.mid"});
    // The chosen files are appended in order after the existing entry. Their folder is kept as the
    // next initial folder, and the selection stays on the first entry.
    headless->Dialogs().SetChosenFiles({"/music/one.mp3", "/music/two.wav"});
    (*this)["btnMelodyAdd"].UserClick();
    EXPECT_EQ(window->List(),
              (std::vector<std::string>{"/old.mid", "/music/one.mp3", "/music/two.wav"}));
    EXPECT_EQ(window->InitialFolder(), "/music");
    EXPECT_EQ((*this)["lbMelodies"].ItemIndex(), 0);
}

TEST_F(Playlist, PlayChecksTheFileAndStopClosesThePlayer) {
    const std::string present = temp.File("tune.wav");
    // The contents only make the file exist; the missing first entry is what produces the error.
    std::ofstream(present) << "RIFF";
    Load({temp.File("gone.mp3"), present});
    (*this)["btnPlay"].UserClick();
    // Playing the missing first entry shows one error titled Demo and plays nothing.
    std::vector<RecordedMessage> messages = headless->Dialogs().Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Specified file does not exist.");
    EXPECT_EQ(messages[0].caption, "Demo");
    EXPECT_EQ(messages[0].icon, MessageIcon::Error);
    EXPECT_TRUE(headless->Media().Entries(MediaAction::Play).empty());

    (*this)["lbMelodies"].UserSelectItem(1);
    (*this)["btnPlay"].UserClick();
    ASSERT_EQ(headless->Media().Entries(MediaAction::Play).size(), 1u);
    EXPECT_EQ(headless->Media().Entries(MediaAction::Play)[0].path, present);
    (*this)["btnStop"].UserClick();
    EXPECT_FALSE(headless->Media().Entries(MediaAction::Close).empty());
    // The existing file is played and Stop closes the player, with no new message.
    EXPECT_EQ(headless->Dialogs().Messages().size(), 1u);
}

}  // namespace
}  // namespace glimmerbox
