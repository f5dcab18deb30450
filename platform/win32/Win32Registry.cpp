/*
 * Reads and writes the registry through keys that queue their changes. Win32Registry::Open
 * normalizes and checks the path, then opens or creates the key. Each Win32RegistryKey records
 * Set, Delete and DeleteSubkey in an ordered pending list, which Flush or the destructor applies
 * to the registry in order. Reads lay the pending list over what the registry holds, so a caller
 * sees its own changes before they are written. Names and strings cross between Windows-1252 and
 * UTF-16, and names are compared with ASCII-only case folding.
 */
#include "platform/win32/Win32Registry.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/shared/RegistryTree.h"
#include "platform/win32/Win32Text.h"

namespace glimmerbox {

namespace {

// An out-of-range root falls back to the current user's hive.
HKEY RootKey(RegistryRoot root) {
    switch (root) {
        case RegistryRoot::CurrentUser:
            return HKEY_CURRENT_USER;
        case RegistryRoot::LocalMachine:
            return HKEY_LOCAL_MACHINE;
        case RegistryRoot::ClassesRoot:
            return HKEY_CLASSES_ROOT;
    }
    return HKEY_CURRENT_USER;
}

// Only A to Z are folded, so bytes above 0x7F must match exactly; names of different lengths never
// match.
bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// The first call only learns the type and size; the loop below reads the data, enlarging the
// buffer for as long as the registry reports more.
std::optional<RegistryValue> QueryValue(HKEY key, const std::wstring& name) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::vector<BYTE> data;
    LSTATUS status = ERROR_MORE_DATA;
    // The value may grow between the two calls when another process writes it.
    while (status == ERROR_MORE_DATA) {
        data.resize(size);
        status = RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size);
    }
    if (status != ERROR_SUCCESS) {
        return std::nullopt;
    }
    data.resize(size);
    if (type == REG_SZ) {
        // An odd byte count drops the last byte: 7 bytes make 3 characters.
        std::wstring text(data.size() / sizeof(wchar_t), L'\0');
        std::copy(data.begin(), data.begin() + text.size() * sizeof(wchar_t),
                  reinterpret_cast<BYTE*>(text.data()));
        // Stored strings usually carry their terminator, and may carry more than one.
        while (!text.empty() && text.back() == L'\0') {
            text.pop_back();
        }
        return RegistryValue::String(Windows1252FromWide(text));
    }
    // Assembled little-endian; a REG_DWORD of any other size is kept as raw bytes below.
    if (type == REG_DWORD && data.size() == 4) {
        return RegistryValue::Dword(uint32_t(data[0]) | uint32_t(data[1]) << 8 |
                                    uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24);
    }
    // Other types keep their type number and bytes, so StoreValue can write them back as they
    // were.
    RegistryValue other;
    other.type = RegistryValueType::Other;
    other.otherType = type;
    other.bytes.assign(data.begin(), data.end());
    return other;
}

