#pragma once
// What the installer, the uninstaller and the wizard share once start-up has read the package:
// the platform services, the header and texts, the loaded "Setup" translations and whether the
// program runs silent. The installation and the uninstallation are operations of the session;
// the wizard only decides when they run and shows their outcome.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/TranslationTable.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "setup/SetupPackage.h"

namespace glimmerbox {

constexpr std::string_view kSetupApplicationTitle = "Screensaver Setup";
constexpr std::string_view kCorruptedMessage = "The file is corrupted. Setup can not continue.";
// The registry keys the installation writes and the uninstaller clears, each followed by the
// product name.
constexpr std::string_view kUninstallKeyBase =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr std::string_view kSettingsKeyBase = "\\Software\\Glimmerbox\\";
constexpr size_t kCopyChunk = 100001;
// What the uninstaller needs on its command line to remove without asking, as the system's list
// of installed programs starts it for an unattended removal.
constexpr std::string_view kQuietUninstallArgument = "-silent";

struct SetupServices {
    Shell& shell;
    Registry& registry;
    Dialogs& dialogs;
    // Waits between the cleanup role's attempts; tests pass one that only counts.
    std::function<void(int32_t milliseconds)> sleep;
};

enum class InstallOutcome {
    Done,          // everything written; the wizard goes on to the read-me or finish page
    ChooseFolder,  // a folder problem was reported; the wizard returns to the folder page
    Failed,        // the installation broke off and was reported; the program ends
};

// Progress of the copy: the share of the setup file read so far, 0 to 100, after each chunk,
// with the chance to keep the window alive.
using InstallProgress = std::function<void(int32_t percent)>;

class SetupSession {
  public:
    SetupSession(SetupServices services, std::string programPath, SetupPackage package,
                 bool silent);

    const SetupPackage& Package() const { return package_; }
    const SetupHeader& Header() const { return package_.header; }
    bool Silent() const { return silent_; }
    std::string Translate(std::string_view text) const { return translations_.Translate(text); }

    // "<Windows>" and "<Program Files>" become the per-user folders of the platform.
    std::string DefaultFolder();

    // The installation from the chosen folder on. `folder` is the wizard's edit box: it gets
    // its trailing separator here, as the user sees.
    InstallOutcome Install(std::string& folder, const InstallProgress& progress);

    // Installed names for a folder that ends in a separator.
    std::string ScreensaverPath(const std::string& folder) const;
    std::string ReadmePath(const std::string& folder) const;
    std::string UninstallerPath(const std::string& folder) const;

    // The uninstall role: asks unless silent, then removes what the installation made.
    // Returns false when the user said No.
    bool Uninstall();

    // A message box with an error icon; nothing when silent.
    void ShowError(std::string_view caption, std::string_view text);
    std::string WindowCaption() const;

    Shell& ShellService() { return services_.shell; }
    Dialogs& DialogService() { return services_.dialogs; }

  private:
    bool CopyEmbeddedScreensaver(const std::string& target, const InstallProgress& progress);
    bool WriteUninstaller(const std::string& target, const std::string& screensaverPath);
    void WriteUninstallEntry(const std::string& screensaverPath, const std::string& readmePath,
                             const std::string& uninstallerPath);
    void CreateShortcuts(const std::string& screensaverPath, const std::string& readmePath,
                         const std::string& uninstallerPath);
    void ClearSettingsKey();
    void StartCleanupCopy();

    SetupServices services_;
    std::string programPath_;
    SetupPackage package_;
    bool silent_;
    TranslationTable translations_;
};

// The cleanup role: deletes the file named by the second argument once the uninstaller that
// started it has ended, then its own copy. Returns the exit status.
int RunCleanupRole(const std::vector<std::string>& arguments, SetupServices services);

// A name made safe to stand as one component of a path: separators and zero bytes become "_",
// and "." or ".." as a whole become "_".
std::string SafeFileName(std::string_view name);

}  // namespace glimmerbox
