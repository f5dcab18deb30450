// The real setup program installs into a temporary HOME and its uninstaller removes everything
// again: files, .desktop launchers, registry values and the xscreensaver entry.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/linux/FileRegistry.h"
#include "platform/shared/StoredRegistry.h"
#include "tests/setup/SetupFixture.h"
#include "tests/support/TempFolder.h"

namespace glimmerbox {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// Reads a whole file through ReadFile and returns its bytes unchanged as a string, so line ends
// such as CR LF stay visible to the comparisons.
std::string Text(const std::string& path) {
    Bytes bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Wraps text in single quotes for /bin/sh. Each embedded quote becomes '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s', and paths with spaces such as "Sea Setup" stay one shell
// word.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Builds a real setup file from the setup program at SETUP_PATH and the sample spec, inside a
// temporary folder whose home subfolder serves as HOME.
class SetupRoundTrip : public ::testing::Test {
  protected:
    SetupRoundTrip() {
        // Desktop must exist beforehand, because the install test expects a shortcut in it.
        home_ = temp_.Path() / "home";
        fs::create_directories(home_ / "Desktop");
        // tmp becomes TMPDIR for the child processes, and the uninstall test waits for it to be
        // empty again.
        fs::create_directories(temp_.Path() / "tmp");
        // A user who runs xscreensaver: it has a settings file with one hack listed.
        WriteFile((home_ / ".xscreensaver").string(),
                  std::string("mode:\t\trandom\nselected:\t-1\nprograms:\t\\\n"
                              "\t\t\t\tmaze -root\t\t\t\t    \\n\n"));
        // The sample screensaver is replaced by a tiny shell script, so the installed Sea.scr can
        // be compared byte for byte and run.
        sspack::SetupSpec spec = testing::SampleSetupSpec();
        spec.screensaver = testing::BytesOf("#!/bin/sh\nexit 0\n");
        Bytes program = ReadFile(SETUP_PATH);
        setupFile_ = temp_.File("Sea Setup");
        WriteFile(setupFile_, testing::SetupFileBytes(program, spec));
        // owner_all gives the owner read, write and execute, which std::system needs to start the
        // file.
        fs::permissions(setupFile_, fs::perms::owner_all);
    }

    // Runs a program through the shell with a controlled environment and returns its exit code, or
    // -1 when it did not exit normally, for example after a signal. Unsetting XDG_DATA_HOME and
    // XDG_CONFIG_HOME makes the program fall back to folders under the temporary HOME, and
    // unsetting DISPLAY keeps it off any display. arguments is pasted in unquoted, so callers
    // quote paths themselves.
    int Run(const std::string& program, const std::string& arguments) {
        std::string command =
            "env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u DISPLAY HOME=" + Quoted(home_.string()) +
            " TMPDIR=" + Quoted(temp_.File("tmp")) + " PATH=/usr/bin:/bin " + Quoted(program) +
            " " + arguments;
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Opens a key read-only from the files the setup program wrote; a null result means the key
    // does not exist.
    std::unique_ptr<RegistryKey> Key(RegistryRoot root, const std::string& path) {
        return registry_.Open(root, path, KeyAccess::ReadOnly);
    }

    TempFolder temp_;
    fs::path home_;
    std::string setupFile_;
    // Reads home/.config/glimmerbox, where the child's registry lands because XDG_CONFIG_HOME is
    // unset. This relies on temp_ being declared, and so constructed, before it.
    FileRegistryStore store_{(fs::path(temp_.Path()) / "home/.config/glimmerbox").string()};
    StoredRegistry registry_{store_};
};

// Runs the setup silently and checks every installed file, launcher, registry entry and
// xscreensaver change. It then adds user data and checks that the silent uninstall removes exactly
// what setup created.
TEST_F(SetupRoundTrip, SilentInstallAndUninstall) {
    const fs::path folder = home_ / ".local/lib/Sea Shells";
    ASSERT_EQ(Run(setupFile_, "-silent"), 0);
    const std::string saver = (folder / "Sea.scr").string();
    const std::string uninstaller = (folder / "deinstallieren Sea.exe").string();
    EXPECT_EQ(Text(saver), "#!/bin/sh\nexit 0\n");
    // The installed screensaver must be executable by its owner.
    EXPECT_TRUE((fs::status(saver).permissions() & fs::perms::owner_exec) != fs::perms::none);
    EXPECT_EQ(Text((folder / "Sea Readme.txt").string()), "Sea read-me\r\nsecond line\r\n");
    EXPECT_TRUE(fs::exists(uninstaller));

    const fs::path menu = home_ / ".local/share/applications/Sea";
    const std::string preview = Text((menu / "Preview Sea.desktop").string());
    EXPECT_NE(preview.find("Type=Application\n"), std::string::npos);
    // The preview launcher runs the screensaver with the argument /s, both quoted.
    EXPECT_NE(preview.find("Exec=\"" + saver + "\" \"/s\"\n"), std::string::npos) << preview;
    const std::string readme = Text((menu / "Readme.desktop").string());
    EXPECT_NE(readme.find("Type=Link\n"), std::string::npos);
    // Checks only that the URL goes on with the folder's first character, a slash, so the link
    // names an absolute path.
    EXPECT_NE(readme.find("URL=file://" + folder.string().substr(0, 1)), std::string::npos);
    // The space in the file name is percent-encoded in the URL.
    EXPECT_NE(readme.find("Sea%20Readme.txt"), std::string::npos);
    const std::string uninstall = Text((menu / "Deinstallieren Sea.desktop").string());
    EXPECT_NE(uninstall.find("Exec=\"" + uninstaller + "\"\n"), std::string::npos) << uninstall;
    const fs::path desktopShortcut = home_ / "Desktop/Preview Sea.desktop";
    // The desktop shortcut is a byte-for-byte copy of the menu launcher and must also be
    // executable.
    EXPECT_EQ(Text(desktopShortcut.string()), preview);
    EXPECT_TRUE((fs::status(desktopShortcut).permissions() & fs::perms::owner_exec) !=
                fs::perms::none);

    auto entry = Key(RegistryRoot::LocalMachine,
                     "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Sea");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Get("DisplayName")->bytes, "Sea");
    EXPECT_EQ(entry->Get("UninstallString")->bytes, "\"" + uninstaller + "\"");

    const std::string xscreensaver = Text((home_ / ".xscreensaver").string());
    // The new program line names the saver "Sea", single-quotes its path and adds --root. mode
    // switches to one and selected to 1.
    EXPECT_NE(xscreensaver.find("\"Sea\" '" + saver + "' --root \\n"), std::string::npos)
        << xscreensaver;
    EXPECT_NE(xscreensaver.find("mode:\t\tone\n"), std::string::npos) << xscreensaver;
    EXPECT_NE(xscreensaver.find("selected:\t\t1\n"), std::string::npos) << xscreensaver;

    // What the user adds: a file in the menu folder and the screensaver's settings.
    WriteFile((menu / "notes.txt").string(), std::string("mine"));
    {
        // Settings the screensaver itself would write, which the uninstaller must empty.
        auto settings = registry_.Open(RegistryRoot::CurrentUser, "\\Software\\Glimmerbox\\Sea",
                                       KeyAccess::CreateIfMissing);
        WriteInteger(*settings, "Seconds", 7);
        settings->Flush();
        auto playlist =
            registry_.Open(RegistryRoot::CurrentUser, "\\Software\\Glimmerbox\\Sea\\PlayList",
                           KeyAccess::CreateIfMissing);
        WriteString(*playlist, "1", "song.mp3");
        playlist->Flush();
    }

    // The spaces around -silent show that arguments are trimmed.
    ASSERT_EQ(Run(uninstaller, " -silent "), 0);
    // The cleanup copy removes the uninstaller once it has ended.
    for (int i = 0; i < 300 && fs::exists(uninstaller); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Waits up to 10 seconds more for the temporary copy under TMPDIR to go away.
    for (int i = 0; i < 100 && !fs::is_empty(temp_.File("tmp")); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The install folder itself stays; only its contents go.
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_TRUE(fs::is_empty(temp_.File("tmp")));
    std::vector<std::string> menuLeft;
    for (const auto& file : fs::directory_iterator(menu)) {
        menuLeft.push_back(file.path().filename().string());
    }
    // Only the user's notes.txt remains in the menu folder; every launcher setup made is gone.
    EXPECT_EQ(menuLeft, std::vector<std::string>{"notes.txt"});
    EXPECT_FALSE(fs::exists(desktopShortcut));
    EXPECT_FALSE(Key(RegistryRoot::LocalMachine,
                     "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Sea"));
    auto settings = Key(RegistryRoot::CurrentUser, "\\Software\\Glimmerbox\\Sea");
    // The settings key survives, but without values or subkeys.
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->ValueNames().empty());
    EXPECT_TRUE(settings->SubkeyNames().empty());
    // The entry is gone, and xscreensaver no longer shows one program only.
    EXPECT_EQ(Text((home_ / ".xscreensaver").string()),
              "mode:\t\trandom\nselected:\t\t1\nprograms:\t\\\n"
              "\t\t\t\tmaze -root\t\t\t\t    \\n\n");
}

// Corrupts the installed uninstaller, then checks that it exits with status 1 and leaves the
// installation untouched.
TEST_F(SetupRoundTrip, DamagedUninstallerRemovesNothing) {
    ASSERT_EQ(Run(setupFile_, "-silent"), 0);
    const fs::path folder = home_ / ".local/lib/Sea Shells";
    const std::string uninstaller = (folder / "deinstallieren Sea.exe").string();
    Bytes bytes = ReadFile(uninstaller);
    // The 12-byte signature sits just before the 10-byte trailing marker, so size - 22 is its
    // first byte.
    bytes[bytes.size() - 10 - 12] = 'X';  // the first letter of the signature
    WriteFile(uninstaller, bytes);
    EXPECT_EQ(Run(uninstaller, "-silent"), 1);
    EXPECT_TRUE(fs::exists(folder / "Sea.scr"));
    EXPECT_TRUE(fs::exists(folder / "Sea Readme.txt"));
    EXPECT_TRUE(fs::exists(home_ / "Desktop/Preview Sea.desktop"));
    EXPECT_TRUE(Key(RegistryRoot::LocalMachine,
                    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Sea"));
}

// Uses the sspack tool to build a setup file from JSON and checks its inspect output. It then
// installs that file into a given folder and inspects the uninstaller it writes.
TEST_F(SetupRoundTrip, SspackBuildsAndInspectsSetupFiles) {
    WriteFile(temp_.File("Sea.scr"), std::string("saver bytes"));
    WriteFile(temp_.File("readme.txt"), std::string("line one\nline two\n"));
    WriteFile(temp_.File("language.txt"), std::string("Setup\nUninstall=Entfernen\n"));
    WriteFile(
        temp_.File("setup.json"),
        std::string(R"({"Screensaver": "Sea.scr", "ProductName": "Sea", "Readme": "readme.txt",
                  "Language": "language.txt", "AddStartMenuGroup": true,
                  "BaseFolder": "<Program Files>", "SubFolder": "Sea", "SkipFolderPage": true})"));
    const std::string built = temp_.File("built setup");
    std::string command = Quoted(SSPACK_PATH) + " setup build " + Quoted(temp_.File("setup.json")) +
                          " -o " + Quoted(built) + " --setup " + Quoted(SETUP_PATH);
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string json = temp_.File("inspect.json");
    command = Quoted(SSPACK_PATH) + " setup inspect " + Quoted(built) + " > " + Quoted(json);
    ASSERT_EQ(std::system(command.c_str()), 0);
    nlohmann::json inspected = nlohmann::json::parse(Text(json));
    EXPECT_EQ(inspected["Marker"], "RERUzu.sig");
    const nlohmann::json& header = inspected["SetupHeader"];
    EXPECT_EQ(header["ScreensaverFile"], "Sea.scr");
    EXPECT_EQ(header["ProductName"], "Sea");
    EXPECT_EQ(header["ReadmeSize"], 20);  // CR LF line ends
    EXPECT_EQ(header["LicenseSize"], 0);
    // "Setup\nUninstall=Entfernen\n" is 26 bytes and becomes 28 with CR LF line ends. The text
    // block of 48 is read-me 20 plus licence 0 plus language 28.
    EXPECT_EQ(header["LanguageSize"], 28);
    EXPECT_EQ(header["TextBlockSize"], 48);
    // The package is the 11-byte screensaver, the 48-byte text block and 942 bytes more. 942
    // equals the signature's end, 932 bytes into the header, plus the 10-byte marker.
    EXPECT_EQ(header["PackageSize"], 11 + 48 + 942);
    EXPECT_EQ(header["AddStartMenuGroup"], true);
    EXPECT_EQ(header["AddDesktopShortcut"], false);
    EXPECT_EQ(header["SkipFolderPage"], true);
    EXPECT_EQ(header["SetupSignature"], "DIDUda.sig");
    EXPECT_EQ(inspected["Sizes"]["Screensaver"], 11);
    // The program part is the setup program unchanged, so its size equals that of SETUP_PATH.
    EXPECT_EQ(inspected["Sizes"]["ProgramPart"], fs::file_size(SETUP_PATH));

    // The uninstaller it writes inspects too, with its own marker and the installed path.
    ASSERT_EQ(Run(built, "-silent " + Quoted(temp_.File("target"))), 0);
    command = Quoted(SSPACK_PATH) + " setup inspect " +
              Quoted(temp_.File("target/entfernen Sea.exe")) + " > " + Quoted(json);
    ASSERT_EQ(std::system(command.c_str()), 0);
    inspected = nlohmann::json::parse(Text(json));
    EXPECT_EQ(inspected["Marker"], "ScUnin.sig");
    // The uninstaller's header holds the absolute path of the installed screensaver instead of its
    // bare name.
    EXPECT_EQ(inspected["SetupHeader"]["ScreensaverFile"], temp_.File("target") + "/Sea.scr");

    // A damaged file is one line and status 1.
    WriteFile(temp_.File("damaged"), std::string("no setup here"));
    // 2>/dev/null hides the error line printed on standard error.
    command =
        Quoted(SSPACK_PATH) + " setup inspect " + Quoted(temp_.File("damaged")) + " 2>/dev/null";
    int status = std::system(command.c_str());
    // std::system returns a wait status, decoded as in Run.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
}

}  // namespace
}  // namespace glimmerbox
