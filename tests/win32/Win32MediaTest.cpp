// The MCI players. Under Wine the sound goes to ALSA's null device (see the test's environment
// in CMakeLists.txt), which takes the samples faster than a sound card would: a sound ends well
// before its length has passed there. The cases that stop or close a play before its end use
// sounds long enough for that, and wait past the end a real device would reach.

#include <gtest/gtest.h>

#include <windows.h>

#include <mmsystem.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/win32/Win32EventLoop.h"
#include "platform/win32/Win32Media.h"
#include "tests/media/MediaFixtures.h"
#include "tests/support/TempFolder.h"

namespace glimmerbox {
namespace {

using namespace glimmerbox::testing;

// A window of the test's own standing in for the show's panel.
class TestPanel : public ChildPanel {
  public:
    TestPanel() {
        window_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 161, 121, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    }
    ~TestPanel() override { DestroyWindow(window_); }
    void Place(const ScreenRect& rect) override {
        MoveWindow(window_, rect.left, rect.top, rect.width, rect.height, FALSE);
    }
    void SetVisible(bool visible) override { ::ShowWindow(window_, visible ? SW_SHOWNA : SW_HIDE); }
    void SetMouseInputEnabled(bool enabled) override { EnableWindow(window_, enabled); }
    uint64_t NativeHandle() const override { return reinterpret_cast<uintptr_t>(window_); }
    bool Made() const { return window_ != nullptr; }

  private:
    HWND window_ = nullptr;
};

void AppendLe(Bytes& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(uint8_t(value >> (8 * i)));
    }
}

void AppendTag(Bytes& out, const char* tag) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(uint8_t(tag[i]));
    }
}

// An AVI of uncompressed 32-bit red frames at 10 a second: the video device needs no decoder
// for it. (Wine's device shows 24-bit frames as if they had 32 bits.)
Bytes MakeRedAvi(uint32_t width, uint32_t height, uint32_t frames) {
    const uint32_t frameSize = width * 4 * height;
    Bytes header;
    AppendTag(header, "avih");
    AppendLe(header, 56, 4);
    for (uint32_t value : {100000u, frameSize * 10, 0u, 0x10u, frames, 0u, 1u, frameSize, width,
                           height, 0u, 0u, 0u, 0u}) {
        AppendLe(header, value, 4);
    }
    Bytes stream;
    AppendTag(stream, "strh");
    AppendLe(stream, 56, 4);
    AppendTag(stream, "vids");
    AppendTag(stream, "DIB ");
    for (uint32_t value : {0u, 0u, 0u, 1u, 10u, 0u, frames, frameSize, 0xFFFFFFFFu, 0u}) {
        AppendLe(stream, value, 4);
    }
    for (uint32_t value : {0u, 0u, width, height}) {
        AppendLe(stream, value, 2);
    }
    AppendTag(stream, "strf");
    AppendLe(stream, 40, 4);
    for (uint32_t value : {40u, width, height}) {
        AppendLe(stream, value, 4);
    }
    AppendLe(stream, 1, 2);
    AppendLe(stream, 32, 2);
    for (uint32_t value : {0u, frameSize, 0u, 0u, 0u, 0u}) {
        AppendLe(stream, value, 4);
    }
    Bytes movie;
    Bytes index;
    for (uint32_t i = 0; i < frames; ++i) {
        AppendTag(index, "00db");
        AppendLe(index, 0x10, 4);
        AppendLe(index, uint32_t(4 + movie.size()), 4);
        AppendLe(index, frameSize, 4);
        AppendTag(movie, "00db");
        AppendLe(movie, frameSize, 4);
        for (uint32_t pixel = 0; pixel < width * height; ++pixel) {
            // Blue, green, red, unused.
            for (uint8_t byte : {0x00, 0x00, 0xFF, 0x00}) {
                movie.push_back(byte);
            }
        }
    }
    auto list = [](const char* type, std::initializer_list<const Bytes*> parts) {
        Bytes out;
        uint32_t size = 4;
        for (const Bytes* part : parts) {
            size += uint32_t(part->size());
        }
        AppendTag(out, "LIST");
        AppendLe(out, size, 4);
        AppendTag(out, type);
        for (const Bytes* part : parts) {
            out.insert(out.end(), part->begin(), part->end());
        }
        return out;
    };
    Bytes streamList = list("strl", {&stream});
    Bytes headerList = list("hdrl", {&header, &streamList});
    Bytes movieList = list("movi", {&movie});
    Bytes body;
    AppendTag(body, "AVI ");
    body.insert(body.end(), headerList.begin(), headerList.end());
    body.insert(body.end(), movieList.begin(), movieList.end());
    AppendTag(body, "idx1");
    AppendLe(body, uint32_t(index.size()), 4);
    body.insert(body.end(), index.begin(), index.end());
    Bytes file;
    AppendTag(file, "RIFF");
    AppendLe(file, uint32_t(body.size()), 4);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

int32_t VisibleWindowsOfThisProcess() {
    int32_t count = 0;
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == GetCurrentProcessId() && IsWindowVisible(window)) {
                ++*reinterpret_cast<int32_t*>(data);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

class Win32MediaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (waveOutGetNumDevs() == 0) {
            GTEST_SKIP() << "no wave output, not even a null one";
        }
    }

    std::string Write(const std::string& name, const Bytes& bytes) {
        std::string path = folder_.File(name);
        WriteFile(path, bytes);
        return path;
    }

    // Runs the loop for a while: shows that nothing is reported meanwhile.
    void RunFor(uint32_t ms) {
        auto stop = loop_.CreateTimer("stop", ms, [this] { loop_.Quit(); });
        stop->SetEnabled(true);
        loop_.Run();
    }

    // Plays and runs the loop until the end is reported or `timeoutMs` has passed; `during`
    // runs `atMs` after the start. The report must not come inside Play itself.
    std::optional<bool> PlayToEnd(MediaPlayer& player, uint32_t timeoutMs,
                                  std::function<void()> during = nullptr, uint32_t atMs = 0) {
        std::optional<bool> heard;
        player.SetEndNotification([&](bool success) {
            heard = success;
            loop_.Quit();
        });
        auto timeout = loop_.CreateTimer("timeout", timeoutMs, [this] { loop_.Quit(); });
        timeout->SetEnabled(true);
        std::unique_ptr<WindowTimer> step;
        if (during) {
            step = loop_.CreateTimer("during", atMs, [&] {
                step->SetEnabled(false);
                during();
            });
            step->SetEnabled(true);
        }
        EXPECT_TRUE(player.Play());
        EXPECT_FALSE(heard) << "reported from inside Play";
        loop_.Run();
        player.SetEndNotification(nullptr);
        return heard;
    }

    TempFolder folder_;
    Win32EventLoop loop_;
    Win32Media media_{loop_};
};