bool StoreValue(HKEY key, const std::wstring& name, const RegistryValue& value) {
    switch (value.type) {
        case RegistryValueType::String: {
            std::wstring text = WideFrom1252(value.bytes);
            // The size includes the terminator: "abc" is stored as 8 bytes.
            return RegSetValueExW(
                       key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
        }
        case RegistryValueType::Dword: {
            const BYTE bytes[4] = {BYTE(value.number), BYTE(value.number >> 8),
                                   BYTE(value.number >> 16), BYTE(value.number >> 24)};
            return RegSetValueExW(key, name.c_str(), 0, REG_DWORD, bytes, 4) == ERROR_SUCCESS;
        }
        case RegistryValueType::Other:
            return RegSetValueExW(key, name.c_str(), 0, value.otherType,
                                  reinterpret_cast<const BYTE*>(value.bytes.data()),
                                  static_cast<DWORD>(value.bytes.size())) == ERROR_SUCCESS;
    }
    return false;
}

// One queued operation. name is a value name for SetValue and DeleteValue and a subkey path for
// DeleteKey; value is used only by SetValue.
struct Change {
    enum class Kind { SetValue, DeleteValue, DeleteKey };
    Kind kind = Kind::SetValue;
    std::string name;
    RegistryValue value;
};

class Win32RegistryKey : public RegistryKey {
  public:
    Win32RegistryKey(HKEY key, bool writable) : key_(key), writable_(writable) {}
    // Pending changes are applied before the handle is closed.
    ~Win32RegistryKey() override {
        Flush();
        RegCloseKey(key_);
    }
    Win32RegistryKey(const Win32RegistryKey&) = delete;
    Win32RegistryKey& operator=(const Win32RegistryKey&) = delete;

    // The newest pending change for a name wins; the registry itself is read only when none
    // matches.
    std::optional<RegistryValue> Get(std::string_view name) const override {
        for (auto change = pending_.rbegin(); change != pending_.rend(); ++change) {
            if (change->kind != Change::Kind::DeleteKey && SameName(change->name, name)) {
                if (change->kind == Change::Kind::DeleteValue) {
                    return std::nullopt;
                }
                return change->value;
            }
        }
        return QueryValue(key_, WideFrom1252(name));
    }

    // The value is only queued and reaches the registry at the next Flush; this true reports only
    // that it was accepted.
    bool Set(std::string_view name, const RegistryValue& value) override {
        if (!writable_ || !IsStorableRegistryName(name)) {
            return false;
        }
        pending_.push_back({Change::Kind::SetValue, std::string(name), value});
        return true;
    }

    // Only a value that is visible now, in the registry or the queue, can be deleted; deleting a
    // missing one returns false.
    bool Delete(std::string_view name) override {
        if (!writable_ || !Get(name)) {
            return false;
        }
        pending_.push_back({Change::Kind::DeleteValue, std::string(name), {}});
        return true;
    }

    std::vector<std::string> ValueNames() const override {
        std::vector<std::string> names;
        std::vector<wchar_t> buffer(16384);  // the registry's longest value name, plus one
        // Enumeration ends at the first error, which includes running out of values.
        for (DWORD index = 0;; ++index) {
            DWORD length = static_cast<DWORD>(buffer.size());
            if (RegEnumValueW(key_, index, buffer.data(), &length, nullptr, nullptr, nullptr,
                              nullptr) != ERROR_SUCCESS) {
                break;
            }
            names.push_back(Windows1252FromWide({buffer.data(), length}));
        }
        // The queue is replayed in order. With "Speed" in the registry, Delete("SPEED") followed
        // by Set("Speed") first removes it and then adds it back.
        for (const Change& change : pending_) {
            auto same = [&](const std::string& name) { return SameName(name, change.name); };
            if (change.kind == Change::Kind::DeleteValue) {
                names.erase(std::remove_if(names.begin(), names.end(), same), names.end());
            } else if (change.kind == Change::Kind::SetValue &&
                       std::none_of(names.begin(), names.end(), same)) {
                names.push_back(change.name);
            }
        }
        return names;
    }

    std::vector<std::string> SubkeyNames() const override {
        std::vector<std::string> names;
        std::vector<wchar_t> buffer(256);  // the registry's longest key name, plus one
        for (DWORD index = 0;; ++index) {
            DWORD length = static_cast<DWORD>(buffer.size());
            if (RegEnumKeyExW(key_, index, buffer.data(), &length, nullptr, nullptr, nullptr,
                              nullptr) != ERROR_SUCCESS) {
                break;
            }
            std::string name = Windows1252FromWide({buffer.data(), length});
            // Subkeys queued for deletion are hidden here, though they stay in the registry until
            // Flush.
            if (!DeletionPending(name)) {
                names.push_back(std::move(name));
            }
        }
        return names;
    }

    bool DeleteSubkey(std::string_view name) override {
        std::string child = NormalizeRegistryPath(name);
        if (!writable_ || child.empty() || DeletionPending(child)) {
            return false;
        }
        // Opened only to confirm the subkey exists; the handle is not kept.
        HKEY existing = nullptr;
        if (RegOpenKeyExW(key_, WideFrom1252(child).c_str(), 0, KEY_READ, &existing) !=
            ERROR_SUCCESS) {
            return false;
        }
        RegCloseKey(existing);
        pending_.push_back({Change::Kind::DeleteKey, child, {}});
        return true;
    }

    // Applies changes in order and stops at the first failure, so later changes never overtake it.
    // With three pending and the second failing, the first is removed, two remain and false is
    // returned; a later Flush retries from the one that failed.
    bool Flush() override {
        size_t done = 0;
        for (; done < pending_.size(); ++done) {
            if (!Apply(pending_[done])) {
                break;
            }
        }
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(done));
        return pending_.empty();
    }

  private:
    bool Apply(const Change& change) {
        std::wstring name = WideFrom1252(change.name);
        switch (change.kind) {
            case Change::Kind::SetValue:
                return StoreValue(key_, name, change.value);
            case Change::Kind::DeleteValue: {
                LSTATUS status = RegDeleteValueW(key_, name.c_str());
                // A value already gone counts as deleted, so a removal made elsewhere does not
                // hold up the queue.
                return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
            }
            case Change::Kind::DeleteKey: {
                // RegDeleteTreeW removes the subkey together with all its subkeys and values.
                LSTATUS status = RegDeleteTreeW(key_, name.c_str());
                return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
            }
        }
        return false;
    }

    // A deleted subkey's first path component is what the key's own listing shows.
    bool DeletionPending(std::string_view child) const {
        return std::any_of(pending_.begin(), pending_.end(), [&](const Change& change) {
            return change.kind == Change::Kind::DeleteKey && SameName(change.name, child);
        });
    }

    // Owned by this object and closed by the destructor.
    HKEY key_;
    // False for keys opened read-only, which makes Set, Delete and DeleteSubkey refuse.
    bool writable_;
    // Order matters: later entries override earlier ones in reads and are applied after them.
    std::vector<Change> pending_;
};

}  // namespace

std::unique_ptr<RegistryKey> Win32Registry::Open(RegistryRoot root, std::string_view path,
                                                 KeyAccess access) {
    std::string normal = NormalizeRegistryPath(path);
    if (!IsStorableRegistryName(normal)) {
        return nullptr;
    }
    std::wstring widePath = WideFrom1252(normal);
    HKEY key = nullptr;
    // Creates any missing part of the path and always asks for write access.
    if (access == KeyAccess::CreateIfMissing) {
        if (RegCreateKeyExW(RootKey(root), widePath.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE,
                            nullptr, &key, nullptr) != ERROR_SUCCESS) {
            return nullptr;
        }
        return std::make_unique<Win32RegistryKey>(key, true);
    }
    // A key the user may only read (most of HKLM) still opens, for reading.
    LSTATUS status = RegOpenKeyExW(RootKey(root), widePath.c_str(), 0, KEY_READ | KEY_WRITE, &key);
    if (status == ERROR_ACCESS_DENIED) {
        if (RegOpenKeyExW(RootKey(root), widePath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
            return nullptr;
        }
        // Set, Delete and DeleteSubkey on this key return false.
        return std::make_unique<Win32RegistryKey>(key, false);
    }
    // Any other failure, including a key that does not exist, yields null.
    if (status != ERROR_SUCCESS) {
        return nullptr;
    }
    return std::make_unique<Win32RegistryKey>(key, true);
}

}  // namespace glimmerbox
