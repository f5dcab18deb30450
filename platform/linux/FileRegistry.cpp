/*
 * Keeps each registry root as REGEDIT4 text in <folder>/<root>.reg, and each root has a lock file
 * that serialises writers. Load reads without the lock and takes it only when the text does not
 * parse: it reads again under the lock and moves a file that still fails aside. Commit holds the
 * lock while it reads, parses and changes the tree, writes the result to a temporary file, fsyncs
 * it, renames it over the root's file and fsyncs the folder. Missing, unreadable or unparsable
 * files load as an empty tree.
 */
#include "platform/linux/FileRegistry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "common/Trace.h"
#include "platform/shared/Regedit4.h"

namespace glimmerbox {

namespace {

// Holds an exclusive lock on the root's lock file for its lifetime.
class FileLock {
  public:
    explicit FileLock(const std::string& path) {
        // The lock file is created with mode 0600 if needed and is never removed.
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0) {
                // flock is retried when a signal interrupts it; any other failure closes the file
                // so that Held() reports false.
                if (errno != EINTR) {
                    ::close(fd_);
                    fd_ = -1;
                    break;
                }
            }
        }
    }
    ~FileLock() {
        if (fd_ >= 0) {
            ::close(fd_);  // releases the lock
        }
    }
    bool Held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

enum class ReadStatus { Ok, Missing, Failed };

ReadStatus ReadWholeFile(const std::string& path, std::string& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only ENOENT counts as Missing; every other open error is Failed. `out` is cleared only
        // after the open succeeds.
        return errno == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
    }
    out.clear();
    char buffer[65536];
    while (true) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            return ReadStatus::Failed;
        }
        if (got == 0) {
            break;
        }
        out.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return ReadStatus::Ok;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        // write may take fewer bytes than asked, so the loop continues from where it stopped.
        ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    return true;
}

bool MakePrivateFolder(const std::string& folder) {
    std::string partial;
    for (size_t i = 0; i <= folder.size(); ++i) {
        // mkdir is run on every prefix ending before a '/' after the first character, and on the
        // whole path: "/home/u/.config/gb" tries /home, /home/u, /home/u/.config and the full
        // path. Folders that already exist keep their mode.
        if (i == folder.size() || (folder[i] == '/' && i > 0)) {
            partial = folder.substr(0, i);
            if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    struct stat info {};
    // Success means the final path is a directory now; stat follows a symlink to one.
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string TempPrefix(const std::string& folder, RegistryRoot root) {
    return folder + "/." + RegistryRootName(root) + ".reg.";
}

// Temporary files left by writers that died; only called with the lock held, when no live
// writer can own one.
void RemoveStaleTemporaries(const std::string& folder, RegistryRoot root) {
    // Every file that begins with ".<root>.reg." is unlinked, whatever its suffix.
    std::string prefix = std::string(".") + RegistryRootName(root) + ".reg.";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return;
    }
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name.starts_with(prefix)) {
            ::unlink((folder + "/" + name).c_str());
        }
    }
    ::closedir(dir);
}

void MoveAside(const std::string& file) {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // The bad file is renamed with a local timestamp, with -1, -2 and so on appended when that
    // name is taken, so its content stays for inspection instead of being overwritten.
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string target = file + ".bad-" + stamp;
    for (int n = 1; ::access(target.c_str(), F_OK) == 0; ++n) {
        target = file + ".bad-" + stamp + "-" + std::to_string(n);
    }
    ::rename(file.c_str(), target.c_str());
    Trace("Registry file did not parse; moved aside to " + target);
}

}  // namespace

FileRegistryStore::FileRegistryStore(std::string folder) : folder_(std::move(folder)) {
    // The result is ignored here; Commit creates the folder again and fails if it cannot.
    MakePrivateFolder(folder_);
}

std::string FileRegistryStore::DefaultFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // XDG_CONFIG_HOME is used only when it is absolute; without a usable HOME the folder is
    // "./.config/glimmerbox", relative to the working folder.
    if (config && config[0] == '/') {
        return std::string(config) + "/glimmerbox";
    }
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : ".") + "/.config/glimmerbox";
}

std::string FileRegistryStore::FileOf(RegistryRoot root) const {
    return folder_ + "/" + RegistryRootName(root) + ".reg";
}

RegistryTree FileRegistryStore::Load(RegistryRoot root) {
    std::string text;
    std::string file = FileOf(root);
    // This first read takes no lock, so readers do not wait while another process commits.
    if (ReadWholeFile(file, text) != ReadStatus::Ok) {
        return {};
    }
    if (std::optional<RegistryTree> tree =
            FromRegedit4(text, RegistryRootName(root))) {
        return std::move(*tree);
    }
    // Look again under the lock: a writer may have replaced it meanwhile.
    FileLock lock(folder_ + "/." + RegistryRootName(root) + ".lock");
    if (!lock.Held()) {
        return {};
    }
    if (ReadWholeFile(file, text) != ReadStatus::Ok) {
        return {};
    }
    if (std::optional<RegistryTree> tree =
            FromRegedit4(text, RegistryRootName(root))) {
        return std::move(*tree);
    }
    MoveAside(file);
    return {};
}

bool FileRegistryStore::Commit(RegistryRoot root, const std::vector<RegistryChange>& changes) {
    // The folder is made here as well in case it was deleted after construction.
    if (!MakePrivateFolder(folder_)) {
        return false;
    }
    FileLock lock(folder_ + "/." + RegistryRootName(root) + ".lock");
    if (!lock.Held()) {
        return false;
    }
    // Stale temporaries are cleared before this writer creates its own.
    RemoveStaleTemporaries(folder_, root);

    std::string file = FileOf(root);
    std::string text;
    RegistryTree tree;
    switch (ReadWholeFile(file, text)) {
        case ReadStatus::Failed:
            return false;  // unreadable: never overwrite what we could not read
        case ReadStatus::Missing:
            break;
        case ReadStatus::Ok:
            if (std::optional<RegistryTree> parsed =
                    FromRegedit4(text, RegistryRootName(root))) {
                tree = std::move(*parsed);
            } else {
                // The unparsable file is moved aside, and the changes are applied to an empty
                // tree, so the new file holds only these changes.
                MoveAside(file);
            }
            break;
    }
    ApplyRegistryChanges(tree, changes);

    std::string temp = TempPrefix(folder_, root) + "XXXXXX";
    // mkstemp replaces the XXXXXX and creates the file exclusively with mode 0600; the name keeps
    // TempPrefix so that RemoveStaleTemporaries can find it after a crash.
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        return false;
    }
    // fsync before the rename ensures the file name never points at data that was not flushed; a
    // failing close also counts as a failed write.
    bool written = WriteAll(fd, ToRegedit4(tree, RegistryRootName(root))) && ::fsync(fd) == 0;
    written = (::close(fd) == 0) && written;
    if (!written || ::rename(temp.c_str(), file.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // Syncing the folder makes the rename itself survive a crash.
    int dirFd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace glimmerbox
