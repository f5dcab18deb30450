// The platform of a real start on Windows: the show's windows, the registry, the shell, message
// boxes and FreeType text with the Windows fonts folder. No players and no web client yet: the
// show runs without music, videos, feeds and updates.

#include <windows.h>

#include <cstdio>

#include "gfx/text/FreeTypeTextRenderer.h"
#include "platform/NativePlatform.h"
#include "platform/win32/Win32Clock.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Display.h"
#include "platform/win32/Win32EventLoop.h"
#include "platform/win32/Win32Registry.h"
#include "platform/win32/Win32Shell.h"

namespace glimmerbox {

namespace {

int32_t CurrentOsCode() {
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    // The version the system reports to a program without a compatibility manifest, as the
    // operating system code has always been read.
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) {
        return OsCodeFromVersion(std::nullopt);
    }
    OsVersion version;
    version.platform = info.dwPlatformId == VER_PLATFORM_WIN32_NT        ? OsPlatform::WindowsNT
                       : info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? OsPlatform::Windows9x
                                                                         : OsPlatform::Other;
    version.major = info.dwMajorVersion;
    version.minor = info.dwMinorVersion;
    for (const wchar_t* c = info.szCSDVersion; *c != L'\0'; ++c) {
        version.serviceText += *c < 0x80 ? static_cast<char>(*c) : '?';
    }
    return OsCodeFromVersion(version);
}

class Win32Platform : public NativePlatform {
  public:
    explicit Win32Platform(const NativePlatformOptions& options)
        : display_(loop_, Win32DisplayOptions{options.windowed, options.windowTitle}) {
        services_.clock = &clock_;
        services_.loop = &loop_;
        services_.display = &display_;
        services_.registry = &registry_;
        services_.shell = &shell_;
        services_.dialogs = &dialogs_;
        services_.text = &text_;
        services_.osCode = CurrentOsCode();
    }

    Platform& Services() override { return services_; }

    void SetTerminationHandler(std::function<void()> handler) override {
        display_.SetCloseHandler(std::move(handler));
    }

    std::string PresentReport() const override { return {}; }

  private:
    Win32EventLoop loop_;
    Win32Display display_;
    Win32Clock clock_;
    Win32Registry registry_;
    Win32Shell shell_;
    Win32Dialogs dialogs_;
    FreeTypeTextRenderer text_;
    Platform services_;
};

}  // namespace

std::unique_ptr<NativePlatform> CreateNativePlatform(const NativePlatformOptions& options,
                                                     std::string&) {
    return std::make_unique<Win32Platform>(options);
}

std::string NativeProgramPath() {
    return Win32Shell().ProgramPath();
}

std::optional<std::string> NativeProcessFolder(const std::string& purpose) {
    return PrepareProcessFolder(purpose);
}

std::vector<NativeSwitch> NativeSwitches() {
    return {};
}

}  // namespace glimmerbox
