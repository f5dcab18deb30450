/*
 * Reads a JSON manifest and the files it names into a PackageSpec. ReadManifest refuses a folder
 * and parses the text with ParseManifest, which refuses repeated keys. It then hands the result to
 * ManifestToSpec, with the manifest's folder as the base for relative paths. ManifestToSpec starts
 * from DefaultAuthorHeader, applies the header and strings, reads the optional single files,
 * items, masks, sounds and named entries, and range-checks fields against kHeaderRanges and
 * kItemRanges. With FileChecks::Checked it also matches pictures and masks against the format
 * their extension or kind implies, and builds the preview bitmap. Each problem surfaces as a
 * ManifestError naming the manifest element, such as "items[2].Duration".
 */
#include "tools/sspack/Manifest.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "common/TextUtil.h"
#include "gfx/codecs/PictureDecoder.h"
#include "tools/sspack/ClockCalendarManifest.h"
#include "tools/sspack/PreviewPicture.h"

namespace glimmerbox::sspack {

namespace {

namespace fs = std::filesystem;

// Reads the whole file. A folder or a failed open ends in a ManifestError that names `where` and
// the path.
Bytes ReadFileBytes(const fs::path& path, const std::string& where) {
    std::error_code error;
    // A folder opens as a stream on Linux and fails only at the first read, with a message that
    // names neither the folder nor the manifest's entry.
    if (fs::is_directory(path, error)) {
        throw ManifestError(where + ": " + path.string() + " is a folder, not a file");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw ManifestError(where + ": cannot read " + path.string());
    }
    Bytes bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
    if (in.bad()) {
        throw ManifestError(where + ": cannot read " + path.string());
    }
    return bytes;
}

// A display name for messages; Unknown gives "unknown".
const char* FormatName(PictureFormat format) {
    switch (format) {
        case PictureFormat::Bmp:
            return "BMP";
        case PictureFormat::Gif:
            return "GIF";
        case PictureFormat::Jpeg:
            return "JPEG";
        case PictureFormat::Png:
            return "PNG";
        case PictureFormat::Unknown:
            break;
    }
    return "unknown";
}

// The run time picks a picture's decoder by its extension and reads only these four formats
// (an extension it does not know falls back to the file's first bytes), so a picture is checked
// by what its bytes are, and its extension must not send it to another decoder.
void CheckPicture(const Bytes& bytes, std::string_view ext, const fs::path& path,
                  const std::string& where) {
    // Example: a PNG file named photo.jpg fails, because its extension would send it to the JPEG
    // decoder. An extension that FormatFromExtension maps to no format is accepted whatever the
    // bytes are.
    PictureFormat format = FormatFromSignature(bytes);
    if (format == PictureFormat::Unknown) {
        throw ManifestError(where + ": " + path.filename().string() +
                            " is not a JPEG, PNG, GIF or BMP picture");
    }
    PictureFormat named = FormatFromExtension(ext);
    if (named != PictureFormat::Unknown && named != format) {
        throw ManifestError(where + ": " + path.filename().string() + " is a " +
                            FormatName(format) + " picture, but its extension \"" +
                            std::string(ext) + "\" makes the show read it as " + FormatName(named));
    }
}

// Whether the three kinds of mask record describe the mask's bytes: 0 bitmap, 1 PNG, any other
// value GIF.
PictureFormat MaskFormat(uint8_t kind) {
    return kind == 0 ? PictureFormat::Bmp : kind == 1 ? PictureFormat::Png : PictureFormat::Gif;
}

// A -1 passes only for fields whose range allows unset. Example: FontStyle 16 fails with "must be
// 0 to 15 or -1, not 16", while -1 passes.
void CheckRange(int32_t value, const FieldRange& range, const std::string& where) {
    if (range.unsetAllowed && value == -1) {
        return;
    }
    if (value < range.min || value > range.max) {
        throw ManifestError(where + " must be " + std::to_string(range.min) + " to " +
                            std::to_string(range.max) + (range.unsetAllowed ? " or -1" : "") +
                            ", not " + std::to_string(value));
    }
}

void RequireObject(const Json& value, const std::string& where) {
    if (!value.is_object()) {
        throw ManifestError(where + " must be an object");
    }
}

// Called only on values already known to be objects.
void RequireKnownKeys(const Json& object, const std::set<std::string>& known,
                      const std::string& where) {
    for (const auto& [key, value] : object.items()) {
        if (!known.contains(key)) {
            throw ManifestError(where + ": unknown key \"" + key + "\"");
        }
    }
}

// Includes the leading dot, as in ".jpg", and is empty when the name has no extension.
std::string ExtensionOf(const fs::path& path) {
    return path.extension().string();
}

// A resolved file path and its storage mode: Automatic, unless the entry's "stored" is true
// (Stored) or false (Compressed).
struct FileEntry {
    fs::path path;
    Storage storage = Storage::Automatic;
};

// An entry is a file name, or an object with "file" and optionally "stored".
FileEntry FileEntryFrom(const Json& value, const fs::path& base, const std::string& where) {
    // A plain string is the file path itself. An object must have "file", and its other keys are
    // left for the callers to check.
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

// Converts an extension, dot included, to Windows-1252. It is rejected when the conversion fails
// or the result is longer than kExtensionLength bytes.
std::string ExtensionText(const std::string& ext, const std::string& where) {
    std::optional<std::string> text = Utf8ToWindows1252(ext);
    if (!text || text->size() > kExtensionLength) {
        throw ManifestError(where + ": the extension \"" + ext +
                            "\" does not fit five Windows-1252 characters");
    }
    return *text;
}

// Case is ignored, so ".png" and ".PNG" both give 1. Any other extension, GIF or not, gives 2,
// which MaskFormat reads as GIF.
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

// Each key must name a header field that is not computed from the layout. Keys set here are
// recorded in setFields so that later steps know the author chose them, and fields not named keep
// their DefaultAuthorHeader values.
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

// Each key must be one of PackageStringNames(). The effect string takes effect numbers or names.
// RssUrls may be an array whose texts are joined with CR LF, so ["a","b"] becomes "a\r\nb". Every
// other string, and RssUrls given as a string, is a single text of up to 0xFFFF bytes.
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

// Absent and null both mean no section. When `ext` is given, it receives the file's extension as
// Windows-1252, checked before the file is read.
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

// An absent key gives a shared empty array, which is static so the returned reference stays valid;
// any non-array value throws.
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

// The preview the run time stretches into the display settings: the author's picture converted
// to the one form it reads there, or else the show's first picture on its background colour.
void MakePreview(const Json& manifest, const fs::path& base, PackageSpec& spec) {
    // The background is the header's first back colour. A preview the author supplies must decode,
    // or the build fails. Without one, the first item that is not Flash or video and that decodes
    // becomes the preview; if no item does, the spec keeps no preview.
    Color32 background = Color32FromWindows(spec.header.BackColor1);
    if (spec.preview) {
        std::optional<Bitmap32> picture = DecodeAnyPicture(*spec.preview);
        if (!picture) {
            // The file name is rebuilt from the manifest only for the message.
            throw ManifestError(
                "preview: " +
                FileEntryFrom(manifest["preview"], base, "preview").path.filename().string() +
                " is not a JPEG, PNG, GIF or BMP picture that decodes");
        }
        spec.preview = MakePreviewBitmap(*picture, PreviewFit::Stretch, background);
        return;
    }
    for (const PackageSpec::Item& item : spec.items) {
        ItemKind kind = KindOfExtension(item.record.Ext);
        if (kind == ItemKind::Flash || kind == ItemKind::Video) {
            continue;
        }
        if (std::optional<Bitmap32> picture = DecodeAnyPicture(item.data.bytes)) {
            spec.preview = MakePreviewBitmap(*picture, PreviewFit::Fit, background);
            return;
        }
    }
}

// Values the run time reads only in these ranges; outside them a show stalls, never ends, or
// draws something the author did not mean.
constexpr FieldRange kHeaderRanges[] = {
    {"Seconds", 1, 1000, false},   {"DisplayOrder", 0, 2, false},  {"Stretch", 0, 6, false},
    {"EffectSpeed", 1, 10, false}, {"GradientStyle", 0, 8, false}, {"BackPictureMode", 0, 3, false},
    {"LogoPosition", 0, 6, false}, {"RssPosition", 0, 6, false},
};

// -1 is the "not set" of an item without caption: the global setting or the renderer's default.
// An item's size mode may be 6 (resize to fill) as well: the show places items and the global
// setting by the same rule.
constexpr FieldRange kItemRanges[] = {
    {"LabelPosition", 0, 6, true},    {"LabelX", 0, 1000, false},       {"LabelY", 0, 1000, false},
    {"FontStyle", 0, 15, true},       {"Duration", -2, 1000, false},    {"SizeMode", 0, 6, true},
    {"PictureEffects", 0, 15, false}, {"ItemEffectSpeed", 1, 10, true},
};

}  // namespace

std::span<const FieldRange> HeaderRanges() {
    return kHeaderRanges;
}

std::span<const FieldRange> ItemRanges() {
    return kItemRanges;
}

// A linear search by field name; it returns nullptr when the field has no range.
const FieldRange* FindRange(std::span<const FieldRange> ranges, std::string_view field) {
    for (const FieldRange& range : ranges) {
        if (range.field == field) {
            return &range;
        }
    }
    return nullptr;
}

// The starting header of each manifest, which the manifest's "header" object overrides field by
// field. Colours are Windows values, so 0xFFFFFF is white.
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

// The steps run in a fixed order. The header comes before the single files, so an extension the
// author set there is already known. Items come before the index checks that need the mask and
// sound counts. Named entries come before ClockCalendarToNamed, which checks its entries against
// them. The preview comes last, because its fallback uses the items.
PackageSpec ManifestToSpec(const Json& manifest, const std::string& baseFolder, FileChecks checks) {
    RequireObject(manifest, "the manifest");
    RequireKnownKeys(
        manifest,
        {"header", "strings", "items", "masks", "enterSounds", "melodies", "named", "preview",
         "banner", "exitBanner", "logo", "backPicture", "flashPlayer", "clock", "calendar"},
        "the manifest");
    fs::path base(baseFolder);
    bool checked = checks == FileChecks::Checked;
    PackageSpec spec;
    spec.header = DefaultAuthorHeader();
    std::set<std::string> setFields;
    if (manifest.contains("header")) {
        ReadHeader(manifest["header"], spec.header, setFields);
    }
    // Checked after the defaults and the manifest's header are merged, so a default outside its
    // range would fail as well.
    for (const FieldRange& range : kHeaderRanges) {
        const HeaderField* field = FindHeaderField(range.field);
        CheckRange(spec.header.*std::get<int32_t PackageHeader::*>(field->member), range,
                   "header." + std::string(range.field));
    }
    if (manifest.contains("strings")) {
        ReadStrings(manifest["strings"], spec.strings);
    }

    // The Flash player and banner are kept as raw bytes, with no extension or picture check.
    spec.flashPlayer = OptionalSection(manifest, "flashPlayer", base);
    spec.banner = OptionalSection(manifest, "banner", base);
    // The header's extension fields follow the files unless the manifest sets them; the
    // pictures are decoded by those extensions.
    auto withExt = [&](const char* key, const char* extField, std::string& headerExt) {
        // Example: a logo "brand.PNG" sets LogoExt to ".PNG" unless header.LogoExt was given. The
        // picture check then uses whichever extension the header ends up with.
        std::string ext;
        std::optional<Bytes> bytes = OptionalSection(manifest, key, base, &ext);
        if (bytes && !setFields.contains(extField)) {
            headerExt = ext;
        }
        if (bytes && checked) {
            CheckPicture(*bytes, headerExt, FileEntryFrom(manifest[key], base, key).path, key);
        }
        return bytes;
    };
    spec.exitBanner = withExt("exitBanner", "ExitBannerExt", spec.header.ExitBannerExt);
    spec.logo = withExt("logo", "LogoExt", spec.header.LogoExt);
    spec.backPicture = withExt("backPicture", "BackPictureExt", spec.header.BackPictureExt);

    const Json& items = ArrayOrEmpty(manifest, "items");
    for (size_t i = 0; i < items.size(); ++i) {
        std::string where = "items[" + std::to_string(i) + "]";
        // Items must be objects, unlike masks and sounds, which may be bare file names.
        RequireObject(items[i], where);
        FileEntry file = FileEntryFrom(items[i], base, where);
        PackageSpec::Item item;
        // A file name's extension that would not fit matters only when "Ext" does not replace it.
        if (!items[i].contains("Ext")) {
            item.record.Ext = ExtensionText(ExtensionOf(file.path), where);
        }
        // Each key except file and stored names an item field. Layout fields are refused, because
        // their values come from the file.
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
        // Checked after the caption defaults are applied, so those values are range-checked too.
        for (const FieldRange& range : kItemRanges) {
            const ItemField* field = FindItemField(range.field);
            CheckRange(item.record.*std::get<int32_t ShowItem::*>(field->member), range,
                       where + "." + std::string(range.field));
        }
        // The file is read only after all of the item's fields have passed.
        item.data = {ReadFileBytes(file.path, where), file.storage};
        ItemKind kind = KindOfExtension(item.record.Ext);
        // Flash and video items, judged by Ext, skip the picture check. Any other item must be a
        // picture that matches its extension.
        if (checked && kind != ItemKind::Flash && kind != ItemKind::Video) {
            CheckPicture(item.data.bytes, item.record.Ext, file.path, where);
        }
        spec.items.push_back(std::move(item));
    }

    const Json& masks = ArrayOrEmpty(manifest, "masks");
    for (size_t i = 0; i < masks.size(); ++i) {
        std::string where = "masks[" + std::to_string(i) + "]";
        FileEntry file = FileEntryFrom(masks[i], base, where);
        PackageSpec::Mask mask;
        // The kind comes from the file's extension unless the object form sets "Kind"; a plain
        // string entry keeps the extension's kind.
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
        if (checked) {
            // Example: a mask "edge.gif" with Kind 1 fails, because Kind 1 is read as PNG.
            PictureFormat format = FormatFromSignature(mask.data.bytes);
            if (format != MaskFormat(mask.kind)) {
                throw ManifestError(
                    where + ": the show reads Kind " + std::to_string(mask.kind) + " as a " +
                    FormatName(MaskFormat(mask.kind)) + " mask, but " +
                    file.path.filename().string() +
                    (format == PictureFormat::Unknown
                         ? std::string(" is not a picture it reads")
                         : " is a " + std::string(FormatName(format)) + " picture"));
            }
        }
        spec.masks.push_back(std::move(mask));
    }

    // A sound takes its Ext from the file name unless its object gives "Ext". An "Ext" value may
    // be up to 7 bytes for enter sounds and up to kExtensionLength for melodies.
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

    // The run time quietly drops an index outside its table: the author meant a mask or a
    // sound that the show would never use.
    for (size_t i = 0; i < spec.items.size(); ++i) {
        // Only -1 and 0 to count-1 pass. Example: with two masks, MaskIndex 2 fails with "(the
        // manifest has 2; -1 is none)".
        std::string where = "items[" + std::to_string(i) + "]";
        const ShowItem& record = spec.items[i].record;
        if (record.MaskIndex != -1 &&
            (record.MaskIndex < 0 || static_cast<size_t>(record.MaskIndex) >= spec.masks.size())) {
            throw ManifestError(where + ".MaskIndex " + std::to_string(record.MaskIndex) +
                                " names no mask (the manifest has " +
                                std::to_string(spec.masks.size()) + "; -1 is none)");
        }
        if (record.EnterSoundIndex != -1 &&
            (record.EnterSoundIndex < 0 ||
             static_cast<size_t>(record.EnterSoundIndex) >= spec.enterSounds.size())) {
            throw ManifestError(where + ".EnterSoundIndex " +
                                std::to_string(record.EnterSoundIndex) +
                                " names no enter sound (the manifest has " +
                                std::to_string(spec.enterSounds.size()) + "; -1 is none)");
        }
    }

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
        // Booleans add as 0 or 1, so `sources` counts how many of the three keys are present.
        int sources =
            named[i].contains("file") + named[i].contains("text") + named[i].contains("integer");
        if (sources != 1) {
            throw ManifestError(where + " needs exactly one of \"file\", \"text\", \"integer\"");
        }
        if (named[i].contains("file")) {
            if (!named[i]["file"].is_string()) {
                throw ManifestError(where + ".file must be a path");
            }
            // The file's bytes become the entry's bytes as they are.
            entry.bytes = ReadFileBytes(base / named[i]["file"].get<std::string>(), where);
        } else if (named[i].contains("text")) {
            // SIZE_MAX removes the length limit, and the text is stored without a terminator.
            std::string text = TextFromJson(named[i]["text"], where + ".text", SIZE_MAX);
            entry.bytes.assign(text.begin(), text.end());
        } else {
            entry.bytes.resize(4);
            // Four bytes written by StoreInt32.
            StoreInt32(entry.bytes, 0, IntegerFromJson(named[i]["integer"], where + ".integer"));
        }
        spec.named.push_back(std::move(entry));
    }
    // Appends the clock and calendar entries after the author's own, refusing any name already
    // given here.
    ClockCalendarToNamed(manifest, baseFolder, spec.named);

