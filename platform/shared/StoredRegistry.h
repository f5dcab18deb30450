#pragma once
// A Registry over any store that can load a root's tree and commit a batch of changes to it.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Registry.h"
#include "platform/shared/RegistryTree.h"

namespace glimmerbox {

// One change of a batch; applied in order to the tree as it is at commit time, so that two
// processes changing different values of the same file both keep their changes.
struct RegistryChange {
    enum class Kind { EnsureKey, SetValue, DeleteValue, DeleteKey };
    Kind kind = Kind::EnsureKey;
    std::string path;
    std::string name;
    RegistryValue value;
};

void ApplyRegistryChanges(RegistryTree& tree, const std::vector<RegistryChange>& changes);

class RegistryStore {
  public:
    virtual ~RegistryStore() = default;
    virtual RegistryTree Load(RegistryRoot root) = 0;
    virtual bool Commit(RegistryRoot root, const std::vector<RegistryChange>& changes) = 0;
};

// A Registry whose keys read a snapshot of the store and commit their changes as one batch.
class StoredRegistry : public Registry {
  public:
    explicit StoredRegistry(RegistryStore& store) : store_(store) {}
    std::unique_ptr<RegistryKey> Open(RegistryRoot root, std::string_view path,
                                      KeyAccess access) override;

  private:
    RegistryStore& store_;
};

}  // namespace glimmerbox
