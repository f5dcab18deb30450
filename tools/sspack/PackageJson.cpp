/*
 * Turns a screensaver package into JSON. WriteInspection reads the package and has HashPackage
 * compute the SHA-256 of every entry's unpacked bytes. Only after that does it stream the result
 * through IndentedJsonWriter, so a read or hash failure throws before any output. PackageDigests
 * keeps one digest per table record in table order, so the writing loops pair record i with digest
 * i. InspectPackage parses the streamed text back into one Json value, and Sha256Hex applies the
 * same hashing to a whole buffer.
 */
#include "tools/sspack/PackageJson.h"

#include <openssl/evp.h>

#include <array>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "saver/package/SaverPackage.h"
#include "tools/sspack/EntryBlocks.h"

namespace glimmerbox::sspack {

namespace {

using Sha256 = std::array<unsigned char, 32>;

// Each byte becomes two lowercase hex digits, high nibble first: the byte 0xA7 becomes "a7", so a
// 32-byte digest gives 64 characters.
std::string HexOf(const Sha256& digest) {
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : digest) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 15];
    }
    return hex;
}

// Hashes a buffer already in memory in one call; a failed call or a digest length other than 32
// throws InspectError instead of returning a partial digest.
Sha256 DigestOf(const Bytes& bytes) {
    Sha256 digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) !=
            1 ||
        length != digest.size()) {
        throw InspectError("SHA-256 is not available");
    }
    return digest;
}

// Hashed as it is read, a block at a time: an entry of any size costs the same memory.
Sha256 HashEntryOrThrow(const std::string& path, const EntryLocation& entry,
                        const std::string& what) {
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        throw InspectError("SHA-256 is not available");
    }
    ExtractResult result = ReadEntryBlocks(path, entry, [&](std::span<const uint8_t> block) {
        return EVP_DigestUpdate(context.get(), block.data(), block.size()) == 1;
    });
    // Failed and Short get separate messages, so the user learns whether the entry lies outside
    // the file or only unpacks short; `what` names the entry, as in "item 3".
    if (result == ExtractResult::Failed) {
        throw InspectError(what + ": its data lies outside the file or does not unpack");
    }
    if (result == ExtractResult::Short) {
        throw InspectError(what + ": its data unpacks to fewer bytes than the " +
                           std::to_string(entry.unpackedSize) + " it declares");
    }
    Sha256 digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != digest.size()) {
        throw InspectError("SHA-256 is not available");
    }
    return digest;
}

std::optional<Sha256> SectionDigest(const std::string& path, const EntryLocation& entry,
                                    bool present, const std::string& what) {
    // An absent section gives no digest, which SectionJson later writes as JSON null.
    if (!present) {
        return std::nullopt;
    }
    return HashEntryOrThrow(path, entry, what);
}

// Only trailing spaces are removed: "logo   " becomes "logo", an all-space name becomes empty, and
// leading or inner spaces stay.
std::string TrimmedName(const NamedDataRecord& record) {
    std::string name = record.Name;
    while (!name.empty() && name.back() == ' ') {
        name.pop_back();
    }
    return name;
}

// Every digest of the package, 32 bytes an entry, found before anything is written so that a
// damaged entry anywhere leaves no half-written output.
struct PackageDigests {
    // One vector per table, in the package's own order; WriteInspection indexes them with the same
    // i as the records.
    std::vector<Sha256> items;
    std::vector<Sha256> masks;
    std::vector<Sha256> enterSounds;
    std::vector<Sha256> melodies;
    std::vector<Sha256> named;
    std::optional<Sha256> preview;
    std::optional<Sha256> banner;
    std::optional<Sha256> exitBanner;
    std::optional<Sha256> logo;
    std::optional<Sha256> backPicture;
    std::optional<Sha256> flashPlayer;
};

