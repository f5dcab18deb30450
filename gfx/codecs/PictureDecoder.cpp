/*
 * Reads picture files and sends their bytes to the decoder for their format. The format comes from
 * the extension, or failing that from the first bytes, and CreateDecoder turns it into a decoder,
 * with StbDecoder for an unknown format. The base class supplies the single-picture defaults: only
 * frame 0, which is the decoded picture, and no delay.
 */
#include "gfx/codecs/PictureDecoder.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "common/TextUtil.h"
#include "gfx/codecs/BmpDecoder.h"
#include "gfx/codecs/GifDecoder.h"
#include "gfx/codecs/JpegDecoder.h"
#include "gfx/codecs/PngDecoder.h"
#include "gfx/codecs/StbDecoder.h"

namespace glimmerbox {

namespace {

// A compressed picture file is far smaller than its pixels; the largest allowed picture as an
// uncompressed 32-bit BMP stays below this.
constexpr uint64_t kMaxFileBytes = uint64_t(1) << 30;

// The size comes from seeking to the end; a failed tellg (negative) or a file over 1 GiB is
// refused before any memory is allocated.
bool ReadWholeFile(const std::string& path, Bytes& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0 || uint64_t(size) > kMaxFileBytes) {
        return false;
    }
    in.seekg(0, std::ios::beg);
    bytes.resize(size_t(size));
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    // An empty file reads as success with no bytes, leaving its rejection to the decoder.
    return bool(in) || size == 0;
}

}  // namespace

bool PictureDecoder::Decode(const MemoryStream& stream, const DecodeOptions& options) {
    return Decode(stream.Remaining(), options);
}

bool PictureDecoder::DecodeFile(const std::string& path, const DecodeOptions& options) {
    Bytes bytes;
    if (!ReadWholeFile(path, bytes)) {
        // Reset on a read failure so the decoder holds no picture from an earlier call.
        Reset();
        return false;
    }
    return Decode(bytes, options);
}

// A still picture has only frame 0, copied from picture_; the uncovered-pixel choice does not
// matter here.
bool PictureDecoder::ComposeFrame(int32_t index, Bitmap32& frame, UncoveredPixels) const {
    if (index != 0 || picture_.Empty()) {
        return false;
    }
    frame.Assign(picture_);
    return true;
}

int32_t PictureDecoder::FrameDelayMs(int32_t) const {
    return 0;
}

PictureFormat FormatFromExtension(std::string_view extension) {
    // The leading dot is optional, so ".JPG" and "jpg" both give Jpeg.
    if (!extension.empty() && extension.front() == '.') {
        extension.remove_prefix(1);
    }
    std::string lower(extension);
    // ASCII-only lowercasing, so the result does not depend on the locale.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; });
    if (lower == "gif") {
        return PictureFormat::Gif;
    }
    if (lower == "png") {
        return PictureFormat::Png;
    }
    if (lower == "jpg" || lower == "jpeg") {
        return PictureFormat::Jpeg;
    }
    if (lower == "bmp") {
        return PictureFormat::Bmp;
    }
    return PictureFormat::Unknown;
}

PictureFormat FormatFromSignature(std::span<const uint8_t> data) {
    auto startsWith = [&](const char* magic, size_t length) {
        return data.size() >= length && std::memcmp(data.data(), magic, length) == 0;
    };
    if (startsWith("\x89PNG\r\n\x1A\n", 8)) {
        return PictureFormat::Png;
    }
    if (startsWith("GIF87a", 6) || startsWith("GIF89a", 6)) {
        return PictureFormat::Gif;
    }
    // A JPEG is recognised by its start-of-image marker followed by the 0xFF of the next marker.
    if (startsWith("\xFF\xD8\xFF", 3)) {
        return PictureFormat::Jpeg;
    }
    if (startsWith("BM", 2)) {
        return PictureFormat::Bmp;
    }
    return PictureFormat::Unknown;
}

// Unknown falls through to a plain StbDecoder, so a decoder is always returned.
std::unique_ptr<PictureDecoder> CreateDecoder(PictureFormat format) {
    switch (format) {
        case PictureFormat::Bmp:
            return std::make_unique<BmpDecoder>();
        case PictureFormat::Gif:
            return std::make_unique<GifDecoder>();
        case PictureFormat::Jpeg:
            return std::make_unique<JpegDecoder>();
        case PictureFormat::Png:
            return std::make_unique<PngDecoder>();
        case PictureFormat::Unknown:
            break;
    }
    return std::make_unique<StbDecoder>();
}

std::unique_ptr<PictureDecoder> CreateDecoderForExtension(std::string_view extension) {
    return CreateDecoder(FormatFromExtension(extension));
}

std::unique_ptr<PictureDecoder> DecodePicture(std::string_view extension,
                                              std::span<const uint8_t> data,
                                              const DecodeOptions& options) {
    // A known extension is used without checking the bytes: a .png file holding JPEG data goes to
    // PngDecoder, and a failure is not retried by signature.
    PictureFormat format = FormatFromExtension(extension);
    if (format == PictureFormat::Unknown) {
        format = FormatFromSignature(data);
    }
    std::unique_ptr<PictureDecoder> decoder = CreateDecoder(format);
    // On failure the decoder is discarded and the caller gets null.
    if (!decoder->Decode(data, options)) {
        return nullptr;
    }
    return decoder;
}

std::unique_ptr<PictureDecoder> LoadPictureFile(const std::string& path,
                                                const DecodeOptions& options) {
    Bytes bytes;
    if (!ReadWholeFile(path, bytes)) {
        return nullptr;
    }
    return DecodePicture(ExtensionOfPath(path), bytes, options);
}

}  // namespace glimmerbox
