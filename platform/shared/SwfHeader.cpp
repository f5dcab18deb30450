/*
 * Reads what a movie's header declares from its raw bytes. It checks the three-byte signature and
 * inflates a compressed body up to a bounded size. BitReader decodes the bit-packed frame
 * rectangle, then the frame rate and count that follow it are taken. Finally the tag list is
 * walked for a video stream. Each step works on the body as a span and gives nothing once the data
 * runs short.
 */
#include "platform/shared/SwfHeader.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace glimmerbox {

namespace {

constexpr size_t kFileHeaderSize = 8;  // signature, version, length
constexpr uint16_t kEndTag = 0;
constexpr uint16_t kDefineVideoStreamTag = 60;
// A tag whose 6-bit length field holds this value has a 32-bit length after its header.
constexpr uint32_t kLongTagLength = 0x3F;

class BitReader {
  public:
    explicit BitReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    // Reads count bits, most significant first, and advances. A count outside 0..32, or a read
    // past the end, fails and leaves the position unchanged. For example, three bits from byte
    // 0xA0 give 0b101 = 5.
    std::optional<uint32_t> Unsigned(int32_t count) {
        if (count < 0 || count > 32 || bit_ + size_t(count) > bytes_.size() * 8) {
            return std::nullopt;
        }
        uint32_t value = 0;
        for (int32_t i = 0; i < count; ++i, ++bit_) {
            uint32_t b = (bytes_[bit_ / 8] >> (7 - bit_ % 8)) & 1u;
            value = (value << 1) | b;
        }
        return value;
    }

    std::optional<int32_t> Signed(int32_t count) {
        std::optional<uint32_t> value = Unsigned(count);
        if (!value) {
            return std::nullopt;
        }
        if (count == 0) {
            return 0;
        }
        // Sign-extend from the field's top bit.
        int64_t v = *value;
        // In that example, Signed(3) finds the top bit of 5 set and returns 5 - 8 = -3. The 64-bit
        // arithmetic lets a 32-bit field shift by 32.
        if (v & (int64_t(1) << (count - 1))) {
            v -= int64_t(1) << count;
        }
        return int32_t(v);
    }

    // Rounds up to whole bytes: a 5-bit width and four 15-bit fields take 65 bits, which is 9
    // bytes.
    size_t BytesUsed() const { return (bit_ + 7) / 8; }

  private:
    std::span<const uint8_t> bytes_;
    size_t bit_ = 0;
};

// Callers check that the bytes read here are in range.
uint16_t Le16(std::span<const uint8_t> b, size_t at) {
    return uint16_t(b[at] | (b[at + 1] << 8));
}

uint32_t Le32(std::span<const uint8_t> b, size_t at) {
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) |
           (uint32_t(b[at + 3]) << 24);
}

// The body after the 8-byte file header, inflated up to `limit` bytes; what inflated before a
// fault is kept, as the header alone may be enough.
std::vector<uint8_t> Inflate(std::span<const uint8_t> stream, size_t limit) {
    std::vector<uint8_t> out;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        return out;
    }
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = uInt(std::min<size_t>(stream.size(), UINT32_MAX));
    constexpr size_t kChunk = 64 * 1024;
    // The output grows one 64 KiB chunk at a time up to limit and is trimmed to what inflate
    // wrote. A limit of 0 returns nothing.
    while (out.size() < limit) {
        size_t before = out.size();
        size_t grow = std::min(kChunk, limit - before);
        out.resize(before + grow);
        z.next_out = out.data() + before;
        z.avail_out = uInt(grow);
        int result = inflate(&z, Z_NO_FLUSH);
        out.resize(before + (grow - z.avail_out));
        if (result != Z_OK) {
            break;  // the end of the stream, or damaged data
        }
    }
    inflateEnd(&z);
    return out;
}

