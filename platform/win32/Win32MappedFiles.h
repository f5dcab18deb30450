#pragma once
// File views on Windows: the range is a view of a read-only file mapping.

#include "platform/shared/FileViews.h"

namespace glimmerbox {

// A FileViewOpener; null when the file does not open or the range is not inside it.
std::unique_ptr<FileView> MapFileRange(const std::string& path, int64_t position, int64_t length);

}  // namespace glimmerbox
