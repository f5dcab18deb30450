/*
 * Tests the Windows shell wrapper against the real system: shortcuts, the current screensaver and
 * wallpaper, starting processes with exact arguments, handing addresses to the registered browser,
 * the user's program folder, and deleting files that are in use. Each fixture works in its own
 * temporary folder. The desktop and browser fixtures save the registry values they change in SetUp
 * and put them back in TearDown, which runs even after a failed assertion. Process cases copy a
 * helper program that writes the arguments it received to files, and Echoed reads those files back
 * so that what the child saw can be compared with what was sent.
 */
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/Win32Shell.h"

namespace glimmerbox {
namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* kDesktopKey = L"Control Panel\\Desktop";
constexpr const wchar_t* kRunOnceKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

// Reads one string value of the current user, returning nullopt when the value is missing, is not
// of string type or fails to fit the buffer.
std::optional<std::wstring> UserText(const wchar_t* key, const wchar_t* name) {
    wchar_t buffer[1024] = {};
    // RegGetValueW takes and returns the size in bytes, not characters: 1024 wide characters are
    // 2048 bytes.
    DWORD size = sizeof(buffer);
    if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(buffer);
}

// Writing nullopt deletes the value, so a value that did not exist before a test is absent again
// afterwards rather than left empty.
void SetUserText(const wchar_t* key, const wchar_t* name, const std::optional<std::wstring>& text) {
    if (text) {
        RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_SZ, text->c_str(),
                        static_cast<DWORD>((text->size() + 1) * sizeof(wchar_t)));
    } else {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, key, name);
    }
}

// Expands short 8.3 names so that two spellings of the same file compare equal. It works only on
// existing paths; when GetLongPathNameW returns 0, the path is returned as given.
std::wstring LongForm(const std::wstring& path) {
    wchar_t buffer[MAX_PATH * 2] = {};
    DWORD length = GetLongPathNameW(path.c_str(), buffer, MAX_PATH * 2);
    return length ? std::wstring(buffer, length) : path;
}

// A folder of the test's own with a blank in its name, as "Program Files" has, removed at the end.
class ShellFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::optional<std::string> temporary = TemporaryFolder();
        ASSERT_TRUE(temporary);
        folder_ = fs::path(WidePath(*temporary)) /
                  (L"Glimmerbox shell " + std::to_wstring(GetCurrentProcessId()));
        // Clears a folder left by an earlier run that had the same process id.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ignored;
        // The error_code overload does not throw, so a file still held open cannot abort the
        // teardown.
        fs::remove_all(folder_, ignored);
    }
    std::string Path(const std::wstring& name) const {
        return NarrowPath((folder_ / name).wstring());
    }
    // Writes the bytes as a binary file and returns the wide path, which the Win32 checks use
    // directly.
    std::wstring WritePath(const std::wstring& name, const std::string& bytes) const {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
        return (folder_ / name).wstring();
    }

    fs::path folder_;
    Win32Shell shell_;
};

using Win32ShortcutTest = ShellFolderTest;

TEST_F(Win32ShortcutTest, ALinkReadsBackWithEverythingItWasMadeWith) {
    WritePath(L"Sea.scr", "MZ");
    const ShortcutSpec spec{Path(L"Preview Sea"), Path(L"Sea.scr"), "/s \"quoted\"",
                            NarrowPath(folder_.wstring()), "Preview Sea"};
    ASSERT_TRUE(shell_.CreateShortcut(spec));
    const std::string file = shell_.ShortcutFile(spec.shortcutPath);
    // ShortcutFile only appends the ".lnk" extension to the path in the spec.
    EXPECT_EQ(file, spec.shortcutPath + ".lnk");
    ASSERT_TRUE(fs::is_regular_file(WidePath(file)));

    // Reads the link back through the system's own shell link object instead of the wrapper, so
    // the wrapper is checked against an independent reader.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    IShellLinkW* link = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_IShellLinkW, reinterpret_cast<void**>(&link))));
    IPersistFile* persist = nullptr;
    ASSERT_TRUE(
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))));
    ASSERT_TRUE(SUCCEEDED(persist->Load(WidePath(file).c_str(), STGM_READ)));
    wchar_t text[MAX_PATH * 2] = {};
    int icon = -1;
    EXPECT_TRUE(SUCCEEDED(link->GetPath(text, MAX_PATH * 2, nullptr, 0)));
    // The link may store a short or a long form of the path, so both sides are expanded before
    // they are compared.
    EXPECT_EQ(LongForm(text), LongForm(WidePath(spec.targetPath)));
    EXPECT_TRUE(SUCCEEDED(link->GetArguments(text, MAX_PATH * 2)));
    EXPECT_EQ(std::wstring(text), L"/s \"quoted\"");
    EXPECT_TRUE(SUCCEEDED(link->GetWorkingDirectory(text, MAX_PATH * 2)));
    EXPECT_EQ(LongForm(text), LongForm(folder_.wstring()));
    EXPECT_TRUE(SUCCEEDED(link->GetDescription(text, MAX_PATH * 2)));
    EXPECT_EQ(std::wstring(text), L"Preview Sea");
    // The link's icon is expected to come from the target file itself, at index 0.
    EXPECT_TRUE(SUCCEEDED(link->GetIconLocation(text, MAX_PATH * 2, &icon)));
    EXPECT_EQ(LongForm(text), LongForm(WidePath(spec.targetPath)));
    EXPECT_EQ(icon, 0);
    persist->Release();
    link->Release();
    CoUninitialize();
}

