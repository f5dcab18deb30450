#pragma once
// The JSON form of record fields, shared by the manifest reader and the inspector so that what
// inspect prints can be fed back to build: integers and colours as numbers, flags as true or
// false, texts as UTF-8 strings, effect selections as arrays of effect numbers (a manifest may
// also name the effects).

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "common/Windows1252.h"
#include "saver/package/RecordFields.h"

namespace glimmerbox::sspack {

using Json = nlohmann::ordered_json;

class ManifestError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

Json EffectCodes(std::string_view selection);
// From an array of effect numbers 1 to 120 or effect names as the catalogue spells them (letter
// case ignored); the run time has no effect for any other number.
std::string EffectSelectionFromJson(const Json& value, const std::string& where);
// UTF-8 text to Windows-1252, at most `limit` bytes.
std::string TextFromJson(const Json& value, const std::string& where, size_t limit);
// A number, or "#RRGGBB" (red, green, blue as the authoring world writes them).
uint32_t ColourFromJson(const Json& value, const std::string& where);
int32_t IntegerFromJson(const Json& value, const std::string& where);

template <typename Record>
Json FieldToJson(const Record& record, const RecordField<Record>& field) {
    switch (field.kind) {
        case FieldKind::Integer:
            return record.*std::get<int32_t Record::*>(field.member);
        case FieldKind::Colour:
            return record.*std::get<uint32_t Record::*>(field.member);
        case FieldKind::Flag:
            return record.*std::get<bool Record::*>(field.member);
        case FieldKind::Extension:
        case FieldKind::ShortString:
            return Windows1252ToUtf8(record.*std::get<std::string Record::*>(field.member));
        case FieldKind::EffectString:
            return EffectCodes(record.*std::get<std::string Record::*>(field.member));
    }
    return nullptr;
}

template <typename Record>
void FieldFromJson(const Json& value, const RecordField<Record>& field, Record& record,
                   const std::string& where) {
    switch (field.kind) {
        case FieldKind::Integer:
            record.*std::get<int32_t Record::*>(field.member) = IntegerFromJson(value, where);
            break;
        case FieldKind::Colour:
            record.*std::get<uint32_t Record::*>(field.member) = ColourFromJson(value, where);
            break;
        case FieldKind::Flag:
            if (!value.is_boolean()) {
                throw ManifestError(where + " must be true or false");
            }
            record.*std::get<bool Record::*>(field.member) = value.get<bool>();
            break;
        case FieldKind::Extension:
            record.*std::get<std::string Record::*>(field.member) =
                TextFromJson(value, where, kExtensionLength);
            break;
        case FieldKind::ShortString:
            record.*std::get<std::string Record::*>(field.member) =
                TextFromJson(value, where, kShortStringCapacity);
            break;
        case FieldKind::EffectString: {
            std::string selection = EffectSelectionFromJson(value, where);
            if (selection.size() > kShortStringCapacity) {
                throw ManifestError(where + " holds more than 250 effects");
            }
            record.*std::get<std::string Record::*>(field.member) = selection;
            break;
        }
    }
}

}  // namespace glimmerbox::sspack
