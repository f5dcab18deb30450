// The real program on an X display (Xvfb in the test run): full screen, preview into a window
// another program owns, virtual monitors, input sent with xdotool, screenshots taken with
// ImageMagick's import.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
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

// A screensaver built in the test: the run time with a package of solid pictures.
class X11Show : public ::testing::Test {
  protected:
    // Each test builds its environment over its own temporary folder; tests that need more
    // variables, such as SAVER_MONITORS, add them to env before they spawn the show.
    void SetUp() override { env = PrivateHomeEnvironment(temp.Path()); }
    // This runs even when an ASSERT returns early, so a show that a failed test left running is
    // handed to EndIfRunning here.
    void TearDown() override { EndIfRunning(show.pid); }

    // Each item is a solid 40 x 30 picture in Colour(i), so a test can tell which item is on
    // screen from one pixel. The speed becomes EffectSpeed: the tests pass 9 where they expect a
    // visible crossfade and 10 elsewhere.
    std::string Build(const std::string& name, int32_t items, int32_t speed,
                      bool exitOnMove = true) {
        sspack::PackageSpec spec;
        // Each picture stays for 2 seconds. The full-screen test relies on this when it waits for
        // the crossfade into item 1 about 2 s after the start.
        spec.header.Seconds = 2;
        spec.header.EffectSpeed = speed;
        spec.header.Stretch = 1;
        // Only this exit rule is made optional; key presses and Esc always end the built show.
        spec.header.ExitMouseMove = exitOnMove;
        spec.header.ExitKeyboard = true;
        spec.header.ExitESC = true;
        spec.strings[PackageString::SaverName] = "X11 Test";
        spec.strings[PackageString::Effect] = "\x73";
        for (int32_t i = 0; i < items; ++i) {
            sspack::PackageSpec::Item item;
            item.record.Ext = ".png";
            // With Stretch set, the tests expect the small picture to cover the screen centre
            // (400,300) or the window centre where they sample.
            item.data.bytes = SolidPng(40, 30, Colour(i));
            spec.items.push_back(std::move(item));
        }
        // The preview is 152 x 112, the same size the preview tests give the host window, and they
        // sample it at 70,50 inside it.
        spec.preview = EncodeBmpPreview();
        return WriteScreensaver(temp.File(name), SAVER_PATH, sspack::WritePackage(spec));
    }

    // The colours repeat every three items: Colour(3) is Colour(0) and Colour(4) is Colour(1).
    // Only neighbouring items are sure to differ.
    static Color32 Colour(int32_t item) {
        static const Color32 kColours[] = {MakeColor32(220, 40, 40), MakeColor32(40, 200, 60),
                                           MakeColor32(50, 60, 230)};
        return kColours[item % 3];
    }
    static Color32 PreviewColour() { return MakeColor32(250, 160, 20); }
    static Bytes EncodeBmpPreview();

    // This grabs the whole root window into the same shot.png on every call. If the file cannot be
    // decoded it returns an empty bitmap, which callers treat as a reason to try again.
    Bitmap32 Screenshot() {
        std::string file = temp.File("shot.png");
        EXPECT_EQ(RunProgram({"import", "-window", "root", file}), 0);
        std::unique_ptr<PictureDecoder> picture = LoadPictureFile(file);
        return picture ? picture->Picture() : Bitmap32();
    }

