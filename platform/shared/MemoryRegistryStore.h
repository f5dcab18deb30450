#pragma once
// A registry store in memory: what headless runs and tests use, and what a run that must not
// touch the user's settings reads through.

#include <map>
#include <mutex>
#include <vector>

#include "platform/shared/StoredRegistry.h"

namespace glimmerbox {

// Trees in memory, shared by every key opened on it.
class MemoryRegistryStore : public RegistryStore {
  public:
    RegistryTree Load(RegistryRoot root) override;
    bool Commit(RegistryRoot root, const std::vector<RegistryChange>& changes) override;

  private:
    std::mutex mutex_;
    std::map<RegistryRoot, RegistryTree> trees_;
};

}  // namespace glimmerbox
