/*
 * Runs whole shows in the headless ShowRun harness and checks music, enter sounds, videos and
 * Flash movies through three observers: the media service's log of opens, plays, volumes, ends and
 * closes, the recorder's "show" events, and the files in the work folder. Packages start from
 * SolidPictures with melodies, enter sounds or movie items added, and each WAV gets a numbered
 * extension so the logged path tells which sound played. MakeSwf writes a minimal movie so Flash
 * items can be placed and timed, and EndShow closes a run with Escape before the checks on what is
 * left behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <tuple>

#include "platform/Registry.h"
#include "platform/shared/SwfHeader.h"
#include "saver/package/UserSettings.h"
#include "saver/show/MovieItems.h"
#include "saver/show/Slideshow.h"
#include "saver/sound/OwnPlaylist.h"
#include "saver/sound/SaverSound.h"
#include "tests/core/ShowHarness.h"
#include "tests/media/MediaFixtures.h"

namespace glimmerbox::testing {
namespace {

// The settings and playlist keys are written under this name; the OwnPlaylist test needs it to be
// the name the harness's show reads its settings under.
constexpr const char* kSaverName = "Test Show";

// Log order is kept, so index 0 is the earliest matching entry; the timeMs checks rely on that.
std::vector<MediaLogEntry> Entries(ShowRun& run, MediaPurpose purpose, MediaAction action) {
    std::vector<MediaLogEntry> out;
    for (const MediaLogEntry& e : run.headless.Media().Log()) {
        if (e.purpose == purpose && e.action == action) {
            out.push_back(e);
        }
    }
    return out;
}

// The tests give each sound its own extension, ".M0", ".E1" and so on, so the work file's name
// tells which one played.
int32_t NumberOf(const std::string& path) {
    // Skips the dot and the one letter after it, so "SSSnd.E0" gives 0 and ".M12" gives 12; a path
    // with no digits in that place makes std::stoi throw.
    return std::stoi(path.substr(path.rfind('.') + 2));
}

std::vector<int32_t> MelodiesPlayed(ShowRun& run) {
    std::vector<int32_t> played;
    for (const MediaLogEntry& e : Entries(run, MediaPurpose::Music, MediaAction::Play)) {
        played.push_back(NumberOf(e.path));
    }
    return played;
}

std::vector<std::string> WorkFolderFiles(ShowRun& run) {
    std::vector<std::string> names;
    // The std::error_code form keeps a missing folder from throwing, so an unset or absent work
    // folder reads as no files.
    std::optional<std::string> work = run.shell.Folder(SpecialFolder::Work);
    std::error_code error;
    if (work && std::filesystem::is_directory(*work, error)) {
        for (const auto& entry : std::filesystem::directory_iterator(*work)) {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}

void EndShow(ShowRun& run, uint64_t at) {
    // Escape at `at`, then one simulated second for the shutdown; the ASSERT only leaves this
    // helper, so a caller still runs its later checks after a failed exit.
    run.Key(at, key::kEscape);
    run.RunUntil(at + 1000);
    ASSERT_TRUE(run.Exited());
}

sspack::PackageSpec WithMelodies(int32_t count, uint32_t ms) {
    // Two pictures keep the slides going while the melodies play; each melody is a WAV of `ms`
    // named ".M0", ".M1" and so on for NumberOf.
    sspack::PackageSpec spec = SolidPictures(2);
    for (int32_t i = 0; i < count; ++i) {
        spec.melodies.push_back({".M" + std::to_string(i), {MakeWav(8000, 1, 8, ms)}});
    }
    return spec;
}

// A movie of `frames` frames at `fps` a second on a width x height stage, uncompressed or
// compressed, with a video stream or vector frames only.
Bytes MakeSwf(int32_t width, int32_t height, uint16_t frames, uint8_t fps, bool video,
              bool compressed = false) {
    Bytes body;
    // The frame rectangle with 16-bit fields: 5 + 64 bits, padded to 9 bytes.
    uint64_t fieldBits = 16;
    std::vector<bool> bits;
    auto put = [&bits](uint64_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            bits.push_back(((value >> i) & 1) != 0);
        }
    };
    // The first 5 bits give the width of each of the four fields, here 16; the fields are xMin,
    // xMax, yMin and yMax in twips, 20 to a pixel, so 320 pixels become 6400.
    put(fieldBits, 5);
    put(0, 16);
    // put keeps only the low 16 bits, so a side above 3276 pixels (65535 twips) would wrap.
    put(uint64_t(width) * 20, 16);
    put(0, 16);
    put(uint64_t(height) * 20, 16);
    // 5 + 64 = 69 bits pad to 72, the nine bytes of the rectangle.
    while (bits.size() % 8 != 0) {
        bits.push_back(false);
    }
    for (size_t i = 0; i < bits.size(); i += 8) {
        uint8_t byte = 0;
        for (size_t j = 0; j < 8; ++j) {
            // Bits are packed most significant first, the order the rectangle is read in.
            byte = uint8_t((byte << 1) | (bits[i + j] ? 1 : 0));
        }
        body.push_back(byte);
    }
    // Frame rate in 8.8 fixed point, fraction byte 0 then whole frames a second, then the frame
    // count little-endian: 360 frames give 0x68, 0x01.
    body.insert(body.end(), {0, fps, uint8_t(frames & 0xFF), uint8_t(frames >> 8)});
    // A background colour tag, then the video stream's definition.
    body.insert(body.end(), {uint8_t((9 << 6) | 3), 0, 0, 0, 0});
    if (video) {
        // A tag header is the little-endian 16-bit value code << 6 | length: code 60 with length
        // 10 is 0x0F0A, written as low byte 0x0A and high byte 60 >> 2 = 15, then the ten bytes of
        // the definition.
        body.insert(body.end(),
                    {uint8_t((60 << 6) | 10), 60 >> 2, 1, 0, 24, 0, 64, 1, 240, 0, 0, 2});
    }
    // Two zero bytes, the end tag, close the tag list.
    body.insert(body.end(), {0, 0});
    // The length counts the 8-byte file header plus the uncompressed body, also when the body is
    // stored compressed.
    uint32_t length = uint32_t(body.size() + 8);
    Bytes file = {uint8_t(compressed ? 'C' : 'F'),
                  'W',
                  'S',
                  8,
                  uint8_t(length),
                  uint8_t(length >> 8),
                  uint8_t(length >> 16),
                  uint8_t(length >> 24)};
    // With 'C' only the bytes after the 8-byte header are zlib data; signature, version and length
    // stay plain.
    Bytes stored = compressed ? sspack::ZlibCompress(body) : body;
    file.insert(file.end(), stored.begin(), stored.end());
    return file;
}

sspack::PackageSpec::Item MovieItem(const std::string& ext, Bytes bytes, int32_t duration = -1) {
    sspack::PackageSpec::Item item;
    item.record.Ext = ext;
    // -1 is the default most tests use; the Flash tests pass 10 and -2 to choose how a movie ends.
    item.record.Duration = duration;
    item.data.bytes = std::move(bytes);
    return item;
}

Bytes ReadWhole(const std::string& path) {
    // A file that cannot be opened gives empty bytes, not an error.
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Music, BuiltInMelodiesPlayInOrderAndRepeatOnlyWithLoop) {
    struct Case {
        bool loop;
        std::vector<int32_t> played;
    };
    // Three 3000 ms melodies over 19.5 s: with the loop they start at 0, 3, 6 ... 18 s, seven
    // plays; without it the third is the last.
    for (const Case& c : {Case{true, {0, 1, 2, 0, 1, 2, 0}}, Case{false, {0, 1, 2}}}) {
        SCOPED_TRACE(c.loop ? "loop" : "no loop");
        ShowRun run;
        sspack::PackageSpec spec = WithMelodies(3, 3000);
        spec.header.Loop = c.loop;
        run.Package(spec);
        ASSERT_EQ(run.Start(), StartOutcome::Run);
        run.RunUntil(19500);
        EXPECT_EQ(MelodiesPlayed(run), c.played);
        // Each melody follows the end of the one before.
        std::vector<MediaLogEntry> plays = Entries(run, MediaPurpose::Music, MediaAction::Play);
        ASSERT_GE(plays.size(), 3u);
        // Exactly 3000 apart: each melody starts when the one before ends, with no gap added.
        EXPECT_EQ(plays[1].timeMs, 3000u);
        EXPECT_EQ(plays[2].timeMs, 6000u);
        if (!c.loop) {
            // The last melody's file went with its end.
            EXPECT_EQ(WorkFolderFiles(run), std::vector<std::string>{});
        }
    }
}

TEST(Music, ShufflePlaysEachMelodyOncePerRound) {
    ShowRun once;
    sspack::PackageSpec spec = WithMelodies(3, 1000);
    spec.header.ShuffleMelody = true;
    once.Package(spec);
    ASSERT_EQ(once.Start(), StartOutcome::Run);
    // Without the loop, 10 s is long enough for all three one-second melodies to end, so each must
    // have played exactly once.
    once.RunUntil(10000);
    std::vector<int32_t> played = MelodiesPlayed(once);
    EXPECT_EQ(std::multiset<int32_t>(played.begin(), played.end()),
              (std::multiset<int32_t>{0, 1, 2}));

    ShowRun looping;
    spec.header.Loop = true;
    looping.Package(spec);
    ASSERT_EQ(looping.Start(), StartOutcome::Run);
    // Plays at 0 to 8 s make nine, three rounds of three.
    looping.RunUntil(8500);
    played = MelodiesPlayed(looping);
    ASSERT_EQ(played.size(), 9u);
    std::set<std::vector<int32_t>> orders;
    for (size_t round = 0; round < 3; ++round) {
        std::vector<int32_t> order(played.begin() + long(round * 3),
                                   played.begin() + long(round * 3 + 3));
        orders.insert(order);
        // Sorted, each round must be 0, 1, 2, so no melody repeats within a round.
        std::sort(order.begin(), order.end());
        EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2})) << "round " << round;
    }
}

TEST(Music, PlayOneRandomKeepsOneMelody) {
    for (bool loop : {false, true}) {
        ShowRun run;
        sspack::PackageSpec spec = WithMelodies(5, 1000);
        spec.header.PlayOneRandom = true;
        spec.header.Loop = loop;
        run.Package(spec);
        ASSERT_EQ(run.Start(), StartOutcome::Run);
        run.RunUntil(4500);
        std::vector<int32_t> played = MelodiesPlayed(run);
        // With the loop, five plays fit in 4.5 s, at 0 to 4 s; all must be the same melody, and
        // the sound keeps only that one.
        ASSERT_EQ(played.size(), loop ? 5u : 1u);
        EXPECT_EQ(std::set<int32_t>(played.begin(), played.end()).size(), 1u);
        EXPECT_EQ(run.window->Sound()->MelodyCount(), 1);
    }
}

TEST(Music, MuteSilencesMusicAndEnterSounds) {
    ShowRun run;
    sspack::PackageSpec spec = WithMelodies(2, 1000);
    spec.header.Mute = true;
    spec.enterSounds.push_back({".E0", {MakeWav(8000, 1, 8, 500)}});
    spec.items[0].record.EnterSoundIndex = 0;
    spec.items[1].record.EnterSoundIndex = 0;
    run.Package(spec);
    ASSERT_EQ(run.Start(), StartOutcome::Run);
    // Slides change at 0, 2, 4 and 6 s, four shows, yet the log stays empty: with Mute no sound is
    // even opened.
    run.RunUntil(7000);
    EXPECT_EQ(run.ShownItems().size(), 4u);
    EXPECT_TRUE(run.headless.Media().Log().empty());
}

TEST(Music, OwnPlaylistSkipsAMissingFileAndKeepsTheUsersFiles) {
    ShowRun run;
    // The ".M0" and ".M2" names keep the played paths comparable; the middle entry names a file
    // that is never written.
    std::string first = run.temp.File("first.M0");
    std::string third = run.temp.File("third.M2");
    WriteFile(first, MakeWav(8000, 1, 8, 1000));
    WriteFile(third, MakeWav(8000, 1, 8, 1000));
    {
        auto settings = run.registry.Open(RegistryRoot::CurrentUser, SettingsKeyPath(kSaverName),
                                          KeyAccess::CreateIfMissing);
        // The playlist is used only with this setting on; the package's own three melodies then do
        // not play.
        ASSERT_TRUE(settings && WriteBool(*settings, "UseCustomPlaylist", true));
    }
    ASSERT_TRUE(
        SaveCustomPlayList(run.registry, kSaverName, {first, run.temp.File("deleted.M1"), third}));
    run.Package(WithMelodies(3, 5000));
    ASSERT_EQ(run.Start(), StartOutcome::Run);
    run.RunUntil(6000);
    std::vector<MediaLogEntry> plays = Entries(run, MediaPurpose::Music, MediaAction::Play);
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].path, first);
    EXPECT_EQ(plays[1].path, third);
    // The second play starts at 1000 ms, right after the first 1000 ms file, so the missing entry
    // costs no time.
    EXPECT_EQ(plays[1].timeMs, 1000u);
    EndShow(run, 6000);
    // The user's files are played where they are, not copied and deleted like package melodies.
    EXPECT_TRUE(std::filesystem::exists(first));
    EXPECT_TRUE(std::filesystem::exists(third));
}

TEST(Music, SavingAShorterPlaylistEndsTheReadingAfterIt) {
    ShowRun run;
    // The empty name at index 2 is saved and loaded back as an entry, so an empty name does not
    // end the list.
    ASSERT_TRUE(SaveCustomPlayList(run.registry, kSaverName, {"a", "b", "", "d", "e"}));
    EXPECT_EQ(LoadCustomPlayListNoWindow(run.registry, kSaverName),
              (std::vector<std::string>{"a", "b", "", "d", "e"}));
    ASSERT_TRUE(SaveCustomPlayList(run.registry, kSaverName, {"x", "y"}));
    EXPECT_EQ(LoadCustomPlayListNoWindow(run.registry, kSaverName),
              (std::vector<std::string>{"x", "y"}));
    auto key = run.registry.Open(RegistryRoot::CurrentUser, PlaylistKeyPath(kSaverName),
                                 KeyAccess::ReadOnly);
    ASSERT_TRUE(key);
    // The shorter save removed item2, so reading stops there even though item3 of the longer list
    // is still in the key.
    EXPECT_FALSE(key->Get("item2"));
    EXPECT_TRUE(key->Get("item3"));
}

TEST(EnterSound, EachItemsSoundCutsThePreviousOneOff) {
    ShowRun run;
    sspack::PackageSpec spec = SolidPictures(2);
    spec.enterSounds.push_back({".E0", {MakeWav(8000, 1, 8, 10000)}});
    spec.enterSounds.push_back({".E1", {MakeWav(8000, 1, 8, 10000)}});
    spec.items[0].record.EnterSoundIndex = 0;
    spec.items[1].record.EnterSoundIndex = 1;
    run.Package(spec);
    ASSERT_EQ(run.Start(), StartOutcome::Run);
    // Slides change every 2 s, so by 5 s items 0, 1 and 0 again have been entered, each cutting
    // off the ten-second sound of the one before.
    run.RunUntil(5000);
    std::vector<std::pair<MediaAction, int32_t>> seen;
    for (const MediaLogEntry& e : run.headless.Media().Log()) {
        ASSERT_EQ(e.purpose, MediaPurpose::EnterSound);
        seen.emplace_back(e.action, NumberOf(e.path));
    }
    using A = MediaAction;
    EXPECT_EQ(seen, (std::vector<std::pair<MediaAction, int32_t>>{{A::Open, 0},
                                                                  {A::Play, 0},
                                                                  {A::Close, 0},
                                                                  {A::Open, 1},
                                                                  {A::Play, 1},
                                                                  {A::Close, 1},
                                                                  {A::Open, 0},
                                                                  {A::Play, 0}}));
    // Only the sound playing has a file.
    EXPECT_EQ(WorkFolderFiles(run), std::vector<std::string>{"SSSnd.E0"});
    EndShow(run, 5000);
    // Ending the show closed the playing sound and removed its file.
    EXPECT_EQ(WorkFolderFiles(run), std::vector<std::string>{});
    EXPECT_FALSE(Entries(run, MediaPurpose::EnterSound, MediaAction::Close).empty());
}

TEST(Video, AVideoHoldsTheShowUntilItsEnd) {
    ShowRun run;
    sspack::PackageSpec spec = SolidPictures(3);
    spec.header.MuteVideo = true;
    // Item 1 is a two-second AVI between pictures; MuteVideo should show up as a single volume
    // setting of 0.
    spec.items[1] = MovieItem(".avi", ReadWhole(MediaDataFile("red-2s.avi")));
    run.Package(spec);
    ASSERT_EQ(run.Start(), StartOutcome::Run);
    run.RunUntil(3000);
    EXPECT_EQ(run.ShownItems(), (std::vector<int64_t>{0, 1}));
    // While it plays, the video has a work file with its item's extension.
    EXPECT_EQ(WorkFolderFiles(run), std::vector<std::string>{"SSIMG.avi"});
    run.RunUntil(5000);
    std::vector<ShowEvent> shown = run.recorder.Of("show");
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1].t, 2000u);
    // The next item follows the video's end (2 s) at the next tick of the slide timer.
    EXPECT_GE(shown[2].t, 4000u);
    EXPECT_LE(shown[2].t, 4000u + kTimerResolutionMs);
    std::vector<MediaLogEntry> volume = Entries(run, MediaPurpose::Video, MediaAction::Volume);
    ASSERT_EQ(volume.size(), 1u);
    EXPECT_EQ(volume[0].volume, 0);
    std::vector<MediaLogEntry> ends = Entries(run, MediaPurpose::Video, MediaAction::End);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_TRUE(ends[0].success);
    // The video's file went with its end.
    EXPECT_EQ(WorkFolderFiles(run), std::vector<std::string>{});
}

TEST(Video, ADamagedVideoMovesTheShowOn) {
    ShowRun run;
    sspack::PackageSpec spec = SolidPictures(2);
    Bytes damaged = ReadWhole(MediaDataFile("red-2s.avi"));
    // Overwriting the first 12 bytes spoils the file's header so the video cannot play.
    std::fill(damaged.begin(), damaged.begin() + 12, uint8_t{0x55});
    spec.items[1] = MovieItem(".avi", damaged);
    run.Package(spec);
    ASSERT_EQ(run.Start(), StartOutcome::Run);
    run.RunUntil(5000);
    std::vector<ShowEvent> shown = run.recorder.Of("show");
    ASSERT_GE(shown.size(), 3u);
    // The third show is item 0 within a timer tick of 2 s, so the broken item does not hold the
    // show for its slide time.
    EXPECT_EQ(shown[2].a, 0);
    EXPECT_LE(shown[2].t, 2000u + kTimerResolutionMs);
}

TEST(Video, TheOnlyItemLoops) {
    ShowRun run;
    sspack::PackageSpec spec = SolidPictures(1);
    spec.items[0] = MovieItem(".AVI", ReadWhole(MediaDataFile("red-2s.avi")));
    run.Package(spec);
    ASSERT_EQ(run.Start(), StartOutcome::Run);
    run.RunUntil(9000);
    std::vector<uint64_t> plays;
    for (const MediaLogEntry& e : Entries(run, MediaPurpose::Video, MediaAction::Play)) {
        plays.push_back(e.timeMs);
    }
    // The only item is replayed at each 2 s end, never closed, and recorded as shown just once.
    EXPECT_EQ(plays, (std::vector<uint64_t>{0, 2000, 4000, 6000, 8000}));
    EXPECT_TRUE(Entries(run, MediaPurpose::Video, MediaAction::Close).empty());
    EXPECT_EQ(run.ShownItems(), (std::vector<int64_t>{0}));
    EndShow(run, 9000);
    EXPECT_EQ(WorkFolderFiles(run), std::vector<std::string>{});
}

TEST(Flash, TheMovieHeaderGivesThePanel) {
    // The frame rectangle of a 550 x 400 movie: 15-bit fields, Xmax 11000, Ymax 8000 twips.
    Bytes rect = {0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00};
    std::optional<SwfRect> read = ReadSwfRect(rect);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->xMax, 11000);
    EXPECT_EQ(read->yMax, 8000);
    // 0xF8 asks for 31-bit fields, 5 + 124 bits, far more than two bytes, so no rectangle is read.
    EXPECT_FALSE(ReadSwfRect(Bytes{0xF8, 0x00}));

    RandomSource random;
    // Mode 2 centres a panel one pixel wider and taller than the stage; an odd leftover rounds up:
    // (1024 - 551) / 2 = 236.5 gives 237.
    ScreenRect panel = PlacePanelDisplay(2, 1024, 768, {0, 0, 550, 400}, random);
    EXPECT_EQ(std::tie(panel.left, panel.top, panel.width, panel.height),
              std::make_tuple(237, 184, 551, 401));

    // The compressed movie must be placed the same, so its rectangle is read after inflating.
    for (bool compressed : {false, true}) {
        ShowRun run("1024x768");
        sspack::PackageSpec spec = SolidPictures(2);
        spec.items[0] = MovieItem(".swf", MakeSwf(550, 400, 24, 12, true, compressed));
        spec.items[0].record.SizeMode = 2;
        run.Package(spec);
        ASSERT_EQ(run.Start(), StartOutcome::Run);
        // 50 ms is enough for the first item to be shown and its panel placed.
        run.RunUntil(50);
        std::optional<ScreenRect> placed = run.window->Show()->Movies().PanelPlacement();
        ASSERT_TRUE(placed);
        EXPECT_EQ(std::tie(placed->left, placed->top, placed->width, placed->height),
                  std::make_tuple(237, 184, 551, 401));
    }
}

TEST(Flash, PanelPlacementBySizeMode) {
    RandomSource random;
    struct Case {
        int32_t mode;
        ScreenRect movie;
        ScreenRect panel;
    };
    // Mode 4 centres 100 x 50 at (400 - 100) / 2 = 150 and (300 - 50) / 2 = 125; modes 0, 2 and 6
    // scale to fit, shrink or cover, and a half pixel rounds up: (400 - 601) / 2 = -100.5 gives
    // -100.
    for (const Case& c : {
             Case{1, {0, 0, 100, 50}, {0, 0, 400, 300}},
             Case{4, {0, 0, 99, 49}, {150, 125, 100, 50}},
             Case{0, {0, 0, 99, 49}, {0, 50, 401, 201}},
             Case{2, {0, 0, 799, 299}, {0, 75, 401, 151}},
             Case{6, {0, 0, 99, 49}, {-100, 0, 601, 301}},
         }) {
        ScreenRect p = PlacePanelDisplay(c.mode, 400, 300, c.movie, random);
        EXPECT_EQ(std::tie(p.left, p.top, p.width, p.height),
                  std::tie(c.panel.left, c.panel.top, c.panel.width, c.panel.height))
            << "mode " << c.mode;
    }
    // Modes 3 and 5 keep the size and place at random, so only the range is checked: the panel
    // stays wholly on screen.
    for (int32_t mode : {3, 5}) {
        ScreenRect p = PlacePanelDisplay(mode, 400, 300, {0, 0, 99, 49}, random);
        EXPECT_EQ(std::tie(p.width, p.height), std::make_tuple(100, 50));
        EXPECT_TRUE(p.left >= 0 && p.left < 300 && p.top >= 0 && p.top < 250);
    }
}

// Item 0 is the movie, item 1 a picture; "Seconds" is 2.
struct FlashCase {
    const char* name;
    int32_t duration;
    bool video;
    uint16_t frames;  // at 12 a second
    // The window, in ms, in which the picture must first appear.
    uint64_t secondItemFrom;
    uint64_t secondItemUntil;  // 0: the picture never comes
};

TEST(Flash, TheMovieEndsByItsStopItsTimeOrNotAtAll) {
    // 36 frames at 12 a second end at 3 s, then a poll and a tick; Duration 10 cuts a 30 s movie
    // at 10 s; without the video stream the show moves on after about 100 ms; Duration -2 holds
    // the movie for the whole minute.
    for (const FlashCase& c : {
             FlashCase{"plays to its end", -1, true, 36, 3000, 3100 + kTimerResolutionMs},
             FlashCase{"cut at its Duration", 10, true, 360, 10000, 10000 + kTimerResolutionMs},
             FlashCase{"no player: moves on", -1, false, 36, 100, 100 + 2 * kTimerResolutionMs},
             FlashCase{"-2 is never polled", -2, false, 36, 0, 0},
         }) {
        SCOPED_TRACE(c.name);
        ShowRun run;
        sspack::PackageSpec spec = SolidPictures(2);
        spec.items[0] = MovieItem(".SWF", MakeSwf(320, 240, c.frames, 12, c.video), c.duration);
        run.Package(spec);
        ASSERT_EQ(run.Start(), StartOutcome::Run);
        // A minute of simulated time is well past every expected change.
        run.RunUntil(60000);
        std::vector<ShowEvent> shown = run.recorder.Of("show");
        ASSERT_GE(shown.size(), 1u);
        if (c.secondItemUntil == 0) {
            EXPECT_EQ(shown.size(), 1u);
            continue;
        }
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ(shown[1].a, 1);
        EXPECT_GE(shown[1].t, c.secondItemFrom);
        EXPECT_LE(shown[1].t, c.secondItemUntil);
    }
}

TEST(Flash, TheOnlyMovieIsReloadedWhenItEnds) {
    ShowRun run;
    sspack::PackageSpec spec = SolidPictures(1);
    spec.items[0] = MovieItem(".swf", MakeSwf(320, 240, 24, 12, true));
    run.Package(spec);
    ASSERT_EQ(run.Start(), StartOutcome::Run);
    // 24 frames at 12 a second last 2 s, so in 7 s the movie is shown four times, each time opened
    // again.
    run.RunUntil(7000);
    std::vector<ShowEvent> shown = run.recorder.Of("show");
    ASSERT_EQ(shown.size(), 4u);
    for (size_t i = 1; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].a, 0);
        // Two seconds of movie, then the poll and the slide timer's tick.
        EXPECT_GE(shown[i].t - shown[i - 1].t, 2000u);
        EXPECT_LE(shown[i].t - shown[i - 1].t, 2100u + kTimerResolutionMs);
    }
    EXPECT_EQ(Entries(run, MediaPurpose::Video, MediaAction::Open).size(), 4u);
}

TEST(ShowSounds, NothingIsLeftInTheWorkFolderAfterTheShow) {
    ShowRun run;
    sspack::PackageSpec spec = WithMelodies(2, 20000);
    spec.enterSounds.push_back({".E0", {MakeWav(8000, 1, 8, 20000)}});
    spec.items[0].record.EnterSoundIndex = 0;
    spec.items.push_back(MovieItem(".avi", ReadWhole(MediaDataFile("red-2s.avi"))));
    spec.items.push_back(MovieItem(".swf", MakeSwf(320, 240, 240, 12, true)));
    run.Package(spec);
    ASSERT_EQ(run.Start(), StartOutcome::Run);
    // Item 3, the movie, plays from about 6 s.
    run.RunUntil(7000);
    // While the show runs, three work files are in use.
    EXPECT_EQ(WorkFolderFiles(run).size(), 3u);
    EndShow(run, 7000);
    EXPECT_EQ(WorkFolderFiles(run), std::vector<std::string>{});
    // Every player was closed and reports nothing more.
    size_t logged = run.headless.Media().Log().size();
    // 33 s more, past the 20 s lengths of the melodies, the enter sound and the movie, must add no
    // log entry.
    run.RunUntil(40000);
    EXPECT_EQ(run.headless.Media().Log().size(), logged);
}

TEST(ShowSounds, AShowWithoutSoundsOrMoviesAsksNothingOfTheMediaService) {
    ShowRun run;
    run.Package(SolidPictures(3));
    ASSERT_EQ(run.Start(), StartOutcome::Run);
    run.RunUntil(10000);
    EndShow(run, 10000);
    // With only pictures nothing is opened, and no playlist key is created.
    EXPECT_TRUE(run.headless.Media().Log().empty());
    EXPECT_FALSE(run.registry.Open(RegistryRoot::CurrentUser, PlaylistKeyPath(kSaverName),
                                   KeyAccess::ReadOnly));
}

}  // namespace
}  // namespace glimmerbox::testing