TEST_F(Win32MediaTest, ASoundPlaysToItsEndAndAgain) {
    const Bytes wav = MakeWav(22050, 1, 16, 400);
    // The second name makes the system pick the MIDI sequencer, which cannot read the file:
    // the device for its content plays it. MP3 files go to the DirectShow device (under Wine
    // through GStreamer's plugins).
    for (const std::string& file : {Write("tone.wav", wav), Write("mislabelled.mid", wav),
                                    MediaDataFile("tone-1500ms-cbr.mp3")}) {
        SCOPED_TRACE(file);
        std::unique_ptr<MediaPlayer> player = media_.CreatePlayer(MediaPurpose::Music);
        ASSERT_TRUE(player->Open(file));
        EXPECT_EQ(PlayToEnd(*player, 5000), std::optional<bool>(true));
        // At the end: without auto-rewind nothing is left and the end comes again; with it the
        // sound plays again from its start.
        EXPECT_EQ(PlayToEnd(*player, 5000), std::optional<bool>(true));
        player->SetAutoRewind(true);
        EXPECT_EQ(PlayToEnd(*player, 5000), std::optional<bool>(true));
    }
}

TEST_F(Win32MediaTest, MissingAndBrokenFilesFail) {
    std::unique_ptr<MediaPlayer> player = media_.CreatePlayer(MediaPurpose::EnterSound);
    EXPECT_FALSE(player->Open(folder_.File("missing.wav")));
    EXPECT_FALSE(player->Play());
    EXPECT_FALSE(player->Open(folder_.Path().string()));

    // Files that can be read but that no device can play open, and their play fails at once,
    // again on every Play.
    Bytes noise(4000);
    for (size_t i = 0; i < noise.size(); ++i) {
        noise[i] = uint8_t(i * 37 % 253);
    }
    Bytes truncated = MakeWav(22050, 1, 16, 400);
    truncated.resize(30);
    for (const std::string& file : {Write("noise.wav", noise), Write("truncated.wav", truncated),
                                    Write("noise.mp3", noise)}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(player->Open(file));
        EXPECT_EQ(PlayToEnd(*player, 5000), std::optional<bool>(false));
        EXPECT_EQ(PlayToEnd(*player, 5000), std::optional<bool>(false));
    }
}

