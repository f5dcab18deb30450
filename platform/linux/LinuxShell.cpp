#include "platform/linux/LinuxShell.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "common/TextUtil.h"
#include "platform/linux/DesktopIntegration.h"
#include "platform/linux/DesktopWallpaper.h"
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

std::optional<pid_t> Spawn(const std::string& program, const std::vector<std::string>& arguments,
                           const posix_spawn_file_actions_t* files = nullptr) {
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
    int result = ::posix_spawnp(&pid, program.c_str(), files, &attributes, argv.data(), environ);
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

// A desktop's settings service that hangs must not hold the show: each of its commands gets
// this long, then it is killed.
constexpr auto kDesktopCommandTime = std::chrono::seconds(5);
constexpr auto kDesktopCommandPoll = std::chrono::milliseconds(10);
constexpr size_t kLongestListing = 1 << 20;

void KillAndReap(pid_t pid) {
    ::kill(pid, SIGKILL);
    WaitFor(pid);
}

// The exit code, or nothing when the process failed, was killed or outlasted the deadline.
std::optional<int32_t> WaitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        int status = 0;
        pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            return WIFEXITED(status) ? std::optional<int32_t>(WEXITSTATUS(status)) : std::nullopt;
        }
        if (ended < 0 && errno != EINTR) {
            return std::nullopt;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            KillAndReap(pid);
            return std::nullopt;
        }
        std::this_thread::sleep_for(kDesktopCommandPoll);
    }
}

// Runs a desktop command without a shell, its output discarded, or captured into `output`
// (up to a limit) when one is given; nothing when it did not end well in time.
std::optional<int32_t> RunDesktopCommand(const std::vector<std::string>& command,
                                         std::string* output = nullptr) {
    if (command.empty()) {
        return std::nullopt;
    }
    const auto deadline = std::chrono::steady_clock::now() + kDesktopCommandTime;
    int pipeFds[2] = {-1, -1};
    if (output && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (output) {
        posix_spawn_file_actions_adddup2(&files, pipeFds[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::optional<pid_t> pid =
        Spawn(command[0], std::vector<std::string>(command.begin() + 1, command.end()), &files);
    posix_spawn_file_actions_destroy(&files);
    if (output) {
        ::close(pipeFds[1]);
    }
    if (!pid) {
        if (output) {
            ::close(pipeFds[0]);
        }
        return std::nullopt;
    }
    if (output) {
        char buffer[4096];
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd readable{pipeFds[0], POLLIN, 0};
            int ready = left.count() > 0 ? ::poll(&readable, 1, static_cast<int>(left.count())) : 0;
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready <= 0) {
                break;  // the deadline passed: what came so far is not the whole listing
            }
            ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0 || output->size() + static_cast<size_t>(got) > kLongestListing) {
                break;
            }
            output->append(buffer, static_cast<size_t>(got));
        }
        ::close(pipeFds[0]);
    }
    return WaitUntil(*pid, deadline);
}

bool ProgramOnPath(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        size_t colon = rest.find(':');
        std::string_view folder = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (!folder.empty() &&
            ::access((std::string(folder) + "/" + std::string(name)).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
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

// The desktop is told in its own way: GNOME's settings, xfdesktop's properties, or feh for
// window managers without a desktop of their own. A command that fails changes nothing and is
// not reported; the picture and the settings the program keeps stay as they are.
bool LinuxShell::SetWallpaper(std::string_view bitmapPath, WallpaperPlacement placement) {
    const char* current = std::getenv("XDG_CURRENT_DESKTOP");
    WallpaperDesktop desktop;
    desktop.kind = DesktopKindOf(current ? current : "");
    if (desktop.kind == DesktopKind::Xfce) {
        std::string listing;
        if (RunDesktopCommand({"xfconf-query", "-c", "xfce4-desktop", "-l"}, &listing)) {
            desktop.xfceImageProperties = XfceImageProperties(listing);
        }
    }
    desktop.fehAvailable = ProgramOnPath("feh");
    std::vector<std::vector<std::string>> commands =
        WallpaperCommands(bitmapPath, placement, desktop);
    bool applied = !commands.empty();
    for (const std::vector<std::string>& command : commands) {
        applied = RunDesktopCommand(command).value_or(1) == 0 && applied;
    }
    return applied;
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
