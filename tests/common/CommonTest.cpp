/*
 * Tests the common helpers by example: reads and writes at fixed offsets in byte blocks,
 * Windows-1252 and UTF-8 conversion, whole-number parsing and trimming, the translation table's
 * section rules, and the mapping from a system version to a numeric code. The cases pin down the
 * edge cases as well: fields past the end, overflow, cut-short or unrepresentable text, duplicate
 * keys and missing versions.
 */
#include <gtest/gtest.h>

#include "common/Bytes.h"
#include "common/OsCode.h"
#include "common/TextUtil.h"
#include "common/TranslationTable.h"
#include "common/Windows1252.h"

namespace glimmerbox {
namespace {

TEST(Bytes, ReadsLittleEndianAndRefusesFieldsPastTheEnd) {
    Bytes block = {0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF};
    // Bytes 78 56 34 12, read low byte first, give 0x12345678; the four FF bytes give -1 as a
    // signed value.
    EXPECT_EQ(LoadInt32(block, 0), 0x12345678);
    EXPECT_EQ(LoadInt32(block, 4), -1);
    EXPECT_EQ(LoadUInt16(block, 6), 0xFFFF);
    // Offset 5 needs bytes 5 to 8 of an 8-byte block, one byte past the end, so the read throws
    // instead of returning a partial value.
    EXPECT_THROW(LoadInt32(block, 5), FormatError);
    EXPECT_THROW(LoadUInt8(block, 8), FormatError);
    // An offset this close to SIZE_MAX would wrap round if the field size were added to it; the
    // read must still throw.
    EXPECT_THROW(LoadInt32(block, SIZE_MAX - 1), FormatError);
}

TEST(Bytes, ShortStringsAreClampedToTheirCapacityAndZeroPadded) {
    Bytes block(8, 0xAA);
    // A 10-character value in a 6-character field keeps "abcdef" and stores length 6 in the first
    // byte.
    StoreShortString(block, 0, 6, "abcdefghij");
    EXPECT_EQ(block[0], 6);
    EXPECT_EQ(LoadShortString(block, 0, 6), "abcdef");
    StoreShortString(block, 0, 6, "xy");
    // After "xy", the length byte, 'x' and 'y' fill bytes 0 to 2, so byte 3, which held 'c'
    // before, must now be zero padding.
    EXPECT_EQ(block[3], 0);
    block[0] = 200;  // a length byte larger than the field
    // A length byte of 200 is cut to the field's capacity of 6 when read.
    EXPECT_EQ(LoadShortString(block, 0, 6).size(), 6u);
}

TEST(Bytes, PaddedCharsFillTheFieldWithoutTerminator) {
    Bytes block(5, 0xAA);
    // The five characters fill the field exactly, leaving no byte for a terminator.
    StorePaddedChars(block, 0, 5, ".jpeg");
    EXPECT_EQ(LoadPaddedChars(block, 0, 5), ".jpeg");
    StorePaddedChars(block, 0, 5, ".gif");
    // The shorter value zero-pads its one free byte, and reading stops there.
    EXPECT_EQ(block[4], 0);
    EXPECT_EQ(LoadPaddedChars(block, 0, 5), ".gif");
}

TEST(Windows1252, EveryByteSurvivesTheTripThroughUtf8) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    // Every byte value must come back unchanged from the trip through UTF-8 and back, so the two
    // conversions are exact inverses on all 256 bytes.
    std::optional<std::string> back = Utf8ToWindows1252(Windows1252ToUtf8(all));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, all);
}

TEST(Windows1252, ConvertsTheTypographicCharacters) {
    // 0x80 maps to the euro sign, 0x93 and 0x94 to curly double quotes and 0xE9 to é; the ellipsis
    // U+2026 maps back to 0x85.
    EXPECT_EQ(Windows1252ToUtf8("\x80 \x93x\x94 \xE9"), "\u20AC \u201Cx\u201D \u00E9");
    EXPECT_EQ(Utf8ToWindows1252("\u2026"), std::string("\x85"));
}

TEST(Windows1252, RefusesWhatItCannotHold) {
    const std::string cases[] = {
        "\u4E2D",    // not in the code page
        "\xC3",      // cut short
        "\xC0\x80",  // overlong
        "\xFF",      // not UTF-8
        "\xE2\x82",  // cut short
    };
    for (const std::string& text : cases) {
        // Each case must give an empty optional, never a partial or replaced text.
        EXPECT_FALSE(Utf8ToWindows1252(text)) << text;
    }
}

