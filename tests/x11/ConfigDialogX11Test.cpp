// The settings dialog of the real program on an X display (Xvfb in the test run): it opens,
// previews the effect the user picks, writes the settings when it closes, and the next show
// runs with them. Input goes in with xdotool, screenshots come from ImageMagick's import; the
// screenshots stay beside the test program for a person to look at.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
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

constexpr const char* kTitle = "X11 Config Test";

class X11Config : public ::testing::Test {
  protected:
    void SetUp() override {
        env = PrivateHomeEnvironment(temp.Path());
        AddGtkTestEnvironment(env, temp.Path());
    }
    void TearDown() override { EndIfRunning(program.pid); }

    static Color32 Colour(int32_t item) {
        return item == 0 ? MakeColor32(220, 40, 40) : MakeColor32(40, 200, 60);
    }

    // Two pictures shown for a long time unless the settings say otherwise.
    std::string Build(bool ownPlaylist = false) {
        sspack::PackageSpec spec;
        spec.header.AllowOwnPlaylist = ownPlaylist;
        spec.strings[PackageString::AboutText] = "Two solid pictures for testing.";
        spec.header.Seconds = 60;
        spec.header.EffectSpeed = 10;
        spec.header.Stretch = 1;
        spec.header.ExitKeyboard = true;
        spec.header.ExitESC = true;
        spec.strings[PackageString::SaverName] = kTitle;
        spec.strings[PackageString::Effect] = "\x73";
        spec.strings[PackageString::WebsiteUrl] = "example.com";
        for (int32_t i = 0; i < 2; ++i) {
            sspack::PackageSpec::Item item;
            item.record.Ext = ".png";
            item.data.bytes = SolidPng(40, 30, Colour(i));
            spec.items.push_back(std::move(item));
        }
        return WriteScreensaver(temp.File("Config.scr"), SAVER_PATH, sspack::WritePackage(spec));
    }

    Bitmap32 Screenshot(const std::string& keepAs = "") {
        std::string file = keepAs.empty() ? temp.File("shot.png") : keepAs;
        EXPECT_EQ(RunProgram({"import", "-window", "root", file}), 0);
        std::unique_ptr<PictureDecoder> picture = LoadPictureFile(file);
        return picture ? picture->Picture() : Bitmap32();
    }

    bool WaitForWindow(const std::string& title = kTitle) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (RunProgram({"xdotool", "search", "--onlyvisible", "--name", title}) == 0) {
                return true;
            }
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    // Focuses the window of that title (there is no window manager to do it), then types.
    void Keys(const std::vector<std::string>& keys, const std::string& title = kTitle) {
        std::vector<std::string> argv = {"xdotool", "search",      "--onlyvisible", "--name",
                                         title,     "windowfocus", "--sync"};
        ASSERT_EQ(RunProgram(argv), 0);
        for (const std::string& key : keys) {
            ASSERT_EQ(RunProgram({"xdotool", "key", "--delay", "60", key}), 0) << key;
            std::this_thread::sleep_for(150ms);
        }
    }

    std::string StoredSettings() {
        std::string text;
        if (!fs::exists(temp.File("config"))) {
            return text;
        }
        for (const fs::directory_entry& entry :
             fs::recursive_directory_iterator(temp.File("config"))) {
            if (entry.is_regular_file() && entry.path().extension() == ".reg") {
                std::ifstream in(entry.path());
                std::stringstream content;
                content << in.rdbuf();
                text += content.str();
            }
        }
        return text;
    }

    TempFolder temp;
    std::map<std::string, std::string> env;
    Child program;
};

// Screenshots left for inspection, beside the test program.
std::string Kept(const std::string& name) {
    fs::create_directories("config-dialog-shots");
    return (fs::current_path() / "config-dialog-shots" / name).string();
}

