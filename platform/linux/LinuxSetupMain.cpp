// The setup program's entry on Linux: the desktop shell, the registry files, GTK message boxes
// (standard error without a display) and the wizard as a GTK window.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/OsCode.h"
#include "platform/linux/FileRegistry.h"
#include "platform/linux/GtkDialogs.h"
#include "platform/linux/GtkFormHost.h"
#include "platform/linux/LinuxShell.h"
#include "platform/shared/StoredRegistry.h"
#include "setup/SetupProgram.h"
#include "setup/SetupWizardForm.h"

// Builds the setup's services from the desktop shell, the registry files and GTK dialogs, then
// runs the setup program with them. The wizard runs only when GTK can give a form host.
int main(int argc, char** argv) {
    using namespace glimmerbox;
    std::vector<std::string> arguments(argv + 1, argv + argc);
    LinuxShell shell;
    FileRegistryStore store(FileRegistryStore::DefaultFolder());
    StoredRegistry registry(store);
    GtkDialogs dialogs;
    // The setup's wait is a plain sleep of the given milliseconds on the calling thread.
    SetupServices services{shell, registry, dialogs, [](int32_t milliseconds) {
                               std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
                           }};
    auto runWizard = [&dialogs](SetupWizard& wizard) {
        ui::FormHost* host = dialogs.Forms();
        if (!host) {
            dialogs.ShowMessage(kSetupApplicationTitle,
                                "The setup needs a display for its window; start it with -silent "
                                "[FOLDER] to install without one.",
                                MessageIcon::Error, MessageButtons::Ok);
            // Exit code 2 when there is no display for the wizard's window.
            return 2;
        }
        // The callback lets the form have GTK's pending events processed.
        SetupWizardForm form(wizard, [] { GtkFormHost::ProcessPendingEvents(); });
        return form.Run(*host);
    };
    SetupEnvironment environment{services, shell.ProgramPath(), OsCodeFromVersion(std::nullopt),
                                 runWizard};
    return RunSetupProgram(arguments, std::move(environment));
}
