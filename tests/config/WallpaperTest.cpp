/*
 * Tests of the F2 wallpaper command and of SetDesktopWallpaper on a headless show. Each test
 * builds a package, starts a ShowRun, sends keys at virtual times and runs the clock past them. It
 * then inspects the recording shell (wallpapers set, their placements), the desktop values in the
 * registry, the written bitmap file and the screen surface. The helpers read those values back,
 * list leftover work files and build a two-picture show with the wallpaper flag and a given
 * Stretch.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gfx/codecs/PictureDecoder.h"
#include "platform/Registry.h"
#include "saver/config/Wallpaper.h"
#include "saver/show/Slideshow.h"
#include "tests/core/ShowHarness.h"
#include "tests/media/MediaFixtures.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TempFolder.h"

namespace glimmerbox::testing {
namespace {

// Returns a desktop value as a string, with "(no key)" when the desktop key itself is absent and
// "(missing)" when only the value is. This lets a test tell a show that never wrote anything from
// one that wrote other values.
std::string DesktopValue(ShowRun& run, const char* name) {
    std::unique_ptr<RegistryKey> key =
        run.registry.Open(RegistryRoot::CurrentUser, kDesktopSettingsKey, KeyAccess::ReadOnly);
    if (!key) {
        return "(no key)";
    }
    RegistryResult<std::string> value = ReadString(*key, name);
    return value.status == RegistryRead::Ok ? value.value : "(missing)";
}

// Names of files in the Work folder that start with prefix. The list is empty when the shell has
// no Work folder or the path is not a directory, and the error_code form keeps that check from
// throwing.
std::vector<std::string> WorkFiles(ShowRun& run, const std::string& prefix) {
    std::vector<std::string> names;
    std::optional<std::string> work = run.shell.Folder(SpecialFolder::Work);
    std::error_code error;
    if (work && std::filesystem::is_directory(*work, error)) {
        for (const auto& entry : std::filesystem::directory_iterator(*work)) {
            std::string name = entry.path().filename().string();
            if (name.starts_with(prefix)) {
                names.push_back(name);
            }
        }
    }
    return names;
}

// Two solid pictures with F2 set to make a wallpaper, and the Stretch value that picks the
// placement.
sspack::PackageSpec WallpaperShow(int32_t stretch) {
    sspack::PackageSpec spec = SolidPictures(2);
    spec.header.F2Wallpaper = true;
    spec.header.Stretch = stretch;
    return spec;
}

// Only Stretch 1 gives a stretched wallpaper, with style "2". Stretch 0, 2 and 6 are all centred
// with style "0". In every case tiling is off, the origin is 0,0 and no SSWIMG work file is left
// behind.
TEST(Wallpaper, F2MakesThePictureOnScreenTheWallpaper) {
    struct Case {
        int32_t stretch;
        const char* style;
        WallpaperPlacement placement;
    };
    const Case cases[] = {
        {1, "2", WallpaperPlacement::Stretched},
        {0, "0", WallpaperPlacement::Centred},
        {2, "0", WallpaperPlacement::Centred},
        {6, "0", WallpaperPlacement::Centred},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stretch);
        ShowRun run;
        run.Package(WallpaperShow(c.stretch));
        // F2 at 1000 ms and a run to 1100 ms give the key time to be handled while the first item
        // is on screen.
        ASSERT_EQ(run.Start(), StartOutcome::Run);
        run.Key(1000, key::kF2);
        run.RunUntil(1100);

        EXPECT_FALSE(run.Exited());
        const std::string file = WallpaperFilePath(run.shell).value();
        EXPECT_EQ(run.shell.Wallpapers(), std::vector<std::string>{file});
        EXPECT_EQ(run.shell.WallpaperPlacements(), std::vector<WallpaperPlacement>{c.placement});
        EXPECT_EQ(DesktopValue(run, "Wallpaper"), file);
        EXPECT_EQ(DesktopValue(run, "TileWallpaper"), "0");
        EXPECT_EQ(DesktopValue(run, "WallpaperStyle"), c.style);
        EXPECT_EQ(DesktopValue(run, "WallpaperOriginX"), "0");
        EXPECT_EQ(DesktopValue(run, "WallpaperOriginY"), "0");
        EXPECT_TRUE(WorkFiles(run, "SSWIMG").empty());

        // The first item is on screen: its PNG became a bitmap of its size and colour.
        std::unique_ptr<PictureDecoder> written = LoadPictureFile(file);
        ASSERT_TRUE(written);
        EXPECT_EQ(FormatFromSignature(ReadFile(file)), PictureFormat::Bmp);
        EXPECT_EQ(written->Width(), 64);
        EXPECT_EQ(written->Height(), 48);
        // OR-ing in 0xFF000000 makes the alpha opaque, so only the colour is compared with
        // ItemColour.
        EXPECT_EQ(written->Picture().Pixel(10, 10) | 0xFF000000u, ItemColour(0));
    }
}

TEST(Wallpaper, TheNoteIsWrittenOnTheScreen) {
    ShowRun run;
    run.Package(WallpaperShow(1));
    ASSERT_EQ(run.Start(), StartOutcome::Run);
    // Running to 900 ms first lets the first picture settle, so the snapshot differs from the
    // later screen only by what F2 adds.
    run.RunUntil(900);
    Bitmap32 before;
    before.Assign(run.display.Windows().at(0)->Surface());
    run.Key(1000, key::kF2);
    run.RunUntil(1100);
    // A line of text from (100, 200) on is all that changed on screen.
    const Bitmap32& after = run.display.Windows().at(0)->Surface();
    // The box starts inverted (left at the width, right at 0), so the first differing pixel sets
    // all four edges and later ones only grow it.
    Rect changed{before.Width(), before.Height(), 0, 0};
    for (int32_t y = 0; y < before.Height(); ++y) {
        for (int32_t x = 0; x < before.Width(); ++x) {
            if (before.Pixel(x, y) != after.Pixel(x, y)) {
                changed = {std::min(changed.left, x), std::min(changed.top, y),
                           std::max(changed.right, x + 1), std::max(changed.bottom, y + 1)};
            }
        }
    }
    EXPECT_GE(changed.left, 100);
    EXPECT_GE(changed.top, 200);
    // Wider than 100 pixels but under 16 high: a single line of text, not a redrawn picture.
    EXPECT_GT(changed.Width(), 100);
    EXPECT_LT(changed.Height(), 16);
}

// A .bmp item is copied byte for byte, whatever the case of its extension. Other formats are
// decoded and written again as a bitmap of the same size and pixels.
TEST(Wallpaper, APictureFileBecomesAWindowsBitmap) {
    struct Case {
        const char* ext;
        const char* fixture;
        bool copiedAsIs;
    };
    // An 8-bit bitmap would be 24 bits after a conversion: equal bytes show it was copied.
    const Case cases[] = {
        {".bmp", "bmp8.bmp", true},
        {".BMP", "bmp24.bmp", true},
        {".jpg", "progressive.jpg", false},
        {".gif", "transparent.gif", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        ShowRun run;
        sspack::PackageSpec spec = WallpaperShow(0);
        const Bytes original = ReadFile(PictureFixture(c.fixture));
        // Every item gets the fixture, so whichever item is on screen at F2 is the one under test.
        for (auto& item : spec.items) {
            item.record.Ext = c.ext;
            item.data.bytes = original;
        }
        run.Package(spec);
        ASSERT_EQ(run.Start(), StartOutcome::Run);
        run.Key(1000, key::kF2);
        run.RunUntil(1100);

        const std::string file = WallpaperFilePath(run.shell).value();
        const Bytes written = ReadFile(file);
        EXPECT_EQ(FormatFromSignature(written), PictureFormat::Bmp);
        if (c.copiedAsIs) {
            EXPECT_EQ(written, original);
            continue;
        }
        std::unique_ptr<PictureDecoder> source = DecodePicture(c.ext, original);
        std::unique_ptr<PictureDecoder> result = LoadPictureFile(file);
        ASSERT_TRUE(source && result);
        ASSERT_EQ(result->Width(), source->Width());
        ASSERT_EQ(result->Height(), source->Height());
        Bitmap32 expected;
        if (source->IsTransparent()) {
            // What the GIF lets through is white in the bitmap.
            source->ComposeFrame(0, expected, UncoveredPixels::Transparent);
            for (Color32& pixel : expected.Pixels()) {
                pixel = AlphaOf(pixel) == 0 ? kWhite32 : pixel;
            }
        } else {
            expected.Assign(source->Picture());
        }
        // Alpha is reset on both sides, so only the colours decide the comparison.
        expected.ResetAlpha();
        Bitmap32 actual;
        actual.Assign(result->Picture());
        actual.ResetAlpha();
        EXPECT_TRUE(actual == expected);
    }
}

// While a video is playing (PictureItem is -1), F2 is ignored: the show goes on and no wallpaper,
// desktop key or file is made.
TEST(Wallpaper, F2DuringAVideoChangesNothing) {
    ShowRun run;
    sspack::PackageSpec spec = WallpaperShow(1);
    spec.header.MuteVideo = true;
    for (auto& item : spec.items) {
        item.record.Ext = ".avi";
        item.data.bytes = ReadFile(MediaDataFile("red-2s.avi"));
    }
    run.Package(spec);
    ASSERT_EQ(run.Start(), StartOutcome::Run);
    run.RunUntil(900);
    ASSERT_EQ(run.window->Show()->PictureItem(), -1);
    run.Key(1000, key::kF2);
    run.RunUntil(1100);
    EXPECT_FALSE(run.Exited());
    EXPECT_TRUE(run.shell.Wallpapers().empty());
    EXPECT_EQ(DesktopValue(run, "Wallpaper"), "(no key)");
    EXPECT_FALSE(std::filesystem::exists(WallpaperFilePath(run.shell).value()));
}

// Without the wallpaper flag, F2 acts like any other key and ends the show.
TEST(Wallpaper, F2WithoutTheWallpaperCommandEndsTheShow) {
    ShowRun run;
    run.Package(SolidPictures(2));
    ASSERT_EQ(run.Start(), StartOutcome::Run);
    run.Key(1000, key::kF2);
    run.RunUntil(1100);
    EXPECT_TRUE(run.Exited());
    EXPECT_TRUE(run.shell.Wallpapers().empty());
}

// Each mode maps to the TileWallpaper and WallpaperStyle values and to a shell placement. Only the
// at-origin mode writes the given origin of 17, 23; the others write 0. The unlisted mode 6 is
// stored as style "6" and placed centred.
TEST(Wallpaper, DesktopValuesForEachMode) {
    struct Case {
        int32_t mode;
        const char* tile;
        const char* style;
        const char* originX;
        WallpaperPlacement placement;
    };
    const Case cases[] = {
        {kWallpaperTiled, "1", "0", "0", WallpaperPlacement::Tiled},
        {kWallpaperCentred, "0", "0", "0", WallpaperPlacement::Centred},
        {kWallpaperStretched, "0", "2", "0", WallpaperPlacement::Stretched},
        {kWallpaperAtOrigin, "0", "0", "17", WallpaperPlacement::Centred},
        {6, "0", "6", "0", WallpaperPlacement::Centred},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ShowRun run;
        EXPECT_TRUE(SetDesktopWallpaper(run.platform, "/pictures/w.bmp", c.mode, 17, 23));
        EXPECT_EQ(DesktopValue(run, "Wallpaper"), "/pictures/w.bmp");
        EXPECT_EQ(DesktopValue(run, "TileWallpaper"), c.tile);
        EXPECT_EQ(DesktopValue(run, "WallpaperStyle"), c.style);
        EXPECT_EQ(DesktopValue(run, "WallpaperOriginX"), c.originX);
        EXPECT_EQ(DesktopValue(run, "WallpaperOriginY"),
                  std::string(c.originX) == "0" ? "0" : "23");
        EXPECT_EQ(run.shell.WallpaperPlacements(), std::vector<WallpaperPlacement>{c.placement});
    }
}

}  // namespace
}  // namespace glimmerbox::testing
