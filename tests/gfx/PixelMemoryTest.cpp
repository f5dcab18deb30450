#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gfx/Bitmap32.h"
#include "gfx/PixelMemory.h"

namespace glimmerbox {
namespace {

struct Advised {
    uintptr_t start;
    size_t bytes;
};
std::vector<Advised> advised;

void RecordAdvice(void* start, size_t bytes) {
    advised.push_back({reinterpret_cast<uintptr_t>(start), bytes});
}

// Sets the recording advice for one test and takes it away again.
class PixelMemoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        advised.clear();
        SetLargePixelBlockAdvice(RecordAdvice);
    }
    void TearDown() override { SetLargePixelBlockAdvice(nullptr); }
};

TEST_F(PixelMemoryTest, LargePicturesLieOnWholeLargePagesAndAreAdvised) {
    struct Case {
        int32_t width, height;
        bool large;
    } const cases[] = {
        {1920, 1080, true},  // 7.9 MB: four large pages
        {1024, 512, true},   // exactly one large page
        {1023, 512, false},  // just under one
        {3840, 2160, true},  // above the C library's own threshold
        {64, 64, false},
    };
    for (const Case& c : cases) {
        advised.clear();
        Bitmap32 picture(c.width, c.height, kWhite32);
        const auto start = reinterpret_cast<uintptr_t>(picture.Pixels().data());
        const size_t bytes = picture.Pixels().size_bytes();
        if (!c.large) {
            EXPECT_TRUE(advised.empty()) << c.width << "x" << c.height;
            continue;
        }
        ASSERT_EQ(advised.size(), 1u) << c.width << "x" << c.height;
        EXPECT_EQ(advised[0].start, start);
        EXPECT_EQ(start % kLargePixelBlockBytes, 0u);
        EXPECT_EQ(advised[0].bytes % kLargePixelBlockBytes, 0u);
        EXPECT_GE(advised[0].bytes, bytes);
        EXPECT_LT(advised[0].bytes, bytes + kLargePixelBlockBytes);
        // The picture is whole and writable to its last pixel.
        EXPECT_EQ(picture.Pixel(c.width - 1, c.height - 1), kWhite32);
    }
}

TEST_F(PixelMemoryTest, PicturesCopyMoveAndResizeThroughThePixelMemory) {
    Bitmap32 a(1920, 1080, kBlack32);
    a.SetPixel(7, 9, kWhite32);
    Bitmap32 b;
    b.Assign(a);
    EXPECT_EQ(b, a);
    Bitmap32 c = std::move(b);
    EXPECT_EQ(c.Pixel(7, 9), kWhite32);
    c.SetSize(32, 32);  // from a large block to a small one
    EXPECT_EQ(c.Pixel(31, 31), 0u);
    c.SetSize(2000, 1500);  // and back
    EXPECT_EQ(c.Pixel(1999, 1499), 0u);
    EXPECT_EQ(advised.size(), 3u);  // a, its copy and the last size
}

}  // namespace
}  // namespace glimmerbox
