#include "platform/linux/PictureMemory.h"

#include <malloc.h>
#include <sys/mman.h>

#include "gfx/PixelMemory.h"
#include "platform/shared/FreedMemory.h"

namespace glimmerbox {

void SetUpPictureMemory() {
    // Blocks up to the C library's largest threshold (32 MB: a 4K picture is just above it)
    // come from the heap rather than from their own mappings, and the heap is not trimmed
    // until 256 MB lie free at its top.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    // Pictures are often freed by another thread than the one that made them (the worker
    // decodes and places, the show and the transition free). Each thread's own arena would keep
    // what was freed into it for that thread alone, and their peaks would add up; one arena
    // lets every thread reuse it. The picture allocations are few and large, so sharing costs
    // nothing measurable.
    mallopt(M_ARENA_MAX, 1);
    // Trimming gives back the free top of the heap and the free pages inside it, not only what
    // lies above the trim threshold.
    SetFreedMemoryHandBack([] { malloc_trim(0); });
    // Large pictures ask for transparent huge pages. Where the system gives them only on
    // request (its usual setting), this is what turns two thousand faults of a new screen's
    // picture into four; where it gives none, the advice changes nothing.
    SetLargePixelBlockAdvice(
        [](void* start, size_t bytes) { madvise(start, bytes, MADV_HUGEPAGE); });
}

}  // namespace glimmerbox
