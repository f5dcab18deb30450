#include "gfx/codecs/JpegDecoder.h"

#include <turbojpeg.h>

#include <climits>
#include <memory>
#include <optional>
#include <vector>

#include "gfx/codecs/ExifOrientation.h"
#include "gfx/codecs/PictureHeader.h"

namespace glimmerbox {

namespace {

struct HandleCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TurboHandle = std::unique_ptr<void, HandleCloser>;

// Adobe writes CMYK inverted (0 is full ink), which is what nearly every CMYK JPEG is.
void CmykToPixels(const std::vector<uint8_t>& cmyk, Bitmap32& picture) {
    std::span<Color32> pixels = picture.Pixels();
    for (size_t i = 0; i < pixels.size(); ++i) {
        uint32_t c = cmyk[4 * i], m = cmyk[4 * i + 1], y = cmyk[4 * i + 2], k = cmyk[4 * i + 3];
        pixels[i] = MakeColor32(uint8_t((c * k + 127) / 255), uint8_t((m * k + 127) / 255),
                                uint8_t((y * k + 127) / 255));
    }
}

}  // namespace

Size JpegDecoder::ScaledSize(Size full, Size target) {
    if (target.width <= 0 && target.height <= 0) {
        return full;
    }
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    Size best = full;
    for (int i = 0; factors && i < count; ++i) {
        const tjscalingfactor& f = factors[i];
        if (f.num > f.denom) {
            continue;
        }
        Size scaled{TJSCALED(full.width, f), TJSCALED(full.height, f)};
        if (scaled.width >= target.width && scaled.height >= target.height &&
            int64_t(scaled.width) * scaled.height < int64_t(best.width) * best.height) {
            best = scaled;
        }
    }
    return best;
}

bool JpegDecoder::Decode(std::span<const uint8_t> data, const DecodeOptions& options) {
    hasAlpha_ = false;
    if (data.empty() || data.size() > ULONG_MAX) {
        Reset();
        return false;
    }
    TurboHandle handle(tjInitDecompress());
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (!handle ||
        tjDecompressHeader3(handle.get(), data.data(), static_cast<unsigned long>(data.size()),
                            &width, &height, &subsampling, &colourspace) != 0) {
        Reset();
        return false;
    }
    // A progressive file keeps all its coefficients in memory however small it is decoded, so
    // its full size counts; a sequential one is decoded a few rows at a time, so its full size
    // only bounds the work. A frame header we cannot find counts as progressive.
    std::optional<PictureHeaderInfo> header = ReadPictureHeader(PictureFormat::Jpeg, data);
    const bool progressive = !header || header->progressive;
    Size size = ScaledSize({width, height}, options.targetSize);
    const uint64_t fullPixels = uint64_t(width) * uint64_t(height);
    if (!WithinLimit(size.width, size.height, options) ||
        (progressive ? !WithinLimit(width, height, options)
                     : fullPixels > options.maxScaledSourcePixels)) {
        Reset();
        return false;
    }
    // A picture of the same size is decoded over: fresh memory costs a page fault per page,
    // which for a 12-megapixel picture takes longer than decoding it.
    if (picture_.Width() != size.width || picture_.Height() != size.height) {
        picture_ = Bitmap32();
        picture_.SetSize(size.width, size.height);
    }
    const int flags = TJFLAG_LIMITSCANS;
    bool cmyk = colourspace == TJCS_CMYK || colourspace == TJCS_YCCK;
    std::vector<uint8_t> cmykPixels;
    unsigned char* out = reinterpret_cast<unsigned char*>(picture_.Pixels().data());
    if (cmyk) {
        cmykPixels.resize(size_t(size.width) * size_t(size.height) * 4);
        out = cmykPixels.data();
    }
    // Memory order B, G, R, A is the Bitmap32 layout on a little-endian processor.
    int result =
        tjDecompress2(handle.get(), data.data(), static_cast<unsigned long>(data.size()), out,
                      size.width, size.width * 4, size.height, cmyk ? TJPF_CMYK : TJPF_BGRA, flags);
    // A warning (a truncated file, say) still leaves a whole picture, the missing part grey.
    if (result != 0 && tjGetErrorCode(handle.get()) != TJERR_WARNING) {
        Reset();
        return false;
    }
    if (cmyk) {
        CmykToPixels(cmykPixels, picture_);
    }
    // A camera's portrait is stored sideways with a note of how to turn it.
    ApplyExifOrientation(picture_, JpegExifOrientation(data));
    return true;
}

}  // namespace glimmerbox
