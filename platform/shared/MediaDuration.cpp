/*
 * Recognizes a media file by its leading bytes and reads its length in milliseconds, and for some
 * videos its picture size, straight from the container's headers without decoding anything.
 * ProbeMedia tries the formats in a fixed order and hands the bytes to one reader per format. WAV,
 * AVI and RMID share the RIFF chunk walker, MP4 uses the box walker, and MP3 and MIDI step through
 * frames or events. Reads are bounded by Has or by a clamped end, so a cut or damaged file gives
 * no duration, or a video's default one.
 */
#include "platform/shared/MediaDuration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/shared/SwfHeader.h"

namespace glimmerbox {

namespace {

using ByteSpan = std::span<const uint8_t>;

// Written as count <= size - offset so that a huge offset plus count cannot wrap: with size 10,
// offset 8 and count 4 the test is 4 <= 2, which is false.
bool Has(ByteSpan bytes, uint64_t offset, uint64_t count) {
    return offset <= bytes.size() && count <= bytes.size() - offset;
}

// False when the span is too short, so callers can test for a tag at any offset without a bound of
// their own.
bool TagAt(ByteSpan bytes, uint64_t offset, std::string_view tag) {
    return Has(bytes, offset, tag.size()) &&
           std::memcmp(bytes.data() + offset, tag.data(), tag.size()) == 0;
}

// Callers check the range with Has first.
uint32_t Le32(ByteSpan bytes, uint64_t offset) {
    const uint8_t* p = bytes.data() + offset;
    // The lowest byte comes first: bytes 01 02 03 04 read as 0x04030201.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t Le64(ByteSpan bytes, uint64_t offset) {
    // The low word comes first, as little-endian order requires.
    return uint64_t(Le32(bytes, offset)) | uint64_t(Le32(bytes, offset + 4)) << 32;
}

uint16_t Be16(ByteSpan bytes, uint64_t offset) {
    // The byte is promoted to int before the shift, so the high byte is kept.
    return uint16_t(bytes[offset] << 8 | bytes[offset + 1]);
}

uint32_t Be32(ByteSpan bytes, uint64_t offset) {
    const uint8_t* p = bytes.data() + offset;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

uint64_t Be64(ByteSpan bytes, uint64_t offset) {
    return uint64_t(Be32(bytes, offset)) << 32 | Be32(bytes, offset + 4);
}

// Walks the chunks of a RIFF body (id, little-endian length, data padded to even length)
// from `offset` to `end`, calling `visit(id offset, data offset, data length)` until it
// returns true. Lengths that run past the end are cut to what is there.
template <typename Visit>
bool ForEachRiffChunk(ByteSpan bytes, uint64_t offset, uint64_t end, Visit visit) {
    // Clamping end keeps every header read inside the span, whatever end the caller passes.
    end = std::min<uint64_t>(end, bytes.size());
    while (offset + 8 <= end) {
        uint64_t length = Le32(bytes, offset + 4);
        uint64_t data = offset + 8;
        // A chunk that claims more than is left is cut: a length of 1000 with 200 bytes left
        // visits 200.
        uint64_t available = std::min(length, end - data);
        if (visit(offset, data, available)) {
            return true;
        }
        // The step uses the declared length, not the cut one, plus a pad byte when it is odd: a
        // chunk at 12 with length 5 puts the next one at 12 + 8 + 5 + 1 = 26. After a cut chunk
        // the step lands past end and the loop stops.
        offset = data + length + (length & 1);
    }
    return false;
}

// ---- MP3 ----

struct Mp3Frame {
    int32_t version = 1;  // 1, 2, or 25 for MPEG 2.5
    int32_t layer = 3;
    uint32_t sampleRate = 0;
    // Bytes from this header to the next, padding included; the whole-file walk advances by it.
    uint32_t length = 0;
    // Samples one frame decodes to; multiplied by a frame count, it gives the duration.
    uint32_t samples = 0;
    // Decides how much side information comes before a VBR tag.
    bool mono = false;
};

std::optional<Mp3Frame> ParseMp3Header(ByteSpan bytes, uint64_t offset) {
    if (!Has(bytes, offset, 4)) {
        return std::nullopt;
    }
    const uint8_t* h = bytes.data() + offset;
    // Eleven sync bits must be set: the whole first byte and the top three bits of the second.
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) {
        return std::nullopt;
    }
    static constexpr std::array<std::array<uint16_t, 15>, 5> kBitrates = {{
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG 1, I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG 1, II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG 1, III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG 2, I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG 2, II+III
    }};
    static constexpr std::array<uint32_t, 3> kRates = {44100, 48000, 32000};
    Mp3Frame frame;
    int versionBits = (h[1] >> 3) & 3;
    int layerBits = (h[1] >> 1) & 3;
    int bitrateIndex = h[2] >> 4;
    int rateIndex = (h[2] >> 2) & 3;
    // Reserved values, and the free format, whose frame length no header states.
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 ||
        rateIndex == 3) {
        return std::nullopt;
    }
    // Version bits 3, 2 and 0 mean MPEG 1, 2 and 2.5; bit pattern 1 was rejected above as
    // reserved.
    frame.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    // Layer bits 3, 2 and 1 give layers I, II and III.
    frame.layer = 4 - layerBits;
    // MPEG 2 halves the rates and MPEG 2.5 quarters them, so index 0 gives 44100, 22050 or 11025
    // Hz.
    frame.sampleRate = kRates[rateIndex] / (frame.version == 1 ? 1 : frame.version == 2 ? 2 : 4);
    // Channel mode 3, in the top two bits of the fourth byte, is single channel.
    frame.mono = (h[3] >> 6) == 3;
    uint32_t padding = (h[2] >> 1) & 1;
    int table = frame.version == 1 ? frame.layer - 1 : frame.layer == 1 ? 3 : 4;
    uint32_t bitrate = kBitrates[table][bitrateIndex] * 1000u;
    if (frame.layer == 1) {
        frame.samples = 384;
        frame.length = (12 * bitrate / frame.sampleRate + padding) * 4;
    } else if (frame.layer == 2 || frame.version == 1) {
        frame.samples = 1152;
        // For example, 128 kbit/s at 44100 Hz without padding gives 144 * 128000 / 44100 = 417
        // bytes.
        frame.length = 144 * bitrate / frame.sampleRate + padding;
    } else {
        frame.samples = 576;
        // Layer III in MPEG 2 and 2.5 has half the samples, so the factor is halved as well.
        frame.length = 72 * bitrate / frame.sampleRate + padding;
    }
    // A length under 4 would let a walk that advances by it step back inside the header.
    return frame.length >= 4 ? std::optional<Mp3Frame>(frame) : std::nullopt;
}

bool SameStream(const Mp3Frame& a, const Mp3Frame& b) {
    // Bitrate and padding may change from frame to frame, so only the fields that fix the stream's
    // kind are compared.
    return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate;
}

uint64_t SkipId3v2(ByteSpan bytes) {
    uint64_t offset = 0;
    // A file may carry more than one tag; a handful is all any writer makes.
    for (int tag = 0; tag < 8 && TagAt(bytes, offset, "ID3") && Has(bytes, offset, 10); ++tag) {
        const uint8_t* h = bytes.data() + offset;
        // Size bytes carry seven bits each; a set top bit means no valid tag, and the offset stays
        // where this one starts.
        if ((h[6] | h[7] | h[8] | h[9]) & 0x80) {
            break;
        }
        // Four seven-bit bytes form a 28-bit size: 00 00 02 01 gives 2 * 128 + 1 = 257.
        uint64_t size = uint64_t(h[6]) << 21 | uint64_t(h[7]) << 14 | uint64_t(h[8]) << 7 | h[9];
        // Ten header bytes, then the body, then a ten-byte footer when flag bit 4 is set.
        offset += 10 + size + ((h[5] & 0x10) ? 10 : 0);
    }
    return offset;
}

// Where the first frame starts: a frame header followed by another of the same stream (or by
// the end of the file), so that stray sync bits in a tag or in noise are not taken for audio.
std::optional<uint64_t> FindFirstMp3Frame(ByteSpan bytes, uint64_t from) {
    constexpr uint64_t kSearchWindow = 64 * 1024;
    // The search looks at most 64 KiB past the tags, so a file with no audio is turned down
    // without a scan of all of it.
    uint64_t last = std::min<uint64_t>(bytes.size(), from + kSearchWindow);
    for (uint64_t offset = from; offset + 4 <= last; ++offset) {
        std::optional<Mp3Frame> frame = ParseMp3Header(bytes, offset);
        if (!frame) {
            continue;
        }
        uint64_t next = offset + frame->length;
        // A frame that ends exactly at the end of the file has no follower to check, so it is
        // accepted.
        if (next == bytes.size()) {
            return offset;
        }
        // ParseMp3Header checks its own bounds, so a next offset beyond the span simply fails.
        std::optional<Mp3Frame> following = ParseMp3Header(bytes, next);
        if (following && SameStream(*frame, *following)) {
            return offset;
        }
    }
    return std::nullopt;
}

uint64_t SamplesToMs(uint64_t samples, uint32_t rate) {
    // Rounded to the nearest millisecond: 1152 samples at 44100 Hz give (1152000 + 22050) / 44100
    // = 26 ms. A rate of 0 gives 0 instead of a division by zero.
    return rate == 0 ? 0 : (samples * 1000 + rate / 2) / rate;
}

// ---- MIDI ----

// A variable-length quantity of at most four bytes; nothing when it runs off the end.
std::optional<uint32_t> ReadVarLen(ByteSpan bytes, uint64_t& offset, uint64_t end) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        if (offset >= end) {
            return std::nullopt;
        }
        uint8_t byte = bytes[offset++];
        // Seven bits per byte, most significant first, and a clear top bit ends the quantity: 81
        // 00 reads as 128.
        value = value << 7 | (byte & 0x7F);
        if ((byte & 0x80) == 0) {
            return value;
        }
    }
    // A fourth byte that still has its top bit set makes the quantity invalid.
    return std::nullopt;
}

