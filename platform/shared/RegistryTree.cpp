#include "platform/shared/RegistryTree.h"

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
        auto [entry, inserted] = keys_.try_emplace(AsciiLower(current));
        if (inserted) {
            entry->second.path = current;
        }
        if (created == nullptr) {
            created = &entry->second;
        }
        if (!inserted || current.empty()) {
            return *created;
        }
        current = ParentOf(current);
    }
}

void RegistryTree::Erase(std::string_view path) {
    std::string lowered = KeyOf(path);
    if (lowered.empty()) {
        keys_.clear();
        return;
    }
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

const RegistryValue* RegistryTree::FindValue(const Key& key, std::string_view name) {
    auto found = key.index.find(AsciiLower(name));
    return found == key.index.end() ? nullptr : &key.values[found->second].second;
}

void RegistryTree::SetValue(Key& key, std::string_view name, const RegistryValue& value) {
    auto [found, inserted] = key.index.try_emplace(AsciiLower(name), key.values.size());
    if (inserted) {
        key.values.emplace_back(std::string(name), value);
    } else {
        key.values[found->second].second = value;
    }
}

void RegistryTree::DeleteValue(Key& key, std::string_view name) {
    auto found = key.index.find(AsciiLower(name));
    if (found == key.index.end()) {
        return;
    }
    key.values.erase(key.values.begin() + static_cast<std::ptrdiff_t>(found->second));
    key.index.clear();
    for (size_t i = 0; i < key.values.size(); ++i) {
        key.index.emplace(AsciiLower(key.values[i].first), i);
    }
}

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
