// The install wizard of the real setup program on an X display (Xvfb in the test run): a user
// who only uses the keyboard accepts the licence, types a folder, installs, reads the read-me
// and finishes; the files, launchers and registry entry are then where they belong, and the
// uninstaller takes them away again. Screenshots of each page stay beside the test program.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "tests/setup/SetupFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/x11/ChildProcess.h"

namespace glimmerbox::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kTitle = "^Sea Setup$";

std::string Text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Screenshots left for inspection, beside the test program.
std::string Kept(const std::string& name) {
    fs::create_directories("setup-wizard-shots");
    return (fs::current_path() / "setup-wizard-shots" / name).string();
}

class X11SetupWizard : public ::testing::Test {
  protected:
    void SetUp() override {
        home = temp.Path() / "home";
        fs::create_directories(home / "Desktop");
        fs::create_directories(temp.File("run"));
        fs::permissions(temp.File("run"), fs::perms::owner_all);
        fs::create_directories(temp.File("tmp"));
        env = {{"HOME", home.string()},
               {"XDG_RUNTIME_DIR", temp.File("run")},
               {"XDG_CONFIG_HOME", ""},
               {"XDG_DATA_HOME", ""},
               {"XDG_CACHE_HOME", temp.File("cache")},
               {"TMPDIR", temp.File("tmp")},
               {"PATH", "/usr/bin:/bin"}};
        AddGtkTestEnvironment(env, temp.Path());

        setupFile = temp.File("Sea Setup");
        sspack::SetupSpec spec = SampleSetupSpec();
        WriteFile(setupFile, SetupFileBytes(ReadFile(SETUP_PATH), spec));
        fs::permissions(setupFile, fs::perms::owner_all);
    }
    void TearDown() override { EndIfRunning(program.pid); }

    bool WaitForWindow() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (RunProgram({"xdotool", "search", "--onlyvisible", "--name", kTitle}) == 0) {
                return true;
            }
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    // Focuses the wizard (there is no window manager to do it), then types.
    void Keys(const std::vector<std::string>& keys) {
        ASSERT_EQ(RunProgram({"xdotool", "search", "--onlyvisible", "--name", kTitle, "windowfocus",
                              "--sync"}),
                  0);
        for (const std::string& key : keys) {
            ASSERT_EQ(RunProgram({"xdotool", "key", "--delay", "60", key}), 0) << key;
            std::this_thread::sleep_for(300ms);
        }
    }

    void Shot(const std::string& name) {
        EXPECT_EQ(RunProgram({"import", "-window", "root", Kept(name)}), 0);
    }

    TempFolder temp;
    fs::path home;
    std::string setupFile;
    std::map<std::string, std::string> env;
    Child program;
};

TEST_F(X11SetupWizard, InstallsThroughThePagesAndUninstallsAgain) {
    program = Spawn({setupFile}, env);
    ASSERT_GT(program.pid, 0);
    ASSERT_TRUE(WaitForWindow()) << "the wizard did not open";
    std::this_thread::sleep_for(500ms);
    Shot("1-licence.png");

    // Return does nothing until the licence is accepted (Alt+A reaches it, space chooses it).
    Keys({"Return"});
    EXPECT_FALSE(WaitExit(program.pid, 0ms).has_value());
    Keys({"alt+a", "space", "Return"});
    Shot("2-folder.png");
    // The folder box is the first place Tab reaches; a folder without a trailing separator.
    const fs::path folder = temp.Path() / "Chosen Folder";
    Keys({"Tab", "ctrl+a"});
    ASSERT_EQ(RunProgram({"xdotool", "type", "--delay", "20", folder.string()}), 0);
    std::this_thread::sleep_for(300ms);
    Shot("3-folder-typed.png");
    Keys({"Return"});
    std::this_thread::sleep_for(500ms);
    Shot("4-readme.png");
    EXPECT_TRUE(fs::exists(folder / "Sea.scr")) << "Return on the folder page did not install";
    Keys({"Return"});
    Shot("5-finish.png");
    Keys({"Return"});
    ASSERT_EQ(WaitExit(program.pid, 10s), 0);

    // Every file of the installation, with the translated uninstaller's name.
    const Bytes embedded = SampleSetupSpec().screensaver;
    EXPECT_EQ(ReadFile((folder / "Sea.scr").string()), embedded);
    EXPECT_EQ(Text(folder / "Sea Readme.txt"), "Sea read-me\r\nsecond line\r\n");
    const fs::path uninstaller = folder / "deinstallieren Sea.exe";
    ASSERT_TRUE(fs::exists(uninstaller));
    const fs::path menu = home / ".local/share/applications/Sea";
    for (const char* launcher :
         {"Preview Sea.desktop", "Readme.desktop", "Deinstallieren Sea.desktop"}) {
        EXPECT_TRUE(fs::exists(menu / launcher)) << launcher;
    }
    EXPECT_NE(Text(menu / "Deinstallieren Sea.desktop").find(uninstaller.string()),
              std::string::npos);
    EXPECT_TRUE(fs::exists(home / "Desktop/Preview Sea.desktop"));
    const std::string machine = Text(home / ".config/glimmerbox/HKEY_LOCAL_MACHINE.reg");
    EXPECT_NE(machine.find("CurrentVersion\\Uninstall\\Sea]"), std::string::npos) << machine;
    EXPECT_NE(machine.find("\"DisplayName\"=\"Sea\""), std::string::npos) << machine;

    // The uninstaller leaves the folder and nothing in it.
    ASSERT_EQ(RunProgram({uninstaller.string(), "-silent"}, env), 0);
    for (int attempt = 0; attempt < 100 && fs::exists(uninstaller); ++attempt) {
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_FALSE(fs::exists(menu));
    EXPECT_FALSE(fs::exists(home / "Desktop/Preview Sea.desktop"));
}

}  // namespace
}  // namespace glimmerbox::testing
