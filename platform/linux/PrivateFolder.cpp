/*
 * Creates the per-user work folders and per-process subfolders under them, checks them, and
 * removes them again. PrivateFolderBase picks the base from the environment. EnsurePrivateFolder
 * makes every missing part of a path with mode 0700, then checks the final part. Both Prepare
 * functions first delete the subfolders whose process id no longer runs, then make this process's
 * own subfolder. RemovePrivateWorkFolder takes the path those functions returned, trailing slash
 * included.
 */
#include "platform/linux/PrivateFolder.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace glimmerbox {

namespace {

// Only 1 to 10 ASCII digits pass: "1234" does, but "", "-5" and "12a" do not, so strtol later
// reads the whole name as a plain number.
bool IsNumber(const std::string& text) {
    if (text.empty() || text.size() > 10) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// This removes one level only: unlink fails on a subfolder, and rmdir then fails on the folder
// that still holds it.
void RemoveFolderWithFiles(const std::string& folder) {
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") {
                ::unlink((folder + "/" + name).c_str());
            }
        }
        ::closedir(dir);
    }
    ::rmdir(folder.c_str());
}

// Signal 0 sends nothing and only checks the id. EPERM means the process exists but belongs to
// someone else, so it counts as running.
bool ProcessRuns(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

std::string PrivateFolderBase() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info {};
    // XDG_RUNTIME_DIR must be absolute and an existing folder. XDG_CACHE_HOME only has to be
    // absolute. An unset or empty HOME gives "/tmp/.cache/glimmerbox/work".
    if (runtime && runtime[0] == '/' && ::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)) {
        return std::string(runtime) + "/glimmerbox";
    }
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/') {
        return std::string(cache) + "/glimmerbox/work";
    }
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : "/tmp") + "/.cache/glimmerbox/work";
}

bool EnsurePrivateFolder(const std::string& path) {
    // Each prefix that ends before a slash is made, and then the whole path: "/a/b" makes "/a" and
    // then "/a/b". Starting at 1 skips "/". EEXIST is accepted because the checks below decide.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string partial = path.substr(0, i);
            if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    struct stat info {};
    // lstat does not follow a link, so a link in the last part fails S_ISDIR.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        return false;
    }
    if ((info.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) {
        return false;
    }
    return true;
}

std::optional<std::string> PreparePrivateWorkFolder(const std::string& base) {
    if (!EnsurePrivateFolder(base)) {
        return std::nullopt;
    }
    if (DIR* dir = ::opendir(base.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (IsNumber(name)) {
                pid_t pid = static_cast<pid_t>(std::strtol(name.c_str(), nullptr, 10));
                // Our own id is skipped so the folder made below is never deleted here.
                if (pid != ::getpid() && !ProcessRuns(pid)) {
                    RemoveFolderWithFiles(base + "/" + name);
                }
            }
        }
        ::closedir(dir);
    }
    std::string own = base + "/" + std::to_string(::getpid());
    if (!EnsurePrivateFolder(own)) {
        return std::nullopt;
    }
    return own + "/";
}

std::optional<std::string> PrepareProcessFolder(const std::string& base,
                                                const std::string& purpose) {
    if (!EnsurePrivateFolder(base)) {
        return std::nullopt;
    }
    const std::string prefix = purpose + "-";
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(base, ignored)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && IsNumber(name.substr(prefix.size()))) {
            pid_t pid = static_cast<pid_t>(std::strtol(name.c_str() + prefix.size(), nullptr, 10));
            if (pid != ::getpid() && !ProcessRuns(pid)) {
                // A link is removed, never followed.
                std::filesystem::remove_all(entry.path(), ignored);
            }
        }
    }
    std::string own = base + "/" + prefix + std::to_string(::getpid());
    std::filesystem::remove_all(own, ignored);  // a folder left by an earlier process of this id
    if (!EnsurePrivateFolder(own)) {
        return std::nullopt;
    }
    return own + "/";
}

void RemovePrivateWorkFolder(const std::string& folder) {
    std::string path = folder;
    // This strips the trailing slash the Prepare functions add; "/" alone is kept.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    RemoveFolderWithFiles(path);
}

}  // namespace glimmerbox