    // Takes screenshots until the pixel shows the colour or the time is up.
    bool WaitForColour(int32_t x, int32_t y, Color32 colour, std::chrono::milliseconds limit) {
        // The deadline uses steady_clock, so a change of the wall clock during the run neither
        // stretches nor cuts the wait.
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            Bitmap32 shot = Screenshot();
            // Both sides get their top byte set, so a screenshot's alpha byte never decides the
            // match; for example, 0x00DC2828 and 0xFFDC2828 compare equal.
            if (!shot.Empty() && (shot.Pixel(x, y) | 0xFF000000u) == (colour | 0xFF000000u)) {
                return true;
            }
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    // The show's work folder lies under the test's "run" folder. A folder that was never created
    // counts as empty, and the tests call this after the show has exited to check that nothing was
    // left behind.
    bool WorkFolderEmpty() {
        fs::path base = temp.File("run") + "/glimmerbox";
        if (!fs::exists(base)) {
            return true;
        }
        return fs::is_empty(base);
    }

    TempFolder temp;
    std::map<std::string, std::string> env;
    Child show;
};

Bytes X11Show::EncodeBmpPreview() {
    return EncodeBmp(Bitmap32(152, 112, PreviewColour()), BmpDepth::Bits32);
}

TEST_F(X11Show, FullScreenShowsPicturesAndATransitionAndEndsOnASixPixelMove) {
    std::string saver = Build("Test.scr", 3, 9);  // crossfades of 1000 ms
    show = Spawn({saver, "/s"}, env);
    ASSERT_GT(show.pid, 0);
    ASSERT_TRUE(WaitForColour(400, 300, Colour(0), 5s)) << "the first picture did not appear";
    // The crossfade into item 1 starts 2 s after the start: catch a blended frame, then item 1.
    bool sawBlend = false;
    auto deadline = std::chrono::steady_clock::now() + 6s;
    bool sawNext = false;
    // The loop stops as soon as item 1 is seen or after 6 s, whichever comes first. It does not
    // sleep between shots, so that the short blended frames are more likely to be caught.
    while (std::chrono::steady_clock::now() < deadline && !sawNext) {
        Bitmap32 shot = Screenshot();
        // A screenshot that could not be read is simply retaken.
        if (shot.Empty()) {
            continue;
        }
        Color32 pixel = shot.Pixel(400, 300) | 0xFF000000u;
        sawNext = pixel == Colour(1);
        // Any centre colour that is neither item 0 nor item 1 counts as a crossfade frame, and it
        // stays counted once seen.
        sawBlend = sawBlend || (pixel != Colour(0) && pixel != Colour(1));
    }
    EXPECT_TRUE(sawNext) << "the second picture did not appear";
    EXPECT_TRUE(sawBlend) << "no frame of the crossfade was seen";
    // "--" stops xdotool from reading the offsets as options. Six pixels is the move that must end
    // the show, while the key test checks that five does not.
    ASSERT_EQ(RunProgram({"xdotool", "mousemove_relative", "--", "6", "0"}), 0);
    EXPECT_EQ(WaitExit(show.pid, 5s), 0);
    EXPECT_TRUE(WorkFolderEmpty());
}

TEST_F(X11Show, StatsTellWhenTheFirstPictureWasShown) {
    std::string saver = Build("Stats.scr", 2, 9);
    // Both bounds are wall-clock seconds since the epoch, the same scale as the reported "shown
    // at" value. The report must fall between the spawn and the first screenshot that showed the
    // picture.
    const double started =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    show = Spawn({saver, "/s", "--stats"}, env, Capture::Stderr);
    ASSERT_TRUE(WaitForColour(400, 300, Colour(0), 5s));
    const double seen =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // The show is ended first, so its whole report is on standard error when it is read.
    kill(show.pid, SIGTERM);
    const std::string report = ReadAll(show.stderrFd);
    EXPECT_EQ(WaitExit(show.pid, 5s), 0);
    std::smatch shown;
    ASSERT_TRUE(
        std::regex_search(report, shown, std::regex(R"(first picture: shown at ([\d.]+) s)")))
        << report;
    const double at = std::stod(shown[1]);
    EXPECT_GT(at, started);
    EXPECT_LE(at, seen);
}

TEST_F(X11Show, AShowWithoutSoundOrFeedsLoadsNoDialogMediaOrNetworkLibrary) {
    // Loaded when a dialog first opens, something first plays or asks: never mapped at a show's
    // start.
    std::string saver = Build("Plain.scr", 2, 9);
    show = Spawn({saver, "/s"}, env);
    ASSERT_TRUE(WaitForColour(400, 300, Colour(0), 5s));
    std::ifstream maps("/proc/" + std::to_string(show.pid) + "/maps");
    const std::string mapped((std::istreambuf_iterator<char>(maps)),
                             std::istreambuf_iterator<char>());
    // This check proves that the maps were read and list the X library. Without it, an empty read
    // would let every check below pass.
    ASSERT_NE(mapped.find("libX11"), std::string::npos);
    for (const char* library : {"libgtk-3", "libmpv", "libfluidsynth", "libcurl"}) {
        EXPECT_EQ(mapped.find(library), std::string::npos) << library;
    }
}

TEST_F(X11Show, AKeyEndsTheShowAndSmallMovesDoNot) {
    std::string saver = Build("Keys.scr", 2, 10);
    show = Spawn({saver, "/s"}, env);
    ASSERT_TRUE(WaitForColour(400, 300, Colour(0), 5s));
    // A 5-pixel move must be ignored, so the show has to survive the 500 ms that follow it.
    ASSERT_EQ(RunProgram({"xdotool", "mousemove_relative", "--", "5", "0"}), 0);
    std::this_thread::sleep_for(500ms);
    // A zero wait only polls: no value means the show is still running.
    EXPECT_FALSE(WaitExit(show.pid, 0ms).has_value()) << "a move of 5 pixels ended the show";
    ASSERT_EQ(RunProgram({"xdotool", "key", "space"}), 0);
    EXPECT_EQ(WaitExit(show.pid, 5s), 0);
    EXPECT_TRUE(WorkFolderEmpty());
}

TEST_F(X11Show, ThePreviewDrawsIntoItsHostWindowAndEndsWithIt) {
    std::string saver = Build("Preview.scr", 1, 10);
    // The host prints the id of its window on its first line of standard output.
    Child host = Spawn({X11_TEST_HOST_PATH, "152", "112"}, env, Capture::Stdout);
    ASSERT_GT(host.pid, 0);
    char id[64] = {};
    // At most 63 bytes are read, so the zeroed array stays terminated. strcspn then cuts the id at
    // the newline.
    ASSERT_GT(read(host.stdoutFd, id, sizeof id - 1), 0);
    show = Spawn({saver, "/p", std::string(id, strcspn(id, "\n"))}, env);
    EXPECT_TRUE(WaitForColour(70, 50, PreviewColour(), 5s)) << "no preview in the host window";
    // Only the host is ended here; the preview must notice that its window is gone and exit with 0
    // by itself.
    kill(host.pid, SIGTERM);
    WaitExit(host.pid, 5s);
    close(host.stdoutFd);
    EXPECT_EQ(WaitExit(show.pid, 5s), 0) << "the preview outlived its host window";
    EXPECT_TRUE(WorkFolderEmpty());
}

TEST_F(X11Show, ThePreviewEndsQuietlyWhenTerminated) {
    std::string saver = Build("Ended.scr", 1, 10);
    Child host = Spawn({X11_TEST_HOST_PATH, "152", "112"}, env, Capture::Stdout);
    char id[64] = {};
    ASSERT_GT(read(host.stdoutFd, id, sizeof id - 1), 0);
    show = Spawn({saver, "/p", std::string(id, strcspn(id, "\n"))}, env);
    ASSERT_TRUE(WaitForColour(70, 50, PreviewColour(), 5s));
    // SIGTERM on a preview must give exit status 0, not a failure.
    kill(show.pid, SIGTERM);
    EXPECT_EQ(WaitExit(show.pid, 5s), 0);
    kill(host.pid, SIGTERM);
    WaitExit(host.pid, 5s);
    close(host.stdoutFd);
    EXPECT_TRUE(WorkFolderEmpty());
}

// A start whose file carries no package shows its message; the show's full-screen window must
// not cover it or hold the keyboard, so Return reaches the message's button.
TEST_F(X11Show, AStartWithoutAPackageShowsItsMessageWithinReach) {
    std::string plain = temp.File("plain.scr");
    // This copies the bare runtime with no package appended, and owner_all makes the copy
    // executable.
    WriteFile(plain, ReadFile(SAVER_PATH));
    fs::permissions(plain, fs::perms::owner_all);
    show = Spawn({plain, "/s"}, env);
    bool shown = false;
    for (int attempt = 0; attempt < 50 && !shown; ++attempt) {
        // The check is repeated up to 50 times at 100 ms, about 5 s in all, until a visible window
        // named "Screen Saver" exists.
        shown = RunProgram({"xdotool", "search", "--onlyvisible", "--name", "Screen Saver"}) == 0;
        if (!shown) {
            std::this_thread::sleep_for(100ms);
        }
    }
    ASSERT_TRUE(shown) << "no message window appeared";
    // Return reaches the message's button only if the message holds the keyboard focus, and
    // dismissing it must end the program with status 1.
    ASSERT_EQ(RunProgram({"xdotool", "mousemove", "400", "300", "key", "Return"}), 0);
    EXPECT_EQ(WaitExit(show.pid, 5s), 1);
}

// A message must not keep the program alive when its session or xscreensaver ends it.
TEST_F(X11Show, ATerminationSignalEndsTheProgramWhileAMessageIsUp) {
    std::string plain = temp.File("plain.scr");
    WriteFile(plain, ReadFile(SAVER_PATH));
    fs::permissions(plain, fs::perms::owner_all);
    // Each signal gets a new run of its own; the previous run has already exited by the time show
    // is overwritten.
    for (int signal : {SIGTERM, SIGINT}) {
        show = Spawn({plain, "/s"}, env, Capture::Stderr);
        bool shown = false;
        // GTK starts with the first message; on a loaded machine that takes a while.
        for (int attempt = 0; attempt < 200 && !shown; ++attempt) {
            shown =
                RunProgram({"xdotool", "search", "--onlyvisible", "--name", "Screen Saver"}) == 0;
            if (!shown) {
                std::this_thread::sleep_for(100ms);
            }
        }
        ASSERT_TRUE(shown) << "no message window appeared";
        kill(show.pid, signal);
        std::optional<int> status = WaitExit(show.pid, 5s);
        ASSERT_TRUE(status.has_value()) << "still running after signal " << signal;
        // The program must exit with a status other than 0, since it could not run the show.
        EXPECT_NE(*status, 0);
        // The error shown in the dialog is on standard error as well.
        EXPECT_NE(ReadAll(show.stderrFd).find("can not run"), std::string::npos);
        EXPECT_TRUE(WorkFolderEmpty());
    }
}

// Started by another program, a show has nobody to answer a dialog: the message goes to
// standard error and the program ends at once.
TEST_F(X11Show, AShowAnotherProgramStartedWritesItsMessageInsteadOfADialog) {
    std::string plain = temp.File("plain.scr");
    WriteFile(plain, ReadFile(SAVER_PATH));
    fs::permissions(plain, fs::perms::owner_all);
    // With --root no dialog may appear: the program must exit with status 1 within 10 s and write
    // its message to standard error.
    show = Spawn({plain, "--root"}, env, Capture::Stderr);
    std::optional<int> status = WaitExit(show.pid, 10s);
    ASSERT_TRUE(status.has_value()) << "a dialog holds the program";
    EXPECT_EQ(*status, 1);
    EXPECT_NE(ReadAll(show.stderrFd).find("can not run"), std::string::npos);
    EXPECT_NE(RunProgram({"xdotool", "search", "--onlyvisible", "--name", "Screen Saver"}), 0);
}

// Trying a show in a window needs no switch, and the window carries the screensaver's name.
TEST_F(X11Show, AWindowedStartShowsTheShowUnderItsOwnName) {
    std::string saver = Build("Windowed.scr", 2, 10);
    show = Spawn({saver, "--windowed", "320x240"}, env);
    bool shown = false;
    for (int attempt = 0; attempt < 50 && !shown; ++attempt) {
        // The anchored pattern matches only a window named exactly after the package's SaverName.
        shown = RunProgram({"xdotool", "search", "--onlyvisible", "--name", "^X11 Test$"}) == 0;
        if (!shown) {
            std::this_thread::sleep_for(100ms);
        }
    }
    EXPECT_TRUE(shown) << "no window named after the screensaver";
    // The show, not the settings message: the first picture fills the window at the top left.
    EXPECT_TRUE(WaitForColour(160, 120, Colour(0), 5s));
    EXPECT_FALSE(WaitExit(show.pid, 0ms).has_value());
    kill(show.pid, SIGTERM);
    EXPECT_EQ(WaitExit(show.pid, 5s), 0);
}

// A run killed outright cannot clean up; the next start of the same kind removes what it left.
TEST_F(X11Show, FoldersOfKilledRunsAreRemovedByTheNextStart) {
    std::string saver = Build("Killed.scr", 2, 10);
    const fs::path base = fs::path(temp.File("run")) / "glimmerbox";
    // This polls up to 100 times at 50 ms, about 5 s in all.
    auto waitFor = [](const fs::path& path) {
        for (int attempt = 0; attempt < 100 && !fs::exists(path); ++attempt) {
            std::this_thread::sleep_for(50ms);
        }
        return fs::exists(path);
    };

    show = Spawn({saver, "/s"}, env);
    // A full-screen run's folder is named after its process id.
    const fs::path showFolder = base / std::to_string(show.pid);
    ASSERT_TRUE(waitFor(showFolder));
    ASSERT_TRUE(WaitForColour(400, 300, Colour(0), 5s));
    // SIGKILL gives the show no chance to clean up. waitpid reaps it, so its pid cannot be mixed
    // up with a later run.
    kill(show.pid, SIGKILL);
    waitpid(show.pid, nullptr, 0);
    EXPECT_TRUE(fs::exists(showFolder));

    // The very long run time keeps the headless run alive until the test kills it.
    Child headless = Spawn({saver, "/s", "--headless", "--seconds", "100000000"}, env);
    const fs::path headlessFolder = base / ("headless-" + std::to_string(headless.pid));
    ASSERT_TRUE(waitFor(headlessFolder));
    kill(headless.pid, SIGKILL);
    waitpid(headless.pid, nullptr, 0);
    EXPECT_TRUE(fs::exists(headlessFolder));

    // A one-second headless run must remove the folder left by the killed headless run. The
    // full-screen start below must remove the full-screen leftover.
    EXPECT_EQ(RunProgram({saver, "/s", "--headless", "--seconds", "1"}, env), 0);
    EXPECT_FALSE(fs::exists(headlessFolder));
    show = Spawn({saver, "/s"}, env);
    ASSERT_TRUE(WaitForColour(400, 300, Colour(0), 5s));
    EXPECT_FALSE(fs::exists(showFolder));
    ASSERT_EQ(RunProgram({"xdotool", "key", "Escape"}), 0);
    EXPECT_EQ(WaitExit(show.pid, 5s), 0);
    EXPECT_TRUE(WorkFolderEmpty());
}

TEST_F(X11Show, AShowCanRunInsideAnotherProgramsWindow) {
    std::string saver = Build("Inside.scr", 2, 10);
    Child host = Spawn({X11_TEST_HOST_PATH, "320", "240"}, env, Capture::Stdout);
    char id[64] = {};
    ASSERT_GT(read(host.stdoutFd, id, sizeof id - 1), 0);
    // --window-id makes the show draw inside the host's 320 x 240 window instead of taking the
    // screen.
    show = Spawn({saver, "--window-id", std::string(id, strcspn(id, "\n"))}, env);
    EXPECT_TRUE(WaitForColour(160, 120, Colour(0), 5s));
    // Nothing is grabbed: the pointer moves freely and the show goes on.
    ASSERT_EQ(RunProgram({"xdotool", "mousemove_relative", "--", "50", "50"}), 0);
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(WaitExit(show.pid, 0ms).has_value());
    kill(host.pid, SIGTERM);
    WaitExit(host.pid, 5s);
    close(host.stdoutFd);
    EXPECT_EQ(WaitExit(show.pid, 5s), 0);
}

TEST_F(X11Show, TwoVirtualMonitorsShowItemsInTurn) {
    std::string saver = Build("Two.scr", 3, 10);
    // These are two monitors side by side, each 400 x 600; x = 200 and x = 600 are their centres.
    // The items must go to the monitors in turn: item 0 to monitor 0, item 1 to monitor 1, then
    // item 2 back to monitor 0.
    env["SAVER_MONITORS"] = "400x600+0+0,400x600+400+0";
    show = Spawn({saver, "/s"}, env);
    ASSERT_TRUE(WaitForColour(200, 300, Colour(0), 5s));
    EXPECT_TRUE(WaitForColour(600, 300, Colour(1), 6s)) << "item 1 did not reach monitor 1";
    Bitmap32 shot = Screenshot();
    EXPECT_EQ(shot.Pixel(200, 300) | 0xFF000000u, Colour(0)) << "monitor 0 changed with monitor 1";
    EXPECT_TRUE(WaitForColour(200, 300, Colour(2), 6s)) << "item 2 did not reach monitor 0";
    ASSERT_EQ(RunProgram({"xdotool", "key", "Escape"}), 0);
    EXPECT_EQ(WaitExit(show.pid, 5s), 0);
}

TEST_F(X11Show, RegistersWithXscreensaverOnce) {
    std::string saver = Build("Registered Saver.scr", 1, 10);
    // The existing programs list ends in a line continuation after the qix entry. The check below
    // requires that entry and its continuation to survive the insertion.
    std::ofstream(temp.File(".xscreensaver")) << "mode:\t\trandom\nprograms:\t\t\t\t\\\n"
                                                 "\t\t\t\tqix -root\t\t\t\\n\n\n";
    ASSERT_EQ(RunProgram({saver, "--install-xscreensaver"}, env), 0);
    // The second install must not add a second entry.
    ASSERT_EQ(RunProgram({saver, "--install-xscreensaver"}, env), 0);
    Bytes file = ReadFile(temp.File(".xscreensaver"));
    std::string text(file.begin(), file.end());
    std::string entry = "\"X11 Test\" '" + saver + "' --root";
    size_t at = text.find(entry);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find(entry, at + 1), std::string::npos) << "registered twice";
    EXPECT_NE(text.find("qix -root\t\t\t\\n\\"), std::string::npos) << text;
    // The file is expected to be backed up as .xscreensaver.bak before it is changed.
    EXPECT_TRUE(fs::exists(temp.File(".xscreensaver.bak")));
}

}  // namespace
}  // namespace glimmerbox::testing