// Hashes the tables first, then the six single sections, and names each entry by kind and index so
// an InspectError points at the exact entry.
PackageDigests HashPackage(const std::string& path, const SaverPackage& package) {
    const PackageHeader& header = package.Header();
    PackageDigests digests;
    digests.items.reserve(package.Items().size());
    for (size_t i = 0; i < package.Items().size(); ++i) {
        digests.items.push_back(HashEntryOrThrow(path, package.ItemEntry(package.Items()[i]),
                                                 "item " + std::to_string(i)));
    }
    for (size_t i = 0; i < package.Masks().size(); ++i) {
        digests.masks.push_back(HashEntryOrThrow(path, package.MaskEntry(package.Masks()[i]),
                                                 "mask " + std::to_string(i)));
    }
    for (size_t i = 0; i < package.EnterSounds().size(); ++i) {
        digests.enterSounds.push_back(
            HashEntryOrThrow(path, package.EnterSoundEntry(package.EnterSounds()[i]),
                             "enter sound " + std::to_string(i)));
    }
    for (size_t i = 0; i < package.Melodies().size(); ++i) {
        digests.melodies.push_back(HashEntryOrThrow(
            path, package.MelodyEntry(package.Melodies()[i]), "melody " + std::to_string(i)));
    }
    // Named entries are not streamed: each is read whole into `bytes` and hashed in one call, so
    // its memory cost is its size.
    for (const NamedDataRecord& record : package.NamedRecords()) {
        Bytes bytes;
        if (!package.ReadNamedEntry(record, bytes)) {
            throw InspectError("named entry \"" + Windows1252ToUtf8(TrimmedName(record)) +
                               "\": its data lies outside the named-data section");
        }
        digests.named.push_back(DigestOf(bytes));
    }
    // Presence is judged from the header, with zero meaning absent. The preview, banner and Flash
    // player are judged by their section sizes, and the exit banner, logo and background picture
    // by their stored sizes.
    digests.preview = SectionDigest(path, package.PreviewEntry(), header.PreviewSectionSize > 0,
                                    "the preview picture");
    digests.banner =
        SectionDigest(path, package.BannerEntry(), header.BannerSectionSize > 0, "the banner");
    digests.exitBanner = SectionDigest(path, package.ExitBannerEntry(),
                                       header.ExitBannerStoredSize > 0, "the exit banner");
    digests.logo = SectionDigest(path, package.LogoEntry(), header.LogoStoredSize > 0, "the logo");
    digests.backPicture = SectionDigest(path, package.BackPictureEntry(),
                                        header.BackPictureStoredSize > 0, "the background picture");
    digests.flashPlayer = SectionDigest(path, package.FlashPlayerEntry(),
                                        header.FlashPlayerSectionSize > 0, "the Flash player");
    return digests;
}

// Writes JSON laid out as Json::dump(2) lays it out, a member or an element at a time, so that
// only the value being written is held as JSON.
class IndentedJsonWriter {
  public:
    explicit IndentedJsonWriter(std::ostream& out) : out_(out) {}

    // An object ('{') or array ('['); `key` names it inside an object.
    void Open(char bracket, std::string_view key = {}) {
        Begin(key);
        out_ << bracket;
        open_.push_back({bracket == '{' ? '}' : ']', 0});
    }

    // The value is dumped with indent 2 as if it stood at depth zero, and every line break inside
    // it is then followed by the current indentation. At depth 1, {"a":1} dumps as "{\n  \"a\":
    // 1\n}" and is written with the member line at four spaces and the closing brace at two.
    void Write(const Json& value, std::string_view key = {}) {
        Begin(key);
        // Strings are dumped with their line breaks escaped, so every break in the text is
        // the layout's own and takes the depth's indentation.
        const std::string text = value.dump(kIndent);
        const std::string breakAndIndent = "\n" + Indentation();
        size_t from = 0;
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
            out_.write(text.data() + from, static_cast<std::streamsize>(at - from));
            out_ << breakAndIndent;
            from = at + 1;
        }
        out_.write(text.data() + from, static_cast<std::streamsize>(text.size() - from));
    }

    // Must follow a matching Open. An empty container closes right after its opener, as "[]" or
    // "{}". Otherwise the closer goes on a new line at the parent's indentation, because the level
    // is popped first.
    void Close() {
        const Level level = open_.back();
        open_.pop_back();
        if (level.count > 0) {
            out_ << '\n' << Indentation();
        }
        out_ << level.closer;
    }

  private:
    static constexpr int kIndent = 2;
    struct Level {
        char closer;
        size_t count;
    };

    std::string Indentation() const { return std::string(open_.size() * kIndent, ' '); }

    // Runs before every member or element. The root value gets no separator or indentation. Any
    // later member or element of a container gets a comma, then each starts on a new line at the
    // current depth. Inside an object the key follows, dumped as a JSON string so quotes in it are
    // escaped.
    void Begin(std::string_view key) {
        if (open_.empty()) {
            return;
        }
        Level& level = open_.back();
        if (level.count++ > 0) {
            out_ << ',';
        }
        out_ << '\n' << Indentation();
        if (level.closer == '}') {
            out_ << Json(std::string(key)).dump() << ": ";
        }
    }

    std::ostream& out_;
    // Stack of open containers, innermost last; its size is the depth, at two spaces per level.
    std::vector<Level> open_;
};

Json EntryJson(const EntryRef& entry) {
    Json json;
    json["Offset"] = entry.Offset;
    json["UnpackedSize"] = entry.UnpackedSize;
    json["StoredSize"] = entry.StoredSize;
    return json;
}

// Size is the unpacked size, the same bytes the digest covers.
Json SectionJson(const EntryLocation& entry, const std::optional<Sha256>& digest) {
    if (!digest) {
        return nullptr;
    }
    Json json;
    json["Size"] = entry.unpackedSize;
    json["Sha256"] = HexOf(*digest);
    return json;
}

}  // namespace