TEST_F(Win32ShortcutTest, ALinkInAMissingFolderOrWithoutTargetFails) {
    WritePath(L"Sea.scr", "MZ");
    // The first spec names a folder that does not exist; the second has an empty target. Neither
    // may leave a .lnk file behind.
    EXPECT_FALSE(shell_.CreateShortcut({Path(L"Missing\\Preview"), Path(L"Sea.scr"), "", "", ""}));
    EXPECT_FALSE(shell_.CreateShortcut({Path(L"Preview"), "", "", "", ""}));
    EXPECT_FALSE(fs::exists(folder_ / L"Preview.lnk"));
}

// The tests change the current user's desktop values and put back what was there.
class Win32DesktopTest : public ShellFolderTest {
  protected:
    void SetUp() override {
        // The base SetUp runs first so that the folder exists. The saved list keeps the same order
        // as kNames, which TearDown relies on.
        ShellFolderTest::SetUp();
        for (const wchar_t* name : kNames) {
            saved_.push_back(UserText(kDesktopKey, name));
        }
    }
    void TearDown() override {
        for (size_t i = 0; i < saved_.size(); ++i) {
            // A value that was absent before comes back as nullopt and is deleted rather than
            // written.
            SetUserText(kDesktopKey, kNames[i], saved_[i]);
        }
        // The desktop values are restored before the folder they may point into is removed.
        ShellFolderTest::TearDown();
    }
    static constexpr const wchar_t* kNames[] = {L"SCRNSAVE.EXE", L"ScreenSaveActive",
                                                L"WallpaperStyle", L"TileWallpaper"};
    std::vector<std::optional<std::wstring>> saved_;
};

TEST_F(Win32DesktopTest, AScreensaverBecomesCurrentAndOnlyItsOwnFileWithdrawsIt) {
    const std::wstring sea = WritePath(L"Ocean Waves.scr", "MZ");
    const std::wstring other = WritePath(L"Other.scr", "MZ");
    // The file name has a blank in it, like the folder, so a long path here would contain blanks.
    ASSERT_TRUE(shell_.InstallScreensaver(NarrowPath(sea)));
    std::optional<std::wstring> value = UserText(kDesktopKey, L"SCRNSAVE.EXE");
    ASSERT_TRUE(value);
    // Started unquoted by the system, the value must not hold the folder's blank.
    wchar_t shortPath[MAX_PATH] = {};
    ASSERT_NE(GetShortPathNameW(sea.c_str(), shortPath, MAX_PATH), 0u);
    EXPECT_EQ(*value, shortPath);
    EXPECT_EQ(LongForm(*value), LongForm(sea));
    // Installing also switches the screensaver on, in the registry and in the live system setting
    // read next.
    EXPECT_EQ(UserText(kDesktopKey, L"ScreenSaveActive"), L"1");
    BOOL active = FALSE;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
    EXPECT_TRUE(active);

    // Uninstalling withdraws only the screensaver that is current, so naming another file fails
    // and leaves the value untouched.
    EXPECT_FALSE(shell_.UninstallScreensaver(NarrowPath(other)));
    EXPECT_EQ(UserText(kDesktopKey, L"SCRNSAVE.EXE"), value);
    // The uninstaller deletes the file before it withdraws it.
    fs::remove(sea);
    // The file no longer exists at this point, so the match against the stored short path has to
    // work without it.
    EXPECT_TRUE(shell_.UninstallScreensaver(NarrowPath(sea)));
    EXPECT_FALSE(UserText(kDesktopKey, L"SCRNSAVE.EXE"));
    EXPECT_EQ(UserText(kDesktopKey, L"ScreenSaveActive"), L"0");
    // A second uninstall fails because nothing is current any more.
    EXPECT_FALSE(shell_.UninstallScreensaver(NarrowPath(sea)));

    EXPECT_FALSE(shell_.InstallScreensaver(NarrowPath(sea)));  // no file, no screensaver
    EXPECT_FALSE(UserText(kDesktopKey, L"SCRNSAVE.EXE"));
}

