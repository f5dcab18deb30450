#pragma once
// What the header and the tags of a Flash movie (SWF) say: the frame-size rectangle, the frame
// rate and count, and whether the movie carries a video stream. The show sizes its panel by the
// rectangle; a movie with a video stream is the only kind a media player can show, and its
// length is its frame count at its frame rate.
//
// The bytes come from outside files: every read is bounds-checked, a compressed ("CWS") movie
// is inflated only up to a cap, and damaged input gives nothing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace glimmerbox {

// Twips, as stored (20 twips to the pixel).
struct SwfRect {
    int32_t xMin = 0;
    int32_t xMax = 0;
    int32_t yMin = 0;
    int32_t yMax = 0;
};

struct SwfInfo {
    SwfRect frame;
    uint16_t frameRate = 0;  // 8.8 fixed point: frames a second times 256
    uint16_t frameCount = 0;
    bool compressed = false;
    bool hasVideo = false;  // a DefineVideoStream tag precedes the end
};

// The most bytes a compressed movie is inflated to; the rest of a larger movie is not looked at.
constexpr size_t kSwfInflateCap = 64u * 1024u * 1024u;

// The frame-size rectangle record at the start of the bytes: a 5-bit field width n, then four
// signed fields of n bits (Xmin, Xmax, Ymin, Ymax), most significant bit first.
std::optional<SwfRect> ReadSwfRect(std::span<const uint8_t> bytes);

// The whole header of an uncompressed ("FWS") or zlib-compressed ("CWS") movie; the tags are
// walked for a video stream. Nothing for any other signature or a header cut short.
std::optional<SwfInfo> ReadSwfInfo(std::span<const uint8_t> bytes,
                                   size_t inflateCap = kSwfInflateCap);

// The movie's length from its frames; nothing when the rate is 0.
std::optional<uint64_t> SwfDurationMs(const SwfInfo& info);

}  // namespace glimmerbox
