#pragma once
// A stored record described as a table of named fields: name, offset, kind and the member it
// fills. The package header and the item record are both read, written, inspected and taken
// from manifests by walking their tables, so a field is described once.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "common/Bytes.h"

namespace glimmerbox {

enum class FieldKind {
    Integer,       // signed 32-bit
    Colour,        // Windows colour value, red in bits 0-7
    Flag,          // one byte, non-zero is true
    Extension,     // 5 characters, zero-padded, not terminated when full
    ShortString,   // length byte and up to 250 characters
    EffectString,  // a short string whose characters are effect numbers
};

// Whether the authoring tool derives the field from the package's layout (sizes, counts,
// offsets) or takes it from the author.
enum class FieldSource { Layout, Author };

constexpr size_t kExtensionLength = 5;
constexpr size_t kShortStringCapacity = 250;

template <typename Record>
struct RecordField {
    using Member =
        std::variant<int32_t Record::*, uint32_t Record::*, bool Record::*, std::string Record::*>;
    std::string_view name;
    uint32_t offset;
    FieldKind kind;
    FieldSource source;
    Member member;
};

template <typename Record>
void DecodeFields(std::span<const uint8_t> block, std::span<const RecordField<Record>> fields,
                  Record& record) {
    for (const RecordField<Record>& field : fields) {
        switch (field.kind) {
            case FieldKind::Integer:
                record.*std::get<int32_t Record::*>(field.member) = LoadInt32(block, field.offset);
                break;
            case FieldKind::Colour:
                record.*std::get<uint32_t Record::*>(field.member) =
                    LoadUInt32(block, field.offset);
                break;
            case FieldKind::Flag:
                record.*std::get<bool Record::*>(field.member) =
                    LoadUInt8(block, field.offset) != 0;
                break;
            case FieldKind::Extension:
                record.*std::get<std::string Record::*>(field.member) =
                    LoadPaddedChars(block, field.offset, kExtensionLength);
                break;
            case FieldKind::ShortString:
            case FieldKind::EffectString:
                record.*std::get<std::string Record::*>(field.member) =
                    LoadShortString(block, field.offset, kShortStringCapacity);
                break;
        }
    }
}

template <typename Record>
void EncodeFields(const Record& record, std::span<const RecordField<Record>> fields,
                  std::span<uint8_t> block) {
    for (const RecordField<Record>& field : fields) {
        switch (field.kind) {
            case FieldKind::Integer:
                StoreInt32(block, field.offset, record.*std::get<int32_t Record::*>(field.member));
                break;
            case FieldKind::Colour:
                StoreUInt32(block, field.offset,
                            record.*std::get<uint32_t Record::*>(field.member));
                break;
            case FieldKind::Flag:
                StoreUInt8(block, field.offset,
                           record.*std::get<bool Record::*>(field.member) ? 1 : 0);
                break;
            case FieldKind::Extension:
                StorePaddedChars(block, field.offset, kExtensionLength,
                                 record.*std::get<std::string Record::*>(field.member));
                break;
            case FieldKind::ShortString:
            case FieldKind::EffectString:
                StoreShortString(block, field.offset, kShortStringCapacity,
                                 record.*std::get<std::string Record::*>(field.member));
                break;
        }
    }
}

template <typename Record>
const RecordField<Record>* FindField(std::span<const RecordField<Record>> fields,
                                     std::string_view name) {
    for (const RecordField<Record>& field : fields) {
        if (field.name == name) {
            return &field;
        }
    }
    return nullptr;
}

}  // namespace glimmerbox
