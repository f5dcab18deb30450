// The frame renderer and the effect gallery: the frames they pick, the files they write and
// their command lines.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "gfx/codecs/PictureDecoder.h"
#include "gfx/codecs/PictureWriter.h"
#include "saver/trans/EffectCatalog.h"
#include "saver/devtools/EffectGallery.h"
#include "saver/devtools/TransitionRenderer.h"
#include "tests/support/TempFolder.h"
#include "tests/trans/EffectTestSupport.h"

namespace glimmerbox {
namespace {

using testing::NewCoordinatePicture;
using testing::OldCoordinatePicture;
using testing::RecordEffect;
using testing::Recording;
using testing::RecordOptions;
using testing::TempFolder;

// Each effect is recorded with every frame and its time kept. The expected frame for each moment
// is the last recorded frame whose time is at or before that moment. Moment 0 gives the first
// frame, and 100000 lies past the end, so it gives the final frame, which is the new picture.
TEST(TransitionRenderer, PicksTheLastFramePresentedAtOrBeforeEachMoment) {
    // Line Sweep 47 presents a frame every 2 ms; Chaos Star at uneven times.
    for (int32_t effectId : {47, 85, 43}) {
        RecordOptions options;
        options.keep = testing::KeepAll;
        Recording run = RecordEffect(effectId, 32, 24, options);
        const uint64_t moments[] = {0, 1, 777, 2001, 3999, 4000, 100000};
        std::vector<Bitmap32> frames = RenderTransitionFrames(
            effectId, OldCoordinatePicture(32, 24), NewCoordinatePicture(32, 24), 4000, moments);
        ASSERT_EQ(frames.size(), std::size(moments));
        EXPECT_EQ(frames[0], run.frames.front()) << effectId;
        for (size_t m = 1; m < std::size(moments); ++m) {
            // Starting at 0 means a moment earlier than every later frame picks the first one.
            size_t expected = 0;
            for (size_t i = 0; i < run.Count(); ++i) {
                if (run.times[i] <= moments[m]) {
                    expected = i;
                }
            }
            EXPECT_EQ(frames[m], run.frames[expected]) << effectId << " at " << moments[m];
        }
        EXPECT_EQ(frames.back(), NewCoordinatePicture(32, 24)) << effectId;
    }
}

TEST(TransitionRenderer, RunsOnVirtualTimeWhereOnlyTheEffectsSleepsCount) {
    // A slide sleeps 1 ms between frames: 4000 frames of virtual time, the last one the final.
    TransitionRunSummary summary = RunTransitionOnVirtualTime(
        5, OldCoordinatePicture(16, 8), NewCoordinatePicture(16, 8), 4000,
        [](const Bitmap32&, uint64_t) { return FrameVerdict::Continue; });
    EXPECT_TRUE(summary.started);
    EXPECT_EQ(summary.endMs, 4000u);
    EXPECT_EQ(summary.frames, 4001u);
    // Stop ends at once, without the final frame.
    size_t seen = 0;
    summary = RunTransitionOnVirtualTime(
        5, OldCoordinatePicture(16, 8), NewCoordinatePicture(16, 8), 4000,
        [&](const Bitmap32&, uint64_t) {
            // Returning Stop at the third frame ends the run with exactly those three frames.
            return ++seen == 3 ? FrameVerdict::Stop : FrameVerdict::Continue;
        });
    EXPECT_EQ(summary.frames, 3u);
}

TEST(TransitionRenderer, TheCommandWritesTheFrameAtTheMoment) {
    TempFolder folder;
    ASSERT_TRUE(WritePngFile(OldCoordinatePicture(40, 30), folder.File("a.png")));
    ASSERT_TRUE(WritePngFile(NewCoordinatePicture(40, 30), folder.File("b.png")));
    ASSERT_TRUE(WritePngFile(NewCoordinatePicture(41, 30), folder.File("wide.png")));
    struct Case {
        std::vector<std::string> arguments;
        // 0 means a frame was written, 2 means bad arguments, and 1 means the pictures could not
        // be used.
        int status;
        int32_t effectId;  // the frame expected in out.png, when the status is 0
        uint64_t at;
    };
    std::string a = folder.File("a.png");
    std::string b = folder.File("b.png");
    std::string out = folder.File("out.png");
    // A case without --duration is checked against a 4000 ms render, so its default must give the
    // same frame. The name "Zoom In" is expected to give the frame of effect 103.
    const Case cases[] = {
        {{"--render-transition", "71", "--old", a, "--new", b, "--duration", "4000", "--at", "2000",
          "-o", out},
         0,
         71,
         2000},
        {{"--render-transition", "Zoom In", "--old", a, "--new", b, "--at", "1000", "-o", out},
         0,
         103,
         1000},
        {{"--render-transition", "0", "--old", a, "--new", b, "--at", "0", "-o", out}, 0, 0, 0},
        // Missing the moment, an unknown effect, an effect out of range, a bad duration.
        {{"--render-transition", "71", "--old", a, "--new", b, "-o", out}, 2, 0, 0},
        {{"--render-transition", "Slide", "--old", a, "--new", b, "--at", "0", "-o", out}, 2, 0, 0},
        {{"--render-transition", "121", "--old", a, "--new", b, "--at", "0", "-o", out}, 2, 0, 0},
        {{"--render-transition", "5", "--old", a, "--new", b, "--duration", "x", "--at", "0", "-o",
          out},
         2,
         0,
         0},
        // Pictures of two sizes, a file that is not there.
        {{"--render-transition", "5", "--old", a, "--new", folder.File("wide.png"), "--at", "0",
          "-o", out},
         1,
         0,
         0},
        {{"--render-transition", "5", "--old", folder.File("none.png"), "--new", b, "--at", "0",
          "-o", out},
         1,
         0,
         0},
    };
    for (const Case& c : cases) {
        // Removing the output first lets failing cases prove that no file was written.
        std::filesystem::remove(out);
        std::ostringstream stdOut;
        std::ostringstream stdErr;
        int status = RunRenderTransitionCommand(c.arguments, stdOut, stdErr);
        EXPECT_EQ(status, c.status) << c.arguments[1] << ": " << stdErr.str();
        if (c.status != 0) {
            // Every failing case must explain itself on the error stream.
            EXPECT_FALSE(stdErr.str().empty());
            EXPECT_FALSE(std::filesystem::exists(out));
            continue;
        }
        std::unique_ptr<PictureDecoder> written = LoadPictureFile(out);
        ASSERT_TRUE(written) << c.arguments[1];
        const uint64_t moments[] = {c.at};
        Bitmap32 expected = RenderTransitionFrames(c.effectId, OldCoordinatePicture(40, 30),
                                                   NewCoordinatePicture(40, 30), 4000, moments)[0];
        EXPECT_EQ(written->Picture(), expected) << c.arguments[1];
    }
    // A frame is written as the screen shows it: opaque, even from see-through pictures.
    const std::string half = folder.File("half.png");
    // A half-transparent picture, with alpha 128, is used for both old and new pictures. Every
    // written pixel must still have alpha 255.
    ASSERT_TRUE(WritePngFile(Bitmap32(40, 30, MakeColor32(200, 100, 50, 128)), half));
    std::ostringstream stdOut;
    std::ostringstream stdErr;
    ASSERT_EQ(RunRenderTransitionCommand({"--render-transition", "71", "--old", half, "--new", half,
                                          "--at", "2000", "-o", out},
                                         stdOut, stdErr),
              0);
    std::unique_ptr<PictureDecoder> written = LoadPictureFile(out);
    ASSERT_TRUE(written);
    for (Color32 pixel : written->Picture().Pixels()) {
        ASSERT_EQ(AlphaOf(pixel), 255);
    }
}

// The gallery writes one strip per catalogue effect, five frames with 4-pixel gaps, plus an HTML
// index. The strip for effect 23 is then cut apart to check its first and last frames.
TEST(EffectGallery, WritesAStripPerEffectAndAnIndexWithNumbersAndNames) {
    TempFolder folder;
    GalleryOptions options;
    options.folder = (folder.Path() / "gallery").string();
    options.frameSize = {24, 18};
    std::string error;
    ASSERT_TRUE(WriteEffectGallery(options, error)) << error;
    Bitmap32 from = GalleryOldPicture(options.frameSize);
    Bitmap32 to = GalleryNewPicture(options.frameSize);
    EXPECT_NE(from, to);
    for (const EffectEntry& entry : EffectCatalog()) {
        std::unique_ptr<PictureDecoder> strip =
            LoadPictureFile(options.folder + "/" + GalleryFileName(entry.id));
        ASSERT_TRUE(strip) << entry.id;
        // Five frames and six gaps of 4 across, one frame and two gaps down.
        EXPECT_EQ(strip->Width(), 5 * 24 + 6 * 4) << entry.id;
        EXPECT_EQ(strip->Height(), 18 + 2 * 4) << entry.id;
    }
    // Unfold From Left: the old picture at 0 %, the new one at 100 %.
    std::unique_ptr<PictureDecoder> unfold =
        LoadPictureFile(options.folder + "/" + GalleryFileName(23));
    Bitmap32 first(24, 18);
    // The first frame sits after one gap, at (4, 4).
    first.CopyRect(0, 0, unfold->Picture(), {4, 4, 28, 22});
    Bitmap32 last(24, 18);
    // Each frame plus its gap spans 28 pixels, so the fifth frame starts at 4 + 4 * 28 = 116 and
    // ends at 140.
    last.CopyRect(0, 0, unfold->Picture(), {4 + 4 * 28, 4, 4 + 4 * 28 + 24, 22});
    EXPECT_EQ(first, from);
    EXPECT_EQ(last, to);

    std::ifstream index(options.folder + "/index.html");
    std::stringstream html;
    html << index.rdbuf();
    // An ampersand in an effect name is written as &amp; in the HTML.
    EXPECT_NE(html.str().find("Sliding Columns From Up &amp; Bottom"), std::string::npos);
    EXPECT_NE(html.str().find("Propeller Counter-Clockwise"), std::string::npos);
    for (const EffectEntry& entry : EffectCatalog()) {
        EXPECT_NE(html.str().find("src=\"" + GalleryFileName(entry.id) + "\""), std::string::npos)
            << entry.id;
        // Each effect's number appears as the text of a table cell.
        EXPECT_NE(html.str().find(">" + std::to_string(entry.id) + "</td>"), std::string::npos)
            << entry.id;
    }
}

TEST(EffectGallery, TheCommandChecksItsSize) {
    TempFolder folder;
    std::string dir = (folder.Path() / "g").string();
    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    // A zero width, a single number, three parts and a missing folder are all rejected with status
    // 2. Only the valid 12x9 size succeeds.
    const Case cases[] = {
        {{"--effect-gallery", dir, "--size", "0x10"}, 2},
        {{"--effect-gallery", dir, "--size", "20"}, 2},
        {{"--effect-gallery", dir, "--size", "20x10x3"}, 2},
        {{"--effect-gallery"}, 2},
        {{"--effect-gallery", dir, "--size", "12x9"}, 0},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(RunEffectGalleryCommand(c.arguments, out, err), c.status) << err.str();
    }
    std::unique_ptr<PictureDecoder> strip = LoadPictureFile(dir + "/" + GalleryFileName(120));
    ASSERT_TRUE(strip);
    // A strip 9 + 2 * 4 = 17 high shows the 12x9 size reached the gallery.
    EXPECT_EQ(strip->Height(), 9 + 8);
}

}  // namespace
}  // namespace glimmerbox
