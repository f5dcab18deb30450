/*
 * Describes the 840-byte item record field by field and builds items from package records or from
 * text attributes. One field table drives decoding, encoding and lookup by name through the
 * generic record helpers, so all three use the same offsets and kinds. ItemTable keeps the items
 * and a parallel list of local files at equal length. Assign pairs package items with empty local
 * files, AddItem appends to both lists, and Clear empties both. The text conversions each fall
 * back to a fixed value instead of failing.
 */
#include "saver/package/ItemTable.h"

#include <array>

#include "common/TextUtil.h"

namespace glimmerbox {

namespace {

using K = FieldKind;
using S = FieldSource;
using I = ShowItem;

// Each entry gives the field's name, its byte offset in the record, its kind, its source and the
// ShowItem member it fills. Only the three location fields are marked Layout. The gaps between
// offsets fix each field's span: Ext takes 12 to 20, and FontName, Caption and ItemEffect take 252
// bytes each. ItemEffectSpeed at 836 ends exactly at 840.
const std::array kItemFields = {
    ItemField{"Offset", 0, K::Integer, S::Layout, &I::Offset},
    ItemField{"UnpackedSize", 4, K::Integer, S::Layout, &I::UnpackedSize},
    ItemField{"StoredSize", 8, K::Integer, S::Layout, &I::StoredSize},
    ItemField{"Ext", 12, K::Extension, S::Author, &I::Ext},
    ItemField{"LabelPosition", 20, K::Integer, S::Author, &I::LabelPosition},
    ItemField{"FontColor", 24, K::Colour, S::Author, &I::FontColor},
    ItemField{"LabelX", 28, K::Integer, S::Author, &I::LabelX},
    ItemField{"LabelY", 32, K::Integer, S::Author, &I::LabelY},
    ItemField{"LabelBg", 36, K::Colour, S::Author, &I::LabelBg},
    ItemField{"FontName", 40, K::ShortString, S::Author, &I::FontName},
    ItemField{"FontStyle", 292, K::Integer, S::Author, &I::FontStyle},
    ItemField{"FontSize", 296, K::Integer, S::Author, &I::FontSize},
    ItemField{"Caption", 300, K::ShortString, S::Author, &I::Caption},
    ItemField{"LabelTransparent", 552, K::Integer, S::Author, &I::LabelTransparent},
    ItemField{"LabelAntialiased", 556, K::Integer, S::Author, &I::LabelAntialiased},
    ItemField{"LabelShadow", 560, K::Integer, S::Author, &I::LabelShadow},
    ItemField{"Duration", 564, K::Integer, S::Author, &I::Duration},
    ItemField{"SizeMode", 568, K::Integer, S::Author, &I::SizeMode},
    ItemField{"MaskIndex", 572, K::Integer, S::Author, &I::MaskIndex},
    ItemField{"EnterSoundIndex", 576, K::Integer, S::Author, &I::EnterSoundIndex},
    ItemField{"PictureEffects", 580, K::Integer, S::Author, &I::PictureEffects},
    ItemField{"ItemEffect", 584, K::EffectString, S::Author, &I::ItemEffect},
    ItemField{"ItemEffectSpeed", 836, K::Integer, S::Author, &I::ItemEffectSpeed},
};

constexpr int32_t kDefaultLabelOffset = 50;
constexpr int32_t kDefaultLabelPosition = 3;  // bottom-left

// Returns -1 for anything that is not a hex digit, in either case.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Cuts by chars, so a shorter text is returned whole.
std::string FirstCharacters(std::string_view text, size_t count) {
    return std::string(text.substr(0, std::min(text.size(), count)));
}

}  // namespace

std::span<const ItemField> ItemFields() {
    return kItemFields;
}

const ItemField* FindItemField(std::string_view name) {
    return FindField<ShowItem>(kItemFields, name);
}

ShowItem DecodeShowItem(std::span<const uint8_t> record) {
    // Only a record that is too short is refused; a longer span is accepted.
    if (record.size() < kShowItemSize) {
        throw FormatError("an item record is cut short");
    }
    ShowItem item;
    DecodeFields<ShowItem>(record, kItemFields, item);
    return item;
}

Bytes EncodeShowItem(const ShowItem& item) {
    // The record starts zero-filled, so bytes outside every field are encoded as zeros.
    Bytes record(kShowItemSize, 0);
    EncodeFields<ShowItem>(item, kItemFields, record);
    return record;
}

ItemKind KindOfExtension(std::string_view ext) {
    std::string upper = AsciiUpper(ext);
    // Extensions include the dot and are compared in upper case, so ".Jpg" counts as a Picture.
    if (upper == ".SWF" || upper == ".FLA") {
        return ItemKind::Flash;
    }
    if (upper == ".ASF" || upper == ".WMV" || upper == ".AVI" || upper == ".MPEG" ||
        upper == ".MPG") {
        return ItemKind::Video;
    }
    if (upper == ".GIF") {
        return ItemKind::Gif;
    }
    if (upper == ".PNG" || upper == ".JPG" || upper == ".JPEG" || upper == ".BMP") {
        return ItemKind::Picture;
    }
    return ItemKind::Other;
}

int32_t LabelPositionFromText(std::string_view text) {
    static constexpr std::string_view kPositions[] = {
        "top-left",     "top-right",     "top-center", "bottom-left",
        "bottom-right", "bottom-center", "center",
    };
    // The text is trimmed and lowercased, so " Top-Right " matches index 1. Text that matches no
    // name gives 3, bottom-left.
    std::string key = AsciiLower(Trim(text));
    for (size_t i = 0; i < std::size(kPositions); ++i) {
        if (key == kPositions[i]) {
            return static_cast<int32_t>(i);
        }
    }
    return kDefaultLabelPosition;
}

uint32_t ColourFromText(std::string_view text) {
    // Only the seven-character form "#rrggbb" converts, and its first character is not examined.
    // Any other length, or a non-hex digit, gives white.
    if (text.size() != 7) {
        return kWhiteColour;
    }
    uint32_t channels[3];
    for (int i = 0; i < 3; ++i) {
        int high = HexValue(text[1 + 2 * i]);
        int low = HexValue(text[2 + 2 * i]);
        if (high < 0 || low < 0) {
            return kWhiteColour;
        }
        channels[i] = static_cast<uint32_t>(high * 16 + low);
    }
    // Red goes to the low byte: "#FF8000" gives channels 255, 128 and 0, which make 0x0080FF.
    return channels[0] | channels[1] << 8 | channels[2] << 16;
}

int32_t LabelOffsetFromText(std::string_view text) {
    std::optional<int32_t> value = ParseInt32(text);
    // A value outside 0 to 1000, or text that is not a number, gives 50.
    if (!value || *value < 0 || *value > 1000) {
        return kDefaultLabelOffset;
    }
    return *value;
}

int32_t FontSizeFromText(std::string_view text) {
    // Text that does not parse gives -1.
    return ParseInt32(text).value_or(-1);
}

int32_t SizeModeFromText(std::string_view imagesize, std::string_view imagepos) {
    std::string size = AsciiLower(imagesize);
    // "fit" and "stretch" ignore imagepos. For "none" and "fitbig", a random position adds one, so
    // "None" with "Random" gives 3. Any other size gives -1.
    bool random = AsciiLower(imagepos) == "random";
    if (size == "fit") {
        return 0;
    }
    if (size == "stretch") {
        return 1;
    }
    if (size == "none") {
        return random ? 3 : 2;
    }
    if (size == "fitbig") {
        return random ? 5 : 4;
    }
    return -1;
}

void ItemTable::Assign(std::vector<ShowItem> items) {
    items_ = std::move(items);
    // Every package item gets an empty local file, keeping both lists the same length.
    extra_.assign(items_.size(), TExtraIMGData{});
}

void ItemTable::AddItem(std::string_view localFile, std::string_view ext,
                        const ItemAttributes& attributes) {
    ShowItem item;
    // A run-time item has no package entry, so its location fields are zero and its file is kept
    // in extra_ below.
    item.Offset = 0;
    item.UnpackedSize = 0;
    item.StoredSize = 0;
    // The extension is cut to at most kExtensionLength chars, and the font name and caption to
    // kShortStringCapacity chars.
    item.Ext = FirstCharacters(ext, kExtensionLength);
    item.Caption = FirstCharacters(attributes.caption, kShortStringCapacity);
    item.LabelPosition = LabelPositionFromText(attributes.labelposition);
    item.FontColor = ColourFromText(attributes.fontcolor);
    item.LabelX = LabelOffsetFromText(attributes.labelx);
    item.LabelY = LabelOffsetFromText(attributes.labely);
    item.LabelBg = ColourFromText(attributes.labelbg);
    item.LabelTransparent = attributes.labeltransparent ? 1 : 0;
    item.LabelAntialiased = attributes.labelantialiased ? 1 : 0;
    item.LabelShadow = attributes.labelshadow ? 1 : 0;
    item.FontName = FirstCharacters(attributes.fontname, kShortStringCapacity);
    item.FontSize = FontSizeFromText(attributes.fontsize);
    item.FontStyle = (attributes.fontitalic ? font_style::kItalic : 0) |
                     (attributes.fontbold ? font_style::kBold : 0);
    item.SizeMode = SizeModeFromText(attributes.imagesize, attributes.imagepos);
    item.Duration = -1;
    item.MaskIndex = -1;
    item.EnterSoundIndex = -1;
    item.ItemEffectSpeed = -1;
    item.PictureEffects = 0;
    item.ItemEffect.clear();
    items_.push_back(std::move(item));
    // Appended alongside the item, so both lists keep matching indexes.
    extra_.push_back({std::string(localFile)});
}

void ItemTable::Clear() {
    items_.clear();
    extra_.clear();
}

}  // namespace glimmerbox
