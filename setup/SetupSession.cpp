/*
 * Carries out the installation and builds the uninstaller for a package already read from the
 * program's own file. Install checks the chosen folder, then writes the screensaver copied out of
 * the program file, the read-me when there is one, and an uninstaller. Only once these are written
 * does it register the screensaver, the uninstall entry and the shortcuts. The uninstaller is the
 * program part and text block of this file followed by a header naming the installed screensaver
 * and the uninstall marker, so ReadSetupPackage gives it the uninstall role. Names taken from
 * header texts pass through SafeFileName so each stays one path component.
 */
#include "setup/SetupSession.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "common/TextUtil.h"

namespace glimmerbox {

namespace fs = std::filesystem;

namespace {

constexpr char kSeparator = static_cast<char>(fs::path::preferred_separator);

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Folder texts of a package are written with the Windows separator; on other systems they
// take the system's own.
std::string NativeSeparators(std::string text) {
    for (char& c : text) {
        if (IsSeparator(c)) {
            c = kSeparator;
        }
    }
    return text;
}

// An empty folder becomes just the separator.
std::string WithSeparator(std::string folder) {
    if (folder.empty() || !IsSeparator(folder.back())) {
        folder += kSeparator;
    }
    return folder;
}

std::string WithoutSeparator(std::string folder) {
    // Stops at one character, so a root "/" is kept.
    while (folder.size() > 1 && IsSeparator(folder.back())) {
        folder.pop_back();
    }
    return folder;
}

std::string ChangeExtension(const std::string& name, std::string_view extension) {
    // Only the last dot counts; a name without one gets the extension appended.
    size_t dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + std::string(extension);
}

// Adds execute permission for owner, group and others; an error is ignored.
void MakeExecutable(const std::string& path) {
    std::error_code error;
    fs::permissions(path, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, error);
}

// The stream is checked only after the last write, which suffices because a failed stream stays
// failed.
bool CopyRange(const SetupSource& source, uint64_t start, uint64_t length, std::ostream& out) {
    std::vector<uint8_t> buffer(kCopyChunk);
    for (uint64_t done = 0; done < length;) {
        size_t chunk = static_cast<size_t>(std::min<uint64_t>(kCopyChunk, length - done));
        if (!source.Read(start + done, std::span(buffer).first(chunk))) {
            return false;
        }
        out.write(reinterpret_cast<const char*>(buffer.data()),
                  static_cast<std::streamsize>(chunk));
        done += chunk;
    }
    return static_cast<bool>(out);
}

}  // namespace

std::string SafeFileName(std::string_view name) {
    std::string safe(name);
    for (char& c : safe) {
        if (IsSeparator(c) || c == '\0') {
            c = '_';
        }
    }
    if (safe == "." || safe == "..") {
        safe = "_";
    }
    return safe;
}

SetupSession::SetupSession(SetupServices services, std::string programPath, SetupPackage package,
                           bool silent)
    : services_(std::move(services)),
      programPath_(std::move(programPath)),
      package_(std::move(package)),
      silent_(silent) {
    // The translations are loaded once from the package's language text; every later Translate
    // call uses them.
    translations_.Load(package_.language, std::string_view("Setup"));
}

std::string SetupSession::WindowCaption() const {
    return Header().ProductName + " " + Translate("Setup");
}

void SetupSession::ShowError(std::string_view caption, std::string_view text) {
    if (!silent_) {
        services_.dialogs.ShowMessage(caption, text, MessageIcon::Error, MessageButtons::Ok);
    }
}

// Example on a system using "/": BaseFolder "<Program Files>\" and SubFolder "\Star Saver\" join
// to "<Program Files>/Star Saver/", which becomes "/home/u/apps/Star Saver/" when the ProgramFiles
// folder is "/home/u/apps/".
std::string SetupSession::DefaultFolder() {
    std::string base = WithSeparator(NativeSeparators(Trim(Header().BaseFolder)));
    std::string sub = NativeSeparators(Trim(Header().SubFolder));
    // One separator is stripped from each end of the subfolder, so it joins the base, which ends
    // in one, without doubling.
    if (!sub.empty() && IsSeparator(sub.front())) {
        sub.erase(0, 1);
    }
    if (!sub.empty() && IsSeparator(sub.back())) {
        sub.pop_back();
    }
    std::string folder = WithSeparator(Trim(base + sub));
    // The per-user stand-ins for the system folders, so that no installation needs root.
    std::string windows =
        WithoutSeparator(services_.shell.Folder(SpecialFolder::ApplicationData).value_or(""));
    std::string programFiles =
        WithoutSeparator(services_.shell.Folder(SpecialFolder::ProgramFiles).value_or(""));
    folder = ReplaceAll(folder, "<Windows>", windows);
    return ReplaceAll(folder, "<Program Files>", programFiles);
}

// Only the name part of the header's file is kept, so its folder never decides where the
// screensaver goes.
std::string SetupSession::ScreensaverPath(const std::string& folder) const {
    return folder + SafeFileName(NamePart(Header().ScreensaverFile));
}

std::string SetupSession::ReadmePath(const std::string& folder) const {
    return folder + SafeFileName(Header().ProductName + " " + Translate("Readme") + ".txt");
}

// With "Uninstall" untranslated and a screensaver "My_Saver.scr", this gives "uninstall
// My_Saver.exe".
std::string SetupSession::UninstallerPath(const std::string& folder) const {
    std::string name =
        AsciiLower(Translate("Uninstall")) + " " + SafeFileName(NamePart(Header().ScreensaverFile));
    return folder + SafeFileName(ChangeExtension(name, ".exe"));
}

InstallOutcome SetupSession::Install(std::string& folder, const InstallProgress& progress) {
    std::error_code error;
    // A relative folder would depend on where the program happened to be started.
    const bool absolute = fs::path(folder).is_absolute();
    // Folders are created only for a non-empty absolute path; anything else is refused below
    // without touching the disk.
    if (!folder.empty() && absolute) {
        fs::create_directories(folder, error);
        if (error) {
            ShowError(kSetupApplicationTitle,
                      Translate("Unable to create the directory. Please select a different "
                                "directory."));
            return InstallOutcome::ChooseFolder;
        }
    }
    if (folder.empty() || !absolute || !fs::is_directory(folder, error)) {
        ShowError(kSetupApplicationTitle,
                  Translate("Invalid directory. Please select an existing directory."));
        return InstallOutcome::ChooseFolder;
    }
    // This changes the caller's text too.
    folder = WithSeparator(folder);
    const std::string screensaverPath = ScreensaverPath(folder);
    {
        // Opening with truncation proves the folder is writable before anything is copied; it also
        // empties an existing file of that name.
        std::ofstream probe(screensaverPath, std::ios::binary | std::ios::trunc);
        if (!probe) {
            ShowError(kSetupApplicationTitle,
                      Translate("Unable to copy the files. Access is denied. Please select a "
                                "different directory."));
            return InstallOutcome::ChooseFolder;
        }
    }

    const std::string readmePath = ReadmePath(folder);
    const std::string uninstallerPath = UninstallerPath(folder);
    bool written = CopyEmbeddedScreensaver(screensaverPath, progress);
    // Each line from SplitLines is written ended by CR LF.
    if (written && Header().ReadmeSize > 0) {
        std::ofstream out(readmePath, std::ios::binary | std::ios::trunc);
        for (const std::string& line : SplitLines(package_.readme)) {
            out << line << "\r\n";
        }
        // A read-me that could not be opened leaves the stream failed, so flush reports false.
        written = static_cast<bool>(out.flush());
    }
    written = written && WriteUninstaller(uninstallerPath, screensaverPath);
    if (!written) {
        // The read-me and the uninstaller stay; a half-copied screensaver must not.
        fs::remove(screensaverPath, error);
        ShowError(WindowCaption(),
                  ReplaceAll(Translate("There was an error installing %s. Installation is not "
                                       "complete."),
                             "%s", Header().ProductName));
        return InstallOutcome::Failed;
    }
    // The screensaver is handed to the desktop, and the entries that point at the installed
    // files are made, only once every file is in place.
    services_.shell.InstallScreensaver(screensaverPath);
    if (Header().AddUninstallEntry) {
        WriteUninstallEntry(screensaverPath, readmePath, uninstallerPath);
    }
    CreateShortcuts(screensaverPath, readmePath, uninstallerPath);
    return InstallOutcome::Done;
}

bool SetupSession::CopyEmbeddedScreensaver(const std::string& target,
                                           const InstallProgress& progress) {
    // The program file is opened again and must still be at least as long as when the package was
    // read.
    FileSetupSource source(programPath_);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!source.IsOpen() || !out || source.Size() < package_.packageEnd) {
        return false;
    }
    std::vector<uint8_t> buffer(kCopyChunk);
    const uint64_t start = package_.ScreensaverStart();
    const uint64_t length = package_.ScreensaverSize();
    for (uint64_t done = 0; done < length;) {
        size_t chunk = static_cast<size_t>(std::min<uint64_t>(kCopyChunk, length - done));
        if (!source.Read(start + done, std::span(buffer).first(chunk))) {
            return false;
        }
        out.write(reinterpret_cast<const char*>(buffer.data()),
                  static_cast<std::streamsize>(chunk));
        if (!out) {
            return false;
        }
        done += chunk;
        if (progress) {
            // The share is of the whole setup file, not the screensaver: with a 200000-byte
            // program part, a 297058-byte screensaver and a 500000-byte file, the first
            // 100001-byte chunk reports 60 and the last 99.
            double share =
                100.0 * static_cast<double>(start + done) / static_cast<double>(source.Size());
            progress(static_cast<int32_t>(std::lround(share)));
        }
    }
    // Closing flushes the buffer, so a write error can first show here.
    out.close();
    if (!out) {
        return false;
    }
    MakeExecutable(target);
    return true;
}

