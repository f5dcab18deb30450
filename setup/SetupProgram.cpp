#include "setup/SetupProgram.h"

namespace glimmerbox {

// Chooses what one run does from its arguments and the package in its own file: the cleanup role,
// the uninstaller, a silent installation or the wizard. The exit status is 1 for a corrupted
// package or a failed silent installation, 2 when a window is needed and none exists, and
// otherwise what the chosen role returns. An uninstallation always ends with 0.
int RunSetupProgram(const std::vector<std::string>& arguments, SetupEnvironment environment) {
    SetupArguments parsed = ParseSetupArguments(arguments);
    if (parsed.cleanup) {
        return RunCleanupRole(arguments, environment.services);
    }
    std::optional<SetupPackage> package;
    // An exception while reading counts as a corrupted package.
    try {
        package = ReadSetupPackage(FileSetupSource(environment.programPath), environment.osCode);
    } catch (const std::exception&) {
        package.reset();
    }
    if (!package) {
        if (!parsed.silent) {
            environment.services.dialogs.ShowMessage(kSetupApplicationTitle, kCorruptedMessage,
                                                     MessageIcon::Error, MessageButtons::Ok);
        }
        return 1;
    }
    // The role is taken before the package is moved into the session.
    const SetupRole role = package->role;
    SetupSession session(environment.services, environment.programPath, std::move(*package),
                         parsed.silent);
    if (role == SetupRole::Uninstall) {
        session.Uninstall();
        return 0;
    }
    if (parsed.silent) {
        std::string folder = parsed.folder.empty() ? session.DefaultFolder() : parsed.folder;
        return session.Install(folder, nullptr) == InstallOutcome::Done ? 0 : 1;
    }
    if (!environment.runWizard) {
        environment.services.dialogs.ShowMessage(
            kSetupApplicationTitle,
            "This setup has no window on this system; start it with -silent [FOLDER].",
            MessageIcon::Error, MessageButtons::Ok);
        return 2;
    }
    SetupWizard wizard(session);
    return environment.runWizard(wizard);
}

}  // namespace glimmerbox
