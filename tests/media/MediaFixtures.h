#pragma once
// Sound files made by the tests themselves: PCM WAV files of a known length and standard MIDI
// files assembled event by event, plus the small committed MP3 and video files.

#include <cstdint>
#include <string>
#include <vector>

#include "common/Bytes.h"

namespace glimmerbox::testing {

// A PCM WAV file of `ms` milliseconds of a quiet tone.
Bytes MakeWav(uint32_t sampleRate, uint16_t channels, uint16_t bitsPerSample, uint32_t ms);

// One event of a MIDI track: the delta time in ticks and the bytes after it.
struct MidiEvent {
    uint32_t delta = 0;
    Bytes bytes;
};

MidiEvent Tempo(uint32_t delta, uint32_t microsecondsPerQuarter);
MidiEvent EndOfTrack(uint32_t delta);
MidiEvent NoteOn(uint32_t delta, uint8_t note);
MidiEvent NoteOff(uint32_t delta, uint8_t note);

Bytes MidiTrack(const std::vector<MidiEvent>& events);
Bytes MidiFile(uint16_t format, uint16_t division, const std::vector<Bytes>& tracks);
// The same tune as a RIFF MIDI (.rmi) file, with an INFO list before its data chunk.
Bytes WrapRmi(const Bytes& midi);
// A tune of `quarters` quarter notes of middle C at 120 beats a minute (500 ms each).
Bytes MidiTune(uint32_t quarters);

// A committed file of tests/data/media.
std::string MediaDataFile(const std::string& name);

}  // namespace glimmerbox::testing
