#include "tools/sspack/Manifest.h"

#include <filesystem>
#include <fstream>
#include <set>

#include "common/TextUtil.h"

namespace glimmerbox::sspack {

namespace {

namespace fs = std::filesystem;

Bytes ReadFileBytes(const fs::path& path, const std::string& where) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw ManifestError(where + ": cannot read " + path.string());
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void RequireObject(const Json& value, const std::string& where) {
    if (!value.is_object()) {
        throw ManifestError(where + " must be an object");
    }
}

void RequireKnownKeys(const Json& object, const std::set<std::string>& known,
                      const std::string& where) {
    for (const auto& [key, value] : object.items()) {
        if (!known.contains(key)) {
            throw ManifestError(where + ": unknown key \"" + key + "\"");
        }
    }
}

std::string ExtensionOf(const fs::path& path) {
    return path.extension().string();
}

struct FileEntry {
    fs::path path;
    Storage storage = Storage::Compressed;
};

// An entry is a file name, or an object with "file" and optionally "stored".
FileEntry FileEntryFrom(const Json& value, const fs::path& base, const std::string& where) {
    FileEntry entry;
    const Json* file = &value;
    if (value.is_object()) {
        if (!value.contains("file")) {
            throw ManifestError(where + " needs a \"file\"");
        }
        file = &value["file"];
        if (value.contains("stored")) {
            if (!value["stored"].is_boolean()) {
                throw ManifestError(where + ".stored must be true or false");
            }
            entry.storage = value["stored"].get<bool>() ? Storage::Stored : Storage::Compressed;
        }
    }
    if (!file->is_string()) {
        throw ManifestError(where + ".file must be a path");
    }
    entry.path = base / file->get<std::string>();
    return entry;
}

std::string ExtensionText(const std::string& ext, const std::string& where) {
    std::optional<std::string> text = Utf8ToWindows1252(ext);
    if (!text || text->size() > kExtensionLength) {
        throw ManifestError(where + ": the extension \"" + ext +
                            "\" does not fit five Windows-1252 characters");
    }
    return *text;
}

uint8_t MaskKindOf(const std::string& ext) {
    std::string upper = AsciiUpper(ext);
    if (upper == ".BMP") {
        return 0;
    }
    if (upper == ".PNG") {
        return 1;
    }
    return 2;
}

void ReadHeader(const Json& object, PackageHeader& header, std::set<std::string>& setFields) {
    RequireObject(object, "header");
    for (const auto& [key, value] : object.items()) {
        const HeaderField* field = FindHeaderField(key);
        if (!field) {
            throw ManifestError("header: unknown field \"" + key + "\"");
        }
        if (field->source == FieldSource::Layout) {
            throw ManifestError("header." + key + " is computed from the package's contents");
        }
        FieldFromJson(value, *field, header, "header." + key);
        setFields.insert(key);
    }
}

void ReadStrings(const Json& object, TSCVarSizeInfo& strings) {
    RequireObject(object, "strings");
    for (const auto& [key, value] : object.items()) {
        const PackageStringName* known = nullptr;
        for (const PackageStringName& name : PackageStringNames()) {
            if (name.name == key) {
                known = &name;
            }
        }
        if (!known) {
            throw ManifestError("strings: unknown string \"" + key + "\"");
        }
        std::string where = "strings." + key;
        if (known->id == PackageString::Effect) {
            strings[known->id] = EffectSelectionFromJson(value, where);
        } else if (known->id == PackageString::RssUrls && value.is_array()) {
            std::string lines;
            for (size_t i = 0; i < value.size(); ++i) {
                if (i > 0) {
                    lines += "\r\n";
                }
                lines += TextFromJson(value[i], where, 0xFFFF);
            }
            strings[known->id] = lines;
        } else {
            strings[known->id] = TextFromJson(value, where, 0xFFFF);
        }
    }
}

std::optional<Bytes> OptionalSection(const Json& manifest, const char* key, const fs::path& base,
                                     std::string* ext = nullptr) {
    if (!manifest.contains(key) || manifest[key].is_null()) {
        return std::nullopt;
    }
    FileEntry entry = FileEntryFrom(manifest[key], base, key);
    if (ext) {
        *ext = ExtensionText(ExtensionOf(entry.path), key);
    }
    return ReadFileBytes(entry.path, key);
}

const Json& ArrayOrEmpty(const Json& manifest, const char* key) {
    static const Json kEmpty = Json::array();
    if (!manifest.contains(key)) {
        return kEmpty;
    }
    if (!manifest[key].is_array()) {
        throw ManifestError(std::string(key) + " must be an array");
    }
    return manifest[key];
}

}  // namespace

PackageHeader DefaultAuthorHeader() {
    PackageHeader h;
    h.Seconds = 5;
    h.DisplayOrder = 0;
    h.Stretch = 0;
    h.BackColor1 = 0x000000;
    h.BackColor2 = 0x000000;
    h.EffectSpeed = 4;
    h.Loop = true;
    h.ExitMouseMove = true;
    h.ExitMouseButton = true;
    h.ExitKeyboard = true;
    h.ExitESC = true;
    h.AllowPresentation = true;
    h.AllowOwnPlaylist = true;
    h.LogoPosition = 4;
    h.RssPosition = 6;
    h.RssMargin = 10;
    h.RssAntialias = true;
    h.RssFontColor = 0xFFFFFF;
    h.RssFontName = "Verdana";
    h.RssFontSize = 12;
    return h;
}

PackageSpec ManifestToSpec(const Json& manifest, const std::string& baseFolder) {
    RequireObject(manifest, "the manifest");
    RequireKnownKeys(manifest,
                     {"header", "strings", "items", "masks", "enterSounds", "melodies", "named",
                      "preview", "banner", "exitBanner", "logo", "backPicture", "flashPlayer"},
                     "the manifest");
    fs::path base(baseFolder);
    PackageSpec spec;
    spec.header = DefaultAuthorHeader();
    std::set<std::string> setFields;
    if (manifest.contains("header")) {
        ReadHeader(manifest["header"], spec.header, setFields);
    }
    if (manifest.contains("strings")) {
        ReadStrings(manifest["strings"], spec.strings);
    }

    spec.flashPlayer = OptionalSection(manifest, "flashPlayer", base);
    spec.preview = OptionalSection(manifest, "preview", base);
    spec.banner = OptionalSection(manifest, "banner", base);
    // The header's extension fields follow the files unless the manifest sets them.
    auto withExt = [&](const char* key, const char* extField, std::string& headerExt) {
        std::string ext;
        std::optional<Bytes> bytes = OptionalSection(manifest, key, base, &ext);
        if (bytes && !setFields.contains(extField)) {
            headerExt = ext;
        }
        return bytes;
    };
    spec.exitBanner = withExt("exitBanner", "ExitBannerExt", spec.header.ExitBannerExt);
    spec.logo = withExt("logo", "LogoExt", spec.header.LogoExt);
    spec.backPicture = withExt("backPicture", "BackPictureExt", spec.header.BackPictureExt);

    const Json& items = ArrayOrEmpty(manifest, "items");
    for (size_t i = 0; i < items.size(); ++i) {
        std::string where = "items[" + std::to_string(i) + "]";
        RequireObject(items[i], where);
        FileEntry file = FileEntryFrom(items[i], base, where);
        PackageSpec::Item item;
        item.record.Ext = ExtensionText(ExtensionOf(file.path), where);
        for (const auto& [key, value] : items[i].items()) {
            if (key == "file" || key == "stored") {
                continue;
            }
            const ItemField* field = FindItemField(key);
            if (!field) {
                throw ManifestError(where + ": unknown field \"" + key + "\"");
            }
            if (field->source == FieldSource::Layout) {
                throw ManifestError(where + "." + key + " is computed from the item's file");
            }
            FieldFromJson(value, *field, item.record, where + "." + key);
        }
        // A caption the author did not style is plain text at the bottom left, not the
        // "every style bit" an unset -1 would mean to the caption renderer.
        if (!item.record.Caption.empty()) {
            if (!items[i].contains("FontStyle")) {
                item.record.FontStyle = 0;
            }
            if (!items[i].contains("LabelPosition")) {
                item.record.LabelPosition = 3;
            }
        }
        item.data = {ReadFileBytes(file.path, where), file.storage};
        spec.items.push_back(std::move(item));
    }

    const Json& masks = ArrayOrEmpty(manifest, "masks");
    for (size_t i = 0; i < masks.size(); ++i) {
        std::string where = "masks[" + std::to_string(i) + "]";
        FileEntry file = FileEntryFrom(masks[i], base, where);
        PackageSpec::Mask mask;
        mask.kind = MaskKindOf(ExtensionOf(file.path));
        if (masks[i].is_object()) {
            RequireKnownKeys(masks[i], {"file", "stored", "Kind"}, where);
            if (masks[i].contains("Kind")) {
                int32_t kind = IntegerFromJson(masks[i]["Kind"], where + ".Kind");
                if (kind < 0 || kind > 255) {
                    throw ManifestError(where + ".Kind must be 0 to 255");
                }
                mask.kind = static_cast<uint8_t>(kind);
            }
        }
        mask.data = {ReadFileBytes(file.path, where), file.storage};
        spec.masks.push_back(std::move(mask));
    }

    auto readSounds = [&](const char* key, size_t extLimit, std::vector<PackageSpec::Sound>& out) {
        const Json& sounds = ArrayOrEmpty(manifest, key);
        for (size_t i = 0; i < sounds.size(); ++i) {
            std::string where = std::string(key) + "[" + std::to_string(i) + "]";
            FileEntry file = FileEntryFrom(sounds[i], base, where);
            PackageSpec::Sound sound;
            sound.ext = ExtensionText(ExtensionOf(file.path), where);
            if (sounds[i].is_object()) {
                RequireKnownKeys(sounds[i], {"file", "stored", "Ext"}, where);
                if (sounds[i].contains("Ext")) {
                    sound.ext = TextFromJson(sounds[i]["Ext"], where + ".Ext", extLimit);
                }
            }
            sound.data = {ReadFileBytes(file.path, where), file.storage};
            out.push_back(std::move(sound));
        }
    };
    readSounds("enterSounds", 7, spec.enterSounds);
    readSounds("melodies", kExtensionLength, spec.melodies);

    const Json& named = ArrayOrEmpty(manifest, "named");
    for (size_t i = 0; i < named.size(); ++i) {
        std::string where = "named[" + std::to_string(i) + "]";
        RequireObject(named[i], where);
        RequireKnownKeys(named[i], {"name", "file", "text", "integer"}, where);
        if (!named[i].contains("name")) {
            throw ManifestError(where + " needs a \"name\"");
        }
        PackageSpec::Named entry;
        entry.name = TextFromJson(named[i]["name"], where + ".name", 255);
        int sources =
            named[i].contains("file") + named[i].contains("text") + named[i].contains("integer");
        if (sources != 1) {
            throw ManifestError(where + " needs exactly one of \"file\", \"text\", \"integer\"");
        }
        if (named[i].contains("file")) {
            entry.bytes = ReadFileBytes(base / named[i]["file"].get<std::string>(), where);
        } else if (named[i].contains("text")) {
            std::string text = TextFromJson(named[i]["text"], where + ".text", SIZE_MAX);
            entry.bytes.assign(text.begin(), text.end());
        } else {
            entry.bytes.resize(4);
            StoreInt32(entry.bytes, 0, IntegerFromJson(named[i]["integer"], where + ".integer"));
        }
        spec.named.push_back(std::move(entry));
    }
    return spec;
}

PackageSpec ReadManifest(const std::string& manifestPath) {
    std::ifstream in(manifestPath);
    if (!in) {
        throw ManifestError("cannot read the manifest " + manifestPath);
    }
    Json manifest;
    try {
        manifest = Json::parse(in);
    } catch (const nlohmann::json::parse_error& error) {
        throw ManifestError(manifestPath + ": " + error.what());
    }
    return ManifestToSpec(manifest, fs::path(manifestPath).parent_path().string());
}

}  // namespace glimmerbox::sspack
