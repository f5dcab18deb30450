#pragma once
// Reading part of a file in place. Where the program's entry installs a way to map files into
// memory (Linux, Windows), a view's bytes are the system's file cache itself: nothing is copied
// and no new memory is touched. For a photo of a few megabytes that is most of the cost of
// reading it, and the first picture of a show waits for it.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace glimmerbox {

// A read-only view of a range of a file; the range stays readable while the view lives.
class FileView {
  public:
    virtual ~FileView() = default;
    virtual std::span<const uint8_t> Contents() const = 0;
};

// Maps `length` bytes at `position` of the file; null when the range cannot be mapped.
using FileViewOpener = std::unique_ptr<FileView> (*)(const std::string& path, int64_t position,
                                                     int64_t length);

// Set by the program's entry before its first thread starts; without one, no view opens.
void SetFileViewOpener(FileViewOpener opener);

// Null when no opener is set, the range is empty or it cannot be mapped (the opener failed or
// threw): the caller then reads a copy. A view only reads a file that no one truncates while it
// lives, as the running program's own file.
std::unique_ptr<FileView> OpenFileView(const std::string& path, int64_t position, int64_t length);

}  // namespace glimmerbox
