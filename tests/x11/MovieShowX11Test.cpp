// Videos and Flash movies in the real show on an X display (Xvfb in the test run, no audio
// device): a video plays in its panel over the background and the show moves on when it ends; a
// Flash movie without a video stream, which nothing here can play, gets its panel and then
// either moves the show on at the next poll or, with a Duration of -2, stays until the user
// ends the show. Screenshots of the panels stay beside the test program for a person to look at.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>
#include <vector>

#include "gfx/codecs/PictureDecoder.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPictures.h"
#include "tests/x11/ChildProcess.h"
#include "tools/sspack/PackageWriter.h"

namespace glimmerbox::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The Xvfb screen of the test run.
constexpr int32_t kScreenWidth = 800;
constexpr int32_t kScreenHeight = 600;

const Color32 kVideoColour = MakeColor32(255, 0, 0);  // the committed video is plain red
const Color32 kBackground = MakeColor32(40, 60, 200);
const Color32 kFirstPicture = MakeColor32(40, 200, 60);
const Color32 kSecondPicture = MakeColor32(230, 210, 30);
constexpr Color32 kPanel = 0xFF000000;  // an empty panel is black

// Own size, centred: the panel stands where the movie's size puts it.
constexpr int32_t kCentred = 2;

// An uncompressed Flash movie of that frame size with no video stream: the header, a
// background colour tag and the end tag, nothing any player could show.
Bytes SwfWithoutVideo(int32_t width, int32_t height) {
    std::vector<bool> bits;
    auto put = [&bits](uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            bits.push_back(((value >> i) & 1) != 0);
        }
    };
    constexpr int kFieldBits = 16;
    put(kFieldBits, 5);
    put(0, kFieldBits);                     // Xmin
    put(uint32_t(width) * 20, kFieldBits);  // Xmax, in twips
    put(0, kFieldBits);                     // Ymin
    put(uint32_t(height) * 20, kFieldBits);
    bits.resize((bits.size() + 7) / 8 * 8, false);
    Bytes body;
    for (size_t i = 0; i < bits.size(); i += 8) {
        uint8_t byte = 0;
        for (size_t j = 0; j < 8; ++j) {
            byte = uint8_t(byte << 1 | (bits[i + j] ? 1 : 0));
        }
        body.push_back(byte);
    }
    body.insert(body.end(), {0, 12, 24, 0});                     // 12 frames a second, 24 frames
    body.insert(body.end(), {uint8_t(9 << 6 | 3), 0, 0, 0, 0});  // SetBackgroundColor
    body.insert(body.end(), {0, 0});                             // End
    const uint32_t length = uint32_t(body.size() + 8);
    Bytes file = {'F', 'W', 'S', 8};
    for (int shift = 0; shift < 32; shift += 8) {
        file.push_back(uint8_t(length >> shift));
    }
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

Bytes ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

sspack::PackageSpec::Item Item(const std::string& ext, Bytes bytes, int32_t sizeMode = -1,
                               int32_t duration = -1) {
    sspack::PackageSpec::Item item;
    item.record.Ext = ext;
    item.record.SizeMode = sizeMode;
    item.record.Duration = duration;
    item.data.bytes = std::move(bytes);
    return item;
}

// Windows colour values hold red in the low byte.
uint32_t WindowsColour(Color32 colour) {
    return (colour >> 16 & 0xFF) | (colour & 0xFF00) | (colour & 0xFF) << 16;
}

class X11Movies : public ::testing::Test {
  protected:
    void SetUp() override {
        env = PrivateHomeEnvironment(temp.Path());
#ifdef GLIMMERBOX_TEST_WITHOUT_GPU_VIDEO
        // Under the sanitizers the GPU video output's OpenGL driver crawls and leaks (reported
        // without a stack, as the driver is unloaded by then). With no EGL vendor to load the
        // GPU output cannot start, and the panel gets the plain X11 output it falls back to.
        env["__EGL_VENDOR_LIBRARY_FILENAMES"] = temp.File("no-egl-vendor.json");
#endif
    }
    void TearDown() override {
        EndIfRunning(show.pid);
    }

    std::string Build(std::vector<sspack::PackageSpec::Item> items) {
        sspack::PackageSpec spec;
        spec.header.Seconds = 2;
        spec.header.EffectSpeed = 10;
        spec.header.Stretch = 1;  // pictures fill the screen
        spec.header.ExitKeyboard = true;
        spec.header.ExitESC = true;
        spec.header.Mute = true;
        spec.header.BackColor1 = WindowsColour(kBackground);
        spec.header.BackColor2 = WindowsColour(kBackground);
        spec.strings[PackageString::SaverName] = "X11 Movies";
        spec.strings[PackageString::Effect] = "\x73";
        spec.items = std::move(items);
        return WriteScreensaver(temp.File("Movies.scr"), SAVER_PATH, sspack::WritePackage(spec));
    }

    Bitmap32 Screenshot(const std::string& keepAs = "") {
        std::string file = temp.File("shot.png");
        if (!keepAs.empty()) {
            fs::create_directories("movie-shots");
            file = (fs::current_path() / "movie-shots" / keepAs).string();
        }
        EXPECT_EQ(RunProgram({"import", "-window", "root", file}), 0);
        std::unique_ptr<PictureDecoder> picture = LoadPictureFile(file);
        return picture ? picture->Picture() : Bitmap32();
    }

