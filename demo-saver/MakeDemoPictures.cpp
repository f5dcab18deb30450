// Draws the demo screensaver's pictures from code: gradients, plasma, two fractals, text cards
// in several sizes and aspect ratios, a transparent PNG, an animated GIF, a logo, a background,
// a clock face with its hands, a calendar sheet and the settings preview, and writes its
// sounds: a MIDI tune, a WAV melody and a chime. Every run writes the same files.
//
//   make-demo-pictures FOLDER

#include <gif_lib.h>
#include <turbojpeg.h>

#include <algorithm>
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

// Truncates or creates the file. A failure to open or to write leaves the stream failed, so the
// flushed stream converts to false.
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
    // Compresses BGRA rows of Width() * 4 bytes starting at Row(0), with 4:2:0 chroma subsampling
    // and the accurate DCT. The file is written only when compression returned 0.
    int result = tjCompress2(handle, reinterpret_cast<const unsigned char*>(picture.Row(0)),
                             picture.Width(), picture.Width() * 4, picture.Height(), TJPF_BGRA,
                             &jpeg, &size, TJSAMP_420, quality, TJFLAG_ACCURATEDCT);
    bool written = result == 0 && WriteBytes(path, Bytes(jpeg, jpeg + size));
    tjFree(jpeg);
    tjDestroy(handle);
    return written;
}

Color32 Mix(Color32 a, Color32 b, double t) {
    // Interpolates each 8-bit channel separately with t clamped to 0..1 and rounded, so 0 to 200
    // at t 0.25 gives 50. The result is always opaque, whatever the alphas of a and b.
    auto channel = [&](int shift) {
        double from = (a >> shift) & 255;
        double to = (b >> shift) & 255;
        return static_cast<uint32_t>(std::lround(from + (to - from) * std::clamp(t, 0.0, 1.0)));
    };
    return 0xFF000000u | channel(16) << 16 | channel(8) << 8 | channel(0);
}

// A palette running through the given colours.
Color32 Palette(const std::vector<Color32>& colours, double t) {
    // Wraps t into [0, 1), so the palette repeats every whole unit and the last colour blends back
    // into the first. With four colours, t = 1.3 becomes 0.3 and is scaled to 1.2, giving colour 1
    // mixed 20% toward colour 2. It needs at least one colour, as the index is taken modulo the
    // count.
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
            // The four sines sum to -4..4, so value / 8 + 0.5 spans one turn of the palette; one
            // unit of u or v is 160 pixels.
            double value = std::sin(u) + std::sin(v * 1.3 + u * 0.4) +
                           std::sin(std::hypot(u - 3.5, v - 2.5) * 1.7) +
                           std::sin(std::hypot(u + 1.0, v - 4.0) * 0.9);
            picture.SetPixel(x, y, Palette(colours, value / 8.0 + 0.5));
        }
    }
    return picture;
}

