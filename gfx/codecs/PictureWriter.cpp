/*
 * Encodes a Bitmap32 to PNG through libpng's simplified writer or to BMP through stb_image_write.
 * Both file writers go through one helper that writes a temporary file beside the target and
 * renames it into place. An empty picture or a failed encode gives an empty buffer, which the
 * helper treats as failure without creating any file.
 */
#include "gfx/codecs/PictureWriter.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "gfx/codecs/StbImageWrite.h"

namespace glimmerbox {

namespace {

bool WriteFileAtomically(const std::string& path, const Bytes& bytes) {
    if (bytes.empty()) {
        return false;
    }
    // The temporary sits in the same directory as the target, so the rename does not cross file
    // systems.
    std::string temporary = path + ".part";
    {
        // The inner scope closes the stream before the rename, so the file is complete and no
        // longer open.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            return false;
        }
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // A failed write leaves the stream failed, so flush reports it and the partial temporary
        // is removed.
        if (!out.flush()) {
            out.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    std::error_code error;
    // The error_code overload reports failure instead of throwing; on failure the temporary is
    // removed and the target is left as it was.
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

Bytes EncodePng(const Bitmap32& picture, PngChannels channels) {
    if (picture.Empty()) {
        return {};
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.Width());
    image.height = png_uint_32(picture.Height());
    // With alpha, the pixels are passed to libpng as they lie in memory; only the opaque case
    // needs a converted copy.
    image.format = channels == PngChannels::WithAlpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    const void* pixels = picture.Pixels().data();
    Bytes opaque;
    if (channels == PngChannels::Opaque) {
        // The simplified writer wants packed B, G, R rows for a picture without alpha.
        opaque.reserve(picture.Pixels().size() * 3);
        for (Color32 p : picture.Pixels()) {
            opaque.push_back(BlueOf(p));
            opaque.push_back(GreenOf(p));
            opaque.push_back(RedOf(p));
        }
        pixels = opaque.data();
    }
    // The first call, with no output buffer, only measures the encoded size; the second writes
    // into a buffer of that size.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    Bytes out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    png_image_free(&image);
    // Trims the buffer to the size the second call reports.
    out.resize(size);
    return out;
}

Bytes EncodeBmp(const Bitmap32& picture, BmpDepth depth) {
    if (picture.Empty()) {
        return {};
    }
    // stb_image_write takes tightly packed R, G, B (and A) bytes, so the pixels are unpacked into
    // that order first.
    int32_t channels = depth == BmpDepth::Bits32 ? 4 : 3;
    Bytes rgb;
    rgb.reserve(picture.Pixels().size() * size_t(channels));
    for (Color32 p : picture.Pixels()) {
        rgb.push_back(RedOf(p));
        rgb.push_back(GreenOf(p));
        rgb.push_back(BlueOf(p));
        if (channels == 4) {
            rgb.push_back(AlphaOf(p));
        }
    }
    Bytes out;
    // Append grows out as the writer produces bytes; on failure out may be partly filled, so an
    // empty buffer is returned instead.
    if (!stb::WriteBmp(out, picture.Width(), picture.Height(), channels, rgb.data())) {
        return {};
    }
    return out;
}

bool WritePngFile(const Bitmap32& picture, const std::string& path, PngChannels channels) {
    return WriteFileAtomically(path, EncodePng(picture, channels));
}

bool WriteBmpFile(const Bitmap32& picture, const std::string& path, BmpDepth depth) {
    return WriteFileAtomically(path, EncodeBmp(picture, depth));
}

}  // namespace glimmerbox
