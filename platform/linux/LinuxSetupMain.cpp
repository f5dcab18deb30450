// The setup program's entry on Linux: the desktop shell, the registry files and GTK message
// boxes (standard error without a display). The wizard's window comes with the ui/ form host;
// until it is wired in, this entry installs silently only.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/OsCode.h"
#include "platform/linux/FileRegistry.h"
#include "platform/linux/GtkDialogs.h"
#include "platform/linux/LinuxShell.h"
#include "platform/shared/StoredRegistry.h"
#include "setup/SetupProgram.h"

int main(int argc, char** argv) {
    using namespace glimmerbox;
    std::vector<std::string> arguments(argv + 1, argv + argc);
    LinuxShell shell;
    FileRegistryStore store(FileRegistryStore::DefaultFolder());
    StoredRegistry registry(store);
    GtkDialogs dialogs;
    SetupServices services{shell, registry, dialogs, [](int32_t milliseconds) {
                               std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
                           }};
    SetupEnvironment environment{services, shell.ProgramPath(), OsCodeFromVersion(std::nullopt),
                                 nullptr};
    return RunSetupProgram(arguments, std::move(environment));
}
