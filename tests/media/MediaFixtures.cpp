/*
 * Builds media files in memory for the player tests, so each test knows exactly how long its sound
 * lasts. MakeWav writes one PCM RIFF file with a sine tone. The MIDI side is built in three
 * layers: the event helpers give delta-and-bytes pairs, MidiTrack encodes them into one MTrk
 * chunk, and MidiFile puts an MThd header before one or more finished tracks. WrapRmi and MidiTune
 * both build on MidiFile. The anonymous helpers append raw bytes in the byte order each format
 * needs: little-endian for RIFF and big-endian for MIDI.
 */
#include "tests/media/MediaFixtures.h"

#include <cmath>

namespace glimmerbox::testing {

namespace {

void Append(Bytes& out, const std::string& tag) {
    out.insert(out.end(), tag.begin(), tag.end());
}

// Writes the low `bytes` bytes of value, least significant first. For example, value 16 with 4
// bytes gives 10 00 00 00.
void AppendLe(Bytes& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(uint8_t(value >> (8 * i)));
    }
}

// Writes the low `bytes` bytes, most significant first, as MIDI chunk headers need. For example, 6
// with 4 bytes gives 00 00 00 06.
void AppendBe(Bytes& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(uint8_t(value >> (8 * i)));
    }
}

// Encodes a MIDI variable-length number: 7-bit groups, most significant first, with the high bit
// set on every group but the last. Five groups cover all 32 bits. For example, 480 splits into
// groups 0x60 and 0x03 and is written as 83 60.
void AppendVarLen(Bytes& out, uint32_t value) {
    uint8_t groups[5];
    int count = 0;
    do {
        groups[count++] = value & 0x7F;
        value >>= 7;
    } while (value != 0);
    while (count-- > 0) {
        out.push_back(uint8_t(groups[count] | (count > 0 ? 0x80 : 0)));
    }
}

}  // namespace

Bytes MakeWav(uint32_t sampleRate, uint16_t channels, uint16_t bitsPerSample, uint32_t ms) {
    uint32_t blockAlign = channels * bitsPerSample / 8;
    // The 64-bit product keeps rate times ms from overflowing on long sounds. For example, 44100
    // Hz for 1000 ms gives 44100 frames; at 2 channels and 16 bits, blockAlign is 4 and dataSize
    // is 176400.
    uint32_t frames = uint32_t(uint64_t(sampleRate) * ms / 1000);
    uint32_t dataSize = frames * blockAlign;
    Bytes out;
    Append(out, "RIFF");
    // The 36 counts "WAVE" (4 bytes), the fmt chunk with its header (8 + 16) and the data chunk
    // header (8).
    AppendLe(out, 36 + dataSize, 4);
    Append(out, "WAVE");
    Append(out, "fmt ");
    AppendLe(out, 16, 4);
    AppendLe(out, 1, 2);  // PCM
    AppendLe(out, channels, 2);
    AppendLe(out, sampleRate, 4);
    AppendLe(out, sampleRate * blockAlign, 4);
    AppendLe(out, blockAlign, 2);
    AppendLe(out, bitsPerSample, 2);
    Append(out, "data");
    AppendLe(out, dataSize, 4);
    for (uint32_t frame = 0; frame < frames; ++frame) {
        // A 440 Hz sine at a fifth of full scale, so the tone is quiet.
        double wave = 0.2 * std::sin(2 * M_PI * 440.0 * frame / sampleRate);
        for (uint16_t channel = 0; channel < channels; ++channel) {
            if (bitsPerSample == 8) {
                // 8-bit PCM is unsigned around 128, while 16-bit PCM is signed, which is why the
                // two branches differ.
                out.push_back(uint8_t(128 + wave * 127));
            } else {
                AppendLe(out, uint16_t(int16_t(wave * 32767)), 2);
            }
        }
    }
    return out;
}

// Meta event FF 51 with three data bytes holding the tempo big-endian. For example, 500000 µs per
// quarter note is 120 beats a minute.
MidiEvent Tempo(uint32_t delta, uint32_t microsecondsPerQuarter) {
    return {delta,
            {0xFF, 0x51, 0x03, uint8_t(microsecondsPerQuarter >> 16),
             uint8_t(microsecondsPerQuarter >> 8), uint8_t(microsecondsPerQuarter)}};
}

MidiEvent EndOfTrack(uint32_t delta) {
    return {delta, {0xFF, 0x2F, 0x00}};
}

MidiEvent NoteOn(uint32_t delta, uint8_t note) {
    return {delta, {0x90, note, 100}};
}

MidiEvent NoteOff(uint32_t delta, uint8_t note) {
    return {delta, {0x80, note, 0}};
}

// Each event becomes its variable-length delta followed by its bytes. The chunk length is only
// known after the whole body is encoded.
Bytes MidiTrack(const std::vector<MidiEvent>& events) {
    Bytes body;
    for (const MidiEvent& event : events) {
        AppendVarLen(body, event.delta);
        body.insert(body.end(), event.bytes.begin(), event.bytes.end());
    }
    Bytes out;
    Append(out, "MTrk");
    AppendBe(out, uint32_t(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The header length is always 6. The track count comes from the vector, and division is ticks per
// quarter note.
Bytes MidiFile(uint16_t format, uint16_t division, const std::vector<Bytes>& tracks) {
    Bytes out;
    Append(out, "MThd");
    AppendBe(out, 6, 4);
    AppendBe(out, format, 2);
    AppendBe(out, uint16_t(tracks.size()), 2);
    AppendBe(out, division, 2);
    for (const Bytes& track : tracks) {
        out.insert(out.end(), track.begin(), track.end());
    }
    return out;
}

Bytes WrapRmi(const Bytes& midi) {
    Bytes body;
    Append(body, "RMID");
    Append(body, "LIST");
    // The INFO list holds "INFO" + "INAM" + a 4-byte size + 'x', which is 13 bytes. The zero byte
    // after it is the RIFF pad that evens out an odd chunk.
    AppendLe(body, 13, 4);  // odd: a pad byte follows
    Append(body, "INFOINAM");
    AppendLe(body, 1, 4);
    body.push_back('x');
    body.push_back(0);
    Append(body, "data");
    AppendLe(body, uint32_t(midi.size()), 4);
    body.insert(body.end(), midi.begin(), midi.end());
    // An odd-sized data chunk also gets a pad byte, and that byte is counted in the RIFF size.
    if (midi.size() % 2 != 0) {
        body.push_back(0);
    }
    Bytes out;
    Append(out, "RIFF");
    AppendLe(out, uint32_t(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes MidiTune(uint32_t quarters) {
    // A tempo of 120 beats a minute and a program change to program 0 on channel 0 come before the
    // notes.
    std::vector<MidiEvent> events = {Tempo(0, 500000), {0, {0xC0, 0}}};
    for (uint32_t i = 0; i < quarters; ++i) {
        events.push_back(NoteOn(0, uint8_t(60 + (i % 12))));
        // 400 ticks of note plus the 80-tick volume event give 480 ticks, one quarter at division
        // 480. The notes step up from 60 and wrap every 12. For example, 4 quarters are 1920
        // ticks, or 2000 ms.
        events.push_back(NoteOff(400, uint8_t(60 + (i % 12))));
        events.push_back({80, {0xB0, 7, 100}});  // a volume change fills the quarter
    }
    events.push_back(EndOfTrack(0));
    return MidiFile(0, 480, {MidiTrack(events)});
}

std::string MediaDataFile(const std::string& name) {
    return std::string(GLIMMERBOX_MEDIA_DATA_DIR) + "/" + name;
}

}  // namespace glimmerbox::testing
