#pragma once
// The package's logo: decoded once per run, placed by its anchor and offsets, and drawn into
// every composed picture through its overlay.

#include <cstdint>
#include <string>

#include "common/MemoryStream.h"
#include "gfx/Bitmap32.h"
#include "gfx/codecs/PictureDecoder.h"
#include "saver/overlays/BitmapOverlay.h"

namespace glimmerbox {

// Decodes the logo by its extension. A transparent GIF shows its transparent colour as fully
// transparent; other pictures are made opaque unless they are PNGs with alpha. An empty
// picture when the bytes do not decode or are over the options' limits.
Bitmap32 DecodeLogo(const MemoryStream& stream, const std::string& extension,
                    const DecodeOptions& options = {});

struct LogoPlacement {
    int32_t anchor = 4;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
};

// Places the logo overlay on the target (filling it from the logo the first time) and blends
// it there. Nothing without a logo.
void DrawLogo(const Bitmap32& logo, const LogoPlacement& placement, TBitmapOverlay& overlay,
              Bitmap32& target);

}  // namespace glimmerbox
