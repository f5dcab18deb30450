// The uninstall and cleanup roles.

#include <filesystem>
#include <random>

#include "common/TextUtil.h"
#include "setup/SetupSession.h"

namespace glimmerbox {

namespace fs = std::filesystem;

namespace {

constexpr int32_t kCleanupPauseMs = 500;
constexpr int32_t kCleanupLimitMs = 60000;
// The cleanup copy's folder: made fresh for each uninstallation, so that no other user can
// have prepared a file or link under a name the uninstaller would write to.
constexpr std::string_view kCleanupFolderPrefix = "glimmerbox-uninstall-";

// Deletes a file, never a folder; a missing or locked file is left as it is.
void DeleteFile(const std::string& path) {
    std::error_code error;
    if (!path.empty() && !fs::is_directory(fs::symlink_status(path, error))) {
        fs::remove(path, error);
    }
}

uint32_t RandomNumber(uint32_t below) {
    std::random_device device;
    return std::uniform_int_distribution<uint32_t>(0, below - 1)(device);
}

}  // namespace

bool SetupSession::Uninstall() {
    const std::string& product = Header().ProductName;
    if (!silent_) {
        std::string question = ReplaceAll(
            Translate("Are you sure you want to remove %s and its components?"), "%s", product);
        MessageResult answer =
            services_.dialogs.ShowMessage(product + " " + Translate("Uninstall"), question,
                                          MessageIcon::Question, MessageButtons::YesNo);
        if (answer != MessageResult::Yes) {
            return false;
        }
    }
    const std::string screensaverPath = Header().ScreensaverFile;
    DeleteFile(screensaverPath);
    services_.shell.UninstallScreensaver(screensaverPath);
    ClearSettingsKey();
    const std::string folder = fs::path(screensaverPath).parent_path().string() +
                               static_cast<char>(fs::path::preferred_separator);
    if (Header().ReadmeSize > 0) {
        DeleteFile(ReadmePath(folder));
    }
    StartCleanupCopy();
    if (Header().AddUninstallEntry && !product.empty()) {
        std::string base(kUninstallKeyBase);
        if (std::unique_ptr<RegistryKey> key =
                services_.registry.Open(RegistryRoot::LocalMachine, base, KeyAccess::ReadOnly)) {
            key->DeleteSubkey(product);
            key->Flush();
        }
    }
    const std::string previewName = SafeFileName(Translate("Preview") + " " + product);
    if (Header().AddStartMenuGroup) {
        if (std::optional<std::string> programs =
                services_.shell.Folder(SpecialFolder::StartMenuPrograms)) {
            const std::string group = *programs + SafeFileName(product);
            const char separator = static_cast<char>(fs::path::preferred_separator);
            for (const std::string& name : {previewName, SafeFileName(Translate("Readme")),
                                            SafeFileName(Translate("Uninstall") + " " + product)}) {
                DeleteFile(services_.shell.ShortcutFile(group + separator + name));
            }
            // Removing a folder succeeds only when it is empty: a user's own files keep it.
            std::error_code error;
            if (!product.empty() && fs::is_directory(fs::symlink_status(group, error))) {
                fs::remove(group, error);
            }
        }
    }
    if (Header().AddDesktopShortcut) {
        if (std::optional<std::string> desktop = services_.shell.Folder(SpecialFolder::Desktop)) {
            DeleteFile(services_.shell.ShortcutFile(*desktop + previewName));
        }
    }
    return true;
}

void SetupSession::ClearSettingsKey() {
    if (Header().ProductName.empty()) {
        return;
    }
    std::unique_ptr<RegistryKey> key = services_.registry.Open(
        RegistryRoot::CurrentUser, std::string(kSettingsKeyBase) + Header().ProductName,
        KeyAccess::CreateIfMissing);
    if (!key) {
        return;
    }
    for (const std::string& name : key->ValueNames()) {
        key->Delete(name);
    }
    key->DeleteSubkey("PlayList");
    key->Flush();
}

void SetupSession::StartCleanupCopy() {
    std::optional<std::string> temporary = services_.shell.Folder(SpecialFolder::Temporary);
    if (!temporary) {
        return;
    }
    std::error_code error;
    fs::path folder;
    for (int attempt = 0; attempt < 16 && folder.empty(); ++attempt) {
        fs::path candidate = fs::path(*temporary) / (std::string(kCleanupFolderPrefix) +
                                                     std::to_string(RandomNumber(1u << 30)));
        // create_directory reports false for anything already there, a link included.
        if (fs::create_directory(candidate, error) && !error) {
            folder = candidate;
        }
    }
    if (folder.empty()) {
        return;
    }
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
    fs::path copy = folder / ("DIRErivodauninst" + std::to_string(RandomNumber(9999999)) + ".exe");
    if (!fs::copy_file(programPath_, copy, fs::copy_options::overwrite_existing, error)) {
        fs::remove(folder, error);
        return;
    }
    fs::permissions(copy, fs::perms::owner_all, fs::perm_options::replace, error);
    // The arguments go to the process as they are: no command line is put together and parsed
    // again, so no quoting can change them.
    ProcessSpec process{copy.string(), {"-delfile", programPath_}, ShowCommand::Hidden};
    if (!silent_) {
        process.arguments.push_back(std::string(kSetupApplicationTitle));
        process.arguments.push_back(
            ReplaceAll(Translate("%s has been successfully removed from your computer."), "%s",
                       Header().ProductName));
    }
    if (!services_.shell.StartProcess(process, false)) {
        fs::remove(copy, error);
        fs::remove(folder, error);
    }
}

int RunCleanupRole(const std::vector<std::string>& arguments, SetupServices services) {
    const std::string& target = arguments.at(1);
    std::error_code error;
    // The uninstaller's file may stay locked until it has ended; on systems where it never
    // gets free the cleanup gives up instead of spinning.
    for (int32_t waited = 0;; waited += kCleanupPauseMs) {
        DeleteFile(target);
        if (!fs::exists(fs::symlink_status(target, error)) || waited >= kCleanupLimitMs) {
            break;
        }
        services.sleep(kCleanupPauseMs);
    }
    // Only the copy an uninstaller made removes itself: a setup file started with "-delfile"
    // by hand must not delete itself.
    const std::string self = services.shell.ProgramPath();
    fs::path ownFolder = fs::path(self).parent_path();
    if (ownFolder.filename().string().starts_with(kCleanupFolderPrefix)) {
        services.shell.DeleteAtRestart(self);
        // Empty once the copy is gone; where the system deletes the copy only at restart the
        // folder stays until then.
        fs::remove(ownFolder, error);
    }
    if (arguments.size() == 4) {
        services.dialogs.ShowMessage(arguments[2], arguments[3], MessageIcon::Information,
                                     MessageButtons::Ok);
    }
    return 0;
}

}  // namespace glimmerbox
