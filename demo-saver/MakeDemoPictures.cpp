// Draws the demo screensaver's pictures from code: gradients, plasma, two fractals, text cards
// in several sizes and aspect ratios, a transparent PNG, an animated GIF, a logo, a background
// and the settings preview. Every run draws the same files.
//
//   make-demo-pictures FOLDER

#include <gif_lib.h>
#include <turbojpeg.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gfx/Affine.h"
#include "gfx/Bitmap32.h"
#include "gfx/codecs/PictureWriter.h"
#include "gfx/regions/RegionDrawing.h"
#include "gfx/text/FreeTypeTextRenderer.h"
#include "saver/overlays/GradientPainter.h"

namespace {

using namespace glimmerbox;

constexpr double kPi = 3.14159265358979323846;

bool WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

bool WriteJpeg(const Bitmap32& picture, const std::string& path, int quality = 88) {
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    int result = tjCompress2(handle, reinterpret_cast<const unsigned char*>(picture.Row(0)),
                             picture.Width(), picture.Width() * 4, picture.Height(), TJPF_BGRA,
                             &jpeg, &size, TJSAMP_420, quality, TJFLAG_ACCURATEDCT);
    bool written = result == 0 && WriteBytes(path, Bytes(jpeg, jpeg + size));
    tjFree(jpeg);
    tjDestroy(handle);
    return written;
}

Color32 Mix(Color32 a, Color32 b, double t) {
    auto channel = [&](int shift) {
        double from = (a >> shift) & 255;
        double to = (b >> shift) & 255;
        return static_cast<uint32_t>(std::lround(from + (to - from) * std::clamp(t, 0.0, 1.0)));
    };
    return 0xFF000000u | channel(16) << 16 | channel(8) << 8 | channel(0);
}

// A palette running through the given colours.
Color32 Palette(const std::vector<Color32>& colours, double t) {
    t = t - std::floor(t);
    double scaled = t * static_cast<double>(colours.size());
    size_t index = static_cast<size_t>(scaled) % colours.size();
    return Mix(colours[index], colours[(index + 1) % colours.size()], scaled - std::floor(scaled));
}

Bitmap32 Plasma(int32_t w, int32_t h) {
    Bitmap32 picture(w, h);
    const std::vector<Color32> colours = {MakeColor32(20, 10, 60), MakeColor32(200, 30, 90),
                                          MakeColor32(250, 180, 40), MakeColor32(30, 160, 170)};
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            double u = x / 160.0;
            double v = y / 160.0;
            double value = std::sin(u) + std::sin(v * 1.3 + u * 0.4) +
                           std::sin(std::hypot(u - 3.5, v - 2.5) * 1.7) +
                           std::sin(std::hypot(u + 1.0, v - 4.0) * 0.9);
            picture.SetPixel(x, y, Palette(colours, value / 8.0 + 0.5));
        }
    }
    return picture;
}

Bitmap32 Mandelbrot(int32_t w, int32_t h) {
    Bitmap32 picture(w, h);
    const std::vector<Color32> colours = {MakeColor32(0, 7, 100), MakeColor32(32, 107, 203),
                                          MakeColor32(237, 255, 255), MakeColor32(255, 170, 0),
                                          MakeColor32(0, 2, 0)};
    const int32_t limit = 400;
    const double span = 0.02;  // the width of the view in the complex plane
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            std::complex<double> c(-0.7436 + (x - w / 2.0) * span / w,
                                   0.1318 + (y - h / 2.0) * span / w);
            std::complex<double> z;
            int32_t n = 0;
            while (n < limit && std::norm(z) < 256) {
                z = z * z + c;
                ++n;
            }
            if (n == limit) {
                picture.SetPixel(x, y, kBlack32);
                continue;
            }
            double smooth = n + 1 - std::log2(std::log2(std::norm(z)) / 2);
            picture.SetPixel(x, y, Palette(colours, smooth / 60.0));
        }
    }
    return picture;
}

