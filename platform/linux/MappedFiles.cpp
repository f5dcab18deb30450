/*
 * Maps a byte range of a regular file read-only and hands it out as a FileView whose contents are
 * exactly that range. MapFileRange checks the range against the file size and rounds the mapping
 * start down to a page. MappedRange keeps the mapping and unmaps it when destroyed.
 */
#include "platform/linux/MappedFiles.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>

namespace glimmerbox {

namespace {

class MappedRange : public FileView {
  public:
    MappedRange(void* mapping, size_t mappedLength, size_t offset, size_t length)
        : mapping_(mapping), mappedLength_(mappedLength), offset_(offset), length_(length) {}
    // Unmaps with the same length that was mapped. Copying is removed so the mapping is unmapped
    // only once.
    ~MappedRange() override { ::munmap(mapping_, mappedLength_); }
    MappedRange(const MappedRange&) = delete;
    MappedRange& operator=(const MappedRange&) = delete;

    std::span<const uint8_t> Contents() const override {
        return {static_cast<const uint8_t*>(mapping_) + offset_, length_};
    }

  private:
    void* mapping_;
    size_t mappedLength_;
    size_t offset_;
    size_t length_;
};

}  // namespace

std::unique_ptr<FileView> MapFileRange(const std::string& path, int64_t position, int64_t length) {
    const int64_t page = ::sysconf(_SC_PAGESIZE);
    if (position < 0 || length <= 0 || page <= 0 ||
        length > std::numeric_limits<int64_t>::max() - page) {
        return nullptr;
    }
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return nullptr;
    }
    struct stat info {};
    const bool inside = ::fstat(file, &info) == 0 && S_ISREG(info.st_mode) &&
                        position <= info.st_size && length <= info.st_size - position;
    // mmap needs a page-aligned file offset. With 4096-byte pages, position 10000 maps from 8192
    // and the view starts 1808 bytes in.
    const int64_t start = position / page * page;
    const auto offset = static_cast<size_t>(position - start);
    const size_t mappedLength = offset + static_cast<size_t>(length);
    void* mapping = inside ? ::mmap(nullptr, mappedLength, PROT_READ, MAP_PRIVATE | MAP_POPULATE,
                                    file, static_cast<off_t>(start))
                           : MAP_FAILED;
    ::close(file);
    if (mapping == MAP_FAILED) {
        return nullptr;
    }
    return std::make_unique<MappedRange>(mapping, mappedLength, offset,
                                         static_cast<size_t>(length));
}

}  // namespace glimmerbox
