#pragma once
// Typed settings storage in the shape of the Windows registry: keys under three roots, values
// that are 32-bit numbers or strings. Windows uses the real registry; Linux keeps one text file
// per root; the headless platform keeps it in memory.
//
// An open key sees the values as they were when it was opened, plus its own changes. Changes
// reach the store when Flush is called or the key is closed (destroyed), all at once: another
// process never sees half of them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimmerbox {

enum class RegistryRoot { CurrentUser, LocalMachine, ClassesRoot };

enum class RegistryValueType { String, Dword, Other };

struct RegistryValue {
    RegistryValueType type = RegistryValueType::String;
    uint32_t number = 0;     // a Dword's value
    std::string bytes;       // a String's text (without terminator), or an Other's raw bytes
    uint32_t otherType = 0;  // the system's type code of an Other value

    static RegistryValue String(std::string text);
    static RegistryValue Dword(uint32_t number);
    bool operator==(const RegistryValue&) const = default;
};

enum class KeyAccess { ReadOnly, CreateIfMissing };

class RegistryKey {
  public:
    virtual ~RegistryKey() = default;
    // Value names compare without regard to ASCII case; "" is the key's default value.
    virtual std::optional<RegistryValue> Get(std::string_view name) const = 0;
    virtual bool Set(std::string_view name, const RegistryValue& value) = 0;
    virtual bool Delete(std::string_view name) = 0;
    virtual std::vector<std::string> ValueNames() const = 0;
    virtual std::vector<std::string> SubkeyNames() const = 0;
    // Deletes the subkey with everything below it.
    virtual bool DeleteSubkey(std::string_view name) = 0;
    // Writes the pending changes; false when the store could not take them (they stay pending).
    virtual bool Flush() = 0;
};

class Registry {
  public:
    virtual ~Registry() = default;
    // Path components are separated by backslashes; leading and trailing ones are ignored.
    // Nothing when the key does not exist (ReadOnly) or cannot be created.
    virtual std::unique_ptr<RegistryKey> Open(RegistryRoot root, std::string_view path,
                                              KeyAccess access) = 0;
};

// Reading a setting distinguishes a missing value (the default applies) from a value of the
// wrong type (the reading fails).
enum class RegistryRead { Ok, Missing, WrongType };

template <typename T>
struct RegistryResult {
    RegistryRead status = RegistryRead::Missing;
    T value{};
};

RegistryResult<int32_t> ReadInteger(const RegistryKey& key, std::string_view name);
RegistryResult<std::string> ReadString(const RegistryKey& key, std::string_view name);
bool WriteInteger(RegistryKey& key, std::string_view name, int32_t value);
bool WriteBool(RegistryKey& key, std::string_view name, bool value);
bool WriteString(RegistryKey& key, std::string_view name, std::string_view value);

const char* RegistryRootName(RegistryRoot root);

}  // namespace glimmerbox
