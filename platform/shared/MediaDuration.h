#pragma once
// The kind and the playing length of a sound or video file, read from its headers alone: the
// headless players end a file after this length on virtual time, and the real players use the
// MIDI helpers. The bytes come from outside files, so every read is bounds-checked and every
// loop is bounded by the input's size; damaged input gives an unknown kind or length.
//
// The kind comes from the content, not from the file name: a file named ".MP3" that holds a
// WAV is a WAV, as the players see it.

#include <cstdint>
#include <optional>
#include <span>

namespace glimmerbox {

// Swf: a Flash movie that carries a video stream, which a media player shows as a video.
enum class MediaFormat { Unknown, Wav, Mp3, Midi, Avi, Mp4, Asf, Mpeg, Swf };

// Videos whose container has no length field (MPEG program streams), or whose length field
// cannot be read, are taken to last this long.
constexpr uint64_t kDefaultVideoDurationMs = 10000;

struct MediaProbe {
    MediaFormat format = MediaFormat::Unknown;
    // Nothing when the file cannot be played: an unknown kind, or a sound whose headers are
    // damaged.
    std::optional<uint64_t> durationMs;
    // The picture size, where the container states it (AVI, MP4 and SWF).
    int32_t videoWidth = 0;
    int32_t videoHeight = 0;
};

MediaProbe ProbeMedia(std::span<const uint8_t> bytes);

bool IsVideoFormat(MediaFormat format);

// The standard MIDI file inside a file: the "data" chunk of a RIFF MIDI (.rmi) file, the bytes
// themselves for a plain one, nothing for anything else.
std::optional<std::span<const uint8_t>> StandardMidiData(std::span<const uint8_t> bytes);

// Per kind, for tests and tools; each is nothing when the bytes are not of that kind or are
// damaged.
std::optional<uint64_t> WavDurationMs(std::span<const uint8_t> bytes);
std::optional<uint64_t> Mp3DurationMs(std::span<const uint8_t> bytes);
// A standard MIDI file or an RMI file: the time of its last event (the end-of-track markers
// included) through its tempo map.
std::optional<uint64_t> MidiDurationMs(std::span<const uint8_t> bytes);

}  // namespace glimmerbox