// A sun low over the sea: a sky from violet to orange, the sun with its glow, hills against
// it, and the sun's path glittering on the water.
Bitmap32 Sunset(int32_t w, int32_t h) {
    // From the first colour at 0 to the last at 1 (a palette would wrap round).
    auto ramp = [](const std::vector<Color32>& colours, double t) {
        // Unlike Palette, t is clamped and the index is held at most two below the size. So t = 1
        // with four colours gives index 2 at fraction 1, which is exactly the last colour. It
        // needs at least two colours.
        double scaled = std::clamp(t, 0.0, 1.0) * double(colours.size() - 1);
        size_t index = std::min(static_cast<size_t>(scaled), colours.size() - 2);
        return Mix(colours[index], colours[index + 1], scaled - double(index));
    };
    Bitmap32 picture(w, h);
    // For the 1600 by 1000 call the horizon is row 620, and the sun is centred 60 rows above it
    // with radius 70.
    const int32_t horizon = h * 62 / 100;
    const double sunX = w * 0.58;
    const double sunY = horizon - h * 0.06;
    const double sunR = h * 0.07;
    const std::vector<Color32> sky = {MakeColor32(40, 24, 84), MakeColor32(150, 50, 110),
                                      MakeColor32(250, 120, 60), MakeColor32(255, 200, 110)};
    const std::vector<Color32> sea = {MakeColor32(120, 60, 70), MakeColor32(24, 20, 50)};
    for (int32_t y = 0; y < h; ++y) {
        const double depth = y < horizon ? 0.0 : double(y - horizon) / (h - horizon);
        for (int32_t x = 0; x < w; ++x) {
            Color32 colour;
            if (y < horizon) {
                colour = ramp(sky, double(y) / horizon);
                const double d = std::hypot(x - sunX, y - sunY) / sunR;
                // Inside the sun's disc the glow is full. Beyond it the weight starts at 0.7 and
                // decays to about 0.31 at two radii, a blend weight near 80 of 255.
                const double glow = d < 1 ? 1.0 : std::exp(-(d - 1) * 0.8) * 0.7;
                colour = BlendPixel(MakeColor32(255, 236, 170), colour,
                                    uint8_t(std::lround(255 * std::min(glow, 1.0))));
                // Hills on either side of the sun, their crest a sum of two sines, sinking to
                // the sea below it.
                const double open =
                    std::clamp((std::abs(x - sunX) - sunR * 1.2) / (sunR * 5), 0.0, 1.0);
                // open is 0 within 1.2 sun radii of the sun's column and reaches 1 five radii
                // further out. So the crest stays on the horizon beside the sun and rises at most
                // a tenth of the height above it.
                const double crest =
                    horizon -
                    h * open * (0.05 + 0.03 * std::sin(x / 97.0) + 0.02 * std::sin(x / 41.0 + 1.3));
                // Rows below the crest but above the horizon take the dark hill colour, replacing
                // sky and glow alike.
                if (y > crest) {
                    colour = MakeColor32(30, 18, 40);
                }
            } else {
                colour = ramp(sea, depth);
                // The sun's path: short bright streaks that widen towards the viewer.
                const double spread = sunR * (0.6 + 3 * depth);
                const double ripple = std::sin(y * 1.7 + std::sin(x / 13.0) * 3);
                // A streak needs both the widening column and a ripple above 0.55. Its weight of
                // 200 * (1 - depth) fades the glitter towards the bottom edge.
                if (std::abs(x - sunX) < spread && ripple > 0.55) {
                    colour = BlendPixel(MakeColor32(255, 210, 140), colour,
                                        uint8_t(std::lround(200 * (1 - depth))));
                }
            }
            picture.SetPixel(x, y, colour);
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
            // Both axes are scaled by span / w so pixels stay square: the 1280 by 960 view is 0.02
            // wide and 0.015 tall around -0.7436 + 0.1318i.
            std::complex<double> c(-0.7436 + (x - w / 2.0) * span / w,
                                   0.1318 + (y - h / 2.0) * span / w);
            std::complex<double> z;
            int32_t n = 0;
            // A norm below 256 means |z| is below 16. Points still inside after 400 steps are
            // treated as members and drawn black.
            while (n < limit && std::norm(z) < 256) {
                z = z * z + c;
                ++n;
            }
            if (n == limit) {
                picture.SetPixel(x, y, kBlack32);
                continue;
            }
            // Smoothing removes the bands of whole iteration counts; log2(norm(z)) / 2 is log2|z|.
            // The palette repeats every 60 iterations.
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
            // The view is 3 units wide and centred on 0, with a fixed c. A point escapes at |z| of
            // 2, steps are capped at 150 and there is no smoothing. A point that never escapes
            // gets 150 / 60 = 2.5, which wraps to 0.5 and so takes colour 2 exactly.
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
    // Every caption is set in Verdana, centred vertically in the rectangle; callers put CR LF
    // between a caption's lines.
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
    // Drawn from the largest ring inward, so each smaller disc covers the middle of the one
    // before. For size 760, ring 12 has radius 350 and ring 1 has radius 29. Odd rings are warm,
    // with green falling 12 per ring.
    for (int32_t ring = 12; ring >= 1; --ring) {
        int32_t r = ring * size / 26;
        Color32 colour = ring % 2 ? MakeColor32(255, 200 - ring * 12, 40) : MakeColor32(30, 40, 90);
        FillEllipse(picture, {size / 2 - r, size / 2 - r, size / 2 + r, size / 2 + r}, colour);
    }
    return picture;
}

Bitmap32 Stripes(int32_t w, int32_t h) {
    // The stripe picture is half the full size, with stripes 24 pixels wide. It is rotated by 12
    // about its own centre and moved by a quarter of the full size, which centres it on the
    // gradient.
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
    // Every pixel starts at 0, so everything outside the disc stays transparent. Inside, alpha is
    // 255 * (1 - d²): 255 at the centre, 191 halfway out and 0 at the edge, while green falls from
    // 210 towards 90.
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

// Coverage of a pixel centre by a shape whose edge lies `distance` pixels inside it (negative:
// outside), smoothed over one pixel.
double Coverage(double distance) {
    // A pixel centre exactly on the edge is half covered; 0.5 pixel inside gives 1, and 0.5
    // outside gives 0.
    return std::clamp(distance + 0.5, 0.0, 1.0);
}

// Lays a colour over the pixel with the given coverage.
void Cover(Bitmap32& picture, int32_t x, int32_t y, Color32 colour, double coverage) {
    // Zero coverage leaves the pixel untouched. Otherwise the colour's own alpha is scaled by the
    // coverage, so an alpha of 235 at half coverage is laid over with alpha 118.
    if (coverage <= 0) {
        return;
    }
    Color32 over = (colour & 0x00FFFFFFu) |
                   uint32_t(std::lround(AlphaOf(colour) * coverage)) << 24;
    picture.SetPixel(x, y, BlendPixel(over, picture.Pixel(x, y), 255));
}

// A stroke with round ends from (x0, y0) to (x1, y1).
void Capsule(Bitmap32& picture, double x0, double y0, double x1, double y1, double halfWidth,
             Color32 colour) {
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double length2 = dx * dx + dy * dy;
    for (int32_t y = 0; y < picture.Height(); ++y) {
        for (int32_t x = 0; x < picture.Width(); ++x) {
            double px = x + 0.5 - x0;
            double py = y + 0.5 - y0;
            // Projects the pixel centre onto the segment and clamps it to the ends, so beyond
            // either end the distance is measured to that end point, which rounds the caps. A
            // zero-length segment draws a disc. Each stroke visits every pixel of the picture.
            double t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0;
            double distance = std::hypot(px - t * dx, py - t * dy);
            Cover(picture, x, y, colour, Coverage(halfWidth - distance));
        }
    }
}

// The clock's face: a light dial in a dark ring with a mark for every hour, transparent
// around it.
Bitmap32 ClockFace(int32_t size) {
    Bitmap32 face(size, size, 0);
    const double centre = size / 2.0;
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            double r = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
            // Two stacked discs: the dark one reaches to 2 pixels inside the edge, then the light
            // dial to 10 inside, leaving an 8-pixel dark ring. For size 200 the dial's radius is
            // 90.
            Cover(face, x, y, MakeColor32(28, 36, 48, 235), Coverage(centre - 2 - r));
            Cover(face, x, y, MakeColor32(244, 240, 230), Coverage(centre - 10 - r));
        }
    }
    for (int32_t hour = 0; hour < 12; ++hour) {
        // Hour 0 points up and the angle grows clockwise, because x uses sin and y uses minus cos.
        // Marks at every third hour start 6 pixels further in and are almost twice as thick. Every
        // mark ends 16 pixels inside the edge.
        double angle = hour * kPi / 6;
        double inner = hour % 3 == 0 ? centre - 30 : centre - 24;
        Capsule(face, centre + inner * std::sin(angle), centre - inner * std::cos(angle),
                centre + (centre - 16) * std::sin(angle), centre - (centre - 16) * std::cos(angle),
                hour % 3 == 0 ? 3.0 : 1.6, MakeColor32(40, 44, 52));
    }
    return face;
}

// A hand of the face's size pointing at 12 from the centre, with a short tail.
Bitmap32 ClockHand(int32_t size, double length, double halfWidth, Color32 colour) {
    Bitmap32 hand(size, size, 0);
    const double centre = size / 2.0;
    // The shaft runs from length / 6 below the centre to length above it. The zero-length second
    // stroke puts a hub of radius halfWidth + 2.5 on the centre.
    Capsule(hand, centre, centre + length / 6, centre, centre - length, halfWidth, colour);
    Capsule(hand, centre, centre, centre, centre, halfWidth + 2.5, colour);
    return hand;
}

// The calendar's sheet: a dark, half-transparent card with rounded corners and a line under
// the title.
Bitmap32 CalendarSheet(int32_t w, int32_t h) {
    Bitmap32 sheet(w, h, 0);
    const double radius = 18;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            // Clamping the pixel centre into the rectangle inset by the radius gives a distance of
            // 0 everywhere except near the corners and edges. At pixel (0, 0) the distance is
            // about 24.7 from (18, 18), so that corner stays transparent.
            double cx = std::clamp(x + 0.5, radius, w - radius);
            double cy = std::clamp(y + 0.5, radius, h - radius);
            double outside = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            Cover(sheet, x, y, MakeColor32(16, 24, 36, 190), Coverage(radius - outside));
        }
    }
    // The line lies 24 pixels in from each side and starts at row h / 2 - 140, which is 60 for a
    // height of 400.
    sheet.FillRect({24, h / 2 - 140, w - 24, h / 2 - 138}, MakeColor32(120, 180, 220, 200));
    return sheet;
}

