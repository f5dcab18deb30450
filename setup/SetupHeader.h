#pragma once
// The setup header: the 932-byte record at the end of a setup file and of an uninstaller, with
// the marker that follows it. Like the package header it is described once as a table of named
// fields, which the setup program reads, sspack writes and inspects, and manifests fill.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "common/Bytes.h"

namespace glimmerbox {

constexpr size_t kSetupHeaderSize = 932;
constexpr size_t kSetupMarkerSize = 10;
// The header and the marker: everything after the text block.
constexpr size_t kSetupTrailerSize = kSetupHeaderSize + kSetupMarkerSize;
constexpr std::string_view kInstallMarker = "RERUzu.sig";
constexpr std::string_view kUninstallMarker = "ScUnin.sig";
constexpr std::string_view kSetupSignature = "DIDUda.sig";

struct SetupHeader {
    int32_t PackageSize = 0;
    std::string ScreensaverFile;
    std::string ProductName;
    std::string LinkAddress;
    bool AddUninstallEntry = false;
    bool AddStartMenuGroup = false;
    bool AddDesktopShortcut = false;
    int32_t TextBlockSize = 0;
    int32_t ReadmeSize = 0;
    int32_t LicenseSize = 0;
    int32_t LanguageSize = 0;
    std::string BaseFolder;
    std::string SubFolder;
    bool SkipFolderPage = false;
    // The signature up to its first zero byte; "DIDUda.sig" in every file setup writes.
    std::string SetupSignature = std::string(kSetupSignature);

    bool operator==(const SetupHeader&) const = default;
};

enum class SetupFieldKind {
    Integer,     // signed 32-bit
    Flag,        // one byte, non-zero is true
    ZeroText,    // zero-terminated text in a field of `size` bytes
    LengthText,  // a length byte and up to `size` - 1 characters
};

// Whether sspack derives the field from the file's layout or takes it from the author.
enum class SetupFieldSource { Layout, Author };

struct SetupField {
    using Member =
        std::variant<int32_t SetupHeader::*, bool SetupHeader::*, std::string SetupHeader::*>;
    std::string_view name;
    uint32_t offset;
    uint32_t size;
    SetupFieldKind kind;
    SetupFieldSource source;
    Member member;
};

std::span<const SetupField> SetupHeaderFields();
const SetupField* FindSetupField(std::string_view name);

// Reads the 932 bytes of a header; the block must hold at least that many (else FormatError).
// A zero-terminated text without its terminator is read to the end of its field.
SetupHeader DecodeSetupHeader(std::span<const uint8_t> block);
// Texts longer than their field are cut so that the terminator still fits.
std::array<uint8_t, kSetupHeaderSize> EncodeSetupHeader(const SetupHeader& header);

}  // namespace glimmerbox
