// The settings dialog of a package with a configuration banner, on an X display (Xvfb in the
// test run): the banner picture stands centred at the top of the window, above the tabs. The
// screenshot stays beside the test program for a person to look at.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "gfx/codecs/PictureDecoder.h"
#include "gfx/codecs/PictureWriter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPictures.h"
#include "tests/x11/ChildProcess.h"
#include "tools/sspack/PackageWriter.h"

namespace glimmerbox::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kTitle = "X11 Banner Test";
// A colour no theme draws with, so every pixel of it is the banner's.
const Color32 kBannerColour = MakeColor32(250, 20, 160);
constexpr int32_t kBannerWidth = 300;
constexpr int32_t kBannerHeight = 50;
// The banner area's designed height; the controls start below it.
constexpr int32_t kBannerAreaHeight = 73;

struct WindowGeometry {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The visible window of that title, as xdotool reports it.
std::optional<WindowGeometry> FindWindow(const std::string& title) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        Child query = Spawn(
            {"xdotool", "search", "--onlyvisible", "--name", title, "getwindowgeometry", "--shell"},
            {}, Capture::Stdout);
        std::istringstream lines(ReadAll(query.stdoutFd));
        WaitExit(query.pid, 10s);
        std::map<std::string, int32_t> values;
        std::string line;
        while (std::getline(lines, line)) {
            const size_t equals = line.find('=');
            if (equals != std::string::npos) {
                values[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
            }
        }
        if (values.count("WIDTH") && values["WIDTH"] > 1) {
            return WindowGeometry{values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
        }
        std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
}

TEST(X11ConfigBanner, TheBannerStandsCentredAtTheTopOfTheDialog) {
    TempFolder temp;
    std::map<std::string, std::string> env = PrivateHomeEnvironment(temp.Path());
    AddGtkTestEnvironment(env, temp.Path());

    sspack::PackageSpec spec;
    spec.header.Seconds = 60;
    spec.header.ExitESC = true;
    spec.strings[PackageString::SaverName] = kTitle;
    spec.banner = EncodePng(Bitmap32(kBannerWidth, kBannerHeight, kBannerColour));
    spec.strings[PackageString::BannerUrl] = "http://example.com/";
    sspack::PackageSpec::Item item;
    item.record.Ext = ".png";
    item.data.bytes = SolidPng(40, 30, MakeColor32(40, 200, 60));
    spec.items.push_back(std::move(item));
    const std::string saver =
        WriteScreensaver(temp.File("Banner.scr"), SAVER_PATH, sspack::WritePackage(spec));

    Child program = Spawn({saver, "/c"}, env);
    ASSERT_GT(program.pid, 0);
    std::optional<WindowGeometry> window = FindWindow(kTitle);
    ASSERT_TRUE(window) << "the settings dialog did not open";
    std::this_thread::sleep_for(700ms);

    fs::create_directories("config-dialog-shots");
    const std::string shot = (fs::current_path() / "config-dialog-shots" / "banner.png").string();
    ASSERT_EQ(RunProgram({"import", "-window", "root", shot}), 0);
    std::unique_ptr<PictureDecoder> picture = LoadPictureFile(shot);
    ASSERT_TRUE(picture);
    const Bitmap32& screen = picture->Picture();

    // The whole picture, unscaled, in the banner area at the top of the window.
    const Rect banner = BoundsOfColour(screen, kBannerColour);
    ASSERT_FALSE(banner.Empty()) << "no banner on the screen";
    EXPECT_EQ(banner.Width(), kBannerWidth);
    EXPECT_EQ(banner.Height(), kBannerHeight);
    EXPECT_GE(banner.top, window->y);
    EXPECT_LE(banner.bottom, window->y + kBannerAreaHeight);
    int32_t inside = 0;
    for (int32_t y = banner.top; y < banner.bottom; ++y) {
        for (int32_t x = banner.left; x < banner.right; ++x) {
            inside += (screen.Pixel(x, y) | 0xFF000000u) == kBannerColour ? 1 : 0;
        }
    }
    EXPECT_EQ(inside, kBannerWidth * kBannerHeight) << "the banner is covered or cut";
    // Centred across the window.
    const int32_t middle = window->x + window->width / 2;
    EXPECT_NEAR((banner.left + banner.right) / 2, middle, 2);

    RunProgram({"xdotool", "search", "--onlyvisible", "--name", kTitle, "windowfocus", "--sync"});
    RunProgram({"xdotool", "key", "Escape"});
    EXPECT_EQ(WaitExit(program.pid, 10s), 0);
    EndIfRunning(program.pid);
}

}  // namespace
}  // namespace glimmerbox::testing
