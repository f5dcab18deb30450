/*
 * Tests SaverPackage::Read against packages built by hand with HandPackage: a program followed by
 * the package sections. Sample lays out a preview, two item records, one melody, strings and named
 * data. The fixture reads this once with ReadScope::Show, and each test checks the layout, header
 * values, the extracted bytes of each entry, and lookups of named data by their 16-character
 * names. The damage tests change single fields of the sound file and expect FormatError from Read.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/Trace.h"
#include "saver/package/PackageHeader.h"
#include "saver/package/SaverPackage.h"
#include "tests/support/HandPackage.h"
#include "tests/support/TempFolder.h"

namespace glimmerbox {
namespace {

using testing::HandPackage;
using testing::TempFolder;

// Writes value little-endian, low byte first, at offset. A negative value goes in as its two's
// complement bytes, which the damage cases rely on.
void Put32(Bytes& out, size_t offset, int32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[offset + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    }
}

// Deterministic filler that differs from seed to seed. The i / 13 term keeps the sequence from
// repeating every 256 bytes, as 7 * i alone would.
Bytes Pattern(size_t size, uint8_t seed) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(seed + i * 7 + i / 13);
    }
    return bytes;
}

// A package as another writer could lay it out: a preview, two items (one stored with a
// five-character extension, one compressed), one melody whose offset counts from its own
// section, strings, and named data with long, padded and unpadded names. Sections 1, 3, 4, 5,
// 7, 8 and 9 are absent.
struct Sample {
    Bytes program = Pattern(1000, 1);
    Bytes preview = Pattern(64, 2);
    Bytes jpeg = Pattern(3000, 3);
    Bytes png = Pattern(5000, 4);
    Bytes melody = Pattern(700, 5);

    Bytes Build() const {
        HandPackage hand;
        hand.sections[2] = preview;
        // Item offsets count from the package start, where the preview's 64 bytes come first. So
        // the JPEG's data lies at 64 + 2 * 840 = 1744, past the preview and both 840-byte records,
        // and the PNG follows the JPEG's 3000 bytes.
        int64_t itemsStart = static_cast<int64_t>(preview.size());  // from the package start
        Bytes packedPng = testing::Deflate(png);
        // Record840 takes offset, unpacked size, stored size and extension. A stored size of 0
        // marks the JPEG as stored, while the PNG gives its deflated size.
        Bytes items = HandPackage::Record840(static_cast<int32_t>(itemsStart + 2 * 840),
                                             static_cast<int32_t>(jpeg.size()), 0, ".jpeg");
        Bytes second = HandPackage::Record840(
            static_cast<int32_t>(itemsStart + 2 * 840 + jpeg.size()),
            static_cast<int32_t>(png.size()), static_cast<int32_t>(packedPng.size()), ".PNG");
        Put32(second, 564, 12);  // Duration
        items.insert(items.end(), second.begin(), second.end());
        items.insert(items.end(), jpeg.begin(), jpeg.end());
        items.insert(items.end(), packedPng.begin(), packedPng.end());
        hand.sections[6] = items;
        Bytes melodies =
            HandPackage::Record840(840, static_cast<int32_t>(melody.size()), 0, ".mid");
        melodies.insert(melodies.end(), melody.begin(), melody.end());
        hand.sections[10] = melodies;
        hand.sections[11] = HandPackage::StringBlock({"Sample Saver", "About", "http://w"});
        hand.integers[8] = 2;   // ItemCount
        hand.integers[12] = 1;  // MelodyCount
        hand.integers[20] = 9;  // Seconds
        hand.bytes[127] = 1;    // ExitESC
        // Names fill 16 characters. "short" is written without padding, so a padded lookup can
        // never match it. "o:clock:face" appears twice to show which record wins. "three" and
        // "five" hold 3 and 5 bytes, the wrong lengths for an integer.
        hand.named = {
            {"o:clock:face    ", testing::BytesOf("FACE")},
            {"o:cld:marginrigh", Bytes{5, 0, 0, 0}},
            {"short", testing::BytesOf("unpadded")},
            {"three           ", testing::BytesOf("abc")},
            {"five            ", testing::BytesOf("abcde")},
            {"o:clock:face    ", testing::BytesOf("SECOND")},
        };
        return hand.Build(program);
    }
};

class PackageReader : public ::testing::Test {
  protected:
    void SetUp() override {
        path = temp.File("sample.scr");
        testing::WriteFile(path, sample.Build());
        package = SaverPackage::Read(path, ReadScope::Show);
    }

    Bytes Extract(const EntryLocation& entry) {
        MemoryStream stream;
        EXPECT_EQ(ExtractToStream(stream, path, entry), ExtractResult::Complete);
        return stream.data;
    }

    TempFolder temp;
    Sample sample;
    std::string path;
    SaverPackage package;
};

TEST_F(PackageReader, FindsEverySectionAfterAbsentOnes) {
    const PackageLayout& layout = package.Layout();
    // The program's 1000 bytes come first, so the package and its preview start at 1000 and the
    // items at 1000 + 64 = 1064. The absent banner reads as size 0.
    EXPECT_EQ(layout.PackageStart(), 1000);
    EXPECT_EQ(layout.Section(PackageSection::Preview).start, 1000);
    EXPECT_EQ(layout.Section(PackageSection::Banner).size, 0);
    EXPECT_EQ(layout.Section(PackageSection::Items).start, 1064);
    EXPECT_EQ(package.Header().Seconds, 9);
    EXPECT_TRUE(package.Header().ExitESC);
    // FileSize is the length of the whole file, program included.
    EXPECT_EQ(package.Header().FileSize, static_cast<int64_t>(sample.Build().size()));
    EXPECT_EQ(package.Strings()[PackageString::SaverName], "Sample Saver");
    EXPECT_EQ(package.Strings()[PackageString::WebsiteUrl], "http://w");
    EXPECT_EQ(Extract(package.PreviewEntry()), sample.preview);
}

TEST_F(PackageReader, StoredAndCompressedItemsGiveTheirBytes) {
    ASSERT_EQ(package.Items().size(), 2u);
    EXPECT_EQ(package.Items()[0].Ext, ".jpeg");
    EXPECT_EQ(package.Items()[1].Ext, ".PNG");
    EXPECT_EQ(package.Items()[1].Duration, 12);
    EXPECT_EQ(Extract(package.ItemEntry(package.Items()[0])), sample.jpeg);
    EXPECT_EQ(Extract(package.ItemEntry(package.Items()[1])), sample.png);
}

TEST_F(PackageReader, MelodyOffsetsCountFromTheMelodySection) {
    ASSERT_EQ(package.Melodies().size(), 1u);
    EXPECT_EQ(package.Melodies()[0].Ext, ".mid");
    EXPECT_EQ(Extract(package.MelodyEntry(package.Melodies()[0])), sample.melody);
}

TEST_F(PackageReader, NamedDataIsFoundByItsFirstSixteenCharacters) {
    EXPECT_TRUE(package.HasEntry("o:clock:face"));
    EXPECT_TRUE(package.HasEntry("o:cld:marginright"));
    EXPECT_TRUE(package.HasEntry("o:cld:marginrighX"));  // only 16 characters count
    EXPECT_FALSE(package.HasEntry("O:CLOCK:FACE"));
    EXPECT_FALSE(package.HasEntry("short"));  // stored without its padding: never found

    std::string text;
    EXPECT_TRUE(package.LoadString(text, "o:clock:face"));
    EXPECT_EQ(text, "FACE");  // the first record of that name wins
    int32_t value = 0;
    EXPECT_TRUE(package.LoadInteger(value, "o:cld:marginright"));
    EXPECT_EQ(value, 5);

    MemoryStream stream;
    stream.data = {1, 2, 3};
    stream.position = 2;
    // LoadStream replaces the stream's contents instead of appending to them, and rewinds the
    // position to 0.
    EXPECT_TRUE(package.LoadStream(stream, "o:clock:face"));
    EXPECT_EQ(stream.data, testing::BytesOf("FACE"));
    EXPECT_EQ(stream.position, 0u);
}

TEST_F(PackageReader, IntegersOfTheWrongLengthFailWithZeroAndATrace) {
    std::vector<std::string> traced;
    // The sink is swapped to capture the traces, and the previous one is put back so later tests
    // are not affected.
    TraceSink previous = SetTraceSink([&](std::string_view text) { traced.emplace_back(text); });
    for (const char* name : {"three", "five"}) {
        int32_t value = 77;
        // A 3- or 5-byte record is not read as an integer: LoadInteger returns false, sets the
        // value to 0 and traces the name.
        EXPECT_FALSE(package.LoadInteger(value, name));
        EXPECT_EQ(value, 0) << name;
    }
    SetTraceSink(previous);
    EXPECT_EQ(traced, (std::vector<std::string>{"Corrupted data while reading three",
                                                "Corrupted data while reading five"}));
    int32_t untouched = 77;
    std::string text = "kept";
    // A missing name fails too, but leaves both outputs as they were.
    EXPECT_FALSE(package.LoadInteger(untouched, "missing"));
    EXPECT_FALSE(package.LoadString(text, "missing"));
    EXPECT_EQ(untouched, 77);
    EXPECT_EQ(text, "kept");
}

TEST_F(PackageReader, ConfigurationReadsNoRecordTables) {
    // ConfigOnly skips the item and melody tables but still reads the strings and the named data.
    SaverPackage config = SaverPackage::Read(path, ReadScope::ConfigOnly);
    EXPECT_TRUE(config.Items().empty());
    EXPECT_TRUE(config.Melodies().empty());
    EXPECT_EQ(config.Strings()[PackageString::SaverName], "Sample Saver");
    EXPECT_TRUE(config.HasEntry("o:clock:face"));
}

// Each case damages one thing of a sound package; the reader must refuse it with FormatError,
// never crash, and never allocate by a size it has not checked.
TEST(PackageReaderDamage, RefusesEveryDamagedLayout) {
    Sample sample;
    const Bytes good = sample.Build();
    // The header block begins 530 bytes before the end of the file. The cases address its fields
    // from there: offset 0 is the package size, 8 the item count and 12 the melody count.
    const size_t header = good.size() - 530;
    TempFolder temp;
    testing::WriteFile(temp.File("good.scr"), good);
    const PackageLayout layout =
        SaverPackage::Read(temp.File("good.scr"), ReadScope::Show).Layout();
    // The starts of the string and named sections are taken from the sound file, so the cases can
    // damage the first field of each.
    const size_t strings = static_cast<size_t>(layout.Section(PackageSection::Strings).start);
    const size_t named = static_cast<size_t>(layout.Section(PackageSection::NamedData).start);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
    };
    // For example, "items that overflow their section" claims 20000 records of 840 bytes, far more
    // than Sample's items section holds. "package smaller than its trailer" declares 529 bytes,
    // one fewer than the 530 from the header block to the end.
    const Case cases[] = {
        {"wrong marker", [](Bytes& b) { b.back() = 'X'; }},
        {"lower-case marker", [](Bytes& b) { b[b.size() - 10] = 'r'; }},
        {"file shorter than a trailer", [](Bytes& b) { b.erase(b.begin(), b.end() - 529); }},
        {"package larger than the file", [&](Bytes& b) { Put32(b, header, 0x7FFFFFF0); }},
        {"package smaller than its trailer", [&](Bytes& b) { Put32(b, header, 529); }},
        {"negative package size", [&](Bytes& b) { Put32(b, header, -5); }},
        {"negative section size", [&](Bytes& b) { Put32(b, header + 44, -64); }},
        {"sections past the package", [&](Bytes& b) { Put32(b, header + 28, 0x7FFFFFFF); }},
        {"items that overflow their section", [&](Bytes& b) { Put32(b, header + 8, 20000); }},
        {"huge item count", [&](Bytes& b) { Put32(b, header + 8, 0x7FFFFFFF); }},
        {"negative item count", [&](Bytes& b) { Put32(b, header + 8, -1); }},
        {"melodies that overflow", [&](Bytes& b) { Put32(b, header + 12, 2); }},
        {"masks without a section", [&](Bytes& b) { Put32(b, header + 16, 1); }},
        {"enter sounds without a section", [&](Bytes& b) { Put32(b, header + 88, 3); }},
        {"string running past its section",
         [&](Bytes& b) {
             b[strings] = 0xFF;
             b[strings + 1] = 0xFF;
         }},
        {"named count past the section", [&](Bytes& b) { Put32(b, named, 1000); }},
        {"named count negative", [&](Bytes& b) { Put32(b, named, -1); }},
    };
    for (const Case& c : cases) {
        Bytes bytes = good;
        c.damage(bytes);
        std::string path = temp.File("damaged.scr");
        testing::WriteFile(path, bytes);
        EXPECT_THROW(SaverPackage::Read(path, ReadScope::Show), FormatError) << c.what;
    }
    // A missing file is also reported as FormatError.
    EXPECT_THROW(SaverPackage::Read(temp.File("missing.scr"), ReadScope::Show), FormatError);
}

TEST(PackageReaderDamage, APlainProgramHasNoPackage) {
    TempFolder temp;
    std::string path = temp.File("plain.scr");
    testing::WriteFile(path, Pattern(5000, 9));
    // Pattern bytes carry no package marker at the end, so Read finds no package.
    EXPECT_THROW(SaverPackage::Read(path, ReadScope::Show), FormatError);
}

TEST(PackageReaderDamage, ANamedSectionOfOneToThreeBytesIsRefusedAndAnEmptyOneHoldsNothing) {
    TempFolder temp;
    HandPackage hand;
    hand.sections[11] = HandPackage::StringBlock({"S"});
    // With writeNamedSection off, the named section is empty: Read accepts it and finds no
    // records.
    hand.writeNamedSection = false;
    std::string path = temp.File("noname.scr");
    testing::WriteFile(path, hand.Build({}));
    SaverPackage package = SaverPackage::Read(path, ReadScope::Show);
    EXPECT_TRUE(package.NamedRecords().empty());
    EXPECT_FALSE(package.HasEntry("o:clock:face"));

    hand.sections[11].push_back(0);
    hand.sections[11].push_back(0);
    // Two bytes more in the string block are counted in its size; move them to the named
    // section by shrinking the string size field.
    Bytes bytes = hand.Build({});
    size_t header = bytes.size() - 530;
    // The field at header + 52 holds the string section's size. Shrinking it by 2 leaves two bytes
    // that fall into the named section, fewer than the four bytes its count takes, and Read must
    // refuse them.
    Put32(bytes, header + 52, static_cast<int32_t>(hand.sections[11].size() - 2));
    testing::WriteFile(path, bytes);
    EXPECT_THROW(SaverPackage::Read(path, ReadScope::Show), FormatError);
}

}  // namespace
}  // namespace glimmerbox
