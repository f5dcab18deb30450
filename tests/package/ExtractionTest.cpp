/*
 * Tests extracting package entries from a program file. A stored or deflated range can be written
 * to a file, appended to a memory stream, read into EntryBytes (in place through a file view where
 * the installed opener gives one) or handed out in blocks. The Extraction fixture builds one file
 * holding the same noise both stored and compressed. The cases vary the EntryLocation to check the
 * Complete, Short and Failed results, that failures leave no target file and an unchanged stream,
 * and the budgets that keep a few bytes from inflating to a huge output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <new>

#include "saver/package/EntryExtraction.h"
#include "tests/support/HandPackage.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TempFolder.h"

namespace glimmerbox {
namespace {

using testing::TempFolder;
using testing::ZeroBomb;

// A linear congruential generator with a fixed seed gives the same bytes on every run. Taking the
// byte above the low 16 bits avoids the state's low bits, which repeat with short periods.
Bytes Noise(size_t size) {
    Bytes bytes(size);
    uint32_t state = 12345;
    for (uint8_t& b : bytes) {
        state = state * 1103515245 + 12345;
        b = static_cast<uint8_t>(state >> 16);
    }
    return bytes;
}

// A view that holds a copy of the range, read as a mapping would be: none outside the file.
class CopiedView : public FileView {
  public:
    explicit CopiedView(glimmerbox::Bytes bytes) : bytes_(std::move(bytes)) {}
    std::span<const uint8_t> Contents() const override { return bytes_; }

  private:
    glimmerbox::Bytes bytes_;
};

// Opener used by the tests: it reads the whole file and copies the asked range, returning nullptr
// when the range does not lie inside the file, as a failed mapping would. Length is compared with
// size minus position so that position plus length cannot overflow.
std::unique_ptr<FileView> CopiedRange(const std::string& path, int64_t position, int64_t length) {
    const Bytes file = testing::ReadFile(path);
    if (position > static_cast<int64_t>(file.size()) ||
        length > static_cast<int64_t>(file.size()) - position) {
        return nullptr;
    }
    return std::make_unique<CopiedView>(
        Bytes(file.begin() + position, file.begin() + position + length));
}

std::unique_ptr<FileView> NoRange(const std::string&, int64_t, int64_t) {
    return nullptr;
}

// Makes the opener throw, so the test can check that ReadEntry falls back to a copy instead of
// letting the exception escape.
std::unique_ptr<FileView> ThrowingRange(const std::string&, int64_t, int64_t) {
    throw std::bad_alloc();
}

class Extraction : public ::testing::Test {
  protected:
    // A file holding: 10 filler bytes, the data stored, the data compressed.
    void SetUp() override {
        data = Noise(1300000);  // more than two copy blocks
        packed = testing::Deflate(data);
        // With the 10 filler bytes no entry starts at position 0, so a wrong offset of 0 cannot
        // pass by accident. The stored copy sits at 10 and the compressed one at 10 + 1300000.
        Bytes file(10, 0xEE);
        file.insert(file.end(), data.begin(), data.end());
        file.insert(file.end(), packed.begin(), packed.end());
        path = temp.File("program");
        testing::WriteFile(path, file);
        fileSize = static_cast<int64_t>(file.size());
    }

    // An EntryLocation reads as compression, unpacked size, stored size, position. A stored entry
    // leaves its stored size at 0 and is read for its unpacked size.
    EntryLocation Stored() const {
        return {EntryCompression::Stored, static_cast<int64_t>(data.size()), 0, 10};
    }
    EntryLocation Compressed() const {
        return {EntryCompression::Compressed, static_cast<int64_t>(data.size()),
                static_cast<int64_t>(packed.size()), 10 + static_cast<int64_t>(data.size())};
    }

    TempFolder temp;
    Bytes data;
    Bytes packed;
    std::string path;
    int64_t fileSize = 0;
};

TEST_F(Extraction, StoredAndCompressedEntriesGiveTheSameBytes) {
    for (const EntryLocation& entry : {Stored(), Compressed()}) {
        std::string target = temp.File("SSIMG.JPG");
        EXPECT_EQ(ExtractToFile(path, target, entry), ExtractResult::Complete);
        EXPECT_EQ(testing::ReadFile(target), data);

        // The stream starts with three bytes and its position at 1. The checks below show that
        // extraction appends after all existing bytes rather than at the position, and leaves the
        // position on the first appended byte.
        MemoryStream stream;
        stream.data = {9, 9, 9};
        stream.position = 1;
        EXPECT_EQ(ExtractToStream(stream, path, entry), ExtractResult::Complete);
        EXPECT_EQ(stream.position, 3u);  // at the first appended byte
        ASSERT_EQ(stream.data.size(), data.size() + 3);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), stream.data.begin() + 3));
    }
}

TEST_F(Extraction, AStreamLongerThanDeclaredYieldsTheDeclaredBytes) {
    EntryLocation entry = Compressed();
    // Declaring 1000 of the 1300000 bytes: extraction stops after the declared count and still
    // reports Complete, although the stream has more to give.
    entry.unpackedSize = 1000;
    MemoryStream stream;
    EXPECT_EQ(ExtractToStream(stream, path, entry), ExtractResult::Complete);
    EXPECT_EQ(stream.data, Bytes(data.begin(), data.begin() + 1000));
}

TEST_F(Extraction, AStreamShorterThanDeclaredWritesWhatItProduced) {
    EntryLocation entry = Compressed();
    // Declaring 500 bytes more than the stream holds gives Short, yet the file is kept with all
    // 1300000 bytes that were produced.
    entry.unpackedSize = static_cast<int64_t>(data.size()) + 500;
    std::string target = temp.File("short");
    EXPECT_EQ(ExtractToFile(path, target, entry), ExtractResult::Short);
    EXPECT_EQ(testing::ReadFile(target), data);

    // A stream cut off in the middle: input runs out.
    entry = Compressed();
    entry.storedSize = static_cast<int64_t>(packed.size()) / 2;
    MemoryStream stream;
    EXPECT_EQ(ExtractToStream(stream, path, entry), ExtractResult::Short);
    EXPECT_GT(stream.data.size(), 0u);
    EXPECT_LT(stream.data.size(), data.size());
    EXPECT_TRUE(std::equal(stream.data.begin(), stream.data.end(), data.begin()));
}

TEST_F(Extraction, RefusesBadReferencesAndDamagedStreamsWithoutWriting) {
    const int64_t packedSize = static_cast<int64_t>(packed.size());
    const int64_t dataSize = static_cast<int64_t>(data.size());
    struct Case {
        const char* what;
        EntryLocation entry;
    };
    // Each case is checked on all three paths: no target file may appear, the stream keeps its two
    // bytes and EntryBytes stays empty. For example, the first case declares fileSize bytes at
    // position 10, which ends 10 bytes past the end of the file. The "not a zlib stream" case
    // points at the raw noise at 10. The last case declares 2^40 bytes.
    const Case cases[] = {
        {"stored past the end", {EntryCompression::Stored, fileSize, 0, 10}},
        {"stored at a negative position", {EntryCompression::Stored, 5, 0, -1}},
        {"negative size", {EntryCompression::Stored, -1, 0, 10}},
        {"position past the end", {EntryCompression::Stored, 0, 0, fileSize + 1}},
        {"compressed past the end",
         {EntryCompression::Compressed, dataSize, packedSize + 1, 10 + dataSize}},
        {"declares more than zlib can inflate",
         {EntryCompression::Compressed, 1032 * 100 + 65, 100, 10 + dataSize}},
        {"declares 2 GiB from a few bytes",
         {EntryCompression::Compressed, 0x7FFFFFFF, 16, 10 + dataSize}},
        {"no stored bytes", {EntryCompression::Compressed, 10, 0, 10 + dataSize}},
        {"not a zlib stream", {EntryCompression::Compressed, 100, 100, 10}},
        {"sizes over 2 GiB", {EntryCompression::Stored, int64_t{1} << 40, 0, 0}},
    };
    for (const Case& c : cases) {
        std::string target = temp.File("target");
        // Removed first, so that a file left by an earlier case cannot hide one created by this
        // case.
        std::filesystem::remove(target);
        EXPECT_EQ(ExtractToFile(path, target, c.entry), ExtractResult::Failed) << c.what;
        EXPECT_FALSE(std::filesystem::exists(target)) << c.what;
        MemoryStream stream;
        stream.data = {1, 2};
        EXPECT_EQ(ExtractToStream(stream, path, c.entry), ExtractResult::Failed) << c.what;
        EXPECT_EQ(stream.data, (Bytes{1, 2})) << c.what;
        // The view opener is set only around ReadEntry and cleared after it, because it stays in
        // force for every later call in the process.
        SetFileViewOpener(CopiedRange);
        EntryBytes bytes;
        EXPECT_EQ(ReadEntry(bytes, path, c.entry), ExtractResult::Failed) << c.what;
        EXPECT_TRUE(bytes.Contents().empty()) << c.what;
        SetFileViewOpener(nullptr);
    }
}

// Reading in place: a stored entry through a view of the file where one opens, anything else
// through a copy; the bytes are the entry's either way.
TEST_F(Extraction, AStoredEntryIsReadInPlaceWhereTheFileMaps) {
    struct Case {
        const char* what;
        EntryLocation entry;
        FileViewOpener opener;
        bool inPlace;
    };
    const Case cases[] = {
        {"stored, with views", Stored(), CopiedRange, true},
        {"compressed, with views", Compressed(), CopiedRange, false},
        {"stored, without views", Stored(), nullptr, false},
        {"stored, when the view fails", Stored(), NoRange, false},
        {"stored, when the view throws", Stored(), ThrowingRange, false},
    };
    for (const Case& c : cases) {
        SetFileViewOpener(c.opener);
        EntryBytes bytes;
        // Bytes already in the stream must not show through: Contents gives only the entry's
        // bytes, whether they come from the view or from the stream.
        bytes.stream.data = {7, 7};
        EXPECT_EQ(ReadEntry(bytes, path, c.entry), ExtractResult::Complete) << c.what;
        // A view is kept only for a stored entry whose opener returns one. A compressed entry, a
        // missing opener, a nullptr or a thrown exception all leave view null and fill the stream
        // instead.
        EXPECT_EQ(bytes.view != nullptr, c.inPlace) << c.what;
        EXPECT_EQ(Bytes(bytes.Contents().begin(), bytes.Contents().end()), data) << c.what;
    }
    // An entry over the caller's limit is refused before any view opens.
    SetFileViewOpener(CopiedRange);
    EntryBytes bytes;
    // A limit one byte under the entry's 1300000 bytes is enough to refuse it.
    EXPECT_EQ(ReadEntry(bytes, path, Stored(), static_cast<int64_t>(data.size()) - 1),
              ExtractResult::Failed);
    EXPECT_TRUE(bytes.Contents().empty());
    SetFileViewOpener(nullptr);
}

TEST_F(Extraction, ACorruptedStreamIsRefusedWhole) {
    Bytes file = testing::ReadFile(path);
    // Two bytes in the middle of the compressed stream are flipped. Depending on where inflation
    // notices, the result may be Short or Failed, so the test only rules out Complete, and checks
    // that the target is gone only for Failed.
    file[static_cast<size_t>(10 + data.size() + packed.size() / 2)] ^= 0xFF;
    file[static_cast<size_t>(10 + data.size() + packed.size() / 2 + 1)] ^= 0x5A;
    testing::WriteFile(path, file);
    std::string target = temp.File("target");
    ExtractResult result = ExtractToFile(path, target, Compressed());
    EXPECT_NE(result, ExtractResult::Complete);
    if (result == ExtractResult::Failed) {
        EXPECT_FALSE(std::filesystem::exists(target));
    }
}

TEST_F(Extraction, AnEmptyEntryWritesAnEmptyFile) {
    std::string target = temp.File("empty");
    // A stored entry of size 0 still gives Complete and creates the target with no bytes, rather
    // than skipping it.
    EXPECT_EQ(ExtractToFile(path, target, {EntryCompression::Stored, 0, 0, 10}),
              ExtractResult::Complete);
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(std::filesystem::file_size(target), 0u);
}

TEST_F(Extraction, AMissingProgramFileFailsQuietly) {
    MemoryStream stream;
    // A path with no file behind it gives Failed rather than throwing.
    EXPECT_EQ(ExtractToStream(stream, temp.File("nothing"), Stored()), ExtractResult::Failed);
}

TEST(ExtractionBudget, AnEntryOverItsBudgetIsRefusedBeforeInflating) {
    // 96 MiB of zeros in under a tenth of a megabyte: within the ratio zlib can reach, over
    // what a picture may take in memory or an entry may inflate to on disk from so little.
    const int64_t unpacked = int64_t{96} << 20;
    Bytes bomb = ZeroBomb(unpacked);
    ASSERT_LT(bomb.size(), 100'000u);
    TempFolder temp;
    std::string path = temp.File("program");
    Bytes file(10, 0xEE);
    file.insert(file.end(), bomb.begin(), bomb.end());
    testing::WriteFile(path, file);
    const EntryLocation entry{EntryCompression::Compressed, unpacked,
                              static_cast<int64_t>(bomb.size()), 10};

    MemoryStream stream;
    EXPECT_EQ(ExtractToStream(stream, path, entry), ExtractResult::Failed);
    EXPECT_EQ(stream.data.capacity(), 0u);  // refused before the stream grew
    EXPECT_EQ(ExtractToStream(stream, path, entry, unpacked - 1), ExtractResult::Failed);

    std::string target = temp.File("SSSND.wav");
    // The file path refuses the entry as well and leaves no file behind.
    EXPECT_EQ(ExtractToFile(path, target, entry), ExtractResult::Failed);
    EXPECT_FALSE(std::filesystem::exists(target));

    // Read a block at a time, the same entry passes in constant memory: every block is at
    // most half a megabyte, and they add up to the whole.
    int64_t total = 0;
    size_t largest = 0;
    bool allZero = true;
    EXPECT_EQ(ExtractInBlocks(path, entry,
                              [&](std::span<const uint8_t> block) {
                                  total += static_cast<int64_t>(block.size());
                                  largest = std::max(largest, block.size());
                                  allZero =
                                      allZero && std::all_of(block.begin(), block.end(),
                                                             [](uint8_t b) { return b == 0; });
                                  // Returning true asks for the next block; returning false ends
                                  // extraction with Failed, as the last test shows.
                                  return true;
                              }),
              ExtractResult::Complete);
    EXPECT_EQ(total, unpacked);
    // With blocks of at most 524288 bytes, the 100663296 bytes arrive in at least 192 calls.
    EXPECT_LE(largest, 524288u);
    EXPECT_TRUE(allZero);
}

TEST(ExtractionBudget, ASmallEntryInflatesWhateverItsRatio) {
    // 4 MiB of zeros is far past the file entries' ratio but within their free allowance, and
    // within the in-memory budget.
    const int64_t unpacked = int64_t{4} << 20;
    Bytes bomb = ZeroBomb(unpacked);
    TempFolder temp;
    std::string path = temp.File("program");
    // The file holds only the compressed bytes, so the entry starts at position 0.
    testing::WriteFile(path, bomb);
    const EntryLocation entry{EntryCompression::Compressed, unpacked,
                              static_cast<int64_t>(bomb.size()), 0};
    std::string target = temp.File("SSSND.wav");
    EXPECT_EQ(ExtractToFile(path, target, entry), ExtractResult::Complete);
    EXPECT_EQ(std::filesystem::file_size(target), static_cast<uintmax_t>(unpacked));
    MemoryStream stream;
    EXPECT_EQ(ExtractToStream(stream, path, entry), ExtractResult::Complete);
    EXPECT_EQ(static_cast<int64_t>(stream.data.size()), unpacked);
}

TEST_F(Extraction, ReadingInBlocksGivesTheEntryAndStopsWhenAsked) {
    for (const EntryLocation& entry : {Stored(), Compressed()}) {
        Bytes read;
        EXPECT_EQ(ExtractInBlocks(path, entry,
                                  [&](std::span<const uint8_t> block) {
                                      read.insert(read.end(), block.begin(), block.end());
                                      return true;
                                  }),
                  ExtractResult::Complete);
        EXPECT_EQ(read, data);
        int calls = 0;
        // The callback asks to stop by returning false on its second call. Extraction must not
        // call it again and must report Failed, even though the entry has more bytes.
        EXPECT_EQ(
            ExtractInBlocks(path, entry, [&](std::span<const uint8_t>) { return ++calls < 2; }),
            ExtractResult::Failed);
        EXPECT_EQ(calls, 2);
    }
}

}  // namespace
}  // namespace glimmerbox
