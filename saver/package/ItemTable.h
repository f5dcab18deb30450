#pragma once
// The show's items: the 840-byte ShowItem records read from the package, the parallel list of
// local files for items added at run time, and AddItem, which turns the text attributes of an
// update feed (or of the registry) into a record.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/Bytes.h"
#include "saver/package/PackageRecords.h"
#include "saver/package/RecordFields.h"

namespace glimmerbox {

// Caption style bits of FontStyle.
namespace font_style {
constexpr int32_t kUnderline = 1;
constexpr int32_t kBold = 2;
constexpr int32_t kItalic = 4;
constexpr int32_t kStrikeOut = 8;
}  // namespace font_style

// Picture effect bits of PictureEffects.
namespace picture_effect {
constexpr int32_t kMirror = 1;
constexpr int32_t kFlip = 2;
constexpr int32_t kGrey = 4;
constexpr int32_t kWhiteFrame = 8;
}  // namespace picture_effect

constexpr uint32_t kWhiteColour = 0xFFFFFF;

struct ShowItem {
    int32_t Offset = 0;
    int32_t UnpackedSize = 0;
    int32_t StoredSize = 0;
    std::string Ext;
    int32_t LabelPosition = -1;
    uint32_t FontColor = kWhiteColour;
    int32_t LabelX = 50;
    int32_t LabelY = 50;
    uint32_t LabelBg = 0;
    std::string FontName;
    int32_t FontStyle = -1;
    int32_t FontSize = -1;
    std::string Caption;
    int32_t LabelTransparent = 1;
    int32_t LabelAntialiased = 1;
    int32_t LabelShadow = 1;
    int32_t Duration = -1;
    int32_t SizeMode = -1;
    int32_t MaskIndex = -1;
    int32_t EnterSoundIndex = -1;
    int32_t PictureEffects = 0;
    std::string ItemEffect;
    int32_t ItemEffectSpeed = -1;

    EntryRef Entry() const { return {Offset, UnpackedSize, StoredSize}; }
    bool operator==(const ShowItem&) const = default;
};
// The defaults above are those of an item without caption as the authoring tool writes it.

constexpr size_t kShowItemSize = 840;

using ItemField = RecordField<ShowItem>;
std::span<const ItemField> ItemFields();
const ItemField* FindItemField(std::string_view name);

ShowItem DecodeShowItem(std::span<const uint8_t> record);
Bytes EncodeShowItem(const ShowItem& item);

// What an item is, by its extension (compared without regard to case).
enum class ItemKind { Flash, Video, Gif, Picture, Other };
ItemKind KindOfExtension(std::string_view ext);

// The local file of an item added at run time; empty for a package item.
struct TExtraIMGData {
    std::string LocalFile;
};

// The fifteen text attributes of an added item, in the order AddItem takes them.
struct ItemAttributes {
    std::string caption;
    std::string labelposition;
    std::string fontcolor;
    std::string labelx;
    std::string labely;
    std::string labelbg;
    bool labeltransparent = false;
    bool labelantialiased = false;
    bool labelshadow = false;
    std::string fontname;
    std::string fontsize;
    bool fontitalic = false;
    bool fontbold = false;
    std::string imagesize;
    std::string imagepos;
};

// Attribute conversions, each with its fallback for text that does not convert.
int32_t LabelPositionFromText(std::string_view text);
uint32_t ColourFromText(std::string_view text);
int32_t LabelOffsetFromText(std::string_view text);
int32_t FontSizeFromText(std::string_view text);
int32_t SizeModeFromText(std::string_view imagesize, std::string_view imagepos);

class ItemTable {
  public:
    int32_t ItemCount() const { return static_cast<int32_t>(items_.size()); }
    const ShowItem& Item(int32_t index) const { return items_.at(static_cast<size_t>(index)); }
    ShowItem& Item(int32_t index) { return items_.at(static_cast<size_t>(index)); }
    const TExtraIMGData& Extra(int32_t index) const {
        return extra_.at(static_cast<size_t>(index));
    }
    bool ValidIndex(int32_t index) const { return index >= 0 && index < ItemCount(); }

    // Replaces the table by the package's records; every item starts without a local file.
    void Assign(std::vector<ShowItem> items);
    void AddItem(std::string_view localFile, std::string_view ext,
                 const ItemAttributes& attributes);
    void Clear();

  private:
    std::vector<ShowItem> items_;
    std::vector<TExtraIMGData> extra_;
};

}  // namespace glimmerbox