TEST_F(Win32DesktopTest, TheWallpaperIsSetWithItsPlacement) {
    // A 1 x 1 bitmap, white.
    const std::string bitmap(
        "BM\x3a\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0\0\0\0\0\x04\0\0\0"
        "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\xff\xff\xff\0",
        58);
    const std::wstring picture = WritePath(L"Screen Saver Wallpaper.bmp", bitmap);
    struct Case {
        WallpaperPlacement placement;
        const wchar_t* style;
        const wchar_t* tile;
    };
    // Each placement maps to one pair of WallpaperStyle and TileWallpaper values: stretched is
    // "2"/"0", tiled is "0"/"1" and centred is "0"/"0".
    const Case cases[] = {
        {WallpaperPlacement::Stretched, L"2", L"0"},
        {WallpaperPlacement::Tiled, L"0", L"1"},
        {WallpaperPlacement::Centred, L"0", L"0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.placement));
        ASSERT_TRUE(shell_.SetWallpaper(NarrowPath(picture), c.placement));
        EXPECT_EQ(UserText(kDesktopKey, L"WallpaperStyle"), c.style);
        EXPECT_EQ(UserText(kDesktopKey, L"TileWallpaper"), c.tile);
        wchar_t current[MAX_PATH] = {};
        // The wallpaper is read back from the live system, not just from the registry.
        ASSERT_TRUE(SystemParametersInfoW(SPI_GETDESKWALLPAPER, MAX_PATH, current, 0));
        EXPECT_EQ(LongForm(current), LongForm(picture));
    }
    EXPECT_FALSE(shell_.SetWallpaper(Path(L"Missing.bmp"), WallpaperPlacement::Centred));
    // Clears the wallpaper and stores that choice, so the desktop does not keep pointing at a
    // picture that TearDown is about to delete.
    SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, const_cast<wchar_t*>(L""), SPIF_UPDATEINIFILE);
}

class Win32ProcessTest : public ShellFolderTest {
  protected:
    void SetUp() override {
        ShellFolderTest::SetUp();
        // The helper program is expected beside the running test program.
        const fs::path own = fs::path(WidePath(shell_.ProgramPath()));
        // A program folder and name with blanks, which an unquoted program name would split.
        fs::create_directories(folder_ / L"Echo Folder");
        echo_ = folder_ / L"Echo Folder" / L"argument echo.exe";
        fs::copy_file(own.parent_path() / L"argument_echo.exe", echo_);
        output_ = folder_ / L"echo";
        // The child inherits this environment; Echoed later reads files whose names start with
        // this same path.
        SetEnvironmentVariableW(L"GLIMMERBOX_ECHO_FILE", output_.c_str());
    }
    void TearDown() override {
        SetEnvironmentVariableW(L"GLIMMERBOX_ECHO_FILE", nullptr);
        ShellFolderTest::TearDown();
    }
    // The arguments as the child saw them, split at the zeros that end each one.
    template <typename Char>
    std::vector<std::basic_string<Char>> Echoed(const wchar_t* extension) const {
        std::ifstream in(fs::path(output_.wstring() + extension), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::basic_string<Char> all(reinterpret_cast<const Char*>(bytes.data()),
                                    bytes.size() / sizeof(Char));
        std::vector<std::basic_string<Char>> arguments;
        for (size_t start = 0; start < all.size();) {
            size_t end = all.find(Char(0), start);
            arguments.push_back(all.substr(start, end - start));
            start = end + 1;
        }
        return arguments;
    }

    fs::path echo_;
    fs::path output_;
};

TEST_F(Win32ProcessTest, EveryArgumentArrivesUnchangedAndTheExitCodeComesBack) {
    // Each entry tests one quoting rule: an empty argument, embedded quotes, trailing backslashes
    // before a closing quote, backslashes before a quote, a lone quote, a tab, command-interpreter
    // characters that must stay literal, and a byte outside ASCII.
    const std::vector<std::string> arguments = {
        "-delfile",
        "C:\\Program Files\\Sea\\uninstall sea.exe",
        "",
        "say \"hello\"",
        "trailing\\",
        "C:\\folder with blanks\\",
        "\\\\server\\share",
        "back\\\\\"slash",
        "\"",
        "a\tb",
        "& del C:\\*.* | echo %PATH% > nul",
        "Caf\xE9",
    };
    ProcessSpec process{NarrowPath(echo_.wstring()), arguments, ShowCommand::Hidden};
    // The helper's exit code is 100 plus the number of arguments it received, so 12 arguments must
    // give 112. Passing true makes StartProcess wait for and return that code.
    EXPECT_EQ(shell_.StartProcess(process, true), 100 + static_cast<int32_t>(arguments.size()));
    EXPECT_EQ(Echoed<char>(L".narrow"), arguments);
    std::vector<std::wstring> wide;
    for (const std::string& argument : arguments) {
        // The wide record must equal the same arguments converted by WidePath, so the narrow and
        // wide views of the child's command line agree.
        wide.push_back(WidePath(argument));
    }
    EXPECT_EQ(Echoed<wchar_t>(L".wide"), wide);

    process.arguments.clear();
    // With no arguments the exit code is the bare 100 and the narrow record is empty.
    EXPECT_EQ(shell_.StartProcess(process, true), 100);
    EXPECT_TRUE(Echoed<char>(L".narrow").empty());
}

// The browser the system names for web addresses, replaced for one test and put back after it.
class Win32BrowserTest : public Win32ProcessTest {
  protected:
    static constexpr const wchar_t* kBrowserKey = L"http\\shell\\open\\command";

