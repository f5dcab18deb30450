// The real players on libmpv. They need an X display (Xvfb in the test run) and no audio
// device: sound goes to mpv's null output, which keeps real time. Without a display they are
// skipped; ctest runs them under xvfb-run as their own entry.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "gfx/Bitmap32.h"
#include "platform/linux/MpvLibrary.h"
#include "platform/linux/MpvMedia.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11Display.h"
#include "platform/linux/X11EventLoop.h"
#include "tests/media/MediaFixtures.h"
#include "tests/support/TempFolder.h"

namespace glimmerbox {
namespace {

using namespace glimmerbox::testing;
using Clock = std::chrono::steady_clock;

// How far a reported end may lie from the file's length.
constexpr double kEndToleranceMs = 150;

struct Heard {
    bool success = false;
    double afterMs = 0;  // from Play to the report
};

class MpvMediaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "needs an X display";
        }
        std::string error;
        connection_ = X11Connection::Open(error);
        if (!connection_) {
            GTEST_SKIP() << error;
        }
        loop_ = std::make_unique<X11EventLoop>(*connection_);
        MpvMediaOptions options;
        options.audioOutput = "null";
#ifdef GLIMMERBOX_TEST_MPV_VO
        options.videoOutput = GLIMMERBOX_TEST_MPV_VO;
#endif
        media_ = std::make_unique<MpvMedia>(*loop_, options);
    }

    std::string Write(const std::string& name, const Bytes& bytes) {
        std::string path = folder_.File(name);
        WriteFile(path, bytes);
        return path;
    }

    // Runs the loop for a while: lets a file load, or shows that nothing is reported.
    void RunFor(uint32_t ms) {
        auto stop = loop_->CreateTimer("stop", ms, [this] { loop_->Quit(); });
        stop->SetEnabled(true);
        loop_->Run();
    }

    // Plays and runs the loop until the end is reported or `timeoutMs` has passed; `during`
    // runs `atMs` after the start.
    std::optional<Heard> PlayToEnd(MediaPlayer& player, uint32_t timeoutMs,
                                   std::function<void()> during = nullptr, uint32_t atMs = 0) {
        std::optional<Heard> heard;
        Clock::time_point start;
        player.SetEndNotification([&](bool success) {
            heard = Heard{success,
                          std::chrono::duration<double, std::milli>(Clock::now() - start).count()};
            loop_->Quit();
        });
        auto timeout = loop_->CreateTimer("timeout", timeoutMs, [this] { loop_->Quit(); });
        timeout->SetEnabled(true);
        std::unique_ptr<WindowTimer> step;
        if (during) {
            step = loop_->CreateTimer("during", atMs, [&] {
                step->SetEnabled(false);
                during();
            });
            step->SetEnabled(true);
        }
        start = Clock::now();
        EXPECT_TRUE(player.Play());
        loop_->Run();
        player.SetEndNotification(nullptr);
        return heard;
    }

    TempFolder folder_;
    std::unique_ptr<X11Connection> connection_;
    std::unique_ptr<X11EventLoop> loop_;
    std::unique_ptr<MpvMedia> media_;
};

TEST_F(MpvMediaTest, SoundsReportTheirEndWhenTheirLengthHasPlayed) {
    struct Case {
        std::string file;
        double lengthMs;
    };
    std::vector<Case> cases = {
        {Write("tone.wav", MakeWav(44100, 2, 16, 1000)), 1000},
        // 2 s of sound; the encoder's delay and padding, which the player trims, are in the
        // frame count the headers give.
        {MediaDataFile("tone-2s-vbr.mp3"), 2000},
        {Write("tune.mid", MidiTune(4)), 2000},
        {Write("tune.rmi", WrapRmi(MidiTune(3))), 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::unique_ptr<MediaPlayer> player = media_->CreatePlayer(MediaPurpose::Music);
        ASSERT_TRUE(player->Open(c.file));
        // Time to load (and for a tune, to be rendered, where loading the soundfont takes a
        // few hundred milliseconds, more on a busy machine or under the sanitizers): what is
        // timed here is the play itself.
        RunFor(2000);
        std::optional<Heard> heard = PlayToEnd(*player, uint32_t(c.lengthMs) + 3000);
        ASSERT_TRUE(heard);
        EXPECT_TRUE(heard->success);
        EXPECT_NEAR(heard->afterMs, c.lengthMs, kEndToleranceMs);
    }
}

TEST_F(MpvMediaTest, LibmpvIsLoadedOnlyOnceSomethingIsOpened) {
    // A show without sound or video never maps mpv's media stack.
    const std::string library = MpvLibraryFile();
    auto loaded = [&] {
        void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle != nullptr) {
            dlclose(handle);
        }
        return handle != nullptr;
    };
    std::unique_ptr<MediaPlayer> player = media_->CreatePlayer(MediaPurpose::Music);
    EXPECT_FALSE(loaded());
    ASSERT_TRUE(player->Open(Write("tone.wav", MakeWav(44100, 2, 16, 300))));
    EXPECT_TRUE(loaded());
    RunFor(1000);
    std::optional<Heard> heard = PlayToEnd(*player, 3300);
    ASSERT_TRUE(heard.has_value());
    EXPECT_TRUE(heard->success);
}

