/*
 * Tests the file and folder choosers of Win32Dialogs by playing their user from a second thread.
 * That thread acts on the chooser window while the test thread is blocked inside the chooser call.
 * The fixture builds a folder named after the process id, holding a subfolder and one .mp3 file,
 * and removes it after each test.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Shell.h"

namespace glimmerbox {
namespace {

namespace fs = std::filesystem;

// Plays the user of a chooser from another thread: waits for the top-level window of that
// title, then acts on it. Records whether the window came at all.
class ChooserUser {
  public:
    // thread_ is declared after title_, act_ and saw_, so they are all constructed before Run
    // starts reading them on the new thread.
    ChooserUser(std::wstring title, std::function<void(HWND)> act)
        : title_(std::move(title)), act_(std::move(act)), thread_([this] { Run(); }) {}
    // Joining here means a ChooserUser's scope ends only after its thread has acted or has given
    // up.
    ~ChooserUser() { thread_.join(); }
    bool Saw() const { return saw_; }

  private:
    // Polls every 50 ms for up to 20 seconds and acts only on the first window found; if none
    // comes, saw_ stays false.
    void Run() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (HWND window = FindWindowW(nullptr, title_.c_str())) {
                saw_ = true;
                // Let the dialog finish laying itself out before it is used.
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                act_(window);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    std::wstring title_;
    std::function<void(HWND)> act_;
    // Atomic because the helper thread writes it while the test thread may read it.
    std::atomic<bool> saw_{false};
    std::thread thread_;
};

// The edit box the user types a name into, wherever the dialog keeps it.
HWND NameBox(HWND dialog) {
    HWND found = nullptr;
    // The callback stops the walk by returning FALSE at the first visible Edit descendant and
    // stores it through the LPARAM, which carries the address of found; found stays null if
    // nothing matches.
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM result) -> BOOL {
            wchar_t kind[16] = {};
            GetClassNameW(child, kind, 16);
            if (std::wstring(kind) == L"Edit" && IsWindowVisible(child)) {
                *reinterpret_cast<HWND*>(result) = child;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

class ChooserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::optional<std::string> temporary = TemporaryFolder();
        ASSERT_TRUE(temporary);
        // The process id keeps concurrent runs apart, and remove_all first clears whatever an
        // interrupted earlier run left behind.
        folder_ = fs::path(WidePath(*temporary)) /
                  (L"Glimmerbox choosers " + std::to_wstring(GetCurrentProcessId()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / L"Holiday pictures");
        std::ofstream(folder_ / L"tune one.mp3") << "not really";
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
    Win32Dialogs dialogs_;
};

TEST_F(ChooserTest, CancellingChoosesNothing) {
    {
        // The inner block joins the first helper before the second is created, so only one thread
        // hunts for a window at a time.
        ChooserUser user(L"Pick the music", [](HWND window) {
            // Posting WM_COMMAND with IDCANCEL acts as pressing Cancel; an empty vector from
            // ChooseFilesIn and a false result from ChooseFolder mean nothing was chosen.
            PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        EXPECT_TRUE(dialogs_
                        .ChooseFilesIn("Pick the music", {{"Audio files", {"*.mp3"}}}, true,
                                       NarrowPath(folder_.wstring()))
                        .empty());
        EXPECT_TRUE(user.Saw()) << "the chooser never showed a window of its title";
    }
    ChooserUser user(L"Pick a folder", [](HWND window) {
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_FALSE(dialogs_.ChooseFolder("Pick a folder", NarrowPath(folder_.wstring())));
    EXPECT_TRUE(user.Saw());
}

TEST_F(ChooserTest, AFileTypedInTheStartFolderComesBackWithItsWholePath) {
    ChooserUser user(L"Pick the music", [](HWND window) {
        HWND name = NameBox(window);
        ASSERT_NE(name, nullptr);
        SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"tune one.mp3"));
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    const std::vector<std::string> chosen = dialogs_.ChooseFilesIn(
        "Pick the music", {{"Audio files", {"*.mp3"}}}, false, NarrowPath(folder_.wstring()));
    ASSERT_TRUE(user.Saw());
    ASSERT_EQ(chosen.size(), 1u);
    // fs::equivalent compares the files themselves, so a returned path spelled differently from
    // folder_ still passes.
    EXPECT_TRUE(fs::equivalent(fs::path(WidePath(chosen[0])), folder_ / L"tune one.mp3"))
        << chosen[0];
}

}  // namespace
}  // namespace glimmerbox
