/*
 * Maps a byte range of a file for reading without copying it. MapFileRange checks the range
 * against the file's size, maps a view that begins on the allocation boundary at or below the
 * requested position, and hands the view to a MappedRange. MappedRange exposes only the requested
 * bytes and unmaps the view when destroyed. The file and mapping handles are closed before
 * returning, so the result holds only the view.
 */
#include "platform/win32/Win32MappedFiles.h"

#include <windows.h>

#include <limits>

#include "platform/win32/Win32Shell.h"

namespace glimmerbox {

namespace {

// Owns one mapped view; copying is deleted so the view is unmapped once.
class MappedRange : public FileView {
  public:
    MappedRange(void* view, size_t offset, size_t length)
        : view_(view), offset_(offset), length_(length) {}
    ~MappedRange() override { UnmapViewOfFile(view_); }
    MappedRange(const MappedRange&) = delete;
    MappedRange& operator=(const MappedRange&) = delete;

    // Skips the offset_ bytes between the aligned view start and the requested position.
    std::span<const uint8_t> Contents() const override {
        return {static_cast<const uint8_t*>(view_) + offset_, length_};
    }

  private:
    void* view_;
    size_t offset_;
    size_t length_;
};

}  // namespace

std::unique_ptr<FileView> MapFileRange(const std::string& path, int64_t position, int64_t length) {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    // A view starts on the system's allocation granularity (64 kB).
    const int64_t granularity = system.dwAllocationGranularity;
    // The offset into the view is always below the granularity, so this bound keeps offset plus
    // length within SIZE_T.
    if (position < 0 || length <= 0 || granularity <= 0 ||
        static_cast<uint64_t>(length) >
            std::numeric_limits<SIZE_T>::max() - static_cast<uint64_t>(granularity)) {
        return nullptr;
    }
    HANDLE file =
        CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    LARGE_INTEGER size{};
    // The range is compared as a difference, so position plus length is never computed and cannot
    // overflow.
    const bool inside = GetFileSizeEx(file, &size) && position <= size.QuadPart &&
                        length <= size.QuadPart - position;
    HANDLE mapping =
        inside ? CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr) : nullptr;
    CloseHandle(file);
    if (!mapping) {
        return nullptr;
    }
    // For example, position 100000 with a granularity of 65536 gives start 65536, offset 34464,
    // and a view of 34464 plus length bytes.
    const int64_t start = position / granularity * granularity;
    const auto offset = static_cast<size_t>(position - start);
    const auto startBits = static_cast<uint64_t>(start);
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, static_cast<DWORD>(startBits >> 32),
                               static_cast<DWORD>(startBits & 0xFFFFFFFFu),
                               offset + static_cast<size_t>(length));
    // The view keeps the mapping open until it is unmapped.
    CloseHandle(mapping);
    if (!view) {
        return nullptr;
    }
    return std::make_unique<MappedRange>(view, offset, static_cast<size_t>(length));
}

}  // namespace glimmerbox