TEST_F(MpvMediaTest, BrokenAndMissingFilesFail) {
    std::unique_ptr<MediaPlayer> player = media_->CreatePlayer(MediaPurpose::Music);
    EXPECT_FALSE(player->Open(folder_.File("missing.mp3")));
    EXPECT_FALSE(player->Play());

    // An MP3 whose frames were overwritten after its first bytes, and a tune that is only a
    // header: both open, and their play fails at once.
    Bytes mp3 = ReadFile(MediaDataFile("tone-2s-vbr.mp3"));
    for (size_t i = 64; i < mp3.size(); ++i) {
        mp3[i] = uint8_t(i * 37 % 253);
    }
    Bytes tune = MidiTune(2);
    tune.resize(12);
    for (const std::string& file : {Write("broken.mp3", mp3), Write("broken.mid", tune)}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(player->Open(file));
        std::optional<Heard> heard = PlayToEnd(*player, 3000);
        ASSERT_TRUE(heard);
        EXPECT_FALSE(heard->success);
        EXPECT_LT(heard->afterMs, 1000);
    }
}

TEST_F(MpvMediaTest, StopHoldsThePlayAndPlayGoesOn) {
    std::unique_ptr<MediaPlayer> player = media_->CreatePlayer(MediaPurpose::EnterSound);
    ASSERT_TRUE(player->Open(Write("tone.wav", MakeWav(22050, 1, 16, 1000))));
    RunFor(300);
    std::optional<Heard> heard = PlayToEnd(
        *player, 1500, [&] { player->Stop(); }, 400);
    EXPECT_FALSE(heard) << "a stopped play reported an end";
    heard = PlayToEnd(*player, 3000);
    ASSERT_TRUE(heard);
    EXPECT_TRUE(heard->success);
    EXPECT_NEAR(heard->afterMs, 600, kEndToleranceMs);

    // Closed in the middle: no report.
    ASSERT_TRUE(player->Open(Write("again.wav", MakeWav(22050, 1, 16, 500))));
    heard = PlayToEnd(
        *player, 1500, [&] { player->Close(); }, 100);
    EXPECT_FALSE(heard);
}

TEST_F(MpvMediaTest, AVideoPlaysInsideItsPanelAndReportsItsEnd) {
    X11Display display(*connection_, *loop_, X11DisplayOptions{});
    std::vector<MonitorInfo> monitors = display.Monitors();
    ASSERT_FALSE(monitors.empty());
    std::unique_ptr<ShowWindow> window =
        display.CreateFullScreenWindow(monitors[0], WindowGrab::NoGrab);
    window->Present(Bitmap32(window->Width(), window->Height(), kBlack32));
    window->Show();
    std::unique_ptr<ChildPanel> panel = window->CreateChildPanel();
    const ScreenRect place{100, 80, 161, 121};
    panel->Place(place);

    std::unique_ptr<MediaPlayer> player = media_->CreatePlayer(MediaPurpose::Video);
    player->SetVolume(0);
    ASSERT_TRUE(player->Open(MediaDataFile("red-2s.avi")));
    std::optional<ScreenRect> rect = player->VideoRect();
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->width, 160);
    EXPECT_EQ(rect->height, 120);
    player->ShowVideoIn(panel.get());
    panel->SetVisible(true);
    RunFor(300);

    Bitmap32 shot;
    std::optional<Heard> heard = PlayToEnd(
        *player, 6000,
        [&] {
            ScreenRect area{monitors[0].bounds.left + place.left,
                            monitors[0].bounds.top + place.top, place.width, place.height};
            display.CopyDesktop(area, shot);
        },
        1000);
    ASSERT_TRUE(heard);
    EXPECT_TRUE(heard->success);
    EXPECT_GT(heard->afterMs, 1800);
    EXPECT_LT(heard->afterMs, 4000);
    // The middle of the panel shows the video's red.
    ASSERT_EQ(shot.Width(), place.width);
    Color32 middle = shot.Pixel(place.width / 2, place.height / 2);
    EXPECT_GT(RedOf(middle), 180) << std::hex << middle;
    EXPECT_LT(GreenOf(middle), 80) << std::hex << middle;
    EXPECT_LT(BlueOf(middle), 80) << std::hex << middle;
    player->ShowVideoIn(nullptr);
}

}  // namespace
}  // namespace glimmerbox
