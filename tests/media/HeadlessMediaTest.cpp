/*
 * Checks the headless media backend against virtual time, so each play ends at an exact
 * millisecond that the tests can compare. The fixture builds a VirtualClock, a HeadlessEventLoop
 * on that clock, and a HeadlessMedia on that loop. Each test writes its sample files into a
 * temporary folder, schedules calls at chosen times with At, and advances the loop with RunUntil.
 * It then checks the end callbacks the player delivered and the media log, which records each
 * action with its player, purpose, path, volume and time. The cases cover: length per format, stop
 * and resume, reopening, auto-rewind, files that fail, and a player destroyed by its own end
 * handler.
 */
#include <gtest/gtest.h>

#include "platform/headless/HeadlessMedia.h"
#include "platform/headless/VirtualClock.h"
#include "tests/media/MediaFixtures.h"
#include "tests/support/TempFolder.h"

namespace glimmerbox {
namespace {

using namespace glimmerbox::testing;

class HeadlessMediaTest : public ::testing::Test {
  protected:
    // Members are built in declaration order: clock, then loop, then media. That order lets each
    // constructor use the one before it.
    HeadlessMediaTest() : loop_(clock_), media_(loop_) {}

    std::string Write(const std::string& name, const Bytes& bytes) {
        std::string path = folder_.File(name);
        WriteFile(path, bytes);
        return path;
    }

    // Runs the call once, at the virtual time given.
    void At(uint64_t ms, std::function<void()> call) {
        // The delay is the target minus the current virtual time, so ms must not be earlier than
        // now. The timer turns itself off before running the call, which makes it fire only once.
        size_t index = steps_.size();
        steps_.push_back(
            loop_.CreateTimer("step", uint32_t(ms - clock_.ElapsedMs()), [this, index, call] {
                steps_[index]->SetEnabled(false);
                call();
            }));
        steps_.back()->SetEnabled(true);
    }

    void RunUntil(uint64_t ms) {
        // The loop stops when virtual time reaches ms, so the clock ends each run at exactly ms.
        loop_.SetEndTime(ms);
        loop_.Run();
    }

    // The virtual times and results of every end reported, in order.
    std::vector<std::pair<uint64_t, bool>> Ends() {
        std::vector<std::pair<uint64_t, bool>> ends;
        for (const MediaLogEntry& entry : media_.Entries(MediaAction::End)) {
            ends.emplace_back(entry.timeMs, entry.success);
        }
        return ends;
    }

