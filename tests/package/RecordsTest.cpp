/*
 * Tests the fixed-size records of the package format. Header and item records round-trip through
 * their field tables and put known fields at fixed offsets; the string block and named-data
 * records encode and decode; extensions map to item kinds; and ItemTable::AddItem turns an item's
 * text attributes into record values, with fixed fallbacks. Distinct drives the round trips by
 * giving every field a different value, so a field that is skipped or written over another shows
 * up as a mismatch.
 */
#include <gtest/gtest.h>

#include "saver/package/ItemTable.h"
#include "saver/package/PackageHeader.h"
#include "saver/package/PackageRecords.h"

namespace glimmerbox {
namespace {

// Fills every field of a record through its field table with a value unique to the field.
template <typename Record>
Record Distinct(std::span<const RecordField<Record>> fields) {
    Record record;
    // n is 2 for the first field and grows by one per field, so no two fields share a value. Flags
    // alternate between true and false, and every effect string gets the same short byte string.
    int32_t n = 1;
    for (const RecordField<Record>& field : fields) {
        ++n;
        switch (field.kind) {
            case FieldKind::Integer:
                // Each field names its member through a variant of member pointers, and the
                // field's kind selects which alternative to take.
                record.*std::get<int32_t Record::*>(field.member) = n * 1000 + 7;
                break;
            case FieldKind::Colour:
                record.*std::get<uint32_t Record::*>(field.member) = 0x00ABCD00u + n;
                break;
            case FieldKind::Flag:
                record.*std::get<bool Record::*>(field.member) = n % 2 == 0;
                break;
            case FieldKind::Extension:
                record.*std::get<std::string Record::*>(field.member) = "." + std::to_string(n);
                break;
            case FieldKind::ShortString:
                record.*std::get<std::string Record::*>(field.member) =
                    "text " + std::to_string(n) + std::string(200, 'x');
                break;
            case FieldKind::EffectString:
                record.*std::get<std::string Record::*>(field.member) = "\x01\x73\x78";
                break;
        }
    }
    return record;
}

TEST(PackageHeader, EveryFieldSurvivesEncodingAndDecoding) {
    PackageHeader header = Distinct<PackageHeader>(HeaderFields());
    Bytes block = EncodeHeader(header);
    ASSERT_EQ(block.size(), 520u);
    EXPECT_EQ(DecodeHeader(block), header);
}

TEST(PackageHeader, FieldsLieAtTheirOffsets) {
    PackageHeader header;
    header.PackageTotalSize = 0x01020304;
    header.Seconds = 17;
    header.ExitESC = true;
    header.BackPictureExt = ".jpeg";
    header.RssFontName = "Verdana";
    header.RssFontSize = 14;
    header.DisableAutoupdate = true;
    Bytes block = EncodeHeader(header);
    EXPECT_EQ(LoadInt32(block, 0), 0x01020304);
    EXPECT_EQ(LoadInt32(block, 4), 0);   // reserved: the file size lives here in memory only
    EXPECT_EQ(LoadInt32(block, 64), 4);  // reserved, written as the authoring tool does
    EXPECT_EQ(LoadInt32(block, 20), 17);
    EXPECT_EQ(block[127], 1);
    EXPECT_EQ(std::string(block.begin() + 142, block.begin() + 147), ".jpeg");
    EXPECT_EQ(block[147], 0);  // the next extension starts right after, unterminated
    // The font name is stored as a length byte, here 7, followed by its characters.
    EXPECT_EQ(block[252], 7);
    EXPECT_EQ(std::string(block.begin() + 253, block.begin() + 260), "Verdana");
    EXPECT_EQ(LoadInt32(block, 508), 14);
    EXPECT_EQ(block[516], 1);
}

TEST(PackageHeader, AnyNonZeroFlagByteIsTrue) {
    Bytes block(520, 0);
    // Only byte 117 is set, and to 0x80 rather than 1. So Mute must treat any non-zero byte as
    // true, while Loop, held in another byte, stays false.
    block[117] = 0x80;
    EXPECT_TRUE(DecodeHeader(block).Mute);
    EXPECT_FALSE(DecodeHeader(block).Loop);
}

TEST(ShowItem, EveryFieldSurvivesEncodingAndDecoding) {
    ShowItem item = Distinct<ShowItem>(ItemFields());
    Bytes record = EncodeShowItem(item);
    ASSERT_EQ(record.size(), 840u);
    EXPECT_EQ(DecodeShowItem(record), item);
}

TEST(ShowItem, FieldsLieAtTheirOffsets) {
    ShowItem item;
    item.Ext = ".jpeg";
    item.Caption = "Hello";
    item.ItemEffectSpeed = 7;
    item.FontStyle = font_style::kBold | font_style::kItalic;
    Bytes record = EncodeShowItem(item);
    EXPECT_EQ(std::string(record.begin() + 12, record.begin() + 17), ".jpeg");
    // The caption's length byte at 300 holds 5.
    EXPECT_EQ(record[300], 5);
    // Bold and italic together give 6 at offset 292.
    EXPECT_EQ(LoadInt32(record, 292), 6);
    EXPECT_EQ(LoadInt32(record, 836), 7);
    EXPECT_EQ(LoadInt32(record, 20), -1);  // the authoring defaults
    EXPECT_EQ(LoadUInt32(record, 24), 0xFFFFFFu);
}

TEST(ItemKind, FollowsTheExtensionWithoutRegardToCase) {
    const std::pair<const char*, ItemKind> cases[] = {
        {".swf", ItemKind::Flash},   {".FLA", ItemKind::Flash}, {".wmv", ItemKind::Video},
        {".Mpeg", ItemKind::Video},  {".gif", ItemKind::Gif},   {".jpeg", ItemKind::Picture},
        {".BMP", ItemKind::Picture}, {".tif", ItemKind::Other}, {"", ItemKind::Other},
    };
    // The match ignores case; an unknown or empty extension gives Other.
    for (const auto& [ext, kind] : cases) {
        EXPECT_EQ(KindOfExtension(ext), kind) << ext;
    }
}

TEST(StringBlock, RoundTripsAndRefusesStringsPastTheBlock) {
    TSCVarSizeInfo strings;
    strings[PackageString::SaverName] = "Name";
    strings[PackageString::RssUrls] = "http://a\r\nhttp://b";
    // Writing strings[5] directly shows that a slot with no PackageString name is still carried
    // through.
    strings.strings[5] = "reserved but kept";
    Bytes block = EncodeStringBlock(strings);
    EXPECT_EQ(DecodeStringBlock(block), strings);
    // Dropping the last byte makes the final string run past the block, which decoding refuses.
    block.pop_back();
    EXPECT_THROW(DecodeStringBlock(block), FormatError);
    // Encoding refuses a 70000-character string instead of cutting it.
    strings[PackageString::AboutText] = std::string(70000, 'a');
    EXPECT_THROW(EncodeStringBlock(strings), FormatError);
}

TEST(NamedDataRecord, NamesArePaddedOrCutToSixteen) {
    EXPECT_EQ(PadNamedDataName("o:clock:face"), "o:clock:face    ");
    // Shorter names are padded with spaces to 16 characters, and longer ones are cut to their
    // first 16.
    EXPECT_EQ(PadNamedDataName("o:cld:marginbottom"), "o:cld:marginbott");
    NamedDataRecord record{"o:clock:face    ", 10, 20};
    NamedDataRecord back = DecodeNamedDataRecord(EncodeNamedDataRecord(record));
    EXPECT_EQ(back.Name, record.Name);
    EXPECT_EQ(back.Position, 10);
    EXPECT_EQ(back.Size, 20);
}

TEST(AddItem, ConvertsTheTextAttributes) {
    ItemTable table;
    ItemAttributes a;
    a.caption = std::string(300, 'c');
    a.labelposition = "  Bottom-Right ";
    a.fontcolor = "#FF0000";
    a.labelx = "1200";
    a.labely = "-5";
    a.labelbg = "red";
    a.labeltransparent = true;
    a.labelshadow = true;
    a.fontname = "Tahoma";
    a.fontsize = "x";
    a.fontitalic = true;
    a.fontbold = true;
    a.imagesize = "FitBig";
    a.imagepos = "RaNdOm";
    table.AddItem("/home/u/.local/share/x/pic.jpeg", ".jpeg", a);
    ASSERT_EQ(table.ItemCount(), 1);
    const ShowItem& item = table.Item(0);
    EXPECT_EQ(table.Extra(0).LocalFile, "/home/u/.local/share/x/pic.jpeg");
    EXPECT_EQ(item.Offset, 0);
    EXPECT_EQ(item.StoredSize, 0);
    EXPECT_EQ(item.Ext, ".jpeg");
    // The caption is cut from 300 to 250 characters. The label position is matched after trimming
    // and without regard to case. "#FF0000" becomes 0x0000FF because the byte order is reversed.
    // 1200 and -5 lie outside 0 to 1000 and become 50. An unknown colour name gives white, and an
    // unreadable font size gives -1.
    EXPECT_EQ(item.Caption.size(), 250u);
    EXPECT_EQ(item.LabelPosition, 4);
    EXPECT_EQ(item.FontColor, 0x0000FFu);
    EXPECT_EQ(item.LabelX, 50);
    EXPECT_EQ(item.LabelY, 50);
    EXPECT_EQ(item.LabelBg, 0xFFFFFFu);
    EXPECT_EQ(item.LabelTransparent, 1);
    EXPECT_EQ(item.LabelAntialiased, 0);
    EXPECT_EQ(item.LabelShadow, 1);
    EXPECT_EQ(item.FontSize, -1);
    EXPECT_EQ(item.FontStyle, 6);
    EXPECT_EQ(item.SizeMode, 5);
    EXPECT_EQ(item.Duration, -1);
    EXPECT_EQ(item.MaskIndex, -1);
    EXPECT_EQ(item.EnterSoundIndex, -1);
    EXPECT_EQ(item.ItemEffectSpeed, -1);
    EXPECT_EQ(item.PictureEffects, 0);
    EXPECT_TRUE(item.ItemEffect.empty());
}

TEST(AddItem, AttributeConversionsFallBackAsDocumented) {
    EXPECT_EQ(LabelPositionFromText("top-left"), 0);
    EXPECT_EQ(LabelPositionFromText("CENTER"), 6);
    EXPECT_EQ(LabelPositionFromText("middle"), 3);
    EXPECT_EQ(LabelPositionFromText(""), 3);

    // The three hex pairs after the first character are read in reverse order: 00, FF, 80 become
    // 0x80FF00. Text that is too short or not hex gives white.
    EXPECT_EQ(ColourFromText("#00FF80"), 0x80FF00u);
    EXPECT_EQ(ColourFromText("x0a0b0c"), 0x0C0B0Au);  // the first character is not examined
    EXPECT_EQ(ColourFromText("#FF00"), 0xFFFFFFu);
    EXPECT_EQ(ColourFromText("#GG0000"), 0xFFFFFFu);
    EXPECT_EQ(ColourFromText(""), 0xFFFFFFu);

    EXPECT_EQ(LabelOffsetFromText("0"), 0);
    EXPECT_EQ(LabelOffsetFromText("1000"), 1000);
    // Offsets from 0 to 1000 are kept; a value above that, or empty text, gives 50.
    EXPECT_EQ(LabelOffsetFromText("1001"), 50);
    EXPECT_EQ(LabelOffsetFromText(""), 50);
    EXPECT_EQ(FontSizeFromText("14"), 14);
    EXPECT_EQ(FontSizeFromText(""), -1);

    struct Case {
        const char* size;
        const char* pos;
        int32_t mode;
    };
    // The position counts only with none and fitbig, where being exactly "random" in any case adds
    // 1. Size text is not trimmed, so " fit" gives -1, and "random " with a trailing space does
    // not count as random.
    const Case modes[] = {
        {"fit", "random", 0},     {"Stretch", "", 1}, {"none", "center", 2},
        {"NONE", "Random", 3},    {"fitbig", "", 4},  {"FitBig", "Random", 5},
        {"fitbig", "random ", 4}, {"", "random", -1}, {" fit", "", -1},
    };
    for (const Case& c : modes) {
        EXPECT_EQ(SizeModeFromText(c.size, c.pos), c.mode) << c.size << "/" << c.pos;
    }
}

}  // namespace
}  // namespace glimmerbox