TEST_F(Win32MediaTest, StopHoldsThePlayWithoutAReportAndPlayGoesOn) {
    std::unique_ptr<MediaPlayer> player = media_.CreatePlayer(MediaPurpose::Music);
    ASSERT_TRUE(player->Open(Write("tone.wav", MakeWav(22050, 1, 16, 2000))));
    // The run lasts past the sound's length: a stopped play must not end.
    EXPECT_EQ(PlayToEnd(
                  *player, 2500, [&] { player->Stop(); }, 100),
              std::nullopt);
    EXPECT_EQ(PlayToEnd(*player, 5000), std::optional<bool>(true));
}

TEST_F(Win32MediaTest, CloseEndsAPlayWithoutAReport) {
    std::unique_ptr<MediaPlayer> player = media_.CreatePlayer(MediaPurpose::Music);
    ASSERT_TRUE(player->Open(Write("tone.wav", MakeWav(22050, 1, 16, 2000))));
    EXPECT_EQ(PlayToEnd(
                  *player, 2500, [&] { player->Close(); }, 100),
              std::nullopt);
    EXPECT_FALSE(player->Play());
}

TEST_F(Win32MediaTest, StopCloseAndDestructionInAnyOrder) {
    const std::string file = Write("tone.wav", MakeWav(22050, 1, 16, 2000));
    using Step = std::function<void(std::unique_ptr<MediaPlayer>&)>;
    const Step stop = [](auto& player) { player->Stop(); };
    const Step close = [](auto& player) { player->Close(); };
    const Step destroy = [](auto& player) { player.reset(); };
    struct Case {
        const char* name;
        bool open;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"never opened", false, {stop, close, close, destroy}},
        {"stop, close", true, {stop, close, destroy}},
        {"close, stop", true, {close, stop, close, destroy}},
        {"destroyed while playing", true, {destroy}},
        {"stopped, then destroyed", true, {stop, destroy}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool reported = false;
        std::unique_ptr<MediaPlayer> player = media_.CreatePlayer(MediaPurpose::Music);
        player->SetEndNotification([&](bool) { reported = true; });
        if (c.open) {
            ASSERT_TRUE(player->Open(file));
            ASSERT_TRUE(player->Play());
            RunFor(50);
        }
        for (const Step& step : c.steps) {
            step(player);
        }
        // Past the sound's end: nothing comes from a player that was stopped, closed or
        // destroyed.
        RunFor(2000);
        EXPECT_FALSE(reported);
    }
}

TEST_F(Win32MediaTest, AVideoReportsItsSizeAndPlaysInItsPanel) {
    TestPanel panel;
    if (!panel.Made()) {
        // The video device draws into a window even when none is given, so it needs a display
        // as much as the panel does (scripts/test-windows runs the tests on Xvfb).
        GTEST_SKIP() << "needs a display";
    }
    const std::string avi = Write("red.avi", MakeRedAvi(64, 48, 10));
    std::unique_ptr<MediaPlayer> player = media_.CreatePlayer(MediaPurpose::Video);
    player->SetVolume(0);
    // Shown nowhere, and shown in the panel.
    for (ChildPanel* target :
         {static_cast<ChildPanel*>(nullptr), static_cast<ChildPanel*>(&panel)}) {
        SCOPED_TRACE(target != nullptr ? "in the panel" : "without a panel");
        ASSERT_TRUE(player->Open(avi));
        std::optional<ScreenRect> rect = player->VideoRect();
        ASSERT_TRUE(rect);
        EXPECT_EQ(rect->width, 64);
        EXPECT_EQ(rect->height, 48);
        player->ShowVideoIn(target);
        panel.SetVisible(target != nullptr);
        // Halfway through, the panel shows the red frames, and no other window is shown.
        COLORREF seen = CLR_INVALID;
        int32_t shown = 0;
        auto look = [&] {
            HWND window = reinterpret_cast<HWND>(panel.NativeHandle());
            HDC dc = GetDC(window);
            seen = GetPixel(dc, 32, 24);
            ReleaseDC(window, dc);
            shown = VisibleWindowsOfThisProcess();
        };
        EXPECT_EQ(PlayToEnd(*player, 8000, look, 500), std::optional<bool>(true));
        if (target != nullptr) {
            EXPECT_EQ(seen, RGB(255, 0, 0));
        }
        EXPECT_EQ(shown, target != nullptr ? 1 : 0);
    }
    player->ShowVideoIn(nullptr);

    // A sound has no picture.
    ASSERT_TRUE(player->Open(Write("tone.wav", MakeWav(22050, 1, 16, 100))));
    EXPECT_FALSE(player->VideoRect());
}

}  // namespace
}  // namespace glimmerbox