Bitmap32 Julia(int32_t size) {
    Bitmap32 picture(size, size);
    const std::vector<Color32> colours = {MakeColor32(10, 0, 30), MakeColor32(120, 20, 160),
                                          MakeColor32(255, 120, 200), MakeColor32(255, 240, 200)};
    const std::complex<double> c(-0.8, 0.156);
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            std::complex<double> z((x - size / 2.0) * 3.0 / size, (y - size / 2.0) * 3.0 / size);
            int32_t n = 0;
            while (n < 150 && std::norm(z) < 4) {
                z = z * z + c;
                ++n;
            }
            picture.SetPixel(x, y, Palette(colours, n / 60.0));
        }
    }
    return picture;
}

void Text(TextRenderer& text, Bitmap32& target, const std::string& line, int32_t size,
          Color32 colour, const Rect& rect, uint32_t style = 0,
          HorizontalAlign align = HorizontalAlign::Centre) {
    FontDesc font;
    font.face = "Verdana";
    font.size = size;
    font.style = style;
    font.colour = colour;
    TextFormat format;
    format.align = align;
    format.verticalAlign = VerticalAlign::Centre;
    text.DrawText(target, font, rect, line, format);
}

Bitmap32 Gradient(int32_t w, int32_t h, int32_t style, uint32_t from, uint32_t to) {
    Bitmap32 picture(w, h);
    PaintGradient(picture, style, from, to, w, h);
    return picture;
}

Bitmap32 Rings(int32_t size) {
    Bitmap32 picture(size, size, kBlack32);
    for (int32_t ring = 12; ring >= 1; --ring) {
        int32_t r = ring * size / 26;
        Color32 colour = ring % 2 ? MakeColor32(255, 200 - ring * 12, 40) : MakeColor32(30, 40, 90);
        FillEllipse(picture, {size / 2 - r, size / 2 - r, size / 2 + r, size / 2 + r}, colour);
    }
    return picture;
}

Bitmap32 Stripes(int32_t w, int32_t h) {
    Bitmap32 stripes(w / 2, h / 2);
    for (int32_t x = 0; x < stripes.Width(); ++x) {
        Color32 colour = (x / 24) % 2 ? MakeColor32(240, 90, 60) : MakeColor32(250, 230, 200);
        stripes.FillRect({x, 0, x + 1, stripes.Height()}, colour);
    }
    Bitmap32 picture = Gradient(w, h, 3, 0x402010, 0xF0D0A0);
    AffineTransform turn;
    turn.Rotate(stripes.Width() / 2.0, stripes.Height() / 2.0, 12);
    turn.Translate(w / 4.0, h / 4.0);
    stripes.SetDrawMode(DrawMode::Opaque);
    DrawTransformed(picture, stripes, turn);
    return picture;
}

Bitmap32 Transparent(int32_t size) {
    Bitmap32 picture(size, size, 0);
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            double d = std::hypot(x - size / 2.0, y - size / 2.0) / (size / 2.0);
            if (d < 1) {
                uint8_t alpha = static_cast<uint8_t>(std::lround(255 * (1 - d * d)));
                picture.SetPixel(x, y,
                                 MakeColor32(255, static_cast<uint8_t>(210 - 120 * d), 0, alpha));
            }
        }
    }
    return picture;
}

