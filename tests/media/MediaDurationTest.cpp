#include <gtest/gtest.h>

#include "platform/shared/MediaDuration.h"
#include "tests/media/MediaFixtures.h"
#include "tests/support/TempFolder.h"

namespace glimmerbox {
namespace {

using namespace glimmerbox::testing;

struct DurationCase {
    const char* name;
    Bytes bytes;
    MediaFormat format;
    std::optional<uint64_t> durationMs;
};

void ExpectProbe(const DurationCase& c) {
    SCOPED_TRACE(c.name);
    MediaProbe probe = ProbeMedia(c.bytes);
    EXPECT_EQ(probe.format, c.format);
    EXPECT_EQ(probe.durationMs, c.durationMs);
}

TEST(MediaDuration, WavLengthComesFromTheByteRateAndTheDataThatIsThere) {
    Bytes cutShort = MakeWav(22050, 2, 16, 2000);
    cutShort.resize(44 + 22050 * 4);  // declares 2 s, holds 1 s
    Bytes noFormat = MakeWav(8000, 1, 8, 500);
    std::copy_n("junk", 4, noFormat.begin() + 12);
    // A chunk of odd length before the data: its pad byte must be skipped.
    Bytes padded = MakeWav(8000, 1, 8, 250);
    Bytes list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    padded.insert(padded.begin() + 36, list.begin(), list.end());
    std::vector<DurationCase> cases = {
        {"8-bit mono", MakeWav(8000, 1, 8, 500), MediaFormat::Wav, 500},
        {"16-bit stereo", MakeWav(44100, 2, 16, 1000), MediaFormat::Wav, 1000},
        {"cut short", cutShort, MediaFormat::Wav, 1000},
        {"no format chunk", noFormat, MediaFormat::Wav, std::nullopt},
        {"odd chunk before the data", padded, MediaFormat::Wav, 250},
    };
    for (const DurationCase& c : cases) {
        ExpectProbe(c);
    }
}

TEST(MediaDuration, MidiLengthFollowsTheTempoMapToTheLastEvent) {
    // 480 ticks a quarter; the default tempo is 500000 us a quarter.
    Bytes plain = MidiFile(0, 480, {MidiTrack({NoteOn(0, 60), NoteOff(960, 60), EndOfTrack(0)})});
    Bytes tempoChange = MidiFile(0, 480,
                                 {MidiTrack({Tempo(0, 1000000), NoteOn(0, 60), Tempo(480, 250000),
                                             NoteOff(480, 60), EndOfTrack(0)})});
    // Format 1: the tempo map in its own track, the notes (and the end) in another; the
    // end-of-track marker's own delta counts.
    Bytes format1 = MidiFile(1, 96,
                             {MidiTrack({Tempo(0, 600000), EndOfTrack(0)}),
                              MidiTrack({NoteOn(0, 60), NoteOff(96, 60), EndOfTrack(96)})});
    // Running status: note events without their status byte.
    Bytes running = MidiFile(
        0, 100, {MidiTrack({NoteOn(0, 60), {100, {62, 100}}, {100, {60, 0}}, EndOfTrack(0)})});
    // SMPTE time: 25 frames a second of 40 ticks, 1000 ticks a second.
    Bytes smpte =
        MidiFile(0, 0xE728, {MidiTrack({NoteOn(0, 60), NoteOff(1500, 60), EndOfTrack(0)})});
    // Format 2: independent sequences, played one after the other.
    Bytes format2 =
        MidiFile(2, 480,
                 {MidiTrack({NoteOn(0, 60), NoteOff(480, 60), EndOfTrack(0)}),
                  MidiTrack({Tempo(0, 250000), NoteOn(0, 60), NoteOff(480, 60), EndOfTrack(0)})});
    Bytes noTracks = MidiFile(0, 480, {});
    Bytes zeroDivision = MidiFile(0, 0, {MidiTrack({NoteOff(10, 60), EndOfTrack(0)})});
    std::vector<DurationCase> cases = {
        {"default tempo", plain, MediaFormat::Midi, 1000},
        {"tempo change", tempoChange, MediaFormat::Midi, 1250},
        {"format 1", format1, MediaFormat::Midi, 1200},
        {"format 1 as RMI", WrapRmi(format1), MediaFormat::Midi, 1200},
        {"running status", running, MediaFormat::Midi, 1000},
        {"SMPTE division", smpte, MediaFormat::Midi, 1500},
        {"format 2", format2, MediaFormat::Midi, 750},
        {"tune", MidiTune(4), MediaFormat::Midi, 2000},
        {"no tracks", noTracks, MediaFormat::Midi, std::nullopt},
        {"zero division", zeroDivision, MediaFormat::Midi, std::nullopt},
    };
    for (const DurationCase& c : cases) {
        ExpectProbe(c);
    }
}

TEST(MediaDuration, RmiUnwrapsToItsStandardMidiFile) {
    Bytes tune = MidiTune(2);
    Bytes rmi = WrapRmi(tune);
    std::optional<std::span<const uint8_t>> inner = StandardMidiData(rmi);
    ASSERT_TRUE(inner);
    EXPECT_EQ(Bytes(inner->begin(), inner->end()), tune);
    std::optional<std::span<const uint8_t>> plain = StandardMidiData(tune);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->size(), tune.size());
    EXPECT_FALSE(StandardMidiData(MakeWav(8000, 1, 8, 10)));
}

TEST(MediaDuration, Mp3LengthFromItsVbrHeaderOrItsFrames) {
    // The lengths ffprobe gives for these files: 60 frames of 576 samples at 22050 Hz, and a
    // Xing header that counts 78 frames of 1152 samples at 44100 Hz.
    Bytes cbr = ReadFile(MediaDataFile("tone-1500ms-cbr.mp3"));
    Bytes vbr = ReadFile(MediaDataFile("tone-2s-vbr.mp3"));
    Bytes halfCbr(cbr.begin(), cbr.begin() + cbr.size() / 2);
    Bytes noise(4000);
    for (size_t i = 0; i < noise.size(); ++i) {
        noise[i] = uint8_t(i * 7919 % 251);
    }
    Bytes zeros(4000, 0);
    std::vector<DurationCase> cases = {
        {"constant bitrate, ID3 tag first", cbr, MediaFormat::Mp3, 1567},
        {"Xing header", vbr, MediaFormat::Mp3, 2038},
        {"noise", noise, MediaFormat::Unknown, std::nullopt},
        {"zeros", zeros, MediaFormat::Unknown, std::nullopt},
        {"empty", {}, MediaFormat::Unknown, std::nullopt},
    };
    for (const DurationCase& c : cases) {
        ExpectProbe(c);
    }
    // A file cut in the middle plays what is left: about half.
    std::optional<uint64_t> half = Mp3DurationMs(halfCbr);
    ASSERT_TRUE(half);
    EXPECT_NEAR(double(*half), 1567 / 2.0, 60);
}

TEST(MediaDuration, VideoContainersGiveTheirLengthAndSize) {
    struct VideoCase {
        const char* file;
        MediaFormat format;
        int32_t width;
        int32_t height;
    };
    for (const VideoCase& c : {VideoCase{"red-2s.avi", MediaFormat::Avi, 160, 120},
                               VideoCase{"red-2s.mp4", MediaFormat::Mp4, 160, 120},
                               VideoCase{"red-2s.wmv", MediaFormat::Asf, 0, 0}}) {
        SCOPED_TRACE(c.file);
        MediaProbe probe = ProbeMedia(ReadFile(MediaDataFile(c.file)));
        EXPECT_EQ(probe.format, c.format);
        ASSERT_TRUE(probe.durationMs);
        EXPECT_NEAR(double(*probe.durationMs), 2000, 110);
        EXPECT_EQ(probe.videoWidth, c.width);
        EXPECT_EQ(probe.videoHeight, c.height);
        EXPECT_TRUE(IsVideoFormat(probe.format));
    }
    // An MPEG program stream states no length: the default.
    Bytes mpeg = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xF8};
    MediaProbe probe = ProbeMedia(mpeg);
    EXPECT_EQ(probe.format, MediaFormat::Mpeg);
    EXPECT_EQ(probe.durationMs, kDefaultVideoDurationMs);
}

