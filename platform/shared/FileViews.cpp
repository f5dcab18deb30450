#include "platform/shared/FileViews.h"

#include <atomic>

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
    return opener(path, position, length);
}

}  // namespace glimmerbox
