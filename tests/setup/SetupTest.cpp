/*
 * Tests the setup code without starting processes. The first tests cover the binary format: header
 * fields at fixed offsets, the scan for the trailing marker, reading and rejecting packages, the
 * file name rule and argument parsing. SetupSessionTest then drives SetupSession, SetupWizard,
 * RunCleanupRole and RunSetupProgram against a HeadlessShell, an in-memory registry and
 * HeadlessDialogs, which record shortcuts, processes and message boxes. Setup files are built with
 * SetupFileBytes from kProgramPart and a spec. Sleeping is replaced by a counter, so wait limits
 * can be checked without delay.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/headless/HeadlessDialogs.h"
#include "platform/headless/HeadlessShell.h"
#include "platform/shared/MemoryRegistryStore.h"
#include "platform/shared/StoredRegistry.h"
#include "setup/SetupPackage.h"
#include "setup/SetupProgram.h"
#include "setup/SetupWizard.h"
#include "tests/setup/SetupFixture.h"
#include "tests/support/TempFolder.h"

namespace glimmerbox {
namespace {

namespace fs = std::filesystem;
using testing::BytesOf;
using testing::ReadFile;
using testing::SampleSetupSpec;
using testing::SetupFileBytes;
using testing::TempFolder;
using testing::WriteFile;

// Bytes placed in front of every package built here as its program part; tests compare prefixes
// and sizes against it.
const Bytes kProgramPart = BytesOf("#!program part of setup#");

// Turns bytes into a string, so CR LF texts can be compared directly.
std::string Text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Encodes a header with many fields set, checks raw bytes at fixed offsets, and decodes the block
// back into an equal header.
TEST(SetupHeader, FieldsSitAtTheirOffsetsAndSurviveARoundTrip) {
    SetupHeader header;
    header.PackageSize = 123456;
    header.ScreensaverFile = "Ocean Waves.scr";
    header.ProductName = "Ocean";
    header.LinkAddress = "https://example.org";
    header.AddStartMenuGroup = true;
    header.TextBlockSize = 30;
    header.ReadmeSize = 10;
    header.LicenseSize = -1;
    header.LanguageSize = 20;
    header.BaseFolder = "<Program Files>";
    header.SubFolder = "Ocean";
    header.SkipFolderPage = true;
    auto block = EncodeSetupHeader(header);
    // PackageSize is the 32-bit integer at offset 0.
    EXPECT_EQ(LoadInt32(block, 0), 123456);
    // ProductName starts at offset 260 as a zero-terminated string.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[260])), "Ocean");
    EXPECT_EQ(block[394], 0);
    EXPECT_EQ(block[395], 1);
    // A LicenseSize of -1 is stored as is at offset 408.
    EXPECT_EQ(LoadInt32(block, 408), -1);
    EXPECT_EQ(block[417], 15);  // the length byte of BaseFolder
    EXPECT_EQ(block[919], 1);
    // With no signature set, the encoder writes DIDUda.sig padded with two zero bytes to 12.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[920]), 12),
              std::string("DIDUda.sig\0\0", 12));
    EXPECT_EQ(DecodeSetupHeader(block), header);

    // A text that fills its field keeps room for the terminator; one without a terminator is
    // read to the end of its field, never beyond.
    header.ProductName = std::string(40, 'P');
    block = EncodeSetupHeader(header);
    // 40 characters are cut to 31, so the 32-byte field keeps its terminator.
    EXPECT_EQ(DecodeSetupHeader(block).ProductName, std::string(31, 'P'));
    // Overwrites all 32 bytes of the field, terminator included.
    std::fill_n(block.begin() + 260, 32, 'Q');
    EXPECT_EQ(DecodeSetupHeader(block).ProductName, std::string(32, 'Q'));
}

// FindPackageEnd returns the offset just past the last marker in the source, or nullopt when there
// is none.
TEST(SetupPackage, EndScanFindsTheLastMarker) {
    const Bytes file = SetupFileBytes(kProgramPart, SampleSetupSpec());
    struct Case {
        const char* what;
        Bytes bytes;
        std::optional<uint64_t> end;
    };
    Bytes uninstaller = file;
    // Writes the uninstall marker over the last 10 bytes, where the install marker was.
    std::copy(kUninstallMarker.begin(), kUninstallMarker.end(), uninstaller.end() - 10);
    Bytes signed_ = file;
    // 5000 bytes after the marker, like an appended signature, must not move the end.
    signed_.insert(signed_.end(), 5000, 0x5A);
    // Extra bytes that put the marker across the border of the scan's 64 KiB blocks.
    Bytes straddling = file;
    // With 65531 bytes after it, the 10-byte marker spans the 65541st to 65532nd bytes from the
    // end, across the 64 KiB mark counted from the end.
    straddling.insert(straddling.end(), 65536 - 5, 0x00);
    const Case cases[] = {
        {"ends in its marker", file, file.size()},
        {"uninstaller marker", uninstaller, file.size()},
        {"extra bytes after the marker", signed_, file.size()},
        {"marker across a block border", straddling, file.size()},
        {"no marker", kProgramPart, std::nullopt},
        {"shorter than a marker", BytesOf("RERU"), std::nullopt},
    };
    for (const Case& c : cases) {
        // c.what names the failing case.
        EXPECT_EQ(FindPackageEnd(MemorySetupSource(c.bytes)), c.end) << c.what;
    }
}

// Reads as an installer a file that has extra bytes after its marker. The texts must match the
// spec, and the two sizes must split off the program part and the screensaver.
TEST(SetupPackage, ReadsTheTextsAndTheRole) {
    Bytes file = SetupFileBytes(kProgramPart, SampleSetupSpec(), BytesOf("trailing signature"));
    std::optional<SetupPackage> package = ReadSetupPackage(MemorySetupSource(file), -1);
    ASSERT_TRUE(package);
    EXPECT_EQ(package->role, SetupRole::Install);
    EXPECT_EQ(package->readme, SampleSetupSpec().readme);
    EXPECT_EQ(package->license, SampleSetupSpec().license);
    EXPECT_EQ(package->language, SampleSetupSpec().language);
    EXPECT_EQ(package->ProgramPartSize(), kProgramPart.size());
    EXPECT_EQ(package->ScreensaverSize(), SampleSetupSpec().screensaver.size());
}

// Damaged files are refused as a whole; none of them may be read out of bounds.
TEST(SetupPackage, DamagedFilesAreCorrupted) {
    const Bytes good = SetupFileBytes(kProgramPart, SampleSetupSpec());
    // header is where the trailer starts. with() overwrites one of its integers: per the case
    // names, 0 is PackageSize, 400 the text block size and 412 the language size.
    const size_t header = good.size() - kSetupTrailerSize;
    auto with = [&](size_t offset, int32_t value) {
        Bytes bytes = good;
        StoreInt32(bytes, header + offset, value);
        return bytes;
    };
    auto uninstaller = [&](Bytes bytes) {
        std::copy(kUninstallMarker.begin(), kUninstallMarker.end(), bytes.end() - 10);
        return bytes;
    };
    // An uninstaller whose first signature byte is changed, which must be refused.
    Bytes badSignature = uninstaller(good);
    badSignature[header + 920] = 'X';
    Bytes otherMarker = good;
    // A 10-byte tail that matches neither marker.
    std::copy_n("Whatever!!", 10, otherMarker.end() - 10);
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"no marker anywhere", kProgramPart},
        {"only a marker", BytesOf("RERUzu.sig")},
        {"another marker", otherMarker},
        {"uninstaller with a damaged signature", badSignature},
        {"negative text block", with(400, -5)},
        {"text block larger than the file", with(400, 0x7fffffff)},
        {"texts beyond their block", with(412, 1000)},
        {"negative language", with(412, -1)},
        {"package larger than the file", with(0, 0x7fffffff)},
        {"package smaller than its texts", with(0, 10)},
    };
    // Each damaged file must give nullopt instead of a package with out-of-range sizes.
    for (const auto& c : cases) {
        EXPECT_FALSE(ReadSetupPackage(MemorySetupSource(c.bytes), -1)) << c.what;
    }
    // The uninstaller does not use PackageSize, so only the installer checks it.
    EXPECT_TRUE(ReadSetupPackage(MemorySetupSource(uninstaller(with(0, 0x7fffffff))), -1));
    // The unmodified uninstaller reads as well.
    EXPECT_TRUE(ReadSetupPackage(MemorySetupSource(uninstaller(good)), -1));
}

// ApplyFileNameRule changes only the name after the last backslash, and only for the os values 5,
// 6 and 7 here; 4 and -1 leave it alone. Spaces and inner dots become underscores and the stem is
// cut to 8 characters, so "Ocean Waves.scr" becomes "Ocean_Wa.scr" and "my.sea.scr" becomes
// "my_sea.scr".
TEST(SetupPackage, FileNameRuleAppliesFromWindows2000On) {
    const struct {
        const char* name;
        int32_t os;
        const char* expected;
    } cases[] = {
        {"Ocean Waves.scr", 5, "Ocean_Wa.scr"},
        {"Ocean Waves.scr", 7, "Ocean_Wa.scr"},
        {"sea.scr", 6, "sea.scr"},
        {"my.sea.scr", 6, "my_sea.scr"},
        {"C:\\Dir Name\\Ocean Waves.scr", 6, "C:\\Dir Name\\Ocean_Wa.scr"},
        {"Ocean Waves.scr", 4, "Ocean Waves.scr"},
        {"Ocean Waves.scr", -1, "Ocean Waves.scr"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ApplyFileNameRule(c.name, c.os), c.expected) << c.name << " " << c.os;
    }
}

// -silent is matched in any case and with surrounding spaces, and the next argument becomes the
// folder. -delfile is matched only in lower case and only with a following path. A word without
// the dash is ignored.
TEST(SetupPackage, ArgumentsChooseTheRole) {
    const struct {
        std::vector<std::string> arguments;
        bool cleanup;
        bool silent;
        const char* folder;
    } cases[] = {
        {{}, false, false, ""},
        {{"  -SILENT  "}, false, true, ""},
        {{"-Silent", "/opt/x"}, false, true, "/opt/x"},
        {{"-delfile", "/tmp/u"}, true, false, ""},
        {{"-DELFILE", "/tmp/u"}, false, false, ""},
        {{"-delfile"}, false, false, ""},
        {{"silent"}, false, false, ""},
    };
    for (const auto& c : cases) {
        SetupArguments parsed = ParseSetupArguments(c.arguments);
        EXPECT_EQ(parsed.cleanup, c.cleanup);
        EXPECT_EQ(parsed.silent, c.silent);
        EXPECT_EQ(parsed.folder, c.folder);
    }
}

// A setup file in a temporary folder with a headless shell, an in-memory registry and
// recorded message boxes.
class SetupSessionTest : public ::testing::Test {
  protected:
    // shell_ gets the program path and the temporary folder; temp_ is declared first, so it exists
    // when shell_ is built.
    SetupSessionTest() : shell_(temp_.File("setup.exe"), temp_.Path().string()) {}

    // Writes a setup file under the given name, reads it back as a package and opens a session on
    // it.
    SetupSession Session(const sspack::SetupSpec& spec, bool silent = false,
                         const std::string& program = "setup.exe") {
        WriteFile(temp_.File(program), SetupFileBytes(kProgramPart, spec));
        std::optional<SetupPackage> package =
            ReadSetupPackage(FileSetupSource(temp_.File(program)), -1);
        EXPECT_TRUE(package);
        return SetupSession(Services(), temp_.File(program), *package, silent);
    }

    SetupServices Services() {
        // The sleep callback only adds the milliseconds to slept_, so waits cost no time and their
        // total can be checked.
        return SetupServices{shell_, registry_, dialogs_, [this](int32_t ms) { slept_ += ms; }};
    }

    // Returns one value's stored bytes, or nullopt when the key or the value is missing.
    std::optional<std::string> Value(RegistryRoot root, const std::string& path,
                                     const std::string& name) {
        auto key = registry_.Open(root, path, KeyAccess::ReadOnly);
        if (!key) {
            return std::nullopt;
        }
        auto value = key->Get(name);
        return value ? std::optional(value->bytes) : std::nullopt;
    }

    TempFolder temp_;
    HeadlessShell shell_;
    MemoryRegistryStore store_;
    StoredRegistry registry_{store_};
    HeadlessDialogs dialogs_;
    int32_t slept_ = 0;
};

// "<Program Files>" and " <Windows> " (trimmed) become shell folders, backslashes turn into
// slashes and a trailing separator is added. An unknown name such as "<windows>" is kept as a
// literal folder, and "/opt/" with "/Sea/" joins with single slashes.
TEST_F(SetupSessionTest, DefaultFolderMapsTheSystemFolders) {
    const std::string programFiles = shell_.Folder(SpecialFolder::ProgramFiles).value();
    const std::string appData = shell_.Folder(SpecialFolder::ApplicationData).value();
    const struct {
        const char* base;
        const char* sub;
        std::string expected;
    } cases[] = {
        {"<Program Files>", "\\Sea Shells\\", programFiles + "Sea Shells/"},
        {" <Windows> ", "", appData},
        {"<windows>", "x", "<windows>/x/"},  // the names are case-sensitive
        {"/opt/", "/Sea/", "/opt/Sea/"},
    };
    for (const auto& c : cases) {
        sspack::SetupSpec spec = SampleSetupSpec();
        spec.header.BaseFolder = c.base;
        spec.header.SubFolder = c.sub;
        EXPECT_EQ(Session(spec).DefaultFolder(), c.expected) << c.base;
    }
}

// Runs a full install through the session and checks files, uninstaller, progress, uninstall
// entry, screensaver registration and shortcuts.
TEST_F(SetupSessionTest, InstallWritesEveryFileEntryAndShortcut) {
    SetupSession session = Session(SampleSetupSpec());
    std::string folder = temp_.File("Install/Sea");  // without a trailing separator
    std::vector<int32_t> progress;
    ASSERT_EQ(session.Install(folder, [&](int32_t p) { progress.push_back(p); }),
              InstallOutcome::Done);
    // Install takes the folder by reference and appends the trailing separator.
    EXPECT_EQ(folder, temp_.File("Install/Sea") + "/");
    EXPECT_TRUE(dialogs_.Messages().empty());

    EXPECT_EQ(ReadFile(folder + "Sea.scr"), SampleSetupSpec().screensaver);
    EXPECT_EQ(Text(ReadFile(folder + "Sea Readme.txt")), "Sea read-me\r\nsecond line\r\n");
    // The language section translates "Uninstall": the uninstaller's name follows it.
    const std::string uninstaller = folder + "deinstallieren Sea.exe";
    Bytes written = ReadFile(uninstaller);
    // The uninstaller is itself a package: it has the same program part, its marker switches the
    // role, and its header holds the screensaver's absolute path.
    std::optional<SetupPackage> copy = ReadSetupPackage(MemorySetupSource(written), -1);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->role, SetupRole::Uninstall);
    EXPECT_EQ(copy->header.ScreensaverFile, folder + "Sea.scr");
    EXPECT_EQ(copy->language, SampleSetupSpec().language);
    EXPECT_TRUE(std::equal(kProgramPart.begin(), kProgramPart.end(), written.begin()));
    // Its size shows it holds the program part, the text block and the trailer, but no screensaver
    // bytes.
    EXPECT_EQ(written.size(), kProgramPart.size() + copy->header.TextBlockSize + kSetupTrailerSize);

    // Three chunks of at most 100,001 bytes, each measured as a share of the whole setup file.
    const double fileSize = static_cast<double>(fs::file_size(temp_.File("setup.exe")));
    const double start = static_cast<double>(kProgramPart.size());
    EXPECT_EQ(progress, (std::vector<int32_t>{
                            static_cast<int32_t>(std::lround(100 * (start + 100001) / fileSize)),
                            static_cast<int32_t>(std::lround(100 * (start + 200002) / fileSize)),
                            static_cast<int32_t>(std::lround(100 * (start + 250000) / fileSize))}));

    EXPECT_EQ(Value(RegistryRoot::LocalMachine, std::string(kUninstallKeyBase) + "Sea",
                    "UninstallString"),
              "\"" + uninstaller + "\"");
    EXPECT_EQ(
        Value(RegistryRoot::LocalMachine, std::string(kUninstallKeyBase) + "Sea", "DisplayName"),
        "Sea");
    // The list of installed programs: an unattended removal, the icon, the size of the three
    // files in kilobytes rounded up, and neither change nor repair.
    auto entry = registry_.Open(RegistryRoot::LocalMachine, std::string(kUninstallKeyBase) + "Sea",
                                KeyAccess::ReadOnly);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Get("QuietUninstallString"),
              RegistryValue::String("\"" + uninstaller + "\" -silent"));
    EXPECT_EQ(entry->Get("DisplayIcon"), RegistryValue::String(folder + "Sea.scr"));
    // EstimatedSize is (installed + 1023) / 1024, so 1025 bytes give 2.
    const uint64_t installed = fs::file_size(folder + "Sea.scr") +
                               fs::file_size(folder + "Sea Readme.txt") +
                               fs::file_size(uninstaller);
    EXPECT_EQ(entry->Get("EstimatedSize"),
              RegistryValue::Dword(static_cast<uint32_t>((installed + 1023) / 1024)));
    EXPECT_EQ(entry->Get("NoModify"), RegistryValue::Dword(1));
    EXPECT_EQ(entry->Get("NoRepair"), RegistryValue::Dword(1));
    // HeadlessShell records each screensaver the session registers.
    EXPECT_EQ(shell_.InstalledScreensavers(), std::vector<std::string>{folder + "Sea.scr"});
    std::vector<std::string> names;
    for (const ShortcutSpec& shortcut : shell_.Shortcuts()) {
        names.push_back(fs::path(shortcut.shortcutPath).filename().string() + " -> " +
                        fs::path(shortcut.targetPath).filename().string());
    }
    // Four shortcuts in this order, with the preview link made twice, first and last.
    EXPECT_EQ(names, (std::vector<std::string>{"Preview Sea -> Sea.scr", "Readme -> Sea Readme.txt",
                                               "Deinstallieren Sea -> deinstallieren Sea.exe",
                                               "Preview Sea -> Sea.scr"}));
}

// Each bad folder makes Install return ChooseFolder and leaves a message with the generic caption;
// no screensaver gets registered.
TEST_F(SetupSessionTest, FolderProblemsAreReportedAndSendBackToTheFolderPage) {
    SetupSession session = Session(SampleSetupSpec());
    WriteFile(temp_.File("plain-file"), std::string("x"));
    const struct {
        std::string folder;
        const char* message;
    } cases[] = {
        {"", "Invalid directory. Please select an existing directory."},
        {"relative/folder", "Invalid directory. Please select an existing directory."},
        {temp_.File("plain-file") + "/sub",
         "Unable to create the directory. Please select a different directory."},
    };
    for (const auto& c : cases) {
        std::string folder = c.folder;
        // A null progress callback is accepted.
        EXPECT_EQ(session.Install(folder, nullptr), InstallOutcome::ChooseFolder) << c.folder;
        ASSERT_FALSE(dialogs_.Messages().empty());
        EXPECT_EQ(dialogs_.Messages().back().text, c.message);
        EXPECT_EQ(dialogs_.Messages().back().caption, "Screensaver Setup");
    }
    EXPECT_TRUE(shell_.InstalledScreensavers().empty());
}

// When writing the uninstaller fails, Install returns Failed after removing the screensaver. The
// read-me written earlier stays, and no shortcut or uninstall entry is made.
TEST_F(SetupSessionTest, AFailedInstallationRemovesTheScreensaverAndMakesNoEntries) {
    SetupSession session = Session(SampleSetupSpec());
    std::string folder = temp_.File("Sea") + "/";
    // A folder where the uninstaller should go makes its writing fail.
    fs::create_directories(folder + "deinstallieren Sea.exe");
    EXPECT_EQ(session.Install(folder, nullptr), InstallOutcome::Failed);
    EXPECT_FALSE(fs::exists(folder + "Sea.scr"));
    EXPECT_TRUE(fs::exists(folder + "Sea Readme.txt"));
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].text,
              "There was an error installing Sea. Installation is not complete.");
    EXPECT_EQ(dialogs_.Messages()[0].caption, "Sea Setup");
    EXPECT_TRUE(shell_.Shortcuts().empty());
    EXPECT_FALSE(
        Value(RegistryRoot::LocalMachine, std::string(kUninstallKeyBase) + "Sea", "DisplayName"));
}

// Slashes in header names become underscores and ".." alone becomes "_", so no path built from
// them climbs above the chosen folder.
TEST_F(SetupSessionTest, ANameThatWouldLeaveTheFolderStaysInIt) {
    sspack::SetupSpec spec = SampleSetupSpec();
    spec.header.ProductName = "../../escape";
    spec.header.ScreensaverFile = "..";
    SetupSession session = Session(spec);
    std::string folder = temp_.File("In") + "/";
    // The outcome is not checked; only the resulting paths matter.
    session.Install(folder, nullptr);
    EXPECT_EQ(session.ReadmePath(folder), folder + ".._.._escape Readme.txt");
    EXPECT_EQ(session.ScreensaverPath(folder), folder + "_");
    for (const ShortcutSpec& shortcut : shell_.Shortcuts()) {
        EXPECT_EQ(shortcut.shortcutPath.find("/../"), std::string::npos) << shortcut.shortcutPath;
    }
}

// The expected wizard state after a step: page, Next caption and enabled state, Back visibility,
// and Cancel enabled state.
struct WizardStep {
    WizardPage page;
    const char* next;
    bool nextEnabled;
    bool backVisible;
    bool cancelEnabled;
};

// where labels each check, so a mismatch shows which step failed.
void ExpectState(const SetupWizard& wizard, const WizardStep& step, const char* where) {
    EXPECT_EQ(wizard.Page(), step.page) << where;
    EXPECT_EQ(wizard.NextButton().caption, step.next) << where;
    EXPECT_EQ(wizard.NextButton().enabled, step.nextEnabled) << where;
    EXPECT_EQ(wizard.BackButton().visible, step.backVisible) << where;
    EXPECT_EQ(wizard.CancelButton().enabled, step.cancelEnabled) << where;
}

// With a licence, the wizard starts on License with Next disabled until the licence is accepted.
// It goes on to Directory, installs on Next, shows the read-me and ends on Finished.
TEST_F(SetupSessionTest, WizardWithLicenceWalksItsPages) {
    SetupSession session = Session(SampleSetupSpec());
    SetupWizard wizard(session);
    EXPECT_EQ(wizard.Caption(), "Sea Setup");
    EXPECT_EQ(wizard.CancelButton().caption, "Abbrechen");  // the "Setup" section only
    EXPECT_EQ(wizard.Title(), "License Agreement");
    ExpectState(wizard, {WizardPage::License, "Next >", false, true, true}, "start");
    wizard.Next();  // disabled: nothing happens
    EXPECT_EQ(wizard.Page(), WizardPage::License);
    wizard.ChooseAccept(true);
    ExpectState(wizard, {WizardPage::License, "Next >", true, true, true}, "accepted");
    wizard.ChooseAccept(false);
    EXPECT_FALSE(wizard.NextButton().enabled);
    wizard.ChooseAccept(true);
    wizard.Next();
    ExpectState(wizard, {WizardPage::Directory, "Install", true, true, true}, "folder");
    EXPECT_EQ(wizard.Title(), "Select Destination Directory");
    wizard.Back();
    EXPECT_EQ(wizard.Page(), WizardPage::License);
    wizard.Next();

    wizard.SetFolder(temp_.File("Chosen"));
    std::vector<WizardPage> seen;
    // The callback records pages during the next step, which passes through Progress while
    // installing.
    wizard.SetOnChange([&] { seen.push_back(wizard.Page()); });
    wizard.Next();
    EXPECT_NE(std::find(seen.begin(), seen.end(), WizardPage::Progress), seen.end());
    ExpectState(wizard, {WizardPage::Readme, "Next >", true, false, false}, "read-me");
    // The chosen folder is kept with the separator that Install added.
    EXPECT_EQ(wizard.Folder(), temp_.File("Chosen") + "/");
    EXPECT_TRUE(fs::exists(temp_.File("Chosen/Sea.scr")));
    wizard.Next();
    ExpectState(wizard, {WizardPage::Finished, "Finish", true, false, false}, "finish");
    wizard.Cancel();  // disabled from the progress page on
    EXPECT_FALSE(wizard.Closed());
    wizard.Next();
    // Next on Finished closes the wizard with exit status 0.
    EXPECT_TRUE(wizard.Closed());
    EXPECT_EQ(wizard.ExitStatus(), 0);
}

TEST_F(SetupSessionTest, WizardBackFromReadyLandsOnTheLicence) {
    SetupSession session = Session(SampleSetupSpec());
    SetupWizard wizard(session);
    wizard.ChooseAccept(true);
    wizard.Next();
    ASSERT_EQ(wizard.Page(), WizardPage::Directory);
    wizard.Back();
    wizard.Next();
    // Ready is reached only from the licence with SkipFolderPage; Back from it skips the
    // folder page even when that was seen before.
    sspack::SetupSpec skip = SampleSetupSpec();
    skip.header.SkipFolderPage = true;
    // A separate program name keeps the first setup file intact.
    SetupSession skipSession = Session(skip, false, "skip.exe");
    SetupWizard skipWizard(skipSession);
    skipWizard.ChooseAccept(true);
    skipWizard.Next();
    ExpectState(skipWizard, {WizardPage::Ready, "Install", true, true, true}, "ready");
    skipWizard.Back();
    EXPECT_EQ(skipWizard.Page(), WizardPage::License);
}

// Without licence and read-me, the wizard starts on Directory, or on Ready with SkipFolderPage.
// Back stays hidden and does nothing.
TEST_F(SetupSessionTest, WizardWithoutLicenceNeverShowsBack) {
    const struct {
        bool skip;
        WizardPage start;
    } cases[] = {{false, WizardPage::Directory}, {true, WizardPage::Ready}};
    for (const auto& c : cases) {
        sspack::SetupSpec spec = SampleSetupSpec();
        spec.license.clear();
        spec.readme.clear();
        spec.header.SkipFolderPage = c.skip;
        SetupSession session = Session(spec);
        SetupWizard wizard(session);
        ExpectState(wizard, {c.start, "Install", true, false, true}, "start");
        wizard.Back();
        EXPECT_EQ(wizard.Page(), c.start);
        wizard.SetFolder("");
        wizard.Next();
        // An empty folder is reported and leads to the folder page; Cancel stays disabled
        // as the progress page left it.
        ExpectState(wizard, {WizardPage::Directory, "Install", true, false, false}, "empty");
        EXPECT_EQ(dialogs_.Messages().back().text,
                  "Invalid directory. Please select an existing directory.");
        wizard.SetFolder(temp_.File(c.skip ? "skip" : "noskip"));
        wizard.Next();
        // Without a read-me the wizard ends on the finish page, and writes no read-me.
        EXPECT_EQ(wizard.Page(), WizardPage::Finished);
        EXPECT_FALSE(
            fs::exists(temp_.File(c.skip ? "skip/Sea Readme.txt" : "noskip/Sea Readme.txt")));
    }
}

// Browse takes the dialog's folder only when one is chosen; nullopt keeps the current folder.
// OpenLink passes the sample spec's link address to the shell once.
TEST_F(SetupSessionTest, BrowseReplacesTheFolderOnlyWhenChosen) {
    SetupSession session = Session(SampleSetupSpec());
    SetupWizard wizard(session);
    const std::string before = wizard.Folder();
    dialogs_.SetChosenFolder(std::nullopt);
    wizard.Browse();
    EXPECT_EQ(wizard.Folder(), before);
    dialogs_.SetChosenFolder("/chosen/folder");
    wizard.Browse();
    EXPECT_EQ(wizard.Folder(), "/chosen/folder");
    wizard.OpenLink();
    EXPECT_EQ(shell_.OpenedAddresses(), std::vector<std::string>{"https://example.org/sea"});
}

// Answering No to the confirmation makes Uninstall return false. The only message is the question,
// whose caption joins the product name and the translated word, and nothing is removed or started.
TEST_F(SetupSessionTest, UninstallAskedNoChangesNothing) {
    SetupSession session = Session(SampleSetupSpec());
    std::string folder = temp_.File("Sea") + "/";
    ASSERT_EQ(session.Install(folder, nullptr), InstallOutcome::Done);
    // The shell reports the uninstaller as the running program, as it would when the installed
    // uninstaller runs.
    shell_.SetProgramPath(folder + "deinstallieren Sea.exe");
    std::optional<SetupPackage> package =
        ReadSetupPackage(FileSetupSource(folder + "deinstallieren Sea.exe"), -1);
    ASSERT_TRUE(package);
    SetupSession uninstall(Services(), folder + "deinstallieren Sea.exe", *package, false);
    dialogs_.SetAnswer(MessageResult::No);
    EXPECT_FALSE(uninstall.Uninstall());
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].text,
              "Are you sure you want to remove Sea and its components?");
    EXPECT_EQ(dialogs_.Messages()[0].caption, "Sea Deinstallieren");
    EXPECT_TRUE(fs::exists(folder + "Sea.scr"));
    EXPECT_TRUE(
        Value(RegistryRoot::LocalMachine, std::string(kUninstallKeyBase) + "Sea", "DisplayName"));
    EXPECT_TRUE(shell_.Processes().empty());
}

// Uninstall removes the files, the values and the PlayList subkey, but keeps the Updates subkey.
// It deletes the uninstall entry and starts exactly one cleanup copy.
TEST_F(SetupSessionTest, UninstallClearsTheSettingsKeyAndStartsTheCleanupCopy) {
    SetupSession session = Session(SampleSetupSpec());
    std::string folder = temp_.File("Sea") + "/";
    ASSERT_EQ(session.Install(folder, nullptr), InstallOutcome::Done);
    {
        auto settings = registry_.Open(RegistryRoot::CurrentUser, "\\Software\\Glimmerbox\\Sea",
                                       KeyAccess::CreateIfMissing);
        WriteInteger(*settings, "Seconds", 9);
        settings->Flush();
        auto playlist =
            registry_.Open(RegistryRoot::CurrentUser, "\\Software\\Glimmerbox\\Sea\\PlayList",
                           KeyAccess::CreateIfMissing);
        WriteString(*playlist, "1", "song.mp3");
        playlist->Flush();
        auto other =
            registry_.Open(RegistryRoot::CurrentUser, "\\Software\\Glimmerbox\\Sea\\Updates",
                           KeyAccess::CreateIfMissing);
        WriteString(*other, "1", "kept");
        other->Flush();
    }
    const std::string uninstallerPath = folder + "deinstallieren Sea.exe";
    std::optional<SetupPackage> package = ReadSetupPackage(FileSetupSource(uninstallerPath), -1);
    ASSERT_TRUE(package);
    SetupSession uninstall(Services(), uninstallerPath, *package, false);
    dialogs_.SetAnswer(MessageResult::Yes);
    EXPECT_TRUE(uninstall.Uninstall());
    EXPECT_FALSE(fs::exists(folder + "Sea.scr"));
    EXPECT_FALSE(fs::exists(folder + "Sea Readme.txt"));
    EXPECT_TRUE(fs::exists(uninstallerPath));  // the cleanup copy's job
    auto settings = registry_.Open(RegistryRoot::CurrentUser, "\\Software\\Glimmerbox\\Sea",
                                   KeyAccess::ReadOnly);
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->ValueNames().empty());
    EXPECT_EQ(settings->SubkeyNames(), std::vector<std::string>{"Updates"});
    EXPECT_FALSE(
        Value(RegistryRoot::LocalMachine, std::string(kUninstallKeyBase) + "Sea", "DisplayName"));

    ASSERT_EQ(shell_.Processes().size(), 1u);
    const ProcessSpec cleanup = shell_.Processes()[0];
    // The copy gets -delfile, the file to delete, and the caption and text of the final message.
    EXPECT_EQ(cleanup.arguments,
              (std::vector<std::string>{"-delfile", uninstallerPath, "Screensaver Setup",
                                        "Sea has been successfully removed from your computer."}));
    // The copy lies alone in a fresh folder that only the user can enter.
    fs::path copyFolder = fs::path(cleanup.programPath).parent_path();
    // The copy's folder sits directly in temp_/temp.
    EXPECT_EQ(copyFolder.parent_path(), fs::path(temp_.File("temp")));
    EXPECT_TRUE(copyFolder.filename().string().starts_with("glimmerbox-uninstall-"));
    // Masked with perms::all, owner_all alone means mode 0700.
    EXPECT_EQ(fs::status(copyFolder).permissions() & fs::perms::all, fs::perms::owner_all);
    // The copy is the uninstaller byte for byte.
    EXPECT_EQ(ReadFile(cleanup.programPath), ReadFile(uninstallerPath));
}

// The cleanup role deletes the named file and schedules its own program for removal at restart,
// since that program runs from a glimmerbox-uninstall- folder. It then shows the given caption and
// text.
TEST_F(SetupSessionTest, CleanupRoleDeletesAndReports) {
    const std::string copyFolder = temp_.File("glimmerbox-uninstall-7");
    fs::create_directories(copyFolder);
    shell_.SetProgramPath(copyFolder + "/DIRErivodauninst1.exe");
    WriteFile(temp_.File("uninstaller.exe"), std::string("u"));
    EXPECT_EQ(RunCleanupRole({"-delfile", temp_.File("uninstaller.exe"), "T", "M"}, Services()), 0);
    EXPECT_FALSE(fs::exists(temp_.File("uninstaller.exe")));
    EXPECT_EQ(shell_.DeletedAtRestart(),
              std::vector<std::string>{copyFolder + "/DIRErivodauninst1.exe"});
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].caption, "T");
    EXPECT_EQ(dialogs_.Messages()[0].text, "M");
    // slept_ stays 0 because the file was gone on the first try.
    EXPECT_EQ(slept_, 0);

    // A missing file ends at once, without a message when there are only two arguments.
    EXPECT_EQ(RunCleanupRole({"-delfile", temp_.File("missing.exe")}, Services()), 0);
    EXPECT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(slept_, 0);
}

TEST_F(SetupSessionTest, CleanupRoleGivesUpAndSparesAProgramStartedByHand) {
    // A folder is never deleted, so the role waits until its limit and then ends.
    fs::create_directories(temp_.File("stays"));
    // A slept_ of 60000 is the total wait, one minute, before the role gives up.
    EXPECT_EQ(RunCleanupRole({"-delfile", temp_.File("stays")}, Services()), 0);
    EXPECT_TRUE(fs::exists(temp_.File("stays")));
    EXPECT_EQ(slept_, 60000);
    // The program outside a cleanup folder (a setup started with -delfile by hand) stays.
    EXPECT_TRUE(shell_.DeletedAtRestart().empty());
}

// A file without a marker makes RunSetupProgram return 1. Without -silent an error box reports it;
// with -silent nothing is shown.
TEST_F(SetupSessionTest, ProgramReportsCorruptionUnlessSilent) {
    WriteFile(temp_.File("broken.exe"), kProgramPart);
    const struct {
        std::vector<std::string> arguments;
        size_t messages;
    } cases[] = {{{}, 1}, {{" -silent "}, 0}};
    for (const auto& c : cases) {
        HeadlessDialogs dialogs;
        // Fresh dialogs for each case keep the message counts apart, and the sleep callback
        // ignores its argument.
        SetupEnvironment environment{SetupServices{shell_, registry_, dialogs, [](int32_t) {}},
                                     temp_.File("broken.exe"), -1, nullptr};
        EXPECT_EQ(RunSetupProgram(c.arguments, environment), 1);
        ASSERT_EQ(dialogs.Messages().size(), c.messages);
        if (c.messages) {
            EXPECT_EQ(dialogs.Messages()[0].text, "The file is corrupted. Setup can not continue.");
            EXPECT_EQ(dialogs.Messages()[0].icon, MessageIcon::Error);
        }
    }
    EXPECT_TRUE(shell_.InstalledScreensavers().empty());
}

TEST_F(SetupSessionTest, SilentInstallTakesTheFolderArgumentAndSkipsTheLicence) {
    WriteFile(temp_.File("setup.exe"), SetupFileBytes(kProgramPart, SampleSetupSpec()));
    SetupEnvironment environment{Services(), temp_.File("setup.exe"), -1, nullptr};
    // Upper-case -SILENT with a folder installs without the licence page or any message.
    EXPECT_EQ(RunSetupProgram({"-SILENT", temp_.File("Target")}, environment), 0);
    EXPECT_TRUE(fs::exists(temp_.File("Target/Sea.scr")));
    EXPECT_TRUE(dialogs_.Messages().empty());
}

// Installs silently, then runs the stored QuietUninstallString through RunSetupProgram as the
// uninstaller.
TEST_F(SetupSessionTest, TheQuietUninstallCommandRemovesWithoutAskingOrReporting) {
    WriteFile(temp_.File("setup.exe"), SetupFileBytes(kProgramPart, SampleSetupSpec()));
    SetupEnvironment install{Services(), temp_.File("setup.exe"), -1, nullptr};
    ASSERT_EQ(RunSetupProgram({"-silent", temp_.File("Target")}, install), 0);
    const std::string uninstaller = temp_.File("Target/deinstallieren Sea.exe");
    const std::string quiet = *Value(
        RegistryRoot::LocalMachine, std::string(kUninstallKeyBase) + "Sea", "QuietUninstallString");
    // The command is the quoted uninstaller and its arguments.
    ASSERT_TRUE(quiet.starts_with("\"" + uninstaller + "\" "));
    // Skipping the path, its two quotes and the space leaves the rest, here "-silent", as one
    // argument.
    const std::vector<std::string> arguments = {quiet.substr(uninstaller.size() + 3)};

    shell_.SetProgramPath(uninstaller);
    SetupEnvironment uninstall{Services(), uninstaller, -1, nullptr};
    EXPECT_EQ(RunSetupProgram(arguments, uninstall), 0);
    EXPECT_TRUE(dialogs_.Messages().empty());
    EXPECT_FALSE(fs::exists(temp_.File("Target/Sea.scr")));
    EXPECT_FALSE(
        Value(RegistryRoot::LocalMachine, std::string(kUninstallKeyBase) + "Sea", "DisplayName"));
    ASSERT_EQ(shell_.Processes().size(), 1u);
    // No title and message: the cleanup copy reports nothing either.
    EXPECT_EQ(shell_.Processes()[0].arguments, (std::vector<std::string>{"-delfile", uninstaller}));
}

}  // namespace
}  // namespace glimmerbox