bool WriteSpinnerGif(const std::string& path) {
    const int32_t size = 400;
    const int32_t frames = 12;
    std::vector<GifColorType> colours(256, GifColorType{16, 20, 28});
    colours[1] = {77, 208, 225};
    colours[2] = {40, 90, 110};
    ColorMapObject* palette = GifMakeMapObject(256, colours.data());
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif) {
        GifFreeMapObject(palette);
        return false;
    }
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, size, size, 8, 0, palette);
    const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    const GifByteType forever[] = {1, 0, 0};
    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(gif, sizeof netscape, netscape);
    EGifPutExtensionBlock(gif, sizeof forever, forever);
    EGifPutExtensionTrailer(gif);
    std::vector<GifPixelType> pixels(size_t(size) * size);
    for (int32_t frame = 0; frame < frames; ++frame) {
        double angle = frame * 2 * kPi / frames;
        for (int32_t y = 0; y < size; ++y) {
            for (int32_t x = 0; x < size; ++x) {
                double dx = x - (200 + 140 * std::cos(angle));
                double dy = y - (200 + 140 * std::sin(angle));
                double ring = std::hypot(x - 200.0, y - 200.0);
                GifPixelType index = 0;
                if (std::abs(ring - 140) < 3) {
                    index = 2;
                }
                if (dx * dx + dy * dy < 30 * 30) {
                    index = 1;
                }
                pixels[size_t(y) * size + size_t(x)] = index;
            }
        }
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.DelayTime = 8;
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        size_t length = EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
        EGifPutImageDesc(gif, 0, 0, size, size, false, nullptr);
        for (int32_t y = 0; y < size; ++y) {
            EGifPutLine(gif, &pixels[size_t(y) * size], size);
        }
    }
    bool closed = EGifCloseFile(gif, &error) == GIF_OK;
    GifFreeMapObject(palette);
    return closed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-demo-pictures FOLDER\n");
        return 2;
    }
    const std::string out = argv[1];
    std::filesystem::create_directories(out);
    FreeTypeTextRenderer text;
    bool ok = true;

    Bitmap32 sunset = Gradient(1600, 1000, 1, 0x642B1D, 0xDACDF8);
    ok &= WriteJpeg(sunset, out + "/sunset.jpg");
    ok &= WriteJpeg(Plasma(1200, 900), out + "/plasma.jpg");
    ok &= WriteJpeg(Mandelbrot(1280, 960), out + "/mandelbrot.jpg");
    ok &= WritePngFile(Julia(800), out + "/julia.png", PngChannels::Opaque);

    Bitmap32 card(1024, 768, MakeColor32(34, 40, 49));
    Text(text, card, "Glimmerbox\r\nscreensavers", 48, MakeColor32(238, 238, 238),
         card.BoundsRect());
    ok &= WriteBmpFile(card, out + "/card.bmp", BmpDepth::Bits24);

    Bitmap32 tall = Gradient(640, 960, 1, 0xFFC900, 0x9DFE92);
    Text(text, tall, "Tall\r\npicture", 54, kWhite32, tall.BoundsRect(), kFontBold);
    ok &= WriteJpeg(tall, out + "/tall.jpg");

    Bitmap32 panorama = Gradient(2400, 800, 0, 0x625EFF, 0xA0E0FF);
    Text(text, panorama, "Panorama", 110, kWhite32, panorama.BoundsRect(), kFontItalic);
    ok &= WriteJpeg(panorama, out + "/panorama.jpg");

    Bitmap32 small(320, 240, MakeColor32(58, 97, 134));
    Text(text, small, "A small picture", 20, kWhite32, small.BoundsRect());
    ok &= WritePngFile(small, out + "/small.png", PngChannels::Opaque);

    ok &= WritePngFile(Transparent(900), out + "/transparent.png", PngChannels::WithAlpha);
    ok &= WritePngFile(Rings(760), out + "/rings.png", PngChannels::Opaque);
    ok &= WriteJpeg(Stripes(1280, 720), out + "/stripes.jpg");
    ok &= WriteSpinnerGif(out + "/spinner.gif");

    Bitmap32 logo(260, 80, 0);
    Text(text, logo, "Glimmerbox", 30, MakeColor32(255, 255, 255, 220), logo.BoundsRect(),
         kFontBold);
    ok &= WritePngFile(logo, out + "/logo.png", PngChannels::WithAlpha);

    ok &= WriteJpeg(Gradient(512, 512, 1, 0x20200F, 0x64532C), out + "/background.jpg");

    Bitmap32 preview(152, 112);
    preview.Draw(preview.BoundsRect(), sunset.BoundsRect(), sunset, StretchFilter::Linear);
    ok &= WriteBmpFile(preview, out + "/preview.bmp", BmpDepth::Bits32);

    if (!ok) {
        std::fprintf(stderr, "make-demo-pictures: could not write every picture to %s\n",
                     out.c_str());
        return 1;
    }
    return 0;
}
