#pragma once
// The registry of one root as a tree of keys and values, its REGEDIT4 text form, and a Registry
// over any store that can load a root and commit a batch of changes to it. The headless
// platform stores trees in memory, the Linux platform in files.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Registry.h"

namespace glimmerbox {

class RegistryTree {
  public:
    struct Key {
        std::string path;  // as first written, components joined by backslashes
        std::vector<std::pair<std::string, RegistryValue>> values;
    };

    // Paths and names compare without regard to ASCII case.
    const Key* Find(std::string_view path) const;
    Key& Ensure(std::string_view path);  // creates the missing ancestors too
    void Erase(std::string_view path);   // the key and everything below it
    std::vector<std::string> ChildNames(std::string_view path) const;

    static const RegistryValue* FindValue(const Key& key, std::string_view name);
    static void SetValue(Key& key, std::string_view name, const RegistryValue& value);
    static void DeleteValue(Key& key, std::string_view name);

    bool operator==(const RegistryTree& other) const;

    std::string ToRegedit4(std::string_view rootName) const;
    // Nothing when the text is not a REGEDIT4 file of that root; `error` says why.
    static std::optional<RegistryTree> FromRegedit4(std::string_view text,
                                                    std::string_view rootName,
                                                    std::string* error = nullptr);

  private:
    std::map<std::string, Key> keys_;  // by lower-cased path
};

// "Software\\Glimmerbox\\Name" with separators collapsed and the ends trimmed.
std::string NormalizeRegistryPath(std::string_view path);
// Names a file line cannot carry (control characters) are refused by the stores.
bool IsStorableRegistryName(std::string_view name);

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

// The headless store: trees in memory, shared by every key opened on it.
class MemoryRegistryStore : public RegistryStore {
  public:
    RegistryTree Load(RegistryRoot root) override;
    bool Commit(RegistryRoot root, const std::vector<RegistryChange>& changes) override;

  private:
    std::mutex mutex_;
    std::map<RegistryRoot, RegistryTree> trees_;
};

}  // namespace glimmerbox
