/*
 * Turns an encoded logo into a 32-bit bitmap with the right transparency. It then draws the logo
 * at its anchored place through an overlay that is filled once and afterwards only moved.
 */
#include "saver/overlays/Logo.h"

#include "common/TextUtil.h"
#include "gfx/codecs/PictureDecoder.h"

namespace glimmerbox {

Bitmap32 DecodeLogo(const MemoryStream& stream, const std::string& extension,
                    const DecodeOptions& options) {
    std::unique_ptr<PictureDecoder> decoder =
        DecodePicture(extension, stream.Remaining(), options);
    if (!decoder || decoder->Picture().Empty()) {
        return {};
    }
    Bitmap32 logo(decoder->Width(), decoder->Height(), 0);
    // A transparent GIF has frame 0 composed and made opaque. Every pixel of its transparent
    // colour, matched with alpha 0xFF, is then set to 0.
    if (AsciiLower(extension) == ".gif" && decoder->IsTransparent()) {
        Bitmap32 frame;
        decoder->ComposeFrame(0, frame, UncoveredPixels::TransparentColour);
        logo.CopyRect(0, 0, frame, frame.BoundsRect());
        logo.ResetAlpha();
        logo.ReplaceColor(decoder->TransparentColor() | 0xFF000000u, 0);
        return logo;
    }
    logo.CopyRect(0, 0, decoder->Picture(), decoder->Picture().BoundsRect());
    // Only a PNG with its own alpha channel keeps it; every other picture is made opaque.
    bool ownAlpha = decoder->Format() == PictureFormat::Png && decoder->HasAlphaChannel();
    if (!ownAlpha) {
        logo.ResetAlpha();
    }
    return logo;
}

void DrawLogo(const Bitmap32& logo, const LogoPlacement& placement, TBitmapOverlay& overlay,
              Bitmap32& target) {
    if (logo.Empty()) {
        return;
    }
    Point at = PlaceByAnchor(placement.anchor, target.Width(), target.Height(), logo.Width(),
                             logo.Height(), placement.offsetX, placement.offsetY);
    // The overlay takes the logo's pixels only while its bitmap is empty; later calls just move
    // it.
    if (overlay.Bitmap.Empty()) {
        overlay.SetBounds({at.x, at.y, at.x + logo.Width(), at.y + logo.Height()});
        overlay.Bitmap.CopyRect(0, 0, logo, logo.BoundsRect());
    } else {
        overlay.Left = at.x;
        overlay.Top = at.y;
    }
    overlay.DrawTo(target);
}

}  // namespace glimmerbox