bool WriteSpinnerGif(const std::string& path) {
    const int32_t size = 400;
    const int32_t frames = 12;
    // Every entry starts as the background colour. Only index 1, the dot, and index 2, the track,
    // differ, and the pixels use no other index.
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
    // GIF89 is needed for the application and graphics-control extensions written below.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, size, size, 8, 0, palette);
    const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    // The Netscape looping block: sub-block 1 carrying a loop count of 0, which means repeat
    // forever.
    const GifByteType forever[] = {1, 0, 0};
    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(gif, sizeof netscape, netscape);
    EGifPutExtensionBlock(gif, sizeof forever, forever);
    EGifPutExtensionTrailer(gif);
    std::vector<GifPixelType> pixels(size_t(size) * size);
    for (int32_t frame = 0; frame < frames; ++frame) {
        // Twelve frames move the dot 30 degrees each around radius 140 about (200, 200). The dot,
        // of radius 30, is tested after the track band within 3 pixels of radius 140, so it covers
        // the track.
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
        // Eight hundredths of a second per frame make one turn of 12 frames take 0.96 seconds.
        // Each frame fills the whole screen, so keeping the previous one underneath hides nothing.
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

// Least significant byte first: PutLe(wav, 16, 4) appends 10 00 00 00 in hex.
void PutLe(Bytes& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes.push_back(uint8_t(value >> (8 * i)));
    }
}

// Most significant byte first, as MIDI files need: PutBe(file, 96, 2) appends 00 60 in hex.
void PutBe(Bytes& bytes, uint32_t value, int size) {
    for (int i = size - 1; i >= 0; --i) {
        bytes.push_back(uint8_t(value >> (8 * i)));
    }
}

// A standard MIDI file of one track: a short tune on a music box, 96 ticks a beat.
Bytes DemoTune() {
    const uint8_t notes[] = {72, 76, 79, 84, 79, 76, 74, 77, 81, 86, 81, 77,
                             76, 79, 83, 88, 86, 83, 79, 74, 72, 76, 79, 84};
    Bytes track;
    auto event = [&track](uint32_t delta, std::initializer_list<uint8_t> bytes) {
        // The delta time as a variable-length number.
        uint8_t groups[5];
        int count = 0;
        // Collects 7-bit groups lowest first, then emits them highest first with the top bit set
        // on all but the last. So 96 becomes 0x60, and 200 becomes 0x81 0x48.
        do {
            groups[count++] = uint8_t(delta & 0x7F);
            delta >>= 7;
        } while (delta != 0);
        while (count-- > 0) {
            track.push_back(uint8_t(groups[count] | (count > 0 ? 0x80 : 0)));
        }
        track.insert(track.end(), bytes);
    };
    event(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});  // 500000 us a beat
    event(0, {0xC0, 10});                          // music box
    for (uint8_t note : notes) {
        // Each note sounds for one beat at velocity 90, and the next one starts as it ends. At
        // 500000 us a beat, the 24 notes last 12 seconds.
        event(0, {0x90, note, 90});
        event(96, {0x80, note, 0});
    }
    // The end-of-track event comes one beat after the last note-off.
    event(96, {0xFF, 0x2F, 0x00});
    Bytes file = {'M', 'T', 'h', 'd'};
    // The header chunk is 6 bytes: format 0, one track and 96 ticks a quarter note. The track
    // length follows once the track bytes are complete.
    PutBe(file, 6, 4);
    PutBe(file, 0, 2);
    PutBe(file, 1, 2);
    PutBe(file, 96, 2);
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    PutBe(file, uint32_t(track.size()), 4);
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

// 16-bit mono PCM of notes one after another, each a sine with a soft attack and a decay.
Bytes Notes(const std::vector<double>& frequencies, double noteSeconds, double ringSeconds) {
    const uint32_t rate = 22050;
    const double total = noteSeconds * double(frequencies.size()) + ringSeconds;
    // For the arpeggio, 7 notes of 0.5 seconds plus 1.5 seconds of ringing give 5 seconds, or
    // 110250 samples.
    const uint32_t samples = uint32_t(total * rate);
    std::vector<double> mix(samples, 0.0);
    for (size_t n = 0; n < frequencies.size(); ++n) {
        const uint32_t start = uint32_t(double(n) * noteSeconds * rate);
        // Each note keeps sounding to the end of the buffer, so notes overlap. The attack reaches
        // full level after 5 ms, where t * 200 = 1, and the decay halves the level about every
        // 0.17 s.
        for (uint32_t i = start; i < samples; ++i) {
            double t = double(i - start) / rate;
            double envelope = std::min(1.0, t * 200.0) * std::exp(-t * 4.0);
            mix[i] += 0.3 * envelope * std::sin(2.0 * M_PI * frequencies[n] * t);
        }
    }
    Bytes wav = {'R', 'I', 'F', 'F'};
    // The RIFF size counts everything after its own field: 36 header bytes plus 2 bytes per
    // sample.
    PutLe(wav, 36 + samples * 2, 4);
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(wav, 16, 4);
    PutLe(wav, 1, 2);  // PCM
    PutLe(wav, 1, 2);  // mono
    PutLe(wav, rate, 4);
    PutLe(wav, rate * 2, 4);
    PutLe(wav, 2, 2);
    PutLe(wav, 16, 2);
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    PutLe(wav, samples * 2, 4);
    for (double v : mix) {
        // Overlapping notes may sum past 1, so the mix is clamped before scaling to 16 bits; the
        // low 16 bits of the signed value are written.
        PutLe(wav, uint32_t(int16_t(std::clamp(v, -1.0, 1.0) * 32767.0)) & 0xFFFF, 2);
    }
    return wav;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-demo-pictures FOLDER\n");
        return 2;
    }
    const std::string out = argv[1];
    // Creates the folder and any missing parents; std::filesystem throws if it cannot.
    std::filesystem::create_directories(out);
    FreeTypeTextRenderer text;
    // Each write ANDs its result into ok, so one failure does not stop the later writes, yet the
    // exit status still reports it.
    bool ok = true;

    // Kept in a variable because the settings preview below is scaled down from it.
    Bitmap32 sunset = Sunset(1600, 1000);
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

    // The logo is as wide as its word in the face the renderer found, with room for the last
    // letter's overhang.
    FontDesc logoFont;
    logoFont.face = "Verdana";
    logoFont.size = 30;
    logoFont.style = kFontBold;
    const Size logoText = text.MeasureLine(logoFont, "Glimmerbox");
    // The width is the measured text plus 24 pixels, and the height is the text plus 16 but never
    // under 80. The background stays transparent.
    Bitmap32 logo(logoText.width + 24, std::max(80, logoText.height + 16), 0);
    Text(text, logo, "Glimmerbox", 30, MakeColor32(255, 255, 255, 220), logo.BoundsRect(),
         kFontBold);
    ok &= WritePngFile(logo, out + "/logo.png", PngChannels::WithAlpha);

    ok &= WriteJpeg(Gradient(512, 512, 1, 0x20200F, 0x64532C), out + "/background.jpg");

    const int32_t clockSize = 200;
    ok &= WritePngFile(ClockFace(clockSize), out + "/clock-face.png", PngChannels::WithAlpha);
    // Each hand has the face's 200-pixel size. The second hand's length of 84 reaches radius 84,
    // where the hour marks stop, while the hour and minute hands are shorter.
    ok &= WritePngFile(ClockHand(clockSize, 58, 4.5, MakeColor32(30, 34, 40)),
                       out + "/clock-hour.png", PngChannels::WithAlpha);
    ok &= WritePngFile(ClockHand(clockSize, 80, 3.0, MakeColor32(30, 34, 40)),
                       out + "/clock-minute.png", PngChannels::WithAlpha);
    ok &= WritePngFile(ClockHand(clockSize, 84, 1.2, MakeColor32(210, 40, 40)),
                       out + "/clock-second.png", PngChannels::WithAlpha);
    ok &= WritePngFile(CalendarSheet(340, 400), out + "/calendar.png", PngChannels::WithAlpha);

    Bitmap32 preview(152, 112);
    // The 152 by 112 preview is the whole sunset scaled down into the whole bitmap with linear
    // filtering.
    preview.Draw(preview.BoundsRect(), sunset.BoundsRect(), sunset, StretchFilter::Linear);
    ok &= WriteBmpFile(preview, out + "/preview.bmp", BmpDepth::Bits32);

    // The melodies and the enter sound.
    ok &= WriteBytes(out + "/tune.mid", DemoTune());
    ok &= WriteBytes(out + "/arpeggio.wav",
                     Notes({261.63, 329.63, 392.00, 523.25, 392.00, 329.63, 261.63}, 0.5, 1.5));
    ok &= WriteBytes(out + "/chime.wav", Notes({1318.5, 1975.5}, 0.12, 0.6));

    if (!ok) {
        std::fprintf(stderr, "make-demo-pictures: could not write every picture to %s\n",
                     out.c_str());
        return 1;
    }
    return 0;
}