TEST(TextUtil, ParsesWholeDecimalNumbersOnly) {
    EXPECT_EQ(ParseInt32("42"), 42);
    EXPECT_EQ(ParseInt32("-5"), -5);
    EXPECT_EQ(ParseInt32("+7"), 7);
    EXPECT_FALSE(ParseInt32(""));
    EXPECT_FALSE(ParseInt32("12a"));
    EXPECT_FALSE(ParseInt32(" 12"));
    // Eleven digits exceed the 32-bit range, so the parse fails instead of wrapping.
    EXPECT_FALSE(ParseInt32("99999999999"));
    EXPECT_FALSE(ParseInt32("+-1"));
}

TEST(TextUtil, TrimRemovesBlanksAndControlsAtBothEnds) {
    EXPECT_EQ(Trim("\t  Bottom-Right \r\n"), "Bottom-Right");
    // Input made only of blanks trims to the empty string.
    EXPECT_EQ(Trim("   "), "");
}

TEST(TranslationTable, SplitsLinesAtEveryKindOfBreak) {
    EXPECT_EQ(SplitLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    // A trailing line break ends the last line without adding an empty one, while an empty line
    // between two others is kept.
    EXPECT_EQ(SplitLines("a\r\n"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(SplitLines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
}

TEST(TranslationTable, TakesOnlyThePairsOfTheNamedSection) {
    struct Case {
        const char* text;
        const char* query;
        const char* expected;
    };
    const Case cases[] = {
        // In the section: translated.
        {"Screen Saver\r\n&Display each image for=&Bild zeigen", "&Display each image for",
         "&Bild zeigen"},
        // Before the first section line: no section, ignored.
        {"&Display each image for=X\r\nScreen Saver", "&Display each image for",
         "&Display each image for"},
        // An empty line opens a section with an empty name, ending "Screen Saver".
        {"Screen Saver\r\n\r\n&Display each image for=X", "&Display each image for",
         "&Display each image for"},
        // Another section.
        {"Setup\r\nNext=Weiter", "Next", "Next"},
        // Split at the first "=".
        {"Screen Saver\nA=B=C", "A", "B=C"},
        // The first match in file order wins; keys are case-sensitive.
        {"Screen Saver\nKey=one\nKey=two\nkey=three", "Key", "one"},
        // A line break of the text is "#13" in the table, both ways.
        {"Screen Saver\nLine one#13Line two=Zeile eins#13Zeile zwei", "Line one\r\nLine two",
         "Zeile eins\r\nZeile zwei"},
        // No match: the text itself.
        {"Screen Saver\nA=B", "Z", "Z"},
    };
    for (const Case& c : cases) {
        // A fresh table for each case, so no pairs carry over from an earlier case.
        TranslationTable table;
        table.Load(c.text, "Screen Saver");
        EXPECT_EQ(table.Translate(c.query), c.expected) << c.text;
    }
}

TEST(TranslationTable, WithoutSectionNameUsesEveryPair) {
    TranslationTable table;
    // With no section name, pairs before the first section line and under every section are all
    // taken, in file order; the section lines themselves add no key.
    table.Load("A=1\nSetup\nB=2\nScreen Saver\nC=3", std::nullopt);
    EXPECT_EQ(table.Keys(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(table.Values(), (std::vector<std::string>{"1", "2", "3"}));
}

TEST(OsCode, FollowsTheVersionTable) {
    struct Case {
        std::optional<OsVersion> version;
        int32_t code;
    };
    const Case cases[] = {
        {std::nullopt, -1},
        {OsVersion{OsPlatform::Windows9x, 4, 0, ""}, 0},
        {OsVersion{OsPlatform::Windows9x, 4, 10, " "}, 1},
        {OsVersion{OsPlatform::Windows9x, 4, 10, " A "}, 2},
        {OsVersion{OsPlatform::Windows9x, 4, 90, ""}, 3},
        {OsVersion{OsPlatform::WindowsNT, 3, 51, ""}, 4},
        {OsVersion{OsPlatform::WindowsNT, 4, 0, ""}, 4},
        {OsVersion{OsPlatform::WindowsNT, 5, 0, ""}, 5},
        {OsVersion{OsPlatform::WindowsNT, 5, 1, ""}, 6},
        {OsVersion{OsPlatform::WindowsNT, 5, 2, ""}, -1},
        {OsVersion{OsPlatform::WindowsNT, 6, 1, ""}, 7},
        {OsVersion{OsPlatform::WindowsNT, 10, 0, ""}, -1},
        {OsVersion{OsPlatform::Other, 5, 1, ""}, -1},
    };
    // The cases cover a missing version, each listed 9x and NT version, and versions with no
    // entry, 5.2, 10.0 and a non-Windows platform, all of which give -1.
    for (const Case& c : cases) {
        EXPECT_EQ(OsCodeFromVersion(c.version), c.code)
            << (c.version ? c.version->major : 0) << "." << (c.version ? c.version->minor : 0);
    }
}

}  // namespace
}  // namespace glimmerbox
