#include "platform/linux/LinuxShell.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "common/TextUtil.h"
#include "platform/linux/DesktopIntegration.h"
#include "platform/linux/PrivateFolder.h"

extern char** environ;

namespace glimmerbox {

namespace {

std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home && home[0] ? home : "/";
}

std::optional<std::string> XdgFolder(const char* variable, const std::string& fallback) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') {
        return WithSlash(value);
    }
    return WithSlash(fallback);
}

std::optional<pid_t> Spawn(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    std::string programCopy = program;
    argv.push_back(programCopy.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    // The show blocks its termination signals to take them through its event loop; programs
    // it starts must get them as usual.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int result = ::posix_spawnp(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        return std::nullopt;
    }
    return pid;
}

std::optional<int32_t> WaitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return std::nullopt;
        }
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return std::nullopt;
}

}  // namespace

bool IsWebOrMailAddress(std::string_view address) {
    std::string lower = AsciiLower(address.substr(0, 8));
    return lower.starts_with("http://") || lower.starts_with("https://") ||
           lower.starts_with("mailto:");
}

LinuxShell::~LinuxShell() {
    std::lock_guard lock(mutex_);
    if (workFolder_) {
        RemovePrivateWorkFolder(*workFolder_);
    }
}

std::string LinuxShell::ProgramPath() {
    std::vector<char> buffer(4096);
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) {
        return {};
    }
    return std::string(buffer.data(), static_cast<size_t>(length));
}

std::optional<std::string> LinuxShell::Folder(SpecialFolder folder) {
    switch (folder) {
        case SpecialFolder::Temporary: {
            const char* temp = std::getenv("TMPDIR");
            return WithSlash(temp && temp[0] == '/' ? temp : "/tmp");
        }
        case SpecialFolder::Work: {
            std::lock_guard lock(mutex_);
            if (!workFolder_) {
                workFolder_ = PreparePrivateWorkFolder(PrivateFolderBase());
            }
            return workFolder_;
        }
        case SpecialFolder::ApplicationData:
            return XdgFolder("XDG_DATA_HOME", HomeFolder() + "/.local/share");
        case SpecialFolder::StartMenuPrograms:
            return XdgFolder("XDG_DATA_HOME", HomeFolder() + "/.local/share").value() +
                   "applications/";
        case SpecialFolder::Desktop:
            return WithSlash(HomeFolder() + "/Desktop");
        case SpecialFolder::ProgramFiles:
            return WithSlash(HomeFolder() + "/.local/lib");
    }
    return std::nullopt;
}

bool LinuxShell::OpenAddress(std::string_view address, ShowCommand) {
    if (!IsWebOrMailAddress(address)) {
        return false;
    }
    std::optional<pid_t> pid = Spawn("xdg-open", {std::string(address)});
    if (!pid) {
        return false;
    }
    // xdg-open hands the address to the browser and ends; reap it so no zombie stays.
    return WaitFor(*pid).value_or(1) == 0;
}

// A screensaver becomes current with the daemons the user has: xscreensaver and
// xfce4-screensaver. Shortcuts are .desktop launchers.
bool LinuxShell::InstallScreensaver(std::string_view path) {
    std::string name = std::filesystem::path(path).stem().string();
    return RegisterScreensaver(CurrentDesktopFolders(), name, path);
}

bool LinuxShell::UninstallScreensaver(std::string_view path) {
    return UnregisterScreensaver(CurrentDesktopFolders(), path);
}

bool LinuxShell::CreateShortcut(const ShortcutSpec& shortcut) {
    return WriteDesktopShortcut(shortcut);
}

std::string LinuxShell::ShortcutFile(std::string_view shortcutPath) {
    return std::string(shortcutPath) + ".desktop";
}

// The wallpaper belongs to the desktop integration of the configuration dialog; until then the
// request reports failure, and the callers carry on as with any failed shell request.
bool LinuxShell::SetWallpaper(std::string_view) {
    return false;
}

std::optional<int32_t> LinuxShell::StartProcess(const ProcessSpec& process, bool wait) {
    std::optional<pid_t> pid = Spawn(process.programPath, process.arguments);
    if (!pid) {
        return std::nullopt;
    }
    if (!wait) {
        return 0;
    }
    return WaitFor(*pid);
}

bool LinuxShell::DeleteAtRestart(std::string_view path) {
    // Linux can delete a file that is in use; there is nothing to defer.
    return ::unlink(std::string(path).c_str()) == 0 || errno == ENOENT;
}

}  // namespace glimmerbox