bool SetupSession::WriteUninstaller(const std::string& target, const std::string& screensaverPath) {
    // A copy, so the session's own header keeps the packaged file name.
    SetupHeader header = Header();
    header.ScreensaverFile = screensaverPath;
    // A path cut to fit the field would make the uninstaller delete another file.
    if (screensaverPath.size() >= 256) {
        return false;
    }
    FileSetupSource source(programPath_);
    if (!source.IsOpen() || source.Size() < package_.packageEnd) {
        return false;
    }
    {
        // The uninstaller holds the program part, the text block, the header and the marker, with
        // no screensaver. TextBlockSize is unchanged, so TextBlockStart from the uninstaller's own
        // end finds the block again. The kept PackageSize is checked by ReadSetupPackage only for
        // installers.
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (!out || !CopyRange(source, 0, package_.ProgramPartSize(), out) ||
            !CopyRange(source, package_.TextBlockStart(),
                       static_cast<uint64_t>(Header().TextBlockSize), out)) {
            return false;
        }
        // The header keeps the installer's signature, which ReadSetupPackage requires along with
        // the uninstall marker.
        std::array<uint8_t, kSetupHeaderSize> block = EncodeSetupHeader(header);
        out.write(reinterpret_cast<const char*>(block.data()), block.size());
        out.write(kUninstallMarker.data(), kUninstallMarker.size());
        out.close();
        if (!out) {
            return false;
        }
    }
    MakeExecutable(target);
    return true;
}

