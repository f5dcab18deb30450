/*
 * Implements a registry whose keys work on a private copy of one root's tree. Opening a key loads
 * the tree from the store. Each change is applied to that copy at once and queued. Flush, or the
 * key's destruction, hands the queue to the store as one batch. ApplyRegistryChanges is the one
 * routine that applies changes to a tree, both to a key's copy and to the tree a new key starts
 * from.
 */
#include "platform/shared/StoredRegistry.h"

namespace glimmerbox {

void ApplyRegistryChanges(RegistryTree& tree, const std::vector<RegistryChange>& changes) {
    for (const RegistryChange& change : changes) {
        switch (change.kind) {
            case RegistryChange::Kind::EnsureKey:
                tree.Ensure(change.path);
                break;
            case RegistryChange::Kind::SetValue:
                RegistryTree::SetValue(tree.Ensure(change.path), change.name, change.value);
                break;
            case RegistryChange::Kind::DeleteValue:
                // A value can only be deleted from a key that exists. Checking with Find first
                // keeps Ensure from creating an empty key just to delete from it; once Find
                // succeeds, Ensure only looks the key up.
                if (tree.Find(change.path)) {
                    RegistryTree::DeleteValue(tree.Ensure(change.path), change.name);
                }
                break;
            case RegistryChange::Kind::DeleteKey:
                tree.Erase(change.path);
                break;
        }
    }
}

namespace {

class StoredRegistryKey : public RegistryKey {
  public:
    StoredRegistryKey(RegistryStore& store, RegistryRoot root, std::string path,
                      RegistryTree snapshot)
        : store_(store), root_(root), path_(std::move(path)), snapshot_(std::move(snapshot)) {}

    // Changes not yet committed go to the store when the key is destroyed; the result of that
    // commit is not reported.
    ~StoredRegistryKey() override { Flush(); }

    std::optional<RegistryValue> Get(std::string_view name) const override {
        const RegistryTree::Key* key = snapshot_.Find(path_);
        const RegistryValue* value = key ? RegistryTree::FindValue(*key, name) : nullptr;
        return value ? std::optional<RegistryValue>(*value) : std::nullopt;
    }

    bool Set(std::string_view name, const RegistryValue& value) override {
        if (!IsStorableRegistryName(name)) {
            return false;
        }
        Record({RegistryChange::Kind::SetValue, path_, std::string(name), value});
        return true;
    }

    bool Delete(std::string_view name) override {
        // Deleting a value that the key's copy lacks returns false and records nothing.
        if (!Get(name)) {
            return false;
        }
        Record({RegistryChange::Kind::DeleteValue, path_, std::string(name), {}});
        return true;
    }

    std::vector<std::string> ValueNames() const override {
        std::vector<std::string> names;
        if (const RegistryTree::Key* key = snapshot_.Find(path_)) {
            for (const auto& entry : key->values) {
                names.push_back(entry.first);
            }
        }
        return names;
    }

    std::vector<std::string> SubkeyNames() const override { return snapshot_.ChildNames(path_); }

    bool DeleteSubkey(std::string_view name) override {
        std::string child = NormalizeRegistryPath(path_ + "\\" + std::string(name));
        // A name that normalizes to nothing, such as "\\", would make child the key's own path, so
        // it is refused, as is a child missing from the copy.
        if (NormalizeRegistryPath(name).empty() || !snapshot_.Find(child)) {
            return false;
        }
        Record({RegistryChange::Kind::DeleteKey, child, {}, {}});
        return true;
    }

    bool Flush() override {
        if (pending_.empty()) {
            return true;
        }
        // A failed commit keeps pending_, so a later Flush sends the same batch again.
        if (!store_.Commit(root_, pending_)) {
            return false;
        }
        pending_.clear();
        return true;
    }

  private:
    void Record(RegistryChange change) {
        // The copy changes first, so Get, ValueNames and SubkeyNames see the key's own changes
        // before they are committed.
        ApplyRegistryChanges(snapshot_, {change});
        pending_.push_back(std::move(change));
    }

    RegistryStore& store_;
    RegistryRoot root_;
    std::string path_;
    RegistryTree snapshot_;
    std::vector<RegistryChange> pending_;
};

}  // namespace

std::unique_ptr<RegistryKey> StoredRegistry::Open(RegistryRoot root, std::string_view path,
                                                  KeyAccess access) {
    std::string normal = NormalizeRegistryPath(path);
    if (!IsStorableRegistryName(normal)) {
        return nullptr;
    }
    RegistryTree tree = store_.Load(root);
    // A missing key is created in the store at once, by a batch of its own, and the same change is
    // applied to the loaded tree so the new key's copy matches the store.
    if (!tree.Find(normal)) {
        if (access == KeyAccess::ReadOnly) {
            return nullptr;
        }
        std::vector<RegistryChange> create = {{RegistryChange::Kind::EnsureKey, normal, {}, {}}};
        if (!store_.Commit(root, create)) {
            return nullptr;
        }
        ApplyRegistryChanges(tree, create);
    }
    return std::make_unique<StoredRegistryKey>(store_, root, normal, std::move(tree));
}

}  // namespace glimmerbox