    // Read last so that MakePreview can fall back to the items; an unchecked build keeps these
    // bytes undecoded.
    spec.preview = OptionalSection(manifest, "preview", base);
    if (checked) {
        MakePreview(manifest, base, spec);
    }
    return spec;
}

Json ParseManifest(std::istream& in, const std::string& name) {
    // The parser keeps the last of two equal keys without a word; an author who wrote a key
    // twice meant one of them, so both are refused with the element that holds them.
    struct Level {
        // One open object or array. An array tracks the next child's index; an object tracks the
        // keys seen so far and the last one, which names its children.
        bool array = false;
        size_t index = 0;
        std::string path;
        std::string lastKey;
        std::set<std::string> keys;
    };
    std::vector<Level> levels;
    // Builds the path of the value that starts next and, inside an array, uses up one index.
    // Example: in {"items":[{},{}]} the second object is "items[1]".
    auto childPath = [&]() -> std::string {
        if (levels.empty()) {
            return "";
        }
        Level& parent = levels.back();
        if (parent.array) {
            return parent.path + "[" + std::to_string(parent.index++) + "]";
        }
        return parent.path.empty() ? parent.lastKey : parent.path + "." + parent.lastKey;
    };
    // Each key is checked against its own object's set, so equal keys in different objects are
    // allowed. Trace for {"items":[{"a":1,"a":2}]}: the inner object's path is "items[0]", and the
    // second "a" throws "items[0]: the key "a" is given twice".
    Json::parser_callback_t callback = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start:
            case Json::parse_event_t::array_start: {
                std::string path = childPath();
                levels.push_back(
                    {event == Json::parse_event_t::array_start, 0, std::move(path), "", {}});
                break;
            }
            case Json::parse_event_t::key: {
                Level& level = levels.back();
                std::string key = parsed.get<std::string>();
                if (!level.keys.insert(key).second) {
                    throw ManifestError((level.path.empty() ? "the manifest" : level.path) +
                                        ": the key \"" + key + "\" is given twice");
                }
                level.lastKey = key;
                break;
            }
            // A scalar inside an array must advance the index, even though it opens no level.
            case Json::parse_event_t::value:
                childPath();
                break;
            case Json::parse_event_t::object_end:
            case Json::parse_event_t::array_end:
                levels.pop_back();
                break;
        }
        return true;
    };
    // A ManifestError thrown from the callback is not a parse_error, so it passes through
    // unchanged; only syntax errors get the name prefix.
    try {
        return Json::parse(in, callback);
    } catch (const nlohmann::json::parse_error& error) {
        throw ManifestError(name + ": " + error.what());
    }
}

PackageSpec ReadManifest(const std::string& manifestPath, FileChecks checks) {
    std::error_code error;
    // The error code keeps is_directory from throwing. A path that cannot be examined counts as no
    // folder here, and opening it reports the problem.
    if (fs::is_directory(manifestPath, error)) {
        throw ManifestError(manifestPath + " is a folder; the manifest is a JSON file");
    }
    std::ifstream in(manifestPath);
    if (!in) {
        throw ManifestError("cannot read the manifest " + manifestPath);
    }
    Json manifest = ParseManifest(in, manifestPath);
    // Relative paths in the manifest resolve from the manifest's own folder. For a bare file name
    // that folder is empty, so paths resolve from the current directory.
    return ManifestToSpec(manifest, fs::path(manifestPath).parent_path().string(), checks);
}

}  // namespace glimmerbox::sspack