    static bool Near(Color32 a, Color32 b) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = int(a >> shift & 0xFF) - int(b >> shift & 0xFF);
            if (d > 40 || d < -40) {
                return false;
            }
        }
        return true;
    }

    // Takes screenshots until the centre of the screen shows the colour; the last one is kept
    // under `keepAs` when given.
    std::optional<Bitmap32> WaitForCentre(Color32 colour, std::chrono::milliseconds limit,
                                          const std::string& keepAs = "") {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            Bitmap32 shot = Screenshot();
            if (!shot.Empty() && Near(shot.Pixel(kScreenWidth / 2, kScreenHeight / 2), colour)) {
                if (!keepAs.empty()) {
                    shot = Screenshot(keepAs);
                }
                return shot;
            }
            std::this_thread::sleep_for(50ms);
        }
        return std::nullopt;
    }

    // The panel of a width x height movie, centred: one pixel larger than the movie.
    static Rect CentredPanel(int32_t width, int32_t height) {
        const int32_t left = kScreenWidth / 2 - (width + 1) / 2;
        const int32_t top = kScreenHeight / 2 - (height + 1) / 2;
        return {left, top, left + width + 1, top + height + 1};
    }

    // Inside the panel (a few pixels in from its edges) the colour; just outside, the
    // background the show paints around movies.
    void ExpectPanel(const Bitmap32& shot, const Rect& panel, Color32 inside, const char* what) {
        const int32_t m = 4;
        const std::pair<int32_t, int32_t> in[] = {{panel.left + m, panel.top + m},
                                                  {panel.right - m, panel.bottom - m},
                                                  {(panel.left + panel.right) / 2, panel.top + m}};
        const std::pair<int32_t, int32_t> out[] = {{panel.left - m, (panel.top + panel.bottom) / 2},
                                                   {panel.right + m, panel.top + m},
                                                   {(panel.left + panel.right) / 2, panel.top - m},
                                                   {panel.left + m, panel.bottom + m}};
        for (const auto& [x, y] : in) {
            EXPECT_TRUE(Near(shot.Pixel(x, y), inside))
                << what << ": inside at " << x << "," << y << std::hex << " " << shot.Pixel(x, y);
        }
        for (const auto& [x, y] : out) {
            EXPECT_TRUE(Near(shot.Pixel(x, y), kBackground))
                << what << ": outside at " << x << "," << y << std::hex << " " << shot.Pixel(x, y);
        }
    }

    bool WorkFolderEmpty() {
        const fs::path base = temp.File("run") + "/glimmerbox";
        if (!fs::exists(base)) {
            return true;
        }
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(base)) {
            if (entry.is_regular_file()) {
                return false;
            }
        }
        return true;
    }

    TempFolder temp;
    std::map<std::string, std::string> env;
    Child show;
};

TEST_F(X11Movies, AVideoPlaysInItsPanelAndTheShowMovesOnAtItsEnd) {
    // A 160 x 120 video of two seconds, then a picture.
    const std::string saver = Build(
        {Item(".avi", ReadWhole(std::string(GLIMMERBOX_MEDIA_DATA_DIR) + "/red-2s.avi"), kCentred),
         Item(".png", SolidPng(40, 30, kFirstPicture))});
    show = Spawn({saver, "/s"}, env);
    ASSERT_GT(show.pid, 0);
    std::optional<Bitmap32> playing = WaitForCentre(kVideoColour, 10s, "video.png");
    ASSERT_TRUE(playing) << "the video did not show";
    ExpectPanel(*playing, CentredPanel(160, 120), kVideoColour, "video");

    // It ends after its two seconds, and the picture follows at once.
    EXPECT_TRUE(WaitForCentre(kFirstPicture, 6s)) << "the show did not move on after the video";
    RunProgram({"xdotool", "key", "Escape"});
    EXPECT_EQ(WaitExit(show.pid, 10s), 0);
    EXPECT_TRUE(WorkFolderEmpty());
}

TEST_F(X11Movies, AFlashMovieWithoutVideoGetsItsPanelAndFollowsItsDuration) {
    // A movie polled as usual: nothing plays, so the next poll moves on long before its
    // thirty seconds. Then one with Duration -2, never polled: it stays (for a day).
    const std::string saver = Build({Item(".png", SolidPng(40, 30, kFirstPicture)),
                                     Item(".swf", SwfWithoutVideo(200, 100), kCentred, 30),
                                     Item(".png", SolidPng(40, 30, kSecondPicture)),
                                     Item(".SWF", SwfWithoutVideo(300, 150), kCentred, -2)});
    show = Spawn({saver, "/s"}, env);
    ASSERT_GT(show.pid, 0);
    ASSERT_TRUE(WaitForCentre(kFirstPicture, 10s)) << "the first picture did not show";
    EXPECT_TRUE(WaitForCentre(kSecondPicture, 15s))
        << "the show did not move on from a movie that cannot play";

    std::optional<Bitmap32> held = WaitForCentre(kPanel, 10s, "flash.png");
    ASSERT_TRUE(held) << "no panel for the movie that is never polled";
    ExpectPanel(*held, CentredPanel(300, 150), kPanel, "flash");
    // Still there after more than the show's two seconds a picture.
    std::this_thread::sleep_for(3s);
    const Bitmap32 later = Screenshot();
    ASSERT_FALSE(later.Empty());
    EXPECT_TRUE(Near(later.Pixel(kScreenWidth / 2, kScreenHeight / 2), kPanel))
        << "the movie with Duration -2 did not stay";

    RunProgram({"xdotool", "key", "Escape"});
    EXPECT_EQ(WaitExit(show.pid, 10s), 0);
    EXPECT_TRUE(WorkFolderEmpty());
}

}  // namespace
}  // namespace glimmerbox::testing