void SetupSession::WriteUninstallEntry(const std::string& screensaverPath,
                                       const std::string& readmePath,
                                       const std::string& uninstallerPath) {
    // Without a product name the key would be the base path itself, so no entry is made.
    if (Header().ProductName.empty()) {
        return;
    }
    // The list of installed programs shows the size in kilobytes, rounded up.
    uint64_t bytes = 0;
    for (const std::string* path : {&screensaverPath, &readmePath, &uninstallerPath}) {
        if (path == &readmePath && Header().ReadmeSize <= 0) {
            continue;  // a file of that name is the user's own
        }
        std::error_code error;
        uint64_t size = fs::file_size(*path, error);
        // A file whose size cannot be read adds nothing.
        bytes += error ? 0 : size;
    }
    // 2500 bytes in all give (2500 + 1023) / 1024 = 3; the cap keeps the count within the DWORD
    // value.
    const uint32_t kilobytes =
        static_cast<uint32_t>(std::min<uint64_t>((bytes + 1023) / 1024, UINT32_MAX));
    std::unique_ptr<RegistryKey> key = services_.registry.Open(
        RegistryRoot::LocalMachine, std::string(kUninstallKeyBase) + Header().ProductName,
        KeyAccess::CreateIfMissing);
    // When the key cannot be opened nothing is written, and the installation still counts as done.
    if (key) {
        WriteString(*key, "DisplayName", Header().ProductName);
        WriteString(*key, "UninstallString", "\"" + uninstallerPath + "\"");
        WriteString(*key, "QuietUninstallString",
                    "\"" + uninstallerPath + "\" " + std::string(kQuietUninstallArgument));
        WriteString(*key, "DisplayIcon", screensaverPath);
        key->Set("EstimatedSize", RegistryValue::Dword(kilobytes));
        // The entry offers removal only: the program has no change or repair mode.
        key->Set("NoModify", RegistryValue::Dword(1));
        key->Set("NoRepair", RegistryValue::Dword(1));
        key->Flush();
    }
}

void SetupSession::CreateShortcuts(const std::string& screensaverPath,
                                   const std::string& readmePath,
                                   const std::string& uninstallerPath) {
    const std::string product = Header().ProductName;
    // The preview shortcut has the same name in the start menu group and on the desktop.
    const std::string previewName = SafeFileName(Translate("Preview") + " " + product);
    // Started from a shortcut, the screensaver runs full screen.
    auto preview = [&](const std::string& folder) {
        return ShortcutSpec{folder + previewName, screensaverPath, "/s", "", previewName};
    };
    if (Header().AddStartMenuGroup) {
        std::optional<std::string> programs =
            services_.shell.Folder(SpecialFolder::StartMenuPrograms);
        if (programs) {
            std::string group = WithSeparator(*programs + SafeFileName(product));
            std::error_code error;
            // An error is ignored, and the results of the shortcut calls are not checked.
            fs::create_directories(group, error);
            services_.shell.CreateShortcut(preview(group));
            // The read-me shortcut appears only when a read-me was written.
            if (Header().ReadmeSize > 0) {
                std::string name = SafeFileName(Translate("Readme"));
                services_.shell.CreateShortcut(
                    ShortcutSpec{group + name, readmePath, "", "", name});
            }
            // The uninstall shortcut is made whether or not an uninstall entry was written.
            std::string name = SafeFileName(Translate("Uninstall") + " " + product);
            services_.shell.CreateShortcut(
                ShortcutSpec{group + name, uninstallerPath, "", "", name});
        }
    }
    if (Header().AddDesktopShortcut) {
        // The desktop folder is the user's; a missing one is not made for a shortcut.
        if (std::optional<std::string> desktop = services_.shell.Folder(SpecialFolder::Desktop)) {
            services_.shell.CreateShortcut(preview(*desktop));
        }
    }
}

}  // namespace glimmerbox
