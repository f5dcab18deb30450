/*
 * Converts a fixed-size setup header record to and from a SetupHeader through one field table,
 * where each row gives a name, byte offset, byte size, storage kind, source and the struct member
 * it fills. Decoding and encoding both walk that table in order and switch on the kind, so a new
 * field needs one row, and a new kind needs a case in each switch. SetupHeaderFields and
 * FindSetupField expose the same table to callers.
 */
#include "setup/SetupHeader.h"

#include <algorithm>
#include <cstring>

namespace glimmerbox {

namespace {

using H = SetupHeader;
using K = SetupFieldKind;
using S = SetupFieldSource;

constexpr uint32_t kSignatureOffset = 920;
constexpr uint32_t kSignatureSize = 12;

// Fields are not packed end to end: bytes 397–399 and byte 416 belong to no field, so decoding
// ignores them.
const SetupField kFields[] = {
    {"PackageSize", 0, 4, K::Integer, S::Layout, &H::PackageSize},
    {"ScreensaverFile", 4, 256, K::ZeroText, S::Author, &H::ScreensaverFile},
    {"ProductName", 260, 32, K::ZeroText, S::Author, &H::ProductName},
    {"LinkAddress", 292, 102, K::ZeroText, S::Author, &H::LinkAddress},
    {"AddUninstallEntry", 394, 1, K::Flag, S::Author, &H::AddUninstallEntry},
    {"AddStartMenuGroup", 395, 1, K::Flag, S::Author, &H::AddStartMenuGroup},
    {"AddDesktopShortcut", 396, 1, K::Flag, S::Author, &H::AddDesktopShortcut},
    {"TextBlockSize", 400, 4, K::Integer, S::Layout, &H::TextBlockSize},
    {"ReadmeSize", 404, 4, K::Integer, S::Layout, &H::ReadmeSize},
    {"LicenseSize", 408, 4, K::Integer, S::Layout, &H::LicenseSize},
    {"LanguageSize", 412, 4, K::Integer, S::Layout, &H::LanguageSize},
    {"BaseFolder", 417, 251, K::LengthText, S::Author, &H::BaseFolder},
    {"SubFolder", 668, 251, K::LengthText, S::Author, &H::SubFolder},
    {"SkipFolderPage", 919, 1, K::Flag, S::Author, &H::SkipFolderPage},
    {"SetupSignature", kSignatureOffset, kSignatureSize, K::ZeroText, S::Layout,
     &H::SetupSignature},
};

// The text ends at the first zero byte or after size bytes, whichever comes first, so a field
// holding no zero yields all size bytes.
std::string LoadZeroText(std::span<const uint8_t> block, uint32_t offset, uint32_t size) {
    if (offset + size > block.size()) {
        throw FormatError("setup header field outside the record");
    }
    const uint8_t* begin = block.data() + offset;
    const uint8_t* end = std::find(begin, begin + size, uint8_t{0});
    return std::string(begin, end);
}

void StoreZeroText(std::span<uint8_t> block, uint32_t offset, uint32_t size,
                   std::string_view text) {
    // Clearing the whole field first leaves nothing of a longer earlier value behind. Capping at
    // size - 1 keeps at least one zero: a 40-character ProductName is cut to 31 bytes, and byte 31
    // of the field stays zero.
    std::fill_n(block.data() + offset, size, uint8_t{0});
    size_t length = std::min<size_t>(text.size(), size - 1);
    // A zero byte inside the text would end it early for every reader; it ends it here too.
    length = std::min(length, text.find('\0') == std::string_view::npos ? length : text.find('\0'));
    std::memcpy(block.data() + offset, text.data(), length);
}

}  // namespace

std::span<const SetupField> SetupHeaderFields() {
    return kFields;
}

// Linear search by exact name. The pointer refers into the static table, so it stays valid, and an
// unknown name gives nullptr.
const SetupField* FindSetupField(std::string_view name) {
    for (const SetupField& field : kFields) {
        if (field.name == name) {
            return &field;
        }
    }
    return nullptr;
}

SetupHeader DecodeSetupHeader(std::span<const uint8_t> block) {
    if (block.size() < kSetupHeaderSize) {
        throw FormatError("setup header too short");
    }
    SetupHeader header;
    for (const SetupField& field : kFields) {
        switch (field.kind) {
            case K::Integer:
                // std::get throws std::bad_variant_access if a row's member pointer does not match
                // its kind.
                header.*std::get<int32_t H::*>(field.member) = LoadInt32(block, field.offset);
                break;
            case K::Flag:
                header.*std::get<bool H::*>(field.member) = LoadUInt8(block, field.offset) != 0;
                break;
            case K::ZeroText:
                header.*std::get<std::string H::*>(field.member) =
                    LoadZeroText(block, field.offset, field.size);
                break;
            // Passes one less than the field size as the limit, as EncodeSetupHeader does for the
            // same kind, so both directions agree on it.
            case K::LengthText:
                header.*std::get<std::string H::*>(field.member) =
                    LoadShortString(block, field.offset, field.size - 1);
                break;
        }
    }
    return header;
}

std::array<uint8_t, kSetupHeaderSize> EncodeSetupHeader(const SetupHeader& header) {
    // Value-initialised, so the bytes that no field writes come out zero.
    std::array<uint8_t, kSetupHeaderSize> block{};
    for (const SetupField& field : kFields) {
        switch (field.kind) {
            case K::Integer:
                StoreInt32(block, field.offset, header.*std::get<int32_t H::*>(field.member));
                break;
            case K::Flag:
                StoreUInt8(block, field.offset, header.*std::get<bool H::*>(field.member) ? 1 : 0);
                break;
            case K::ZeroText:
                StoreZeroText(block, field.offset, field.size,
                              header.*std::get<std::string H::*>(field.member));
                break;
            case K::LengthText:
                StoreShortString(block, field.offset, field.size - 1,
                                 header.*std::get<std::string H::*>(field.member));
                break;
        }
    }
    return block;
}

}  // namespace glimmerbox
