#pragma once
// File views on Linux: the range is mapped with mmap and its pages are brought in at once, as
// the reader goes through all of them straight away.

#include "platform/shared/FileViews.h"

namespace glimmerbox {

// A FileViewOpener; null when the file does not open or the range is not inside it.
std::unique_ptr<FileView> MapFileRange(const std::string& path, int64_t position, int64_t length);

}  // namespace glimmerbox
