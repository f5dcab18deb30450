#include "platform/linux/PictureMemory.h"

#include <malloc.h>

namespace glimmerbox {

void KeepFreedPictureMemory() {
    // Blocks up to the C library's largest threshold (32 MB: a 4K picture is just above it)
    // come from the heap rather than from their own mappings, and the heap is not trimmed
    // until 256 MB lie free at its top.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

}  // namespace glimmerbox
