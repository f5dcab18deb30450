#include "tools/sspack/PackageJson.h"

#include <openssl/evp.h>

#include <memory>

#include "saver/package/SaverPackage.h"

namespace glimmerbox::sspack {

namespace {

std::string HexOf(const unsigned char* digest, unsigned int length) {
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

// Hashed as it is read, a block at a time: an entry of any size costs the same memory.
std::string HashEntryOrThrow(const std::string& path, const EntryLocation& entry,
                             const std::string& what) {
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        throw InspectError("SHA-256 is not available");
    }
    ExtractResult result = ExtractInBlocks(path, entry, [&](std::span<const uint8_t> block) {
        return EVP_DigestUpdate(context.get(), block.data(), block.size()) == 1;
    });
    if (result == ExtractResult::Failed) {
        throw InspectError(what + ": its data lies outside the file or does not unpack");
    }
    if (result == ExtractResult::Short) {
        throw InspectError(what + ": its data unpacks to fewer bytes than the " +
                           std::to_string(entry.unpackedSize) + " it declares");
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
        throw InspectError("SHA-256 is not available");
    }
    return HexOf(digest, length);
}

Json EntryJson(const EntryRef& entry) {
    Json json;
    json["Offset"] = entry.Offset;
    json["UnpackedSize"] = entry.UnpackedSize;
    json["StoredSize"] = entry.StoredSize;
    return json;
}

Json SectionEntry(const std::string& path, const EntryLocation& entry, bool present,
                  const std::string& what) {
    if (!present) {
        return nullptr;
    }
    Json json;
    json["Size"] = entry.unpackedSize;
    json["Sha256"] = HashEntryOrThrow(path, entry, what);
    return json;
}

}  // namespace

std::string Sha256Hex(const Bytes& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        throw InspectError("SHA-256 is not available");
    }
    return HexOf(digest, length);
}

Json InspectPackage(const std::string& path) {
    SaverPackage package = SaverPackage::Read(path, ReadScope::Show);
    const PackageHeader& header = package.Header();
    const PackageLayout& layout = package.Layout();

    Json out;
    out["FileSize"] = layout.FileSize();
    out["PackageStart"] = layout.PackageStart();

    Json headerJson = Json::object();
    for (const HeaderField& field : HeaderFields()) {
        headerJson[std::string(field.name)] = FieldToJson(header, field);
    }
    out["Header"] = headerJson;

    Json sections = Json::array();
    for (int no = 1; no <= kSectionCount; ++no) {
        SectionSpan span = layout.Section(static_cast<PackageSection>(no));
        sections.push_back({{"No", no}, {"Start", span.start}, {"Size", span.size}});
    }
    out["Sections"] = sections;

    Json strings = Json::object();
    for (const PackageStringName& name : PackageStringNames()) {
        const std::string& text = package.Strings()[name.id];
        strings[std::string(name.name)] =
            name.id == PackageString::Effect ? EffectCodes(text) : Json(Windows1252ToUtf8(text));
    }
    out["Strings"] = strings;

    Json items = Json::array();
    for (size_t i = 0; i < package.Items().size(); ++i) {
        const ShowItem& item = package.Items()[i];
        Json json = Json::object();
        for (const ItemField& field : ItemFields()) {
            json[std::string(field.name)] = FieldToJson(item, field);
        }
        json["Sha256"] =
            HashEntryOrThrow(path, package.ItemEntry(item), "item " + std::to_string(i));
        items.push_back(std::move(json));
    }
    out["Items"] = items;

    Json masks = Json::array();
    for (size_t i = 0; i < package.Masks().size(); ++i) {
        const MaskRecord& mask = package.Masks()[i];
        Json json = EntryJson(mask.entry);
        json["Kind"] = mask.Kind;
        json["Sha256"] =
            HashEntryOrThrow(path, package.MaskEntry(mask), "mask " + std::to_string(i));
        masks.push_back(json);
    }
    out["Masks"] = masks;

    auto sounds = [&](const auto& records, auto entryOf, const std::string& what) {
        Json list = Json::array();
        for (size_t i = 0; i < records.size(); ++i) {
            Json json = EntryJson(records[i].entry);
            json["Ext"] = Windows1252ToUtf8(records[i].Ext);
            json["Sha256"] =
                HashEntryOrThrow(path, entryOf(records[i]), what + " " + std::to_string(i));
            list.push_back(json);
        }
        return list;
    };
    out["EnterSounds"] = sounds(
        package.EnterSounds(), [&](const auto& r) { return package.EnterSoundEntry(r); },
        "enter sound");
    out["Melodies"] = sounds(
        package.Melodies(), [&](const auto& r) { return package.MelodyEntry(r); }, "melody");

    Json named = Json::array();
    for (const NamedDataRecord& record : package.NamedRecords()) {
        std::string name = record.Name;
        while (!name.empty() && name.back() == ' ') {
            name.pop_back();
        }
        Bytes bytes;
        if (!package.ReadNamedEntry(record, bytes)) {
            throw InspectError("named entry \"" + Windows1252ToUtf8(name) +
                               "\": its data lies outside the named-data section");
        }
        named.push_back({{"Name", Windows1252ToUtf8(name)},
                         {"Position", record.Position},
                         {"Size", record.Size},
                         {"Sha256", Sha256Hex(bytes)}});
    }
    out["Named"] = named;

    out["Preview"] = SectionEntry(path, package.PreviewEntry(), header.PreviewSectionSize > 0,
                                  "the preview picture");
    out["Banner"] =
        SectionEntry(path, package.BannerEntry(), header.BannerSectionSize > 0, "the banner");
    out["ExitBanner"] = SectionEntry(path, package.ExitBannerEntry(),
                                     header.ExitBannerStoredSize > 0, "the exit banner");
    out["Logo"] = SectionEntry(path, package.LogoEntry(), header.LogoStoredSize > 0, "the logo");
    out["BackPicture"] = SectionEntry(path, package.BackPictureEntry(),
                                      header.BackPictureStoredSize > 0, "the background picture");
    out["FlashPlayer"] = SectionEntry(path, package.FlashPlayerEntry(),
                                      header.FlashPlayerSectionSize > 0, "the Flash player");
    return out;
}

}  // namespace glimmerbox::sspack