// Every prefix of every kind of file, and copies with bytes changed through the headers: the
// reader must stay inside the bytes and end (the sanitizer build checks the first).
TEST(MediaDuration, DamagedFilesNeverReadOutsideTheirBytes) {
    std::vector<Bytes> files = {
        MakeWav(8000, 1, 8, 20),
        MidiFile(
            1, 96,
            {MidiTrack({Tempo(0, 600000), EndOfTrack(0)}),
             MidiTrack({NoteOn(0, 60), {10, {62, 1}}, {0, {0xF0, 2, 1, 0xF7}}, EndOfTrack(96)})}),
        WrapRmi(MidiTune(1)),
        ReadFile(MediaDataFile("tone-2s-vbr.mp3")),
        ReadFile(MediaDataFile("red-2s.avi")),
        ReadFile(MediaDataFile("red-2s.mp4")),
        ReadFile(MediaDataFile("red-2s.wmv")),
    };
    for (const Bytes& file : files) {
        size_t step = std::max<size_t>(1, file.size() / 400);
        for (size_t length = 0; length <= file.size(); length += step) {
            std::span<const uint8_t> prefix(file.data(), length);
            ProbeMedia(prefix);
            MidiDurationMs(prefix);
        }
        for (size_t at = 0; at < std::min<size_t>(file.size(), 200); ++at) {
            for (uint8_t value : {uint8_t(0x00), uint8_t(0x7F), uint8_t(0xFF)}) {
                Bytes changed = file;
                changed[at] = value;
                ProbeMedia(changed);
            }
        }
    }
}

}  // namespace
}  // namespace glimmerbox
