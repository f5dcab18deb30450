#include "gfx/codecs/ExifOrientation.h"

#include <libexif/exif-data.h>

#include <algorithm>
#include <memory>

namespace glimmerbox {

namespace {

struct ExifDataUnref {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

// The Exif APP1 segment's payload ("Exif\0\0" and the TIFF data), found by walking the marker
// segments from the start of the file up to the first scan.
std::span<const uint8_t> FindExifSegment(std::span<const uint8_t> jpeg) {
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) {
        return {};
    }
    size_t at = 2;
    while (at + 4 <= jpeg.size()) {
        if (jpeg[at] != 0xFF) {
            return {};
        }
        const uint8_t marker = jpeg[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) {  // the scan, or the end: no Exif before it
            return {};
        }
        const size_t length = size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        if (length < 2 || at + 2 + length > jpeg.size()) {
            return {};
        }
        std::span<const uint8_t> payload = jpeg.subspan(at + 4, length - 2);
        static constexpr uint8_t kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
        if (marker == 0xE1 && payload.size() > sizeof kExifHeader &&
            std::equal(std::begin(kExifHeader), std::end(kExifHeader), payload.begin())) {
            return payload;
        }
        at += 2 + length;
    }
    return {};
}

}  // namespace

int32_t JpegExifOrientation(std::span<const uint8_t> jpeg) {
    std::span<const uint8_t> segment = FindExifSegment(jpeg);
    if (segment.empty()) {
        return 1;
    }
    std::unique_ptr<ExifData, ExifDataUnref> exif(
        exif_data_new_from_data(segment.data(), static_cast<unsigned int>(segment.size())));
    if (!exif) {
        return 1;
    }
    ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || !entry->data ||
        entry->size < 2) {
        return 1;
    }
    const int32_t orientation = exif_get_short(entry->data, exif_data_get_byte_order(exif.get()));
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

Size OrientedSize(Size size, int32_t orientation) {
    return orientation >= 5 && orientation <= 8 ? Size{size.height, size.width} : size;
}

void ApplyExifOrientation(Bitmap32& picture, int32_t orientation) {
    if (orientation < 2 || orientation > 8 || picture.Empty()) {
        return;
    }
    const int32_t w = picture.Width();
    const int32_t h = picture.Height();
    if (orientation <= 4) {
        // Within the picture's own shape: a mirror, a flip, or both (a half turn).
        const bool mirror = orientation == 2 || orientation == 3;
        const bool flip = orientation == 3 || orientation == 4;
        if (mirror) {
            for (int32_t y = 0; y < h; ++y) {
                std::reverse(picture.Row(y), picture.Row(y) + w);
            }
        }
        if (flip) {
            for (int32_t y = 0; y < h / 2; ++y) {
                std::swap_ranges(picture.Row(y), picture.Row(y) + w, picture.Row(h - 1 - y));
            }
        }
        return;
    }
    // The sides swap: the shown pixel (x, y) of an h x w picture comes from the stored one at
    // (sx, sy).
    Bitmap32 turned(h, w);
    for (int32_t y = 0; y < w; ++y) {
        Color32* row = turned.Row(y);
        for (int32_t x = 0; x < h; ++x) {
            int32_t sx = y;
            int32_t sy = x;
            switch (orientation) {
                case 5:  // transposed
                    break;
                case 6:  // a quarter turn clockwise
                    sy = h - 1 - x;
                    break;
                case 7:  // transposed across the other diagonal
                    sx = w - 1 - y;
                    sy = h - 1 - x;
                    break;
                default:  // 8: a quarter turn anticlockwise
                    sx = w - 1 - y;
                    break;
            }
            row[x] = picture.Pixel(sx, sy);
        }
    }
    turned.SetDrawMode(picture.GetDrawMode());
    turned.SetMasterAlpha(picture.MasterAlpha());
    picture = std::move(turned);
}

}  // namespace glimmerbox
