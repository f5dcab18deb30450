// The platform of a real start on Windows: the show's windows, the registry, the shell, message
// boxes, FreeType text with the Windows fonts folder, MCI players for music, sounds and videos,
// and WinHTTP for the feeds and updates.

#include <windows.h>

#include <cstdio>

#include "gfx/text/FreeTypeTextRenderer.h"
#include "platform/NativePlatform.h"
#include "platform/win32/Win32Clock.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Display.h"
#include "platform/win32/Win32EventLoop.h"
#include "platform/win32/Win32Http.h"
#include "platform/win32/Win32Media.h"
#include "platform/win32/Win32Process.h"
#include "platform/win32/Win32Registry.h"
#include "platform/win32/Win32Shell.h"

namespace glimmerbox {

namespace {

// Owns one instance of each Windows service and lends pointers to them through a single Platform
// table.
class Win32Platform : public NativePlatform {
  public:
    // The display is built in the initializer list with the loop, which is declared before it and
    // so already exists; the table is filled only after every member is built.
    explicit Win32Platform(const NativePlatformOptions& options)
        : display_(loop_, Win32DisplayOptions{options.windowed, options.windowTitle}) {
        services_.clock = &clock_;
        services_.loop = &loop_;
        services_.display = &display_;
        services_.registry = &registry_;
        services_.shell = &shell_;
        services_.dialogs = &dialogs_;
        services_.text = &text_;
        services_.media = &media_;
        services_.http = &http_;
        services_.osCode = CurrentOsCode();
    }

    Platform& Services() override { return services_; }

    // Termination is reported through the display's close handler.
    void SetTerminationHandler(std::function<void()> handler) override {
        display_.SetCloseHandler(std::move(handler));
    }

    // Neither report is collected on this platform, so both come back empty.
    std::string PresentReport() const override { return {}; }
    std::vector<std::chrono::system_clock::time_point> PresentTimes() const override {
        return {};
    }

  private:
    // Declaration order is construction order: loop_ comes before display_ and media_, which take
    // it, and is destroyed after them.
    Win32EventLoop loop_;
    Win32Display display_;
    Win32Clock clock_;
    Win32Registry registry_;
    Win32Shell shell_;
    Win32Dialogs dialogs_;
    FreeTypeTextRenderer text_;
    Win32Media media_{loop_};
    Win32Http http_;
    // Holds pointers to the members above and must not outlive them; Services hands out a
    // reference to it.
    Platform services_;
};

}  // namespace

// The string argument is not written, and the result is never null.
std::unique_ptr<NativePlatform> CreateNativePlatform(const NativePlatformOptions& options,
                                                     std::string&) {
    return std::make_unique<Win32Platform>(options);
}

// A temporary shell object is enough to read the program's path.
std::string NativeProgramPath() {
    return Win32Shell().ProgramPath();
}

std::optional<std::string> NativeProcessFolder(const std::string& purpose) {
    return PrepareProcessFolder(purpose);
}

// No platform-specific command-line switches are offered.
std::vector<NativeSwitch> NativeSwitches() {
    return {};
}

}  // namespace glimmerbox