std::string Sha256Hex(const Bytes& bytes) {
    return HexOf(DigestOf(bytes));
}

void WriteInspection(const std::string& path, std::ostream& out) {
    // Reading and hashing come before the writer exists, which is what keeps a damaged file from
    // producing partial output.
    SaverPackage package = SaverPackage::Read(path, ReadScope::Show);
    const PackageDigests digests = HashPackage(path, package);
    const PackageHeader& header = package.Header();
    const PackageLayout& layout = package.Layout();

    IndentedJsonWriter json(out);
    json.Open('{');
    json.Write(layout.FileSize(), "FileSize");
    json.Write(layout.PackageStart(), "PackageStart");

    Json headerJson = Json::object();
    for (const HeaderField& field : HeaderFields()) {
        headerJson[std::string(field.name)] = FieldToJson(header, field);
    }
    json.Write(headerJson, "Header");

    Json sections = Json::array();
    // Sections are numbered from 1 through kSectionCount, each with the start and size the layout
    // reports.
    for (int no = 1; no <= kSectionCount; ++no) {
        SectionSpan span = layout.Section(static_cast<PackageSection>(no));
        sections.push_back({{"No", no}, {"Start", span.start}, {"Size", span.size}});
    }
    json.Write(sections, "Sections");

    Json strings = Json::object();
    for (const PackageStringName& name : PackageStringNames()) {
        const std::string& text = package.Strings()[name.id];
        // The effect string is turned into codes by EffectCodes; every other string is converted
        // from Windows-1252 to UTF-8.
        strings[std::string(name.name)] =
            name.id == PackageString::Effect ? EffectCodes(text) : Json(Windows1252ToUtf8(text));
    }
    json.Write(strings, "Strings");

    // Tables are written one element at a time between Open and Close, so only one record's JSON
    // exists at once.
    json.Open('[', "Items");
    for (size_t i = 0; i < package.Items().size(); ++i) {
        const ShowItem& item = package.Items()[i];
        Json itemJson = Json::object();
        for (const ItemField& field : ItemFields()) {
            itemJson[std::string(field.name)] = FieldToJson(item, field);
        }
        itemJson["Sha256"] = HexOf(digests.items[i]);
        json.Write(itemJson);
    }
    json.Close();

    json.Open('[', "Masks");
    for (size_t i = 0; i < package.Masks().size(); ++i) {
        const MaskRecord& mask = package.Masks()[i];
        Json maskJson = EntryJson(mask.entry);
        maskJson["Kind"] = mask.Kind;
        maskJson["Sha256"] = HexOf(digests.masks[i]);
        json.Write(maskJson);
    }
    json.Close();

    // Generic, so one body serves enter-sound and melody records, two types that both carry an
    // entry and an Ext.
    auto sounds = [&](const auto& records, const std::vector<Sha256>& soundDigests,
                      std::string_view key) {
        json.Open('[', key);
        for (size_t i = 0; i < records.size(); ++i) {
            Json soundJson = EntryJson(records[i].entry);
            soundJson["Ext"] = Windows1252ToUtf8(records[i].Ext);
            soundJson["Sha256"] = HexOf(soundDigests[i]);
            json.Write(soundJson);
        }
        json.Close();
    };
    sounds(package.EnterSounds(), digests.enterSounds, "EnterSounds");
    sounds(package.Melodies(), digests.melodies, "Melodies");

    json.Open('[', "Named");
    for (size_t i = 0; i < package.NamedRecords().size(); ++i) {
        const NamedDataRecord& record = package.NamedRecords()[i];
        json.Write({{"Name", Windows1252ToUtf8(TrimmedName(record))},
                    {"Position", record.Position},
                    {"Size", record.Size},
                    {"Sha256", HexOf(digests.named[i])}});
    }
    json.Close();

    // Every single section is written even when absent, as null, so each package yields the same
    // members.
    json.Write(SectionJson(package.PreviewEntry(), digests.preview), "Preview");
    json.Write(SectionJson(package.BannerEntry(), digests.banner), "Banner");
    json.Write(SectionJson(package.ExitBannerEntry(), digests.exitBanner), "ExitBanner");
    json.Write(SectionJson(package.LogoEntry(), digests.logo), "Logo");
    json.Write(SectionJson(package.BackPictureEntry(), digests.backPicture), "BackPicture");
    json.Write(SectionJson(package.FlashPlayerEntry(), digests.flashPlayer), "FlashPlayer");
    json.Close();
}

// Builds the whole text in memory and parses it again, so its cost grows with the tables;
// WriteInspection is the streaming form.
Json InspectPackage(const std::string& path) {
    std::ostringstream text;
    WriteInspection(path, text);
    return Json::parse(text.str());
}

}  // namespace glimmerbox::sspack