    void SetUp() override {
        Win32ProcessTest::SetUp();
        // The buffer size is in bytes, as RegGetValueW expects.
        wchar_t buffer[2048] = {};
        DWORD size = sizeof(buffer);
        if (RegGetValueW(HKEY_CLASSES_ROOT, kBrowserKey, nullptr, RRF_RT_REG_SZ, nullptr, buffer,
                         &size) == ERROR_SUCCESS) {
            // saved_ stays nullopt when no browser command was registered, and TearDown then
            // deletes the value instead of writing one.
            saved_ = buffer;
        }
    }
    void TearDown() override {
        if (saved_) {
            SetBrowser(*saved_);
        } else {
            RegDeleteKeyValueW(HKEY_CLASSES_ROOT, kBrowserKey, nullptr);
        }
        Win32ProcessTest::TearDown();
    }
    static void SetBrowser(const std::wstring& command) {
        // As a static function with an ASSERT, a failure only returns from this function; the
        // calling case goes on.
        ASSERT_EQ(RegSetKeyValueW(HKEY_CLASSES_ROOT, kBrowserKey, nullptr, REG_SZ, command.c_str(),
                                  static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }

    std::optional<std::wstring> saved_;
};

TEST_F(Win32BrowserTest, AKeptAddressReachesTheNamedBrowserAsOneArgument) {
    // The quoted helper path has blanks, and "%1" marks where the address is substituted.
    SetBrowser(L"\"" + echo_.wstring() + L"\" -nohome \"%1\"");
    // Blanks, quotes and the command interpreter's characters stay inside the one argument.
    const std::string address = "http://example.org/a b?c=\"d\" & e";
    EXPECT_TRUE(shell_.OpenAddressAfterExit(address));
    // The child must report the address as its one and only argument.
    EXPECT_EQ(Echoed<char>(L".narrow"), std::vector<std::string>{address});

    const fs::path echoed(output_.wstring() + L".narrow");
    // Removing the previous record lets the check below show that no process ran at all.
    fs::remove(echoed);
    // A local program path is not a web address, so it is refused before anything starts.
    EXPECT_FALSE(shell_.OpenAddressAfterExit("C:\\Windows\\system32\\calc.exe"));
    EXPECT_FALSE(fs::exists(echoed));
}

TEST_F(Win32ProcessTest, WhatNoCommandLineCanCarryStartsNothing) {
    // A program path containing a quote, an empty program path and an argument with an embedded
    // zero cannot be written as one command line, so no line is produced.
    EXPECT_FALSE(ProcessCommandLine(L"C:\\a\"b.exe", {}));
    EXPECT_FALSE(ProcessCommandLine(L"", {}));
    EXPECT_FALSE(ProcessCommandLine(L"C:\\a.exe", {std::wstring(L"one\0two", 7)}));
    const ProcessSpec zero{
        NarrowPath(echo_.wstring()), {std::string("one\0two", 7)}, ShowCommand::Hidden};
    EXPECT_FALSE(shell_.StartProcess(zero, true));
    // No wide record means the child never started.
    EXPECT_FALSE(fs::exists(output_.wstring() + L".wide"));
    EXPECT_FALSE(shell_.StartProcess({Path(L"missing.exe"), {}, ShowCommand::Hidden}, true));
}

TEST(Win32ShellFolders, ProgramsGoToTheUsersOwnProgramFolder) {
    Win32Shell shell;
    std::optional<std::string> programs = shell.Folder(SpecialFolder::ProgramFiles);
    ASSERT_TRUE(programs);
    EXPECT_EQ(programs->back(), '\\');
    wchar_t local[MAX_PATH] = {};
    // The expected folder is "Programs" below the user's local application data folder, with a
    // trailing separator.
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local)));
    const std::wstring expected = std::wstring(local) + L"\\Programs\\";
    const std::wstring actual = WidePath(*programs);
    // CompareStringOrdinal with TRUE ignores case, so the two paths may differ only in letter
    // case.
    EXPECT_EQ(CompareStringOrdinal(actual.c_str(), -1, expected.c_str(), -1, TRUE), CSTR_EQUAL)
        << *programs;
    EXPECT_TRUE(fs::is_directory(actual));
}

