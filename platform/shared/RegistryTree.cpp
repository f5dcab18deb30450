/*
 * Keeps registry keys in a map keyed by lowered, normalized path, so lookups ignore case and stray
 * backslashes while each key keeps the spelling it was created with. Ensure creates a key together
 * with its missing ancestors. Each key stores its values in a vector in insertion order, next to a
 * hash index over case-folded names. The index is open-addressed and holds 1-based places in that
 * vector. SetValue and DeleteValue keep the index in step with the vector.
 */
#include "platform/shared/RegistryTree.h"

#include <cstdint>

#include "common/TextUtil.h"

namespace glimmerbox {

namespace {

std::string KeyOf(std::string_view path) {
    return AsciiLower(NormalizeRegistryPath(path));
}

std::string ParentOf(const std::string& path) {
    size_t cut = path.rfind('\\');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

}  // namespace

// Empty segments are dropped, so "\A\\B\" becomes "A\B". The case of every segment is kept.
std::string NormalizeRegistryPath(std::string_view path) {
    std::string out;
    size_t pos = 0;
    while (pos < path.size()) {
        size_t next = path.find('\\', pos);
        if (next == std::string_view::npos) {
            next = path.size();
        }
        if (next > pos) {
            if (!out.empty()) {
                out += '\\';
            }
            out.append(path.substr(pos, next - pos));
        }
        pos = next + 1;
    }
    return out;
}

bool IsStorableRegistryName(std::string_view name) {
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

const RegistryTree::Key* RegistryTree::Find(std::string_view path) const {
    auto found = keys_.find(KeyOf(path));
    return found == keys_.end() ? nullptr : &found->second;
}

RegistryTree::Key& RegistryTree::Ensure(std::string_view path) {
    // The key and each missing ancestor, from the key up to the root.
    std::string normal = NormalizeRegistryPath(path);
    Key* created = nullptr;
    std::string current = normal;
    while (true) {
        // The lowered path is the map key, and the spelling passed in is stored with it. An
        // existing key keeps its first spelling.
        auto [entry, inserted] = keys_.try_emplace(AsciiLower(current));
        if (inserted) {
            entry->second.path = current;
        }
        if (created == nullptr) {
            created = &entry->second;
        }
        // The walk stops at the first ancestor already present, or after the root, so each call
        // visits only the missing part of the path.
        if (!inserted || current.empty()) {
            return *created;
        }
        current = ParentOf(current);
    }
}

void RegistryTree::Erase(std::string_view path) {
    std::string lowered = KeyOf(path);
    // An empty or all-backslash path names the root, so the whole tree is cleared, the root key
    // included.
    if (lowered.empty()) {
        keys_.clear();
        return;
    }
    // Matching the path plus a backslash keeps a sibling such as A\BC when A\B is erased.
    std::string prefix = lowered + "\\";
    for (auto it = keys_.begin(); it != keys_.end();) {
        if (it->first == lowered || it->first.starts_with(prefix)) {
            it = keys_.erase(it);
        } else {
            ++it;
        }
    }
}

std::vector<std::string> RegistryTree::ChildNames(std::string_view path) const {
    std::string lowered = KeyOf(path);
    std::string prefix = lowered.empty() ? std::string() : lowered + "\\";
    std::vector<std::string> names;
    for (const auto& [lower, key] : keys_) {
        // The root key itself is skipped. A child is any key exactly one segment below, and its
        // name is cut from the stored spelling.
        if (lower.empty() || !lower.starts_with(prefix)) {
            continue;
        }
        std::string rest = lower.substr(prefix.size());
        if (!rest.empty() && rest.find('\\') == std::string::npos) {
            names.push_back(key.path.substr(key.path.size() - rest.size()));
        }
    }
    return names;
}

namespace {

constexpr size_t kNotFound = SIZE_MAX;

// FNV-1a over the name with ASCII letters lowered, so that names differing only in case meet.
uint32_t NameHash(std::string_view name) {
    uint32_t hash = 2166136261u;
    for (char c : name) {
        hash ^= static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        hash *= 16777619u;
    }
    return hash;
}

size_t FindPlace(const RegistryTree::Key& key, std::string_view name, uint32_t hash) {
    if (key.index.empty()) {
        return kNotFound;
    }
    const size_t mask = key.index.size() - 1;
    // Probing is linear from the hash, and the mask wraps it because Reindex sizes the index as a
    // power of two. An empty slot (place 0) ends the search. Keeping at least half the slots free
    // means a probe always reaches an empty slot.
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const RegistryTree::Key::Slot& slot = key.index[at];
        if (slot.place == 0) {
            return kNotFound;
        }
        if (slot.hash == hash && EqualsIgnoreCase(key.values[slot.place - 1].first, name)) {
            return slot.place - 1;
        }
    }
}

void PutSlot(std::vector<RegistryTree::Key::Slot>& index, uint32_t hash, size_t place) {
    const size_t mask = index.size() - 1;
    size_t at = hash & mask;
    while (index[at].place != 0) {
        at = (at + 1) & mask;
    }
    // The slot stores place + 1, since 0 marks an empty slot.
    index[at] = {hash, static_cast<uint32_t>(place + 1)};
}

// Room for `count` values with at least half the slots free.
void Reindex(RegistryTree::Key& key, size_t count) {
    size_t size = 16;
    while (size < 2 * count) {
        size *= 2;
    }
    key.index.assign(size, {});
    for (size_t i = 0; i < key.values.size(); ++i) {
        PutSlot(key.index, NameHash(key.values[i].first), i);
    }
}

}  // namespace

const RegistryValue* RegistryTree::FindValue(const Key& key, std::string_view name) {
    const size_t place = FindPlace(key, name, NameHash(name));
    return place == kNotFound ? nullptr : &key.values[place].second;
}

void RegistryTree::SetValue(Key& key, std::string_view name, const RegistryValue& value) {
    const uint32_t hash = NameHash(name);
    const size_t place = FindPlace(key, name, hash);
    if (place != kNotFound) {
        key.values[place].second = value;
        return;
    }
    // Adding a 9th value to 16 slots passes count 18, so Reindex grows the index to 64 slots.
    if (2 * (key.values.size() + 1) > key.index.size()) {
        Reindex(key, 2 * (key.values.size() + 1));
    }
    key.values.emplace_back(std::string(name), value);
    PutSlot(key.index, hash, key.values.size() - 1);
}

void RegistryTree::DeleteValue(Key& key, std::string_view name) {
    const size_t place = FindPlace(key, name, NameHash(name));
    if (place == kNotFound) {
        return;
    }
    key.values.erase(key.values.begin() + static_cast<std::ptrdiff_t>(place));
    // Erasing shifts every later place down by one, so the whole index is rebuilt, and it may
    // shrink.
    Reindex(key, key.values.size());
}

// Keys are compared by lowered path, stored spelling and values in order, so the same values set
// in another order compare unequal.
bool RegistryTree::operator==(const RegistryTree& other) const {
    if (keys_.size() != other.keys_.size()) {
        return false;
    }
    for (const auto& [lower, key] : keys_) {
        auto found = other.keys_.find(lower);
        if (found == other.keys_.end() || found->second.path != key.path ||
            found->second.values != key.values) {
            return false;
        }
    }
    return true;
}

}  // namespace glimmerbox
