/*
 * Builds small inputs whose decoded size is large. ZeroBomb streams zero bytes through zlib
 * deflate. The picture helpers write headers with caller-chosen dimensions, either from scratch
 * (PNG, BMP) or by patching the size fields in a copy of an existing GIF or JPEG.
 */
#include "tests/support/HostileFiles.h"

#include <zlib.h>

#include <algorithm>

namespace glimmerbox::testing {

namespace {

// Big-endian, as PNG requires for chunk lengths, dimensions and CRCs.
void PutBigEndian32(Bytes& bytes, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(uint8_t(value >> shift));
    }
}

}  // namespace

Bytes ZeroBomb(int64_t size) {
    z_stream zs{};
    deflateInit(&zs, Z_BEST_COMPRESSION);
    // One 1 MiB zero buffer is fed again and again, and output drains through a 64 KiB block, so
    // memory tracks only the compressed result.
    const Bytes zeros(1 << 20, 0);
    Bytes out;
    Bytes block(1 << 16);
    int64_t fed = 0;
    // With size 0 no input is fed and the first deflate call finishes an empty stream.
    int flush = size == 0 ? Z_FINISH : Z_NO_FLUSH;
    while (true) {
        if (zs.avail_in == 0 && flush == Z_NO_FLUSH) {
            int64_t length = std::min<int64_t>(int64_t(zeros.size()), size - fed);
            zs.next_in = const_cast<uint8_t*>(zeros.data());
            zs.avail_in = uInt(length);
            fed += length;
            // The last piece switches to Z_FINISH; for 2.5 MiB the pieces are 1, 1 and 0.5 MiB.
            // deflate is then called with no input until it reports Z_STREAM_END.
            flush = fed == size ? Z_FINISH : Z_NO_FLUSH;
        }
        zs.next_out = block.data();
        zs.avail_out = uInt(block.size());
        int status = deflate(&zs, flush);
        out.insert(out.end(), block.data(), block.data() + (block.size() - zs.avail_out));
        // Z_STREAM_ERROR also ends the loop, so the result may be partial.
        if (status == Z_STREAM_END || status == Z_STREAM_ERROR) {
            break;
        }
    }
    deflateEnd(&zs);
    return out;
}

Bytes HugePngHeader(uint32_t width, uint32_t height) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, const Bytes& data) {
        PutBigEndian32(png, uint32_t(data.size()));
        Bytes typed(type, type + 4);
        typed.insert(typed.end(), data.begin(), data.end());
        png.insert(png.end(), typed.begin(), typed.end());
        // The CRC covers type and data but not the length field.
        PutBigEndian32(png, uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
    };
    Bytes ihdr;
    PutBigEndian32(ihdr, width);
    PutBigEndian32(ihdr, height);
    // Bit depth 8, colour type 6 (RGBA), then compression, filter and interlace all 0.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", ihdr);
    chunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    chunk("IEND", {});
    return png;
}

Bytes HugeBmpHeader(int32_t width, int32_t height) {
    Bytes bmp(54, 0);
    auto put32 = [&](size_t at, int32_t value) {
        for (size_t i = 0; i < 4; ++i) {
            bmp[at + i] = uint8_t(uint32_t(value) >> (8 * i));
        }
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    // File size and pixel offset are both 54, so no pixel bytes follow; 40 is the info header
    // size.
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    bmp[26] = 1;   // planes
    bmp[28] = 24;  // bits per pixel
    return bmp;
}

Bytes WithGifScreen(Bytes gif, uint16_t width, uint16_t height) {
    // A buffer too short for a screen descriptor is returned unchanged; width and height are
    // little-endian at bytes 6 to 9.
    if (gif.size() >= 10) {
        gif[6] = uint8_t(width);
        gif[7] = uint8_t(width >> 8);
        gif[8] = uint8_t(height);
        gif[9] = uint8_t(height >> 8);
    }
    return gif;
}

Bytes WithJpegSize(Bytes jpeg, uint16_t width, uint16_t height) {
    // Only the first SOF0, SOF1 or SOF2 marker is patched, height before width, big-endian, after
    // its length and precision bytes; without one the JPEG is returned unchanged.
    for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF &&
            (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC1 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = uint8_t(height >> 8);
            jpeg[i + 6] = uint8_t(height);
            jpeg[i + 7] = uint8_t(width >> 8);
            jpeg[i + 8] = uint8_t(width);
            break;
        }
    }
    return jpeg;
}

}  // namespace glimmerbox::testing
