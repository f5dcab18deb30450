#pragma once
// The registry of one root as a tree of keys and values. Stores keep one tree per root: the
// headless platform in memory, the Linux platform in REGEDIT4 files.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Registry.h"

namespace glimmerbox {

class RegistryTree {
  public:
    struct Key {
        std::string path;  // as first written, components joined by backslashes
        // In the order they were first set; change them through SetValue and DeleteValue,
        // which keep the index.
        std::vector<std::pair<std::string, RegistryValue>> values;
        // The values by name, ignoring ASCII case: open addressing over a power-of-two number
        // of slots, at most half of them used, each the name's hash and its place in `values`
        // plus one (0 for an empty slot). A key with many values (a hand-edited settings file)
        // is read and written in linear time: one contiguous array, where a table of separately
        // allocated nodes made every lookup a walk through memory that grew slower per value as
        // the key outgrew the processor's caches.
        struct Slot {
            uint32_t hash = 0;
            uint32_t place = 0;
        };
        std::vector<Slot> index;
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

    // Every key, by its lower-cased path.
    const std::map<std::string, Key>& Keys() const { return keys_; }

  private:
    std::map<std::string, Key> keys_;  // by lower-cased path
};

// "Software\\Glimmerbox\\Name" with separators collapsed and the ends trimmed.
std::string NormalizeRegistryPath(std::string_view path);
// Names a file line cannot carry (control characters) are refused by the stores.
bool IsStorableRegistryName(std::string_view name);

}  // namespace glimmerbox
