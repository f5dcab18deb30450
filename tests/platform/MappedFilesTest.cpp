// The file views of the Linux and the Windows platform, one set of cases for both.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#if defined(_WIN32)
#include "platform/win32/Win32MappedFiles.h"
#else
#include "platform/linux/MappedFiles.h"
#endif

namespace glimmerbox {
namespace {

// MapFileRange returns a view only for a range that lies wholly inside the file with a positive
// length, and nullptr otherwise. That includes a zero length, a negative position and a length
// whose sum with the position would overflow. Each view must hold exactly the file's bytes for its
// range.
TEST(MappedFiles, AViewHoldsTheRangeItWasAskedForAndNothingOutsideTheFile) {
    // Longer than Windows' 64 kB view granularity, so views start inside it too.
    const int64_t size = 200000;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    for (size_t i = 0; i < bytes.size(); ++i) {
        // i * 7 alone would repeat every 256 bytes; the i / 251 term makes bytes 256 apart differ,
        // so a view taken at a wrong offset cannot match.
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    }
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "glimmerbox-mapped-file-test.bin";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));

    struct Case {
        const char* what;
        int64_t position;
        int64_t length;
        bool opens;
    };
    const Case cases[] = {
        {"the start", 0, 10, true},
        {"inside the first page", 1, 5000, true},
        {"past the first 64 kB, not on a page", 70001, 100000, true},
        {"up to the end", size - 10, 10, true},
        {"the whole file", 0, size, true},
        {"one byte past the end", size - 10, 11, false},
        {"at the end", size, 1, false},
        {"a negative position", -1, 5, false},
        {"nothing", 5, 0, false},
        {"a length that wraps", 5, INT64_MAX, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<FileView> view = MapFileRange(path.string(), c.position, c.length);
        ASSERT_EQ(view != nullptr, c.opens) << c.what;
        if (view) {
            const std::vector<uint8_t> expected(bytes.begin() + c.position,
                                                bytes.begin() + c.position + c.length);
            EXPECT_EQ(std::vector<uint8_t>(view->Contents().begin(), view->Contents().end()),
                      expected)
                << c.what;
        }
    }
    // A file that does not exist gives nullptr.
    EXPECT_EQ(MapFileRange((path.string() + ".missing"), 0, 1), nullptr);
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace glimmerbox