bool HasVideoTag(std::span<const uint8_t> tags) {
    size_t at = 0;
    while (at + 2 <= tags.size()) {
        uint16_t codeAndLength = Le16(tags, at);
        at += 2;
        // The code is the top 10 bits and the length the low 6. Code 60 with length 10 is 0x0F0A,
        // stored as 0A 0F.
        uint16_t code = codeAndLength >> 6;
        uint64_t length = codeAndLength & kLongTagLength;
        if (length == kLongTagLength) {
            if (at + 4 > tags.size()) {
                return false;
            }
            length = Le32(tags, at);
            at += 4;
        }
        // A video tag counts before its length is checked, so one that is cut short still sets
        // hasVideo.
        if (code == kDefineVideoStreamTag) {
            return true;
        }
        // Comparing with the bytes left, rather than adding length to at, keeps a huge 32-bit
        // length from overflowing.
        if (code == kEndTag || length > tags.size() - at) {
            return false;
        }
        at += size_t(length);
    }
    return false;
}

}  // namespace

std::optional<SwfRect> ReadSwfRect(std::span<const uint8_t> bytes) {
    BitReader reader(bytes);
    std::optional<uint32_t> n = reader.Unsigned(5);
    if (!n) {
        return std::nullopt;
    }
    int32_t width = int32_t(*n);
    std::optional<int32_t> xMin = reader.Signed(width);
    std::optional<int32_t> xMax = reader.Signed(width);
    std::optional<int32_t> yMin = reader.Signed(width);
    std::optional<int32_t> yMax = reader.Signed(width);
    if (!xMin || !xMax || !yMin || !yMax) {
        return std::nullopt;
    }
    return SwfRect{*xMin, *xMax, *yMin, *yMax};
}

std::optional<SwfInfo> ReadSwfInfo(std::span<const uint8_t> bytes, size_t inflateCap) {
    if (bytes.size() < kFileHeaderSize || bytes[1] != 'W' || bytes[2] != 'S' ||
        (bytes[0] != 'F' && bytes[0] != 'C')) {
        return std::nullopt;
    }
    SwfInfo info;
    info.compressed = bytes[0] == 'C';
    std::vector<uint8_t> inflated;
    std::span<const uint8_t> body = bytes.subspan(kFileHeaderSize);
    if (info.compressed) {
        // The stated length bounds the inflated body too; a lie only shortens what is read.
        size_t stated = Le32(bytes, 4);
        // For example, a stated length of 1000 allows 992 inflated bytes, lowered further by
        // inflateCap. A stated length of 8 or less gives an empty body, which ReadSwfRect refuses.
        size_t limit =
            std::min(inflateCap, stated > kFileHeaderSize ? stated - kFileHeaderSize : size_t(0));
        inflated = Inflate(body, limit);
        body = inflated;
    }
    std::optional<SwfRect> frame = ReadSwfRect(body);
    if (!frame) {
        return std::nullopt;
    }
    info.frame = *frame;
    // The rectangle is skipped a second time only to learn where it ends. The width read cannot
    // fail here, because ReadSwfRect has just read it.
    BitReader reader(body);
    int32_t n = int32_t(*reader.Unsigned(5));
    for (int field = 0; field < 4; ++field) {
        reader.Unsigned(n);
    }
    size_t at = reader.BytesUsed();
    if (at + 4 > body.size()) {
        return std::nullopt;
    }
    info.frameRate = Le16(body, at);
    info.frameCount = Le16(body, at + 2);
    info.hasVideo = HasVideoTag(body.subspan(at + 4));
    return info;
}

std::optional<uint64_t> SwfDurationMs(const SwfInfo& info) {
    if (info.frameRate == 0) {
        return std::nullopt;
    }
    // For example, 240 frames at 24 frames a second (a rate of 6144) give 240 × 256000 / 6144 =
    // 10000 ms. The 64-bit product holds even 65535 × 256000.
    return uint64_t(info.frameCount) * 256u * 1000u / info.frameRate;
}

}  // namespace glimmerbox
