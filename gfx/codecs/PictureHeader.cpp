/*
 * Reads a picture's width and height straight from its header bytes, without decoding it.
 * ReadPictureHeader first requires the data's signature to match the requested format, then hands
 * the data to one of four small parsers, and sends Unknown to stb::Info. Each parser checks that
 * the bytes it reads are present and passes its numbers through Sized, which turns a size that is
 * not positive or does not fit in int32 into nothing.
 */
#include "gfx/codecs/PictureHeader.h"

#include <cstdlib>

#include "gfx/codecs/StbImage.h"

namespace glimmerbox {

namespace {

// Unsigned big- and little-endian field readers; each caller has already checked that the bytes
// they touch lie inside d.
uint32_t BigEndian16(std::span<const uint8_t> d, size_t at) {
    return uint32_t(d[at]) << 8 | d[at + 1];
}
uint32_t BigEndian32(std::span<const uint8_t> d, size_t at) {
    return BigEndian16(d, at) << 16 | BigEndian16(d, at + 2);
}
uint32_t LittleEndian16(std::span<const uint8_t> d, size_t at) {
    return d[at] | uint32_t(d[at + 1]) << 8;
}
uint32_t LittleEndian32(std::span<const uint8_t> d, size_t at) {
    return LittleEndian16(d, at) | LittleEndian16(d, at + 2) << 16;
}

// Takes 64-bit sizes so that a PNG field above INT32_MAX and a negative BMP width are both
// rejected here rather than wrapped first.
std::optional<PictureHeaderInfo> Sized(int64_t width, int64_t height, bool progressive = false) {
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) {
        return std::nullopt;
    }
    return PictureHeaderInfo{{int32_t(width), int32_t(height)}, progressive};
}

std::optional<PictureHeaderInfo> PngHeader(std::span<const uint8_t> d) {
    // Signature (8), then the IHDR chunk: length (4), type (4), width (4), height (4).
    if (d.size() < 24 || d[12] != 'I' || d[13] != 'H' || d[14] != 'D' || d[15] != 'R') {
        return std::nullopt;
    }
    return Sized(BigEndian32(d, 16), BigEndian32(d, 20));
}

std::optional<PictureHeaderInfo> GifHeader(std::span<const uint8_t> d) {
    if (d.size() < 10) {
        return std::nullopt;
    }
    // The logical screen's width and height follow the six signature bytes, least significant byte
    // first.
    return Sized(LittleEndian16(d, 6), LittleEndian16(d, 8));
}

std::optional<PictureHeaderInfo> BmpHeader(std::span<const uint8_t> d) {
    if (d.size() < 26) {
        return std::nullopt;
    }
    // The info header's own size, just after the 14-byte file header, tells which layout follows.
    uint32_t infoSize = LittleEndian32(d, 14);
    if (infoSize == 12) {  // the old OS/2 header with 16-bit sizes
        return Sized(LittleEndian16(d, 18), LittleEndian16(d, 20));
    }
    // A negative height is a picture stored top row first.
    int32_t height = int32_t(LittleEndian32(d, 22));
    // Widening before llabs keeps the most negative height representable; a field of -256 gives
    // 256, and INT32_MIN gives 2147483648, which Sized rejects.
    return Sized(int32_t(LittleEndian32(d, 18)), std::llabs(int64_t(height)));
}

std::optional<PictureHeaderInfo> JpegHeader(std::span<const uint8_t> d) {
    if (d.size() < 4 || d[0] != 0xFF || d[1] != 0xD8) {
        return std::nullopt;
    }
    // Segments start after the two-byte start-of-image marker; four bytes are needed to read a
    // marker and its length.
    size_t at = 2;
    while (at + 4 <= d.size()) {
        if (d[at] != 0xFF) {
            return std::nullopt;
        }
        uint8_t marker = d[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            at += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) {  // scan or end before any frame header
            return std::nullopt;
        }
        // The length counts its own two bytes but not the marker, so the next marker sits at at +
        // 2 + length.
        uint32_t length = BigEndian16(d, at + 2);
        // SOF0 to SOF15, leaving out C4, C8 and CC, which share the range but are not frame
        // headers.
        bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // After the length comes the precision byte, then height at at + 5 and width at at +
            // 7, so at + 9 bytes cover both; height is read first.
            if (length < 7 || at + 9 > d.size()) {
                return std::nullopt;
            }
            // C2, C6, CA and CE are the progressive frame types.
            bool progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            return Sized(BigEndian16(d, at + 7), BigEndian16(d, at + 5), progressive);
        }
        // A segment length always includes its own two bytes, so anything smaller is malformed.
        if (length < 2) {
            return std::nullopt;
        }
        at += 2 + length;
    }
    return std::nullopt;
}

}  // namespace

std::optional<PictureHeaderInfo> ReadPictureHeader(PictureFormat format,
                                                   std::span<const uint8_t> data) {
    // A named format must match the data's signature, so a PNG under a .gif name yields nothing
    // rather than sizes from the wrong parser.
    if (format != PictureFormat::Unknown && FormatFromSignature(data) != format) {
        return std::nullopt;
    }
    switch (format) {
        case PictureFormat::Png:
            return PngHeader(data);
        case PictureFormat::Gif:
            return GifHeader(data);
        case PictureFormat::Bmp:
            return BmpHeader(data);
        case PictureFormat::Jpeg:
            return JpegHeader(data);
        case PictureFormat::Unknown:
            break;
    }
    // Unknown goes to stb_image, limited to the formats compiled into it.
    int32_t width = 0, height = 0;
    if (!stb::Info(data.data(), data.size(), width, height)) {
        return std::nullopt;
    }
    return Sized(width, height);
}

}  // namespace glimmerbox
