/*
 * Stores the entry's hand-back function atomically, so workers may call HandBackFreedMemory; with
 * none installed, the call does nothing.
 */
#include "platform/shared/FreedMemory.h"

#include <atomic>

namespace glimmerbox {

namespace {

std::atomic<FreedMemoryHandBack> handBack{nullptr};

}  // namespace

void SetFreedMemoryHandBack(FreedMemoryHandBack handBackFunction) {
    handBack.store(handBackFunction);
}

void HandBackFreedMemory() {
    if (FreedMemoryHandBack function = handBack.load()) {
        function();
    }
}

}  // namespace glimmerbox
