// Packages that are well-formed but built to be expensive: the show refuses their costly files
// before allocating for them, as it does any file that does not read, and goes on showing the
// pictures that are fine.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "saver/package/SaverPackage.h"
#include "tests/core/ShowHarness.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestPictures.h"

namespace glimmerbox::testing {
namespace {

void Put32(Bytes& bytes, int64_t at, int32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<size_t>(at + i)] =
            static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    }
}

TEST(HostileFiles, TheShowGoesOnWithThePicturesThatAreFine) {
    // Items 0, 5 and 6 are fine; before them a picture entry that inflates to 96 MiB, and PNG,
    // GIF and BMP headers of 10,000 x 10,000. The logo and background picture are as large.
    sspack::PackageSpec spec = SolidPictures(2);
    spec.header.Seconds = 1;
    const int64_t bombSize = int64_t{96} << 20;
    const Bytes bomb = ZeroBomb(bombSize);
    auto item = [](const std::string& ext, Bytes bytes, sspack::Storage storage) {
        sspack::PackageSpec::Item added;
        added.record.Ext = ext;
        added.data = {std::move(bytes), storage};
        return added;
    };
    sspack::PackageSpec::Item last = spec.items[1];
    spec.items.pop_back();
    spec.items.push_back(item(".png", bomb, sspack::Storage::Stored));
    spec.items.push_back(item(".png", HugePngHeader(10000, 10000), sspack::Storage::Compressed));
    spec.items.push_back(
        item(".gif",
             WithGifScreen(AnimatedGif(4, 4, {{0xFFFF0000u}, {0xFF00FF00u}}, true), 10000, 10000),
             sspack::Storage::Compressed));
    spec.items.push_back(item(".bmp", HugeBmpHeader(10000, 10000), sspack::Storage::Stored));
    // A GIF of many frames within the budget plays as any other.
    std::vector<GifFrameSpec> frames(300, GifFrameSpec{0xFF0000FFu, 10});
    spec.items.push_back(
        item(".gif", AnimatedGif(64, 48, frames, true), sspack::Storage::Compressed));
    spec.items.push_back(last);
    spec.logo = HugePngHeader(10000, 10000);
    spec.header.LogoExt = ".png";
    spec.backPicture = HugeBmpHeader(10000, -10000);
    spec.header.BackPictureExt = ".bmp";

    ShowRun run;
    run.Package(spec);
    // The bomb was stored as it is; its record now says what it is: a zlib stream of 96 MiB.
    Bytes file = ReadFile(run.programPath);
    SaverPackage package = SaverPackage::Read(run.programPath, ReadScope::Show);
    const int64_t record = package.Layout().Section(PackageSection::Items).start + 1 * 840;
    Put32(file, record + 4, static_cast<int32_t>(bombSize));
    Put32(file, record + 8, static_cast<int32_t>(bomb.size()));
    WriteFile(run.programPath, file);

    ASSERT_EQ(run.Start(), StartOutcome::Run);
    run.RunUntil(20000);
    EXPECT_FALSE(run.Exited());
    std::vector<int64_t> shown = run.ShownItems();
    EXPECT_EQ(std::set<int64_t>(shown.begin(), shown.end()), (std::set<int64_t>{0, 5, 6}));
    // Two rounds at least: every refused item took its turn and let the next one come.
    EXPECT_GE(std::count(shown.begin(), shown.end(), 6), 2);
}

}  // namespace
}  // namespace glimmerbox::testing
