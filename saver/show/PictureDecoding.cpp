#include "saver/show/PictureDecoding.h"

#include <fstream>

#include "common/Random.h"
#include "common/TextUtil.h"
#include "gfx/codecs/ExifOrientation.h"
#include "gfx/codecs/PictureHeader.h"
#include "saver/package/WorkBudget.h"
#include "saver/show/Placement.h"

namespace glimmerbox {

static_assert(kMaxDecodedPixels <= kMaxPicturePixels,
              "the show's picture budget lies within what the decoders accept");

namespace {

constexpr int32_t kOwnSizeCentred = 2;

}  // namespace

DecodeOptions BudgetedDecodeOptions(Size screen) {
    DecodeOptions options;
    const uint64_t area =
        uint64_t(std::max(screen.width, 0)) * uint64_t(std::max(screen.height, 0));
    options.maxPixels = PicturePixelBudget(area);
    options.maxScaledSourcePixels = kMaxScaledSourcePixels;
    options.maxAnimationPixels = GifFrameAreaBudget(options.maxPixels);
    options.maxFrames = kMaxGifFrames;
    return options;
}

Size DrawnSize(int32_t sizeMode, Size screen, Size full) {
    // The random position does not change the size; a private source keeps the show's own
    // sequence of random numbers as it was.
    RandomSource positionOnly;
    Rect placed = PlaceBySizeMode(sizeMode, screen.width, screen.height, full.width, full.height,
                                  positionOnly);
    return {std::max(placed.Width(), 0), std::max(placed.Height(), 0)};
}

int32_t BackPictureSizeMode(int32_t backPictureMode) {
    switch (backPictureMode) {
        case 0:
            return kOwnSizeCentred;  // tiled at its own size
        case 1:
            return 0;  // fit
        case 2:
            return 4;  // own size, fitted when larger
        default:
            return 6;  // cover
    }
}

std::unique_ptr<PictureDecoder> DecodeForScreen(std::string_view extension,
                                                std::span<const uint8_t> data, Size screen,
                                                int32_t sizeMode) {
    PictureFormat format = FormatFromExtension(extension);
    if (format == PictureFormat::Unknown) {
        format = FormatFromSignature(data);
    }
    DecodeOptions options = BudgetedDecodeOptions(screen);
    if (format == PictureFormat::Jpeg) {
        if (std::optional<PictureHeaderInfo> header = ReadPictureHeader(format, data)) {
            // A camera's portrait is stored sideways and drawn upright, while the DCT scale
            // applies to it as stored: the drawn size comes from the upright size and is turned
            // back before it becomes the target, or the portrait decodes too small one way.
            const int32_t orientation = JpegExifOrientation(data);
            const Size drawn = DrawnSize(sizeMode, screen, OrientedSize(header->size, orientation));
            options.targetSize = OrientedSize(drawn, orientation);
        }
    }
    // The other formats have no scaled decoding; their decoders refuse a header over the
    // budget before allocating.
    return DecodePicture(extension, data, options);
}

std::unique_ptr<PictureDecoder> DecodeFileForScreen(const std::string& path, Size screen,
                                                    int32_t sizeMode) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return nullptr;
    }
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size <= 0 || size > kMaxInMemoryEntryBytes) {
        return nullptr;
    }
    in.seekg(0, std::ios::beg);
    Bytes bytes(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        return nullptr;
    }
    return DecodeForScreen(ExtensionOfPath(path), bytes, screen, sizeMode);
}

}  // namespace glimmerbox
