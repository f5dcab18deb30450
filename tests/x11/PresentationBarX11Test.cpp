// A presentation on an X display (Xvfb in the test run): the control bar comes up under the
// pointer that xdotool moves, lights the button under it, and its buttons and the clicks beside
// it steer the show. The screenshot of the hovered bar stays in the test's temporary folder for a
// person to look at.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "gfx/codecs/PictureDecoder.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPictures.h"
#include "tests/x11/ChildProcess.h"
#include "tools/sspack/PackageWriter.h"

namespace glimmerbox::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The screen of the test run is 800 x 600: the bar's panel lies centred, 20 pixels above the
// bottom, and its buttons follow each other from the left.
constexpr int32_t kPanelLeft = (800 - 193) / 2;
constexpr int32_t kPanelTop = 600 - 41 - 20;
constexpr int32_t kNextX = kPanelLeft + 127;
constexpr int32_t kButtonY = kPanelTop + 20;

constexpr Color32 kFace = MakeColor32(212, 208, 200);
constexpr Color32 kHighlight = MakeColor32(255, 255, 255);

Color32 Colour(int32_t item) {
    static const Color32 kColours[] = {MakeColor32(220, 40, 40), MakeColor32(40, 200, 60),
                                       MakeColor32(50, 60, 230)};
    return kColours[item % 3];
}

class X11Presentation : public ::testing::Test {
  protected:
    void SetUp() override { env = PrivateHomeEnvironment(temp.Path()); }
    void TearDown() override { EndIfRunning(show.pid); }

    // A presentation copy ("... .exe") of three pictures that change only when told to.
    std::string Build() {
        sspack::PackageSpec spec;
        spec.header.Seconds = 600;
        spec.header.Stretch = 1;
        spec.header.AllowPresentation = true;
        spec.strings[PackageString::SaverName] = "X11 Presentation";
        for (int32_t i = 0; i < 3; ++i) {
            sspack::PackageSpec::Item item;
            item.record.Ext = ".png";
            item.data.bytes = SolidPng(40, 30, Colour(i));
            spec.items.push_back(std::move(item));
        }
        return WriteScreensaver(temp.File("Presentation.exe"), SAVER_PATH, sspack::WritePackage(spec));
    }

    Bitmap32 Screenshot(const std::string& file) {
        EXPECT_EQ(RunProgram({"import", "-window", "root", file}), 0);
        std::unique_ptr<PictureDecoder> picture = LoadPictureFile(file);
        return picture ? picture->Picture() : Bitmap32();
    }

    // Takes screenshots until the pixel shows the colour or the time is up.
    bool WaitForColour(int32_t x, int32_t y, Color32 colour, std::chrono::milliseconds limit,
                       const std::string& file) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            Bitmap32 shot = Screenshot(file);
            if (!shot.Empty() && (shot.Pixel(x, y) | 0xFF000000u) == colour) {
                return true;
            }
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    bool WaitForColour(int32_t x, int32_t y, Color32 colour, std::chrono::milliseconds limit) {
        return WaitForColour(x, y, colour, limit, temp.File("shot.png"));
    }

    TempFolder temp;
    std::map<std::string, std::string> env;
    Child show;
};

TEST_F(X11Presentation, TheBarComesUnderThePointerAndItsButtonsSteerTheShow) {
    std::string saver = Build();
    ASSERT_EQ(RunProgram({"xdotool", "mousemove", "400", "300"}), 0);
    show = Spawn({saver}, env);
    ASSERT_GT(show.pid, 0);
    ASSERT_TRUE(WaitForColour(400, 300, Colour(0), 5s)) << "the first picture did not appear";
    EXPECT_TRUE(WaitForColour(kPanelLeft + 3, kPanelTop + 38, Colour(0), 1s)) << "bar at start";

    // Onto the Next button: the bar comes, Next is raised under the pointer.
    ASSERT_EQ(RunProgram({"xdotool", "mousemove", "420", "400"}), 0);
    ASSERT_EQ(
        RunProgram({"xdotool", "mousemove", std::to_string(kNextX), std::to_string(kButtonY)}), 0);
    const std::string hovered = ::testing::TempDir() + "presentation-bar-hovered.png";
    ASSERT_TRUE(WaitForColour(kPanelLeft + 3, kPanelTop + 38, kFace, 3s, hovered))
        << "the bar did not come";
    Bitmap32 shot = Screenshot(hovered);
    ASSERT_FALSE(shot.Empty());
    EXPECT_EQ(shot.Pixel(kPanelLeft, kPanelTop) | 0xFF000000u, kHighlight);
    EXPECT_EQ(shot.Pixel(kNextX - 15, kButtonY - 16) | 0xFF000000u, kHighlight)
        << "Next is not raised";
    RecordProperty("hovered_bar_screenshot", hovered);

    // Next moves on, and so does a click beside the bar.
    ASSERT_EQ(RunProgram({"xdotool", "click", "1"}), 0);
    EXPECT_TRUE(WaitForColour(400, 300, Colour(1), 3s)) << "Next did not move on";
    ASSERT_EQ(RunProgram({"xdotool", "mousemove", "400", "200", "click", "1"}), 0);
    EXPECT_TRUE(WaitForColour(400, 300, Colour(2), 3s)) << "a click beside the bar did nothing";
    EXPECT_FALSE(WaitExit(show.pid, 0ms).has_value());

    // Only Esc ends a presentation.
    ASSERT_EQ(RunProgram({"xdotool", "key", "space"}), 0);
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(WaitExit(show.pid, 0ms).has_value()) << "a key other than Esc ended it";
    ASSERT_EQ(RunProgram({"xdotool", "key", "Escape"}), 0);
    EXPECT_EQ(WaitExit(show.pid, 5s), 0);
}

TEST_F(X11Presentation, TheCloseButtonEndsThePresentation) {
    std::string saver = Build();
    ASSERT_EQ(RunProgram({"xdotool", "mousemove", "400", "300"}), 0);
    show = Spawn({saver}, env);
    ASSERT_TRUE(WaitForColour(400, 300, Colour(0), 5s));
    ASSERT_EQ(RunProgram({"xdotool", "mousemove", "420", "400"}), 0);
    ASSERT_EQ(RunProgram({"xdotool", "mousemove", std::to_string(kPanelLeft + 166),
                          std::to_string(kButtonY), "click", "1"}),
              0);
    EXPECT_EQ(WaitExit(show.pid, 5s), 0);
}

}  // namespace
}  // namespace glimmerbox::testing
