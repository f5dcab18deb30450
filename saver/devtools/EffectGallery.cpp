/*
 * Renders every catalogued transition effect at five moments between two fixed synthetic pictures.
 * It packs each effect's frames into one PNG strip and writes an index.html that links the strips
 * by effect number. RunEffectGalleryCommand parses the command line into GalleryOptions and calls
 * WriteEffectGallery. That function builds the two pictures once, renders each effect with
 * RenderTransitionFrames, lays the frames out with FrameStrip and names each file with
 * GalleryFileName. IndexHtml uses the same GalleryFileName, so each image reference matches the
 * file that was written.
 */
#include "saver/devtools/EffectGallery.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>

#include "gfx/codecs/PictureWriter.h"
#include "saver/trans/EffectCatalog.h"
#include "saver/devtools/TransitionRenderer.h"

namespace glimmerbox {

namespace {

// Pixel gap around and between frames in a strip, and the colour that shows through it.
constexpr int32_t kStripGap = 4;
constexpr Color32 kStripGround = MakeColor32(32, 32, 32);
constexpr int32_t kMaxGallerySide = 4096;

// Clamps to 0–255 before converting, so a gradient that overshoots saturates instead of wrapping;
// the fraction is dropped.
uint8_t Channel(double value) {
    return uint8_t(std::clamp(value, 0.0, 255.0));
}

// Replaces the four characters that matter in element text and in double-quoted attribute values;
// every other byte is copied unchanged.
std::string HtmlEscaped(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// One table row per catalog entry, in catalog order. The row id "effect-N" lets a link jump
// straight to one effect, and the image reference comes from GalleryFileName, so it names the
// strip WriteEffectGallery wrote.
std::string IndexHtml(const GalleryOptions& options) {
    std::ostringstream html;
    html << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
         << "<title>Transition effects</title>\n<style>\n"
         << "body { font-family: sans-serif; background: #181818; color: #ddd; }\n"
         << "td { padding: 4px 10px; vertical-align: middle; }\n"
         << "td.number { text-align: right; color: #999; }\n"
         << "img { image-rendering: pixelated; }\n</style></head><body>\n"
         << "<h1>Transition effects</h1>\n<p>Frames at 0, 25, 50, 75 and 100 % of "
         << options.durationMs << " ms, " << options.frameSize.width << "x"
         << options.frameSize.height << ".</p>\n<table>\n";
    for (const EffectEntry& entry : EffectCatalog()) {
        html << "<tr id=\"effect-" << entry.id << "\"><td class=\"number\">" << entry.id
             << "</td><td>" << HtmlEscaped(entry.name) << "</td><td>" << entry.family
             << "</td><td><img src=\"" << GalleryFileName(entry.id) << "\" alt=\""
             << HtmlEscaped(entry.name) << "\"></td></tr>\n";
    }
    html << "</table>\n</body></html>\n";
    return html.str();
}

// Accepts only "WxH" with both numbers filling their part exactly. "160x", "x120", "160x120px",
// "0x50" and "5000x10" are all rejected; either side may be from 1 to 4096.
std::optional<Size> ParseSize(const std::string& text) {
    size_t x = text.find('x');
    if (x == std::string::npos) {
        return std::nullopt;
    }
    Size size;
    const char* begin = text.data();
    const char* middle = begin + x;
    const char* end = begin + text.size();
    auto [wEnd, wError] = std::from_chars(begin, middle, size.width);
    auto [hEnd, hError] = std::from_chars(middle + 1, end, size.height);
    if (wError != std::errc() || hError != std::errc() || wEnd != middle || hEnd != end ||
        size.width <= 0 || size.height <= 0 || size.width > kMaxGallerySide ||
        size.height > kMaxGallerySide) {
        return std::nullopt;
    }
    return size;
}

}  // namespace

Bitmap32 GalleryOldPicture(Size size) {
    // Cool blues with a white grid and a bright corner at the top left.
    Bitmap32 picture(size.width, size.height);
    // With the default 120-pixel height the cell is 20, which gives grid lines every 20 pixels and
    // a 20×20 bright block; very small pictures still get cells of at least 4.
    int32_t cell = std::max(4, size.height / 6);
    for (int32_t y = 0; y < size.height; ++y) {
        for (int32_t x = 0; x < size.width; ++x) {
            // The max(1, …) keeps a one-pixel side from dividing by zero; u and v run from 0 at
            // the left or top edge to 1 at the right or bottom edge.
            double u = double(x) / std::max(1, size.width - 1);
            double v = double(y) / std::max(1, size.height - 1);
            Color32 c =
                MakeColor32(Channel(20 + 40 * v), Channel(60 + 100 * u), Channel(140 + 100 * v));
            if (x % cell == 0 || y % cell == 0) {
                c = MakeColor32(220, 230, 255);
            }
            if (x < cell && y < cell) {
                c = MakeColor32(120, 255, 255);
            }
            picture.SetPixel(x, y, c);
        }
    }
    return picture;
}

Bitmap32 GalleryNewPicture(Size size) {
    // Warm rings around the centre, a diagonal stripe from the top left and a dark corner at the
    // bottom right.
    Bitmap32 picture(size.width, size.height);
    double cx = size.width / 2.0;
    double cy = size.height / 2.0;
    // At a height of 120 each ring band is 12 pixels of radius wide. Bands whose index is even are
    // drawn orange and odd ones red.
    double ring = std::max(3.0, size.height / 10.0);
    for (int32_t y = 0; y < size.height; ++y) {
        for (int32_t x = 0; x < size.width; ++x) {
            double r = std::hypot(x - cx, y - cy);
            bool band = int32_t(r / ring) % 2 == 0;
            double u = double(x) / std::max(1, size.width - 1);
            Color32 c = band ? MakeColor32(250, Channel(120 + 100 * u), 40)
                             : MakeColor32(200, 40, Channel(60 + 60 * u));
            // Marks the pixels near the line from the top-left to the bottom-right corner. At
            // 160×120, column 0 takes rows 0 to 2, so the stripe is about three pixels tall.
            if (std::abs(x * size.height - y * size.width) < size.width * 3) {
                c = MakeColor32(255, 255, 200);
            }
            // At 160×120 the dark block covers x ≥ 134 and y ≥ 100, the bottom-right sixth in each
            // direction.
            if (x >= size.width - size.width / 6 && y >= size.height - size.height / 6) {
                c = MakeColor32(60, 20, 0);
            }
            picture.SetPixel(x, y, c);
        }
    }
    return picture;
}

// Width is one gap plus each frame's width and a gap, and height is the tallest frame plus a gap
// above and below. Five 160×120 frames give 824×128. Shorter frames stay top-aligned, and an empty
// list gives a bare 4×8 strip.
Bitmap32 FrameStrip(const std::vector<Bitmap32>& frames) {
    int32_t width = kStripGap;
    int32_t height = 0;
    for (const Bitmap32& frame : frames) {
        width += frame.Width() + kStripGap;
        height = std::max(height, frame.Height());
    }
    Bitmap32 strip(width, height + 2 * kStripGap, kStripGround);
    int32_t x = kStripGap;
    for (const Bitmap32& frame : frames) {
        strip.CopyRect(x, kStripGap, frame, frame.BoundsRect());
        x += frame.Width() + kStripGap;
    }
    return strip;
}

std::string GalleryFileName(int32_t effectId) {
    char name[32];
    // %03d pads to three digits: 7 gives "effect-007.png", 120 gives "effect-120.png".
    std::snprintf(name, sizeof name, "effect-%03d.png", int(effectId));
    return name;
}

bool WriteEffectGallery(const GalleryOptions& options, std::string& error) {
    std::error_code ec;
    // The error code is ignored; the is_directory check below covers both a folder that already
    // existed and one that could not be made.
    std::filesystem::create_directories(options.folder, ec);
    if (!std::filesystem::is_directory(options.folder)) {
        error = "cannot make the folder " + options.folder;
        return false;
    }
    Bitmap32 oldPicture = GalleryOldPicture(options.frameSize);
    Bitmap32 newPicture = GalleryNewPicture(options.frameSize);
    std::vector<uint64_t> moments;
    // Quarters computed in 64-bit with the divide last: 4000 ms gives 0, 1000, 2000, 3000 and
    // 4000.
    for (int32_t quarter = 0; quarter <= 4; ++quarter) {
        moments.push_back(uint64_t(options.durationMs) * uint64_t(quarter) / 4);
    }
    std::filesystem::path folder(options.folder);
    for (const EffectEntry& entry : EffectCatalog()) {
        std::vector<Bitmap32> frames =
            RenderTransitionFrames(entry.id, oldPicture, newPicture, options.durationMs, moments);
        std::string path = (folder / GalleryFileName(entry.id)).string();
        // Stops at the first strip that fails; strips written earlier stay in the folder and no
        // index is written.
        if (!WritePngFile(FrameStrip(frames), path, PngChannels::Opaque)) {
            error = "cannot write " + path;
            return false;
        }
    }
    std::string indexPath = (folder / "index.html").string();
    // The index is written only after every strip. Checking the stream after close() catches a
    // failure to open as well as a failed write or flush.
    std::ofstream index(indexPath, std::ios::binary | std::ios::trunc);
    index << IndexHtml(options);
    index.close();
    if (!index) {
        error = "cannot write " + indexPath;
        return false;
    }
    return true;
}

int RunEffectGalleryCommand(const std::vector<std::string>& arguments, std::ostream& out,
                            std::ostream& err) {
    GalleryOptions options;
    std::string problem;
    // Arguments are read strictly as name/value pairs, and "--effect-gallery" is itself one of the
    // names, so the list must include it. A trailing name without a value is reported, and when an
    // option repeats, the last value wins.
    for (size_t i = 0; i < arguments.size() && problem.empty(); ++i) {
        const std::string& name = arguments[i];
        if (i + 1 >= arguments.size()) {
            problem = name + " needs a value";
            break;
        }
        const std::string& value = arguments[++i];
        if (name == "--effect-gallery") {
            options.folder = value;
        } else if (name == "--size") {
            std::optional<Size> size = ParseSize(value);
            if (!size) {
                problem = "--size takes WxH, each 1 to " + std::to_string(kMaxGallerySide);
            } else {
                options.frameSize = *size;
            }
        } else {
            problem = "unknown option " + name;
        }
    }
    // Reached when the list had no "--effect-gallery DIR" pair at all.
    if (problem.empty() && options.folder.empty()) {
        problem = "--effect-gallery needs a folder";
    }
    if (!problem.empty()) {
        err << "saver: " << problem << " (see saver --help)\n";
        return 2;
    }
    std::string error;
    if (!WriteEffectGallery(options, error)) {
        err << "saver: " << error << "\n";
        return 1;
    }
    // On success the only output is the index path, so a script can open it directly.
    out << (std::filesystem::path(options.folder) / "index.html").string() << "\n";
    return 0;
}

}  // namespace glimmerbox
