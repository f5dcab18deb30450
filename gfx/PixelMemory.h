#pragma once
// Where pictures' pixels live. A picture of a screen's size is megabytes of memory that the
// system hands over one 4 kB page at a time, each page on its first touch: a fault that costs
// microseconds on a virtual machine, and a new 1920 x 1080 picture takes two thousand of them.
// Large pixel blocks are therefore aligned to the system's large pages and rounded up to whole
// ones, and the platform may advise the system to back them with large pages
// (SetLargePixelBlockAdvice): the same picture then comes in with four faults.

#include <cstddef>
#include <new>

namespace glimmerbox {

// Blocks of at least this size are large: aligned, rounded and advised.
constexpr size_t kLargePixelBlockBytes = size_t(2) << 20;

// Called on each new large block before any of it is touched; its start and size are whole
// large pages.
using LargePixelBlockAdvice = void (*)(void* start, size_t bytes);

// Set by the program's entry before the first picture is allocated; null advises nothing.
void SetLargePixelBlockAdvice(LargePixelBlockAdvice advice);

void* AllocatePixelMemory(size_t bytes);
void FreePixelMemory(void* block, size_t bytes) noexcept;

// The allocator of pictures' pixel rows.
template <class T>
struct PixelAllocator {
    using value_type = T;

    PixelAllocator() = default;
    template <class U>
    PixelAllocator(const PixelAllocator<U>&) noexcept {}

    T* allocate(size_t count) {
        if (count > size_t(-1) / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        return static_cast<T*>(AllocatePixelMemory(count * sizeof(T)));
    }
    void deallocate(T* block, size_t count) noexcept { FreePixelMemory(block, count * sizeof(T)); }

    template <class U>
    bool operator==(const PixelAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace glimmerbox
