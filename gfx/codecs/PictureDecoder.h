#pragma once
// The decoders of the picture files a show meets (JPEG, PNG, GIF, BMP, and whatever stb_image
// reads besides), behind one interface and chosen by the file's extension.
//
// Decoders see outside input. None reads outside its input, none throws, and none allocates a
// picture before checking it against the pixel limit: a picture over the limit is refused.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "common/MemoryStream.h"
#include "gfx/Bitmap32.h"

namespace glimmerbox {

enum class PictureFormat { Unknown, Bmp, Gif, Jpeg, Png };

// Pictures larger than this are refused: 128 MB as a 32-bit picture. Callers that know their
// screen pass a tighter limit.
constexpr uint64_t kMaxPicturePixels = 32'000'000;

struct DecodeOptions {
    // The decoded picture's pixels.
    uint64_t maxPixels = kMaxPicturePixels;
    // JPEG only: when not 0 x 0, decode at the smallest DCT scale (n/8, never above 1) whose
    // size is still at least this size both ways; the full size when none is.
    Size targetSize;
    // JPEG only: a sequential file decoded at a reduced scale holds a few rows at a time, so
    // its full size costs work rather than memory; this bounds that work. A progressive file
    // holds all of its full size, which counts against maxPixels.
    uint64_t maxScaledSourcePixels = 400'000'000;
    // GIF only: the frames kept, as palette indices of a byte each, area by area in all, and
    // their number. The frames past either are left out.
    uint64_t maxAnimationPixels = 4 * kMaxPicturePixels;
    int32_t maxFrames = 10'000;
};

// What a composed GIF frame holds where no frame has put a pixel (or a frame's transparent
// pixels let the background through).
enum class UncoveredPixels {
    // The GIF's transparent colour, opaque; the caller makes that colour transparent. A GIF
    // without transparency shows its background colour there.
    TransparentColour,
    // 0: transparent black.
    Transparent,
};

class PictureDecoder {
  public:
    virtual ~PictureDecoder() = default;

    virtual PictureFormat Format() const = 0;
    // Decodes a whole file held in memory. False (and an empty picture) when the data is not a
    // picture this decoder reads, is damaged beyond use, or is over the pixel limit.
    virtual bool Decode(std::span<const uint8_t> data, const DecodeOptions& options = {}) = 0;
    // The stream's bytes from its position on.
    bool Decode(const MemoryStream& stream, const DecodeOptions& options = {});
    bool DecodeFile(const std::string& path, const DecodeOptions& options = {});

    // The decoded picture; a GIF's first frame composed with UncoveredPixels::TransparentColour.
    const Bitmap32& Picture() const { return picture_; }
    // Hands the decoded picture over without copying it; the decoder keeps its frames (a
    // GIF still composes them) but Picture() is empty afterwards.
    Bitmap32 TakePicture() { return std::exchange(picture_, Bitmap32()); }
    int32_t Width() const { return picture_.Width(); }
    int32_t Height() const { return picture_.Height(); }
    // The pixels carry alpha of their own: a PNG with an alpha channel or a transparency chunk,
    // a 32-bit BMP whose alpha is not all opaque. Other pictures decode with alpha 255.
    bool HasAlphaChannel() const { return hasAlpha_; }

    // Animation. Pictures other than GIFs have one frame, no delay, no loop and no
    // transparent colour.
    virtual int32_t FrameCount() const { return picture_.Empty() ? 0 : 1; }
    // The logical screen as it looks after frames 0 to `index` (disposal of the earlier frames
    // applied, offsets and transparency honoured). False for an index out of range.
    virtual bool ComposeFrame(int32_t index, Bitmap32& frame,
                              UncoveredPixels uncovered = UncoveredPixels::TransparentColour) const;
    virtual int32_t FrameDelayMs(int32_t index) const;
    virtual bool Loops() const { return false; }
    virtual bool IsTransparent() const { return false; }
    // The transparent colour as an opaque pixel (0 when there is none).
    virtual Color32 TransparentColor() const { return 0; }

  protected:
    void Reset() {
        picture_ = Bitmap32();
        hasAlpha_ = false;
    }
    static bool WithinLimit(int64_t width, int64_t height, const DecodeOptions& options) {
        return width > 0 && height > 0 && uint64_t(width) * uint64_t(height) <= options.maxPixels &&
               width <= INT32_MAX && height <= INT32_MAX;
    }

    Bitmap32 picture_;
    bool hasAlpha_ = false;
};

// ".gif", ".png", ".jpg", ".jpeg", ".bmp" in any letter case (the dot may be left out);
// Unknown for anything else.
PictureFormat FormatFromExtension(std::string_view extension);
// The format a file's first bytes announce.
PictureFormat FormatFromSignature(std::span<const uint8_t> data);

// Unknown gives the decoder of stb_image's other formats (TGA, PNM, PSD, HDR, PIC), which also
// reads every format above.
std::unique_ptr<PictureDecoder> CreateDecoder(PictureFormat format);
std::unique_ptr<PictureDecoder> CreateDecoderForExtension(std::string_view extension);

// Decodes with the decoder the extension names; data of an unknown extension is decoded by
// what its first bytes announce. Null when nothing could decode it.
std::unique_ptr<PictureDecoder> DecodePicture(std::string_view extension,
                                              std::span<const uint8_t> data,
                                              const DecodeOptions& options = {});
// The generic loader: a file, by its extension as above.
std::unique_ptr<PictureDecoder> LoadPictureFile(const std::string& path,
                                                const DecodeOptions& options = {});

}  // namespace glimmerbox
