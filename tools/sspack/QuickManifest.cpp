/*
 * Builds the JSON manifest for the quick command by scanning one folder. The first sixteen bytes
 * of each regular file decide whether it is a JPEG, PNG, GIF or BMP picture. The pictures found
 * are sorted by file name, and each becomes an item that gets an "Ext" entry when its name's
 * extension does not match its content. The strings list every effect id in the catalogue, and the
 * header sets Stretch and DisplayOrder to 0. ManifestToSpec reads the result with file names
 * relative to the folder.
 */
#include "tools/sspack/QuickManifest.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <vector>

#include "gfx/codecs/PictureDecoder.h"
#include "saver/trans/EffectCatalog.h"

namespace glimmerbox::sspack {

namespace {

namespace fs = std::filesystem;

// The few bytes that FormatFromSignature looks at; no need to read a whole photo for them.
PictureFormat SignatureOfFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<uint8_t, 16> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    // gcount is the number of bytes actually read, which is 0 for a file that cannot be opened. A
    // short or unreadable file is therefore judged only on what was read.
    return FormatFromSignature(std::span<const uint8_t>(head.data(), size_t(in.gcount())));
}

const char* ExtensionFor(PictureFormat format) {
    switch (format) {
        case PictureFormat::Bmp:
            return ".bmp";
        case PictureFormat::Gif:
            return ".gif";
        case PictureFormat::Jpeg:
            return ".jpg";
        case PictureFormat::Png:
            return ".png";
        case PictureFormat::Unknown:
            break;
    }
    // Unknown gives an empty string. QuickManifest never asks for it, because unknown files are
    // dropped.
    return "";
}

}  // namespace

Json QuickManifest(const std::string& folder, const std::string& saverName) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        throw ManifestError(folder + " is not a folder");
    }
    std::vector<std::pair<std::string, PictureFormat>> pictures;
    fs::directory_iterator it(folder, error);
    if (error) {
        throw ManifestError("cannot read the folder " + folder + ": " + error.message());
    }
    for (const fs::directory_entry& entry : it) {
        // A file whose status cannot be read counts as not regular and is skipped.
        if (!entry.is_regular_file(error)) {
            continue;
        }
        PictureFormat format = SignatureOfFile(entry.path());
        if (format != PictureFormat::Unknown) {
            pictures.emplace_back(entry.path().filename().string(), format);
        }
    }
    if (pictures.empty()) {
        throw ManifestError(folder + " holds no JPEG, PNG, GIF or BMP picture");
    }
    // File names within one folder are unique, so the format never decides the order. The
    // comparison is bytewise, so "B.jpg" comes before "a.jpg".
    std::sort(pictures.begin(), pictures.end());

    Json items = Json::array();
    for (const auto& [name, format] : pictures) {
        Json item = {{"file", name}};
        std::string ext = fs::path(name).extension().string();
        // Example: holiday.jpeg holding a PNG gets "Ext": ".png". A picture with no extension gets
        // the extension of its format.
        if (FormatFromExtension(ext) != format) {
            item["Ext"] = ExtensionFor(format);
        }
        items.push_back(std::move(item));
    }
    Json effects = Json::array();
    // The effect ids are listed in catalogue order.
    for (const EffectEntry& effect : EffectCatalog()) {
        effects.push_back(effect.id);
    }
    return {
        {"header", {{"Stretch", 0}, {"DisplayOrder", 0}}},
        {"strings", {{"SaverName", saverName}, {"Effect", effects}}},
        {"items", items},
    };
}

}  // namespace glimmerbox::sspack