using Win32DeleteAtRestartTest = ShellFolderTest;

TEST_F(Win32DeleteAtRestartTest, AFreeFileGoesAtOnceAndAFileInUseAtTheNextLogon) {
    const std::wstring free = WritePath(L"free.exe", "MZ");
    // A file that can be deleted at once is deleted now and leaves no logon entry behind.
    ASSERT_TRUE(shell_.DeleteAtRestart(NarrowPath(free)));
    EXPECT_FALSE(fs::exists(free));
    EXPECT_FALSE(UserText(kRunOnceKey, DeleteAtRestartValueName(free).c_str()));
    // A file that is already gone counts as deleted.
    EXPECT_TRUE(shell_.DeleteAtRestart(NarrowPath(free)));  // already gone

    // A running program's file cannot be deleted; an open one without delete sharing neither.
    const std::wstring busy = WritePath(L"DIRErivodauninst42 (copy).exe", "MZ");
    // Sharing only reading, without FILE_SHARE_DELETE, makes the immediate deletion fail while
    // this handle is open.
    HANDLE open = CreateFileW(busy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(open, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(shell_.DeleteAtRestart(NarrowPath(busy)));
    EXPECT_TRUE(fs::exists(busy));
    // The logon entry's name is derived from the long form of the path.
    const std::wstring name = DeleteAtRestartValueName(LongForm(busy));
    std::optional<std::wstring> command = UserText(kRunOnceKey, name.c_str());
    ASSERT_TRUE(command);
    // The handle is closed so that the logon command can now delete the file.
    CloseHandle(open);

    // What the logon runs: the file goes and nothing else does.
    const std::wstring neighbour = WritePath(L"neighbour.txt", "stays");
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started = {};
    // CreateProcessW may write into the command line, which is why the string's own mutable buffer
    // is passed.
    ASSERT_TRUE(CreateProcessW(nullptr, command->data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                               nullptr, nullptr, &startup, &started));
    WaitForSingleObject(started.hProcess, INFINITE);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    EXPECT_FALSE(fs::exists(busy));
    EXPECT_TRUE(fs::exists(neighbour));
    // The test removes its own logon entry, so the next logon does not run it.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunOnceKey, name.c_str());
}

TEST_F(Win32DeleteAtRestartTest, APathTheCommandInterpreterWouldExpandIsRefused) {
    const std::wstring busy = WritePath(L"100%PATH%.exe", "MZ");
    HANDLE open = CreateFileW(busy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(open, INVALID_HANDLE_VALUE);
    // A path containing percent signs is refused outright: the file stays and no logon entry is
    // written.
    EXPECT_FALSE(shell_.DeleteAtRestart(NarrowPath(busy)));
    EXPECT_FALSE(UserText(kRunOnceKey, DeleteAtRestartValueName(LongForm(busy)).c_str()));
    CloseHandle(open);
    EXPECT_TRUE(fs::exists(busy));
}

}  // namespace
}  // namespace glimmerbox