struct TempoChange {
    uint64_t tick = 0;
    // The default of 120 beats per minute holds until a tempo event says otherwise.
    uint32_t microsecondsPerQuarter = 500000;
};

// No real tune comes near this many ticks; stopping here keeps the sums far from overflow.
constexpr uint64_t kMaxTicks = uint64_t(1) << 36;

// The tick of a track's last event; tempo changes are appended to `tempos`. A damaged track
// ends where the damage starts.
uint64_t ReadTrack(ByteSpan bytes, uint64_t offset, uint64_t end,
                   std::vector<TempoChange>& tempos) {
    uint64_t tick = 0;
    // The last channel status byte, reused by events that leave it out; 0 when there is none to
    // reuse.
    uint8_t running = 0;
    while (offset < end) {
        std::optional<uint32_t> delta = ReadVarLen(bytes, offset, end);
        // A delta with nothing after it ends the track, and so does a delta that would carry it
        // past kMaxTicks.
        if (!delta || offset >= end || tick + *delta > kMaxTicks) {
            break;
        }
        tick += *delta;
        uint8_t status = bytes[offset];
        // A set top bit is a new status byte, consumed here; a data byte instead reuses the
        // running status and stays in place as the first data byte.
        if (status & 0x80) {
            ++offset;
            if (status < 0xF0) {
                running = status;
            } else {
                running = 0;  // system messages cancel the running status
            }
        } else if (running != 0) {
            status = running;
        } else {
            // A data byte with no running status to reuse is taken as damage.
            break;
        }
        if (status == 0xFF) {
            if (offset >= end) {
                break;
            }
            uint8_t type = bytes[offset++];
            std::optional<uint32_t> length = ReadVarLen(bytes, offset, end);
            if (!length) {
                break;
            }
            // Set Tempo holds three big-endian bytes of microseconds per quarter note; both the
            // span's bound and the track's are checked.
            if (type == 0x51 && *length >= 3 && Has(bytes, offset, 3) && offset + 3 <= end) {
                uint32_t tempo = uint32_t(bytes[offset]) << 16 | uint32_t(bytes[offset + 1]) << 8 |
                                 bytes[offset + 2];
                tempos.push_back({tick, tempo});
            }
            // End of Track stops the read at once; anything after it in the chunk is ignored.
            if (type == 0x2F) {
                return tick;
            }
            // A length that runs past end leaves offset beyond it, and the loop condition then
            // ends the track.
            offset += *length;
        } else if (status == 0xF0 || status == 0xF7) {
            std::optional<uint32_t> length = ReadVarLen(bytes, offset, end);
            if (!length) {
                break;
            }
            offset += *length;
        } else if (status >= 0xF0) {
            break;  // real-time and common messages have no place in a file
        } else {
            uint8_t kind = status & 0xF0;
            // Program change and channel pressure take one data byte; every other channel message
            // takes two.
            offset += (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
        }
    }
    // A chunk that ends without End of Track still gives the last tick read.
    return tick;
}

// Microseconds from tick 0 to `tick` through tempo changes sorted by tick.
double TicksToMicroseconds(uint64_t tick, const std::vector<TempoChange>& tempos,
                           uint32_t ticksPerQuarter) {
    double microseconds = 0;
    uint64_t at = 0;
    uint32_t tempo = 500000;
    for (const TempoChange& change : tempos) {
        // A change at or after the target tick does not affect the time up to it; because the list
        // is sorted, the walk can stop at the first such change.
        if (change.tick >= tick) {
            break;
        }
        // Each segment is its ticks times the tempo in force over it: 960 ticks at 480 per quarter
        // and 500000 µs make 1000000 µs.
        microseconds += double(change.tick - at) * tempo / ticksPerQuarter;
        at = change.tick;
        tempo = change.microsecondsPerQuarter;
    }
    return microseconds + double(tick - at) * tempo / ticksPerQuarter;
}

// ---- videos ----

std::optional<uint64_t> AviDuration(ByteSpan bytes, MediaProbe& probe) {
    std::optional<uint64_t> duration;
    // The main header sits in the LIST chunk of type hdrl; that type fills its first four data
    // bytes, so the sub-chunks start at data + 4.
    ForEachRiffChunk(bytes, 12, bytes.size(), [&](uint64_t id, uint64_t data, uint64_t length) {
        if (!TagAt(bytes, id, "LIST") || !TagAt(bytes, data, "hdrl")) {
            return false;
        }
        ForEachRiffChunk(bytes, data + 4, data + length,
                         [&](uint64_t subId, uint64_t subData, uint64_t subLength) {
                             // The body must reach the height field at 36, hence at least 40
                             // bytes.
                             if (!TagAt(bytes, subId, "avih") || subLength < 40) {
                                 return false;
                             }
                             // Microseconds per frame sit at offset 0, the total frame count at
                             // 16.
                             uint64_t perFrame = Le32(bytes, subData);
                             uint64_t frames = Le32(bytes, subData + 16);
                             // Masked to 16 bits, so a huge value cannot turn negative in int32_t.
                             probe.videoWidth = int32_t(Le32(bytes, subData + 32) & 0xFFFF);
                             probe.videoHeight = int32_t(Le32(bytes, subData + 36) & 0xFFFF);
                             if (perFrame > 0 && frames > 0) {
                                 // Microseconds to rounded milliseconds: 40000 µs per frame times
                                 // 250 frames is 10000 ms.
                                 duration = (perFrame * frames + 500) / 1000;
                             }
                             // Returning true stops at the first avih, and the outer true stops at
                             // the first hdrl list even when it holds none.
                             return true;
                         });
        return true;
    });
    return duration;
}

// Walks the boxes of an ISO media file between `offset` and `end`, calling
// `visit(type offset, body offset, body length)` until it returns true.
template <typename Visit>
bool ForEachBox(ByteSpan bytes, uint64_t offset, uint64_t end, Visit visit) {
    end = std::min<uint64_t>(end, bytes.size());
    while (offset + 8 <= end) {
        uint64_t size = Be32(bytes, offset);
        uint64_t header = 8;
        // A size of 1 puts a 64-bit size after the type, which makes the header 16 bytes.
        if (size == 1) {
            if (offset + 16 > end) {
                return false;
            }
            size = Be64(bytes, offset + 8);
            header = 16;
        } else if (size == 0) {
            size = end - offset;
        }
        // A size smaller than its header or larger than what is left is cut to what is left, so
        // each step advances by at least the header.
        if (size < header || size > end - offset) {
            size = end - offset;  // a box cut short: what is there is all there is
            if (size < header) {
                return false;
            }
        }
        // The visitor gets the offset of the type, four bytes into the box, not the box's start.
        if (visit(offset + 4, offset + header, size - header)) {
            return true;
        }
        offset += size;
    }
    return false;
}

std::optional<uint64_t> Mp4Duration(ByteSpan bytes, MediaProbe& probe) {
    std::optional<uint64_t> duration;
    // Only tkhd boxes directly inside the trak are read, and the walk stops at the first one.
    auto readTrack = [&](uint64_t, uint64_t body, uint64_t length) {
        return ForEachBox(bytes, body, body + length, [&](uint64_t type, uint64_t box, uint64_t) {
            if (!TagAt(bytes, type, "tkhd") || !Has(bytes, box, 1)) {
                return false;
            }
            // Version 1 widens three time fields to 64 bits, which moves width and height from 76
            // to 88 bytes into the body.
            uint64_t widthAt = bytes[box] == 1 ? box + 88 : box + 76;
            if (Has(bytes, widthAt, 8)) {
                // Width and height are 16.16 fixed point; the shift keeps the whole part.
                uint32_t width = Be32(bytes, widthAt) >> 16;
                uint32_t height = Be32(bytes, widthAt + 4) >> 16;
                // The first track with a nonzero size wins, so an earlier track of size 0 does not
                // block the video's.
                if (width > 0 && height > 0 && probe.videoWidth == 0) {
                    probe.videoWidth = int32_t(width);
                    probe.videoHeight = int32_t(height);
                }
            }
            return true;
        });
    };
    // Only the first moov at the top level is read.
    ForEachBox(bytes, 0, bytes.size(), [&](uint64_t type, uint64_t body, uint64_t length) {
        if (!TagAt(bytes, type, "moov")) {
            return false;
        }
        ForEachBox(bytes, body, body + length, [&](uint64_t inner, uint64_t box, uint64_t size) {
            if (TagAt(bytes, inner, "trak")) {
                readTrack(inner, box, size);
            } else if (TagAt(bytes, inner, "mvhd") && Has(bytes, box, 1)) {
                bool wide = bytes[box] == 1;
                // The time scale follows the version, the flags and two times of 4 or 8 bytes
                // each: 4 + 8 = 12, or 4 + 16 = 20.
                uint64_t scaleAt = box + (wide ? 20 : 12);
                if (Has(bytes, scaleAt, wide ? 12 : 8)) {
                    uint64_t scale = Be32(bytes, scaleAt);
                    uint64_t units = wide ? Be64(bytes, scaleAt + 4) : Be32(bytes, scaleAt + 4);
                    // A duration of all ones means unknown, and no duration is given.
                    if (scale > 0 && units != ~uint64_t(0) && units != 0xFFFFFFFF) {
                        // A length from a hostile header can exceed any real one; keep the
                        // conversion within the type.
                        duration = uint64_t(std::min(double(units) * 1000.0 / double(scale) + 0.5,
                                                     1e15));
                    }
                }
            }
            // Returning false keeps the walk over moov going, so every trak and the mvhd are seen,
            // in whatever order they come.
            return false;
        });
        // The first moov ends the top-level walk whether or not it gave a duration.
        return true;
    });
    return duration;
}

constexpr std::array<uint8_t, 16> kAsfHeaderGuid = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                                    0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr std::array<uint8_t, 16> kAsfFilePropertiesGuid = {
    0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11, 0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};

// A GUID is compared as its sixteen raw bytes, after the bound is checked.
bool GuidAt(ByteSpan bytes, uint64_t offset, const std::array<uint8_t, 16>& guid) {
    return Has(bytes, offset, 16) && std::memcmp(bytes.data() + offset, guid.data(), 16) == 0;
}

std::optional<uint64_t> AsfDuration(ByteSpan bytes) {
    if (!Has(bytes, 0, 30)) {
        return std::nullopt;
    }
    // The header object's 64-bit size at 16 bounds the walk over its child objects, which start at
    // 30.
    uint64_t end = std::min<uint64_t>(Le64(bytes, 16), bytes.size());
    uint64_t offset = 30;
    while (offset + 24 <= end) {
        // Each object starts with a 16-byte GUID and a 64-bit size, 24 bytes in all.
        uint64_t size = Le64(bytes, offset + 16);
        if (GuidAt(bytes, offset, kAsfFilePropertiesGuid) && Has(bytes, offset, 88)) {
            // Play duration in 100 ns units, which includes the preroll given in ms.
            uint64_t play = Le64(bytes, offset + 64) / 10000;
            // The preroll at 80 is already in milliseconds: a play duration of 100000000 units is
            // 10000 ms, and less a 3000 ms preroll that leaves 7000.
            uint64_t preroll = Le64(bytes, offset + 80);
            // A play duration no longer than the preroll gives none, and the caller uses the
            // default.
            return play > preroll ? std::optional<uint64_t>(play - preroll) : std::nullopt;
        }
        // A size too small to get past the object header, or one running past the header object's
        // end, stops the walk.
        if (size < 24 || size > end - offset) {
            break;
        }
        offset += size;
    }
    return std::nullopt;
}

bool IsMp4(ByteSpan bytes) {
    // MP4 has no fixed magic number, so a first box whose type at offset 4 is one of these is
    // taken as the sign.
    for (std::string_view type : {"ftyp", "moov", "mdat", "free", "wide", "skip"}) {
        if (TagAt(bytes, 4, type)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<uint64_t> WavDurationMs(ByteSpan bytes) {
    if (!TagAt(bytes, 0, "RIFF") || !TagAt(bytes, 8, "WAVE")) {
        return std::nullopt;
    }
    uint64_t byteRate = 0;
    std::optional<uint64_t> duration;
    ForEachRiffChunk(bytes, 12, bytes.size(), [&](uint64_t id, uint64_t data, uint64_t length) {
        if (TagAt(bytes, id, "fmt ") && length >= 16) {
            // The average bytes per second sit 8 bytes into the fmt chunk.
            byteRate = Le32(bytes, data + 8);
        } else if (TagAt(bytes, id, "data")) {
            // A data chunk whose length runs past the file (a recording cut short, or one
            // written as a stream) plays what is there.
            if (byteRate > 0) {
                // Rounded to the nearest millisecond: 441000 bytes at 176400 per second give
                // (441000000 + 88200) / 176400 = 2500 ms.
                duration = (length * 1000 + byteRate / 2) / byteRate;
            }
            // The walk stops at the first data chunk, so a data chunk that comes before any fmt
            // chunk gives no duration.
            return true;
        }
        return false;
    });
    return duration;
}

std::optional<uint64_t> Mp3DurationMs(ByteSpan bytes) {
    std::optional<uint64_t> first = FindFirstMp3Frame(bytes, SkipId3v2(bytes));
    if (!first) {
        return std::nullopt;
    }
    // The search has already parsed this header, so it is known to succeed.
    Mp3Frame frame = *ParseMp3Header(bytes, *first);
    // A VBR header in the first frame counts the frames for us: the Xing (or "Info") tag
    // after the side information, or the VBRI tag 32 bytes in.
    uint64_t sideInfo = frame.version == 1 ? (frame.mono ? 17 : 32) : (frame.mono ? 9 : 17);
    uint64_t xing = *first + 4 + sideInfo;
    // Bit 0 of the flags word says a frame count follows at xing + 8; a count of zero is ignored.
    if ((TagAt(bytes, xing, "Xing") || TagAt(bytes, xing, "Info")) && Has(bytes, xing, 12) &&
        (Be32(bytes, xing + 4) & 1) && Be32(bytes, xing + 8) > 0) {
        // 1000 frames of 1152 samples at 44100 Hz give 26122 ms.
        return SamplesToMs(uint64_t(Be32(bytes, xing + 8)) * frame.samples, frame.sampleRate);
    }
    uint64_t vbri = *first + 4 + 32;
    // The VBRI frame count sits 14 bytes past its tag.
    if (TagAt(bytes, vbri, "VBRI") && Has(bytes, vbri, 18) && Be32(bytes, vbri + 14) > 0) {
        return SamplesToMs(uint64_t(Be32(bytes, vbri + 14)) * frame.samples, frame.sampleRate);
    }
    // Otherwise every frame is counted, up to the first that does not follow on (a trailing
    // tag, or damage).
    uint64_t frames = 0;
    uint64_t offset = *first;
    // The count starts again at the first frame, so that frame is counted too.
    while (std::optional<Mp3Frame> next = ParseMp3Header(bytes, offset)) {
        // A frame that would run past the end of the span is not counted.
        if (!SameStream(frame, *next) || !Has(bytes, offset, next->length)) {
            break;
        }
        ++frames;
        offset += next->length;
    }
    if (frames == 0) {
        return std::nullopt;
    }
    return SamplesToMs(frames * frame.samples, frame.sampleRate);
}

std::optional<std::span<const uint8_t>> StandardMidiData(ByteSpan bytes) {
    // A bare standard MIDI file is used whole.
    if (TagAt(bytes, 0, "MThd")) {
        return bytes;
    }
    if (!TagAt(bytes, 0, "RIFF") || !TagAt(bytes, 8, "RMID")) {
        return std::nullopt;
    }
    std::optional<ByteSpan> data;
    // In an RMID file the MIDI data is the body of the first data chunk, cut to what the file
    // holds.
    ForEachRiffChunk(bytes, 12, bytes.size(), [&](uint64_t id, uint64_t body, uint64_t length) {
        if (!TagAt(bytes, id, "data")) {
            return false;
        }
        // A data chunk that does not begin with MThd gives nothing, but the walk still stops.
        if (TagAt(bytes, body, "MThd")) {
            data = bytes.subspan(body, length);
        }
        return true;
    });
    return data;
}

std::optional<uint64_t> MidiDurationMs(ByteSpan file) {
    std::optional<ByteSpan> found = StandardMidiData(file);
    // Fourteen bytes are needed to reach the division field.
    if (!found || !Has(*found, 0, 14)) {
        return std::nullopt;
    }
    ByteSpan bytes = *found;
    uint64_t headerLength = Be32(bytes, 4);
    // The header length counts from byte 8, and the three fields need at least 6 bytes.
    if (headerLength < 6) {
        return std::nullopt;
    }
    uint16_t format = Be16(bytes, 8);
    uint16_t trackCount = Be16(bytes, 10);
    uint16_t division = Be16(bytes, 12);

    std::vector<TempoChange> tempos;
    std::vector<uint64_t> trackEnds;
    std::vector<std::vector<TempoChange>> trackTempos;
    // Track chunks start after the header's declared length, so a longer header is skipped.
    uint64_t offset = 8 + headerLength;
    // Reading stops after trackCount track chunks, or when no chunk header fits in what is left.
    while (trackEnds.size() < trackCount && offset + 8 <= bytes.size()) {
        uint64_t length = Be32(bytes, offset + 4);
        uint64_t body = offset + 8;
        // A track cut short is read up to the end of the span.
        uint64_t end = std::min<uint64_t>(body + length, bytes.size());
        if (TagAt(bytes, offset, "MTrk")) {
            std::vector<TempoChange> own;
            trackEnds.push_back(ReadTrack(bytes, body, end, own));
            // Formats 0 and 1 share one tempo map across all tracks; format 2 keeps each track's
            // own.
            tempos.insert(tempos.end(), own.begin(), own.end());
            trackTempos.push_back(std::move(own));
        }
        offset = body + length;  // chunks of other kinds are skipped, as the format asks
    }
    if (trackEnds.empty()) {
        return std::nullopt;
    }

    double microseconds = 0;
    // A set top bit means SMPTE timing instead of ticks per quarter note.
    if (division & 0x8000) {
        // SMPTE time: frames per second (negative, 29 meaning 29.97) and ticks per frame.
        int frames = -int(int8_t(division >> 8));
        int perFrame = division & 0xFF;
        if (frames <= 0 || perFrame == 0) {
            return std::nullopt;
        }
        // Ticks per second: 25 frames of 40 ticks make 1000, so one tick is a millisecond.
        double rate = (frames == 29 ? 29.97 : double(frames)) * perFrame;
        uint64_t last = 0;
        for (size_t i = 0; i < trackEnds.size(); ++i) {
            // Format 2 tracks play one after another, so their lengths add; otherwise they play
            // together and the longest counts.
            last = format == 2 ? last + trackEnds[i] : std::max(last, trackEnds[i]);
        }
        // SMPTE timing ignores tempo events.
        microseconds = double(last) * 1e6 / rate;
    } else {
        uint32_t perQuarter = division;
        if (perQuarter == 0) {
            return std::nullopt;
        }
        if (format == 2) {
            // Independent sequences, one after the other, each with its own tempo map.
            for (size_t i = 0; i < trackEnds.size(); ++i) {
                // A stable sort keeps the file's order at equal ticks, so of two changes at one
                // tick the later one takes effect.
                std::stable_sort(
                    trackTempos[i].begin(), trackTempos[i].end(),
                    [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
                microseconds += TicksToMicroseconds(trackEnds[i], trackTempos[i], perQuarter);
            }
        } else {
            // The merged map is sorted stably, so at equal ticks the change from the track read
            // later takes effect.
            std::stable_sort(
                tempos.begin(), tempos.end(),
                [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
            // All tracks play together, so the longest one sets the end.
            uint64_t last = *std::max_element(trackEnds.begin(), trackEnds.end());
            microseconds = TicksToMicroseconds(last, tempos, perQuarter);
        }
    }
    return uint64_t(std::llround(microseconds / 1000.0));
}

bool IsVideoFormat(MediaFormat format) {
    return format == MediaFormat::Avi || format == MediaFormat::Mp4 || format == MediaFormat::Asf ||
           format == MediaFormat::Mpeg || format == MediaFormat::Swf;
}

MediaProbe ProbeMedia(ByteSpan bytes) {
    MediaProbe probe;
    // The RIFF forms are told apart by the type at 8, and MP3, which has only sync bits to go on,
    // is tried last.
    if (TagAt(bytes, 0, "RIFF") && TagAt(bytes, 8, "WAVE")) {
        probe.format = MediaFormat::Wav;
        probe.durationMs = WavDurationMs(bytes);
    } else if (TagAt(bytes, 0, "MThd") || (TagAt(bytes, 0, "RIFF") && TagAt(bytes, 8, "RMID"))) {
        probe.format = MediaFormat::Midi;
        probe.durationMs = MidiDurationMs(bytes);
    } else if (TagAt(bytes, 0, "RIFF") && TagAt(bytes, 8, "AVI ")) {
        probe.format = MediaFormat::Avi;
        // These video readers fall back to kDefaultVideoDurationMs when the header gives no
        // length.
        probe.durationMs = AviDuration(bytes, probe).value_or(kDefaultVideoDurationMs);
    } else if (GuidAt(bytes, 0, kAsfHeaderGuid)) {
        probe.format = MediaFormat::Asf;
        probe.durationMs = AsfDuration(bytes).value_or(kDefaultVideoDurationMs);
    } else if (IsMp4(bytes)) {
        probe.format = MediaFormat::Mp4;
        probe.durationMs = Mp4Duration(bytes, probe).value_or(kDefaultVideoDurationMs);
    } else if (Has(bytes, 0, 4) && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 &&
               (bytes[3] == 0xBA || bytes[3] == 0xB3)) {
        // These start codes give no length, so the default is used.
        probe.format = MediaFormat::Mpeg;
        probe.durationMs = kDefaultVideoDurationMs;
    } else if (std::optional<SwfInfo> swf = ReadSwfInfo(bytes)) {
        // A movie of vector frames alone is nothing a media player can show.
        if (swf->hasVideo) {
            probe.format = MediaFormat::Swf;
            probe.durationMs = SwfDurationMs(*swf);
            // The frame rectangle is in twips, 20 to a pixel; a rectangle whose minimum is above
            // its maximum gives 0.
            probe.videoWidth = std::max(0, (swf->frame.xMax - swf->frame.xMin) / 20);
            probe.videoHeight = std::max(0, (swf->frame.yMax - swf->frame.yMin) / 20);
        }
    } else if (std::optional<uint64_t> mp3 = Mp3DurationMs(bytes)) {
        // Only bytes in which a run of MP3 frames is found count as MP3; anything else comes back
        // with the probe's default values.
        probe.format = MediaFormat::Mp3;
        probe.durationMs = mp3;
    }
    return probe;
}

}  // namespace glimmerbox
