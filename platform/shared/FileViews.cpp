#include "platform/shared/FileViews.h"

#include <atomic>
#include <exception>

namespace glimmerbox {

namespace {

std::atomic<FileViewOpener> installedOpener{nullptr};

}  // namespace

void SetFileViewOpener(FileViewOpener opener) {
    installedOpener.store(opener);
}

std::unique_ptr<FileView> OpenFileView(const std::string& path, int64_t position, int64_t length) {
    FileViewOpener opener = installedOpener.load();
    if (!opener || position < 0 || length <= 0) {
        return nullptr;
    }
    // Called on the show's workers, where an exception would end the program: a view that
    // cannot be made is simply not there, and the caller reads a copy.
    try {
        return opener(path, position, length);
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace glimmerbox
