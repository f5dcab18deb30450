// Feeds arbitrary bytes to the header reader that gives the kind and length of sound and video
// files (WAV, MP3, MIDI and RMI, AVI, MP4, ASF): the files come from packages and from the
// user's own playlist. Nothing may crash, hang or read out of bounds.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/shared/MediaDuration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace glimmerbox;
    std::span<const uint8_t> bytes(data, size);
    ProbeMedia(bytes);
    // Each reader on its own too, so that every one sees every input whatever its signature.
    WavDurationMs(bytes);
    Mp3DurationMs(bytes);
    MidiDurationMs(bytes);
    StandardMidiData(bytes);
    return 0;
}