    TempFolder folder_;
    VirtualClock clock_;
    HeadlessEventLoop loop_;
    HeadlessMedia media_;
    std::vector<std::unique_ptr<WindowTimer>> steps_;
};

TEST_F(HeadlessMediaTest, EachKindEndsAfterItsLengthOnVirtualTime) {
    struct Case {
        std::string file;
        uint64_t lengthMs;
    };
    // In these cases MidiTune(n) lasts n × 500 ms. The MP3 length matches the one MediaDuration
    // finds for the same file.
    std::vector<Case> cases = {
        {Write("a.wav", MakeWav(11025, 1, 16, 750)), 750},
        {MediaDataFile("tone-1500ms-cbr.mp3"), 1567},
        {Write("tune.mid", MidiTune(3)), 1500},
        {Write("tune.rmi", WrapRmi(MidiTune(5))), 2500},
        {MediaDataFile("red-2s.avi"), 2000},
    };
    uint64_t start = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::unique_ptr<MediaPlayer> player = media_.CreatePlayer(MediaPurpose::Music);
        std::vector<std::pair<uint64_t, bool>> heard;
        player->SetEndNotification(
            [&](bool success) { heard.emplace_back(clock_.ElapsedMs(), success); });
        ASSERT_TRUE(player->Open(c.file));
        ASSERT_TRUE(player->Play());
        // Each run goes 5000 ms past the expected end, which shows that exactly one end is
        // reported. The next play starts where the clock stopped. Example: the WAV ends at 750,
        // the run reaches 5750, and the MP3 then ends at 5750 + 1567.
        RunUntil(start + c.lengthMs + 5000);
        std::vector<std::pair<uint64_t, bool>> expected = {{start + c.lengthMs, true}};
        EXPECT_EQ(heard, expected);
        start = clock_.ElapsedMs();
    }
}

TEST_F(HeadlessMediaTest, StopCutsThePlayOffAndPlayResumesWhereItStopped) {
    std::string tune = Write("tune.mid", MidiTune(2));  // 1000 ms
    std::unique_ptr<MediaPlayer> player = media_.CreatePlayer(MediaPurpose::Music);
    int reports = 0;
    player->SetEndNotification([&](bool) { ++reports; });
    ASSERT_TRUE(player->Open(tune));
    player->Play();
    // Stop at 300 leaves 700 ms to play and reports no end. Playing again at 3000 must therefore
    // end at 3700.
    At(300, [&] { player->Stop(); });
    RunUntil(3000);
    EXPECT_EQ(reports, 0);
    player->Play();
    RunUntil(10000);
    std::vector<std::pair<uint64_t, bool>> expected = {{3700, true}};
    EXPECT_EQ(Ends(), expected);
    EXPECT_EQ(reports, 1);
}

TEST_F(HeadlessMediaTest, CloseAndANewOpenDropTheEndOfThePlayBefore) {
    std::string shortTune = Write("short.mid", MidiTune(1));
    std::string longTune = Write("long.mid", MidiTune(4));
    std::unique_ptr<MediaPlayer> player = media_.CreatePlayer(MediaPurpose::EnterSound);
    std::vector<std::string> ended;
    player->SetEndNotification([&](bool) { ended.push_back("end"); });
    player->Open(shortTune);
    player->Play();
    // The short tune (500 ms) would end at 500. Reopening with the 2000 ms tune at 100 drops that
    // end, so the only end arrives at 2100 and belongs to the long file.
    At(100, [&] {
        player->Open(longTune);  // a new enter sound cuts the old one off
        player->Play();
    });
    RunUntil(10000);
    std::vector<std::pair<uint64_t, bool>> expected = {{2100, true}};
    EXPECT_EQ(Ends(), expected);
    EXPECT_EQ(media_.Entries(MediaAction::End)[0].path, longTune);

    player->Play();  // at the end, no auto-rewind: nothing left, so it ends at once
    RunUntil(20000);
    ASSERT_EQ(Ends().size(), 2u);
    EXPECT_EQ(Ends()[1], std::make_pair(uint64_t(10000), true));
}

// With auto-rewind, Play at the end starts again from the beginning. The handler restarts twice,
// which gives ends at 1000, 2000 and 3000.
TEST_F(HeadlessMediaTest, AutoRewindPlaysTheWholeFileAgain) {
    std::string tune = Write("tune.mid", MidiTune(2));
    std::unique_ptr<MediaPlayer> player = media_.CreatePlayer(MediaPurpose::Video);
    player->SetAutoRewind(true);
    int plays = 0;
    // The only item loops: each end starts the next play from the handler.
    player->SetEndNotification([&](bool success) {
        if (success && ++plays < 3) {
            player->Play();
        }
    });
    player->Open(tune);
    player->Play();
    RunUntil(10000);
    std::vector<std::pair<uint64_t, bool>> expected = {{1000, true}, {2000, true}, {3000, true}};
    EXPECT_EQ(Ends(), expected);
}

TEST_F(HeadlessMediaTest, MissingAndUndecodableFiles) {
    std::unique_ptr<MediaPlayer> player = media_.CreatePlayer(MediaPurpose::Music);
    std::vector<bool> heard;
    player->SetEndNotification([&](bool success) { heard.push_back(success); });

    EXPECT_FALSE(player->Open(folder_.File("missing.mp3")));
    // Play fails when nothing is open. Failed opens report no end.
    EXPECT_FALSE(player->Play());
    EXPECT_FALSE(player->Open(folder_.Path().string()));  // a folder is no file
    RunUntil(1000);
    EXPECT_TRUE(heard.empty());

    // Readable but not a sound: it opens, and its play fails at once, as a player that
    // cannot decode it reports.
    Bytes garbage(3000);
    for (size_t i = 0; i < garbage.size(); ++i) {
        garbage[i] = uint8_t(i * 31 % 199);
    }
    Bytes cutTune = MidiTune(2);
    cutTune.resize(12);
    // Covers noise, an empty file and a MIDI cut to 12 bytes. Each opens, and its play reports
    // failure at the very time of the play, not later.
    for (const Bytes& bytes : {garbage, Bytes{}, cutTune}) {
        heard.clear();
        std::string path = Write("broken.mp3", bytes);
        ASSERT_TRUE(player->Open(path));
        uint64_t playedAt = clock_.ElapsedMs();
        player->Play();
        RunUntil(playedAt + 1000);
        EXPECT_EQ(heard, std::vector<bool>{false});
        EXPECT_EQ(media_.Entries(MediaAction::End).back().timeMs, playedAt);
    }
}

TEST_F(HeadlessMediaTest, TheLogRecordsWhatEachPlayerWasAsked) {
    std::string wav = Write("a.wav", MakeWav(8000, 1, 8, 400));
    std::unique_ptr<MediaPlayer> music = media_.CreatePlayer(MediaPurpose::Music);
    std::unique_ptr<MediaPlayer> video = media_.CreatePlayer(MediaPurpose::Video);
    music->Open(wav);
    music->Play();
    video->SetVolume(0);
    video->Open(MediaDataFile("red-2s.avi"));
    std::optional<ScreenRect> rect = video->VideoRect();
    ASSERT_TRUE(rect);
    EXPECT_EQ(std::make_pair(rect->width, rect->height), std::make_pair(160, 120));
    video->Play();
    At(100, [&] {
        music->Stop();
        music->Close();
    });
    RunUntil(5000);

    const std::vector<MediaLogEntry>& log = media_.Log();
    std::vector<std::tuple<int32_t, MediaAction, uint64_t>> seen;
    for (const MediaLogEntry& entry : log) {
        seen.emplace_back(entry.player, entry.action, entry.timeMs);
    }
    // Players are numbered in order of creation. Volume is logged when set, even before Open. The
    // music was stopped and closed at 100, so only the 2-second video logs an end.
    std::vector<std::tuple<int32_t, MediaAction, uint64_t>> expected = {
        {0, MediaAction::Open, 0},    {0, MediaAction::Play, 0},   {1, MediaAction::Volume, 0},
        {1, MediaAction::Open, 0},    {1, MediaAction::Play, 0},   {0, MediaAction::Stop, 100},
        {0, MediaAction::Close, 100}, {1, MediaAction::End, 2000},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(log[0].path, wav);
    EXPECT_EQ(log[0].purpose, MediaPurpose::Music);
    EXPECT_EQ(log[4].purpose, MediaPurpose::Video);
    EXPECT_EQ(log[4].volume, 0);
    // The music player's volume was never set and is logged as 1000. The video's entries carry the
    // 0 it was given.
    EXPECT_EQ(log[0].volume, 1000);
}

TEST_F(HeadlessMediaTest, TheEndHandlerMayDestroyThePlayer) {
    std::string tune = Write("tune.mid", MidiTune(1));
    std::unique_ptr<MediaPlayer> player = media_.CreatePlayer(MediaPurpose::Music);
    // The handler destroys the player while its own end is being delivered. The loop must survive
    // that.
    player->SetEndNotification([&](bool) { player.reset(); });
    player->Open(tune);
    player->Play();
    RunUntil(2000);
    EXPECT_EQ(player, nullptr);

    // A failed play's report still on its way when the player goes.
    player = media_.CreatePlayer(MediaPurpose::Music);
    int reports = 0;
    player->SetEndNotification([&](bool) { ++reports; });
    player->Open(Write("bad.wav", Bytes(100, 1)));
    player->Play();
    // The failed play's end report is still queued when the player is destroyed. It must then
    // never reach the handler.
    player.reset();
    RunUntil(3000);
    EXPECT_EQ(reports, 0);
}

}  // namespace
}  // namespace glimmerbox
