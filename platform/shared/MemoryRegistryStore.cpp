/*
 * Keeps one registry tree per root behind a mutex: Load returns a copy, and Commit applies changes
 * to the stored tree in place.
 */
#include "platform/shared/MemoryRegistryStore.h"

namespace glimmerbox {

RegistryTree MemoryRegistryStore::Load(RegistryRoot root) {
    std::lock_guard lock(mutex_);
    // A root not seen before gets an empty tree here.
    return trees_[root];
}

bool MemoryRegistryStore::Commit(RegistryRoot root, const std::vector<RegistryChange>& changes) {
    std::lock_guard lock(mutex_);
    ApplyRegistryChanges(trees_[root], changes);
    return true;
}

}  // namespace glimmerbox