TEST_F(X11Config, TheDialogPreviewsAnEffectAndItsSettingsRunTheNextShow) {
    const std::string saver = Build();
    program = Spawn({saver, "/c"}, env);
    ASSERT_GT(program.pid, 0);
    ASSERT_TRUE(WaitForWindow()) << "the settings dialog did not open";
    std::this_thread::sleep_for(500ms);
    const Bitmap32 opened = Screenshot(Kept("general.png"));
    ASSERT_FALSE(opened.Empty());

    // Alt+D reaches the display time through its label; one second instead of sixty.
    Keys({"alt+d", "ctrl+a", "1", "Tab"});
    // To the Effects tab: the list takes the focus and its first entry is selected, which
    // previews that effect at the next tick of the preview timer.
    Keys({"ctrl+Page_Down", "ctrl+Page_Down"});
    std::this_thread::sleep_for(2s);
    const Bitmap32 effectsTab = Screenshot(Kept("effects.png"));
    // The next entry: its preview runs the other way, between the swapped samples.
    ASSERT_EQ(RunProgram({"xdotool", "key", "Down"}), 0);
    std::vector<Bitmap32> shots;
    for (int i = 0; i < 6; ++i) {
        shots.push_back(Screenshot(i == 1 ? Kept("preview.png") : ""));
    }
    std::this_thread::sleep_for(1500ms);
    const Bitmap32 settled = Screenshot(Kept("preview-end.png"));
    int32_t distinct = 0;
    for (size_t i = 1; i < shots.size(); ++i) {
        distinct += shots[i] == shots[i - 1] ? 0 : 1;
    }
    EXPECT_GE(distinct, 2) << "the preview did not move";
    EXPECT_FALSE(settled == effectsTab) << "the preview did not end on the other sample";

    // Escape is the close button's key: the dialog closes and writes the settings.
    Keys({"Escape"});
    EXPECT_EQ(WaitExit(program.pid, 10s), 0);
    const std::string stored = StoredSettings();
    EXPECT_NE(stored.find("\"Seconds\"=dword:00000001"), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"ExitESC\"=dword:00000001"), std::string::npos) << stored;

    // The next show changes pictures after one second, not sixty.
    program = Spawn({saver, "/s"}, env);
    bool second = false;
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!second && std::chrono::steady_clock::now() < deadline) {
        Bitmap32 shot = Screenshot();
        second = !shot.Empty() && (shot.Pixel(400, 300) | 0xFF000000u) == Colour(1);
    }
    EXPECT_TRUE(second) << "the show did not use the stored display time";
    RunProgram({"xdotool", "key", "Escape"});
    EXPECT_EQ(WaitExit(program.pid, 5s), 0);
}

TEST_F(X11Config, TheAboutBoxAndThePlaylistEditorOpenOverTheDialog) {
    const std::string saver = Build(true);
    program = Spawn({saver, "/c"}, env);
    ASSERT_TRUE(WaitForWindow());
    std::this_thread::sleep_for(500ms);
    // The close button has the focus; the about button is two places before it.
    Keys({"shift+Tab", "shift+Tab", "space"});
    ASSERT_TRUE(WaitForWindow("^About$")) << "no about box";
    std::this_thread::sleep_for(300ms);
    Screenshot(Kept("about.png"));
    Keys({"Return"}, "^About$");
    std::this_thread::sleep_for(300ms);
    EXPECT_NE(RunProgram({"xdotool", "search", "--onlyvisible", "--name", "^About$"}), 0);

    // The Sound tab: "Use my own playlist" by its access key, then the editor's button.
    // (The effect list keeps ctrl+Page_Down for itself: leave it for its buttons first.)
    Keys({"alt+d", "Tab", "ctrl+Page_Down", "ctrl+Page_Down", "Tab", "ctrl+Page_Down", "alt+e",
          "Tab"});
    Screenshot(Kept("sound.png"));
    Keys({"space"});
    ASSERT_TRUE(WaitForWindow("My Playlist")) << "no playlist editor";
    std::this_thread::sleep_for(300ms);
    Screenshot(Kept("playlist.png"));
    Keys({"Escape"}, "My Playlist");
    std::this_thread::sleep_for(300ms);
    Keys({"Escape"});
    EXPECT_EQ(WaitExit(program.pid, 10s), 0);
    const std::string stored = StoredSettings();
    EXPECT_NE(stored.find("\\PlayList]"), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"UseCustomPlaylist\"=dword:00000001"), std::string::npos) << stored;
}

TEST_F(X11Config, ClosingByTheWindowManagerOrASignalStillWritesTheSettings) {
    const std::string saver = Build();
    program = Spawn({saver}, env);  // no argument: the dialog too
    ASSERT_TRUE(WaitForWindow());
    kill(program.pid, SIGTERM);
    EXPECT_EQ(WaitExit(program.pid, 10s), 0);
    EXPECT_NE(StoredSettings().find("\"Seconds\"=dword:0000003c"), std::string::npos);
}

TEST_F(X11Config, WithoutADisplayTheDialogSaysSoAndFails) {
    const std::string saver = Build();
    std::map<std::string, std::string> noDisplay = env;
    noDisplay["DISPLAY"] = "";
    program = Spawn({saver, "/c"}, noDisplay, Capture::Stderr);
    std::optional<int> status = WaitExit(program.pid, 10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);
    EXPECT_NE(ReadAll(program.stderrFd).find("display"), std::string::npos);
}

}  // namespace
}  // namespace glimmerbox::testing
