/*
 * Builds typed registry values and reads and writes settings through a RegistryKey's Get and Set.
 * A read reports Missing when no value has that name and WrongType when the stored value has
 * another type, in both cases with 0 or an empty string. Each write returns what Set returns.
 */
#include "platform/Registry.h"

namespace glimmerbox {

RegistryValue RegistryValue::String(std::string text) {
    RegistryValue value;
    value.type = RegistryValueType::String;
    value.bytes = std::move(text);
    return value;
}

RegistryValue RegistryValue::Dword(uint32_t number) {
    RegistryValue value;
    value.type = RegistryValueType::Dword;
    value.number = number;
    return value;
}

RegistryResult<int32_t> ReadInteger(const RegistryKey& key, std::string_view name) {
    std::optional<RegistryValue> value = key.Get(name);
    if (!value) {
        return {RegistryRead::Missing, 0};
    }
    if (value->type != RegistryValueType::Dword) {
        return {RegistryRead::WrongType, 0};
    }
    // The 32 stored bits come back signed, so a Dword of 0xFFFFFFFF reads as -1, the reverse of
    // WriteInteger's cast.
    return {RegistryRead::Ok, static_cast<int32_t>(value->number)};
}

RegistryResult<std::string> ReadString(const RegistryKey& key, std::string_view name) {
    std::optional<RegistryValue> value = key.Get(name);
    if (!value) {
        return {RegistryRead::Missing, {}};
    }
    if (value->type != RegistryValueType::String) {
        return {RegistryRead::WrongType, {}};
    }
    return {RegistryRead::Ok, value->bytes};
}

bool WriteInteger(RegistryKey& key, std::string_view name, int32_t value) {
    return key.Set(name, RegistryValue::Dword(static_cast<uint32_t>(value)));
}

bool WriteBool(RegistryKey& key, std::string_view name, bool value) {
    // A bool is stored as the Dword 1 or 0.
    return WriteInteger(key, name, value ? 1 : 0);
}

bool WriteString(RegistryKey& key, std::string_view name, std::string_view value) {
    return key.Set(name, RegistryValue::String(std::string(value)));
}

const char* RegistryRootName(RegistryRoot root) {
    switch (root) {
        case RegistryRoot::CurrentUser:
            return "HKEY_CURRENT_USER";
        case RegistryRoot::LocalMachine:
            return "HKEY_LOCAL_MACHINE";
        case RegistryRoot::ClassesRoot:
            return "HKEY_CLASSES_ROOT";
    }
    // Reached only for a value outside the three named roots, which gets the current user's name.
    return "HKEY_CURRENT_USER";
}

}  // namespace glimmerbox
