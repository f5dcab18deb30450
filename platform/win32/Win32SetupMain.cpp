// The setup program's entry on Windows, setup.exe: the shell, the registry, message boxes and
// the wizard as a window of the system's controls. It installs for the current user only, so
// that no administrator is needed: the uninstall entry goes to the current user's list of
// installed programs.

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "common/OsCode.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32FormHost.h"
#include "platform/win32/Win32Process.h"
#include "platform/win32/Win32Registry.h"
#include "platform/win32/Win32Shell.h"
#include "setup/SetupProgram.h"
#include "setup/SetupWizardForm.h"

namespace {

using namespace glimmerbox;

// The machine-wide keys the setup writes (the uninstall entry) go to the current user's
// registry instead, where an ordinary user may write and where the system's list of installed
// programs looks as well.
class PerUserRegistry : public Registry {
  public:
    std::unique_ptr<RegistryKey> Open(RegistryRoot root, std::string_view path,
                                      KeyAccess access) override {
        return registry_.Open(root == RegistryRoot::LocalMachine ? RegistryRoot::CurrentUser : root,
                              path, access);
    }

  private:
    Win32Registry registry_;
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    RestrictLibrarySearch();
    // The wizard is laid out in screen pixels scaled by the form host, not by the system.
    SetProcessDPIAware();
    // The shell's folder dialog and links want COM on this thread.
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    int status = 0;
    {
        Win32Shell shell;
        PerUserRegistry registry;
        Win32Dialogs dialogs;
        SetupServices services{shell, registry, dialogs, [](int32_t milliseconds) {
                                   Sleep(static_cast<DWORD>(milliseconds));
                               }};
        auto runWizard = [&dialogs](SetupWizard& wizard) {
            ui::FormHost* host = dialogs.Forms();
            if (!host) {
                dialogs.ShowMessage(kSetupApplicationTitle,
                                    "The setup needs a display for its window; start it with "
                                    "-silent [FOLDER] to install without one.",
                                    MessageIcon::Error, MessageButtons::Ok);
                return 2;
            }
            SetupWizardForm form(wizard, [] { Win32FormHost::ProcessPendingEvents(); });
            return form.Run(*host);
        };
        SetupEnvironment environment{services, shell.ProgramPath(), CurrentOsCode(), runWizard};
        status = RunSetupProgram(CommandLineArguments(), std::move(environment));
    }
    if (com) {
        CoUninitialize();
    }
    return status;
}
