/*
 * Splits pixel allocations at kLargePixelBlockBytes: smaller blocks use plain operator new, larger
 * ones are rounded to whole large pages, aligned to that size and shown to the advice hook.
 * FreePixelMemory makes the same size test, so it must get the size that was asked for.
 */
#include "gfx/PixelMemory.h"

#include <atomic>

namespace glimmerbox {

namespace {

// Atomic, so allocating threads read the hook safely even if it is set late.
std::atomic<LargePixelBlockAdvice> largeBlockAdvice{nullptr};

constexpr std::align_val_t kLargeAlignment{kLargePixelBlockBytes};

size_t WholeLargePages(size_t bytes) {
    // Example: a 1920 x 1080 picture is 8294400 bytes, rounded up to four 2 MiB pages, 8388608
    // bytes.
    return (bytes + kLargePixelBlockBytes - 1) / kLargePixelBlockBytes * kLargePixelBlockBytes;
}

}  // namespace

void SetLargePixelBlockAdvice(LargePixelBlockAdvice advice) {
    largeBlockAdvice.store(advice);
}

void* AllocatePixelMemory(size_t bytes) {
    if (bytes < kLargePixelBlockBytes) {
        return ::operator new(bytes);
    }
    const size_t rounded = WholeLargePages(bytes);
    void* block = ::operator new(rounded, kLargeAlignment);
    if (LargePixelBlockAdvice advice = largeBlockAdvice.load()) {
        advice(block, rounded);
    }
    return block;
}

void FreePixelMemory(void* block, size_t bytes) noexcept {
    if (bytes < kLargePixelBlockBytes) {
        ::operator delete(block);
    } else {
        ::operator delete(block, kLargeAlignment);
    }
}

}  // namespace glimmerbox
