/*
 * Decodes a GIF from memory through giflib and replays its frames onto a screen-sized canvas.
 * Decode walks the records once: a graphics control extension is held as pending and attached only
 * to the next image, each image is cut to the logical screen and kept as palette indices with a
 * flag per row actually read, and a looping application extension sets the repeat count.
 * ComposeFrame draws frames in order onto the mutable canvas, and Advance applies the previous
 * frame's disposal and saves the area a RestorePrevious frame will need back. Asking for an
 * earlier frame restarts from frame 0.
 */
#include "gfx/codecs/GifDecoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace glimmerbox {

namespace {

// giflib pulls its bytes through ReadFromMemory via UserData; position only grows by what was
// copied, so it never passes data.size().
struct MemoryReader {
    std::span<const uint8_t> data;
    size_t position = 0;
};

// Copies at most the bytes left after position and advances it; at the end of the data it returns
// 0 rather than reading past the span, so a truncated file reaches giflib as a short read.
int ReadFromMemory(GifFileType* gif, GifByteType* buffer, int length) {
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    if (length <= 0) {
        return 0;
    }
    size_t count = std::min(size_t(length), reader->data.size() - reader->position);
    if (count == 0) {
        return 0;
    }
    std::memcpy(buffer, reader->data.data() + reader->position, count);
    reader->position += count;
    return int(count);
}

// Lets the unique_ptr close the giflib handle on every return path from Decode; the close's error
// code is discarded.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// The order in which an interlaced image's rows arrive.
std::vector<int32_t> RowOrder(int32_t height, bool interlaced) {
    std::vector<int32_t> order;
    order.reserve(size_t(height));
    if (!interlaced) {
        for (int32_t y = 0; y < height; ++y) {
            order.push_back(y);
        }
        return order;
    }
    // The four interlace passes; for a height of 10 the order is 0, 8, then 4, then 2, 6, then 1,
    // 3, 5, 7, 9, and every row appears once.
    const int32_t starts[] = {0, 4, 2, 1};
    const int32_t steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int32_t y = starts[pass]; y < height; y += steps[pass]) {
            order.push_back(y);
        }
    }
    return order;
}

// Reads past an image's data without decoding it.
bool SkipImageData(GifFileType* gif) {
    // The code blocks must be consumed so the reader stands at the next record; false means a read
    // failed partway.
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) {
        return false;
    }
    while (block != nullptr) {
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR) {
            return false;
        }
    }
    return true;
}

// The colour count is clamped to 256 so a larger ColorCount cannot write past the table; entries
// past the count keep whatever the array held. Returns 0 without a map.
int32_t ReadPalette(const ColorMapObject* map, std::array<Color32, 256>& palette) {
    if (map == nullptr || map->Colors == nullptr) {
        return 0;
    }
    int32_t count = std::clamp(map->ColorCount, 0, 256);
    for (int32_t i = 0; i < count; ++i) {
        palette[size_t(i)] =
            MakeColor32(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
    }
    return count;
}

}  // namespace

bool GifDecoder::Decode(std::span<const uint8_t> data, const DecodeOptions& options) {
    // Everything from an earlier Decode is cleared, and composed_ at -1 makes the next
    // ComposeFrame start from frame 0.
    Reset();
    frames_.clear();
    loops_ = false;
    loopCount_ = 0;
    transparent_ = false;
    transparentColour_ = 0;
    background_ = kBlack32;
    canvas_.clear();
    saved_.clear();
    composed_ = -1;

    MemoryReader reader{data};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, ReadFromMemory, &error));
    // The logical screen itself must fit the limits, since the canvas is allocated at that size.
    if (!gif || !WithinLimit(gif->SWidth, gif->SHeight, options)) {
        return false;
    }
    screen_ = {gif->SWidth, gif->SHeight};
    std::array<Color32, 256> global{};
    int32_t globalSize = ReadPalette(gif->SColorMap, global);
    // The background index is used only when it falls inside the global palette; otherwise it
    // stays black.
    if (gif->SBackGroundColor >= 0 && gif->SBackGroundColor < globalSize) {
        background_ = global[size_t(gif->SBackGroundColor)];
    }

    // The pending graphics control; DISPOSAL_UNSPECIFIED is 0 and maps to GifDisposal::None. It is
    // reset after every image, kept or skipped, so one extension never applies to two images.
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    uint64_t keptPixels = 0;
    // Frames partly or wholly off the screen are still decoded in full; this bounds the work.
    uint64_t decodeBudget = 2 * std::max(options.maxAnimationPixels, options.maxPixels);
    // broken stops the loop on a read error, done on the end or a full budget; both keep the
    // frames already stored.
    bool broken = false;
    bool done = false;
    while (!done && !broken) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) {
            // This break leaves the while loop, not a switch; the breaks inside the cases below
            // only leave the switch.
            break;
        }
        switch (type) {
            case IMAGE_DESC_RECORD_TYPE: {
                if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
                    broken = true;
                    break;
                }
                const GifImageDesc& desc = gif->Image;
                // The declared rectangle may stick out of the screen; on a 100 x 100 screen an
                // image at left 90 and 20 wide gives an area from 90 to 100, 10 wide.
                Rect declared{desc.Left, desc.Top, desc.Left + desc.Width, desc.Top + desc.Height};
                Rect area = Intersect(declared, {0, 0, screen_.width, screen_.height});
                uint64_t areaPixels = uint64_t(area.Width()) * uint64_t(area.Height());
                // A frame is decoded only when its whole rows fit the limit and what is kept so
                // far (frames by area, and their number) leaves room for it.
                uint64_t declaredPixels =
                    uint64_t(std::max(desc.Width, 0)) * uint64_t(std::max(desc.Height, 0));
                // Stops at the first frame that would pass the budget, so the frames kept are
                // always a leading run of the file.
                if (keptPixels + areaPixels > options.maxAnimationPixels ||
                    int64_t(frames_.size()) >= int64_t(options.maxFrames)) {
                    // The animation ends with the frames before: reading on would be work for
                    // frames never shown.
                    done = true;
                    break;
                }
                // An empty, oversized or over-budget image is read past, not stored; the loop goes
                // on to later images.
                if (desc.Width <= 0 || desc.Height <= 0 ||
                    !WithinLimit(desc.Width, desc.Height, options) ||
                    declaredPixels > decodeBudget) {
                    broken = !SkipImageData(gif.get());
                    control = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
                    break;
                }
                Frame frame;
                frame.area = area;
                frame.indices.assign(areaPixels, 0);
                frame.rowRead.assign(size_t(area.Height()), 0);
                // A local palette is read into the frame; without one the frame takes a copy of
                // the global table and its size.
                frame.paletteSize =
                    desc.ColorMap ? ReadPalette(desc.ColorMap, frame.palette) : globalSize;
                if (!desc.ColorMap) {
                    frame.palette = global;
                }
                frame.transparentIndex = control.TransparentColor;
                // Disposal values 0 to 3 map onto GifDisposal directly; anything else counts as
                // None.
                frame.disposal = control.DisposalMode >= 0 && control.DisposalMode <= 3
                                     ? GifDisposal(control.DisposalMode)
                                     : GifDisposal::None;
                // A delay of 5 hundredths becomes 50 milliseconds.
                frame.delayMs = control.DelayTime * 10;
                control = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};

                std::vector<GifPixelType> line(size_t(desc.Width));
                // Rows come in file order; y is the row within the image, mapped through the
                // interlace passes.
                for (int32_t y : RowOrder(desc.Height, desc.Interlace)) {
                    if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR) {
                        broken = true;
                        break;
                    }
                    // Rows outside the area are still read so giflib stays in step with the data;
                    // they are simply not stored.
                    int32_t row = desc.Top + y;
                    if (row < area.top || row >= area.bottom || area.Empty()) {
                        continue;
                    }
                    // Columns are taken from area.left - desc.Left; an image at left -5 drops its
                    // first 5 indices.
                    size_t r = size_t(row - area.top);
                    std::copy(line.begin() + (area.left - desc.Left),
                              line.begin() + (area.right - desc.Left),
                              frame.indices.begin() + ptrdiff_t(r * size_t(area.Width())));
                    // Marks the row as present; if the read breaks off, the frame is still kept
                    // below and DrawFrame skips its unread rows.
                    frame.rowRead[r] = 1;
                }
                // Only the first frame with a transparent index sets the colour; an index past
                // that frame's palette gives black.
                if (!transparent_ && frame.transparentIndex >= 0) {
                    transparent_ = true;
                    transparentColour_ = frame.transparentIndex < frame.paletteSize
                                             ? frame.palette[size_t(frame.transparentIndex)]
                                             : kBlack32;
                }
                keptPixels += areaPixels;
                // Cannot wrap, since declaredPixels was checked against decodeBudget above.
                decodeBudget -= declaredPixels;
                frames_.push_back(std::move(frame));
                break;
            }
            case EXTENSION_RECORD_TYPE: {
                int code = 0;
                GifByteType* block = nullptr;
                if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) {
                    broken = true;
                    break;
                }
                bool looping = false;
                // block[0] is the sub-block length and block + 1 its data; a GCE that fails to
                // parse leaves the pending one unchanged.
                if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
                    GraphicsControlBlock read;
                    if (DGifExtensionToGCB(block[0], block + 1, &read) == GIF_OK) {
                        control = read;
                    }
                } else if (code == APPLICATION_EXT_FUNC_CODE && block != nullptr &&
                           block[0] == 11 &&
                           (std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0 ||
                            std::memcmp(block + 1, "ANIMEXTS1.0", 11) == 0)) {
                    looping = true;
                }
                // Every sub-block is read to stay in step with the data. In a looping sub-block of
                // at least 3 bytes with id 1, bytes 2 and 3 are the little-endian count: 0x0A,
                // 0x00 gives 10.
                while (block != nullptr) {
                    if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) {
                        broken = true;
                        break;
                    }
                    if (looping && block != nullptr && block[0] >= 3 && block[1] == 1) {
                        loops_ = true;
                        loopCount_ = block[2] | block[3] << 8;
                        looping = false;
                    }
                }
                break;
            }
            case TERMINATE_RECORD_TYPE:
                done = true;
                break;
            // An unknown record type ends the read, keeping the frames so far.
            default:
                broken = true;
                break;
        }
    }
    if (frames_.empty()) {
        return false;
    }
    // Frame 0 is composed into picture_, so callers reading the single picture see the first
    // frame.
    Bitmap32 first;
    ComposeFrame(0, first);
    picture_ = std::move(first);
    return true;
}

Rect GifDecoder::FrameRect(int32_t index) const {
    // An out-of-range index gives an empty rectangle; the two getters below fall back to None and
    // 0 the same way.
    return index >= 0 && index < FrameCount() ? frames_[size_t(index)].area : Rect{};
}

GifDisposal GifDecoder::FrameDisposal(int32_t index) const {
    return index >= 0 && index < FrameCount() ? frames_[size_t(index)].disposal : GifDisposal::None;
}

int32_t GifDecoder::FrameDelayMs(int32_t index) const {
    return index >= 0 && index < FrameCount() ? frames_[size_t(index)].delayMs : 0;
}

// Relies on canvas_ being screen-sized and on area lying within the screen; transparent indices
// and unread rows leave the canvas as it was.
void GifDecoder::DrawFrame(const Frame& frame) const {
    const int32_t width = frame.area.Width();
    for (int32_t r = 0; r < frame.area.Height(); ++r) {
        if (!frame.rowRead[size_t(r)]) {
            continue;
        }
        const uint8_t* from = frame.indices.data() + size_t(r) * size_t(width);
        Color32* to = canvas_.data() + size_t(frame.area.top + r) * size_t(screen_.width) +
                      size_t(frame.area.left);
        for (int32_t x = 0; x < width; ++x) {
            int32_t index = from[x];
            if (index == frame.transparentIndex) {
                continue;
            }
            // An index past the palette shows black, as it would with a zero-filled table.
            to[x] = index < frame.paletteSize ? frame.palette[size_t(index)] : kBlack32;
        }
    }
}

// Disposes of frame composed_ and draws the next one.
void GifDecoder::Advance() const {
    // Precondition: composed_ names a drawn frame and a later one exists.
    const size_t stride = size_t(screen_.width);
    const Frame& done = frames_[size_t(composed_)];
    const Rect& a = done.area;
    // Clears to alpha 0 rather than the background colour; ComposeFrame later fills those pixels
    // with the chosen empty colour.
    if (done.disposal == GifDisposal::RestoreBackground) {
        for (int32_t y = a.top; y < a.bottom; ++y) {
            std::fill_n(canvas_.begin() + ptrdiff_t(size_t(y) * stride + size_t(a.left)), a.Width(),
                        Color32(0));
        }
    } else if (done.disposal == GifDisposal::RestorePrevious && !saved_.empty()) {
        for (int32_t y = a.top; y < a.bottom; ++y) {
            std::copy_n(saved_.begin() + ptrdiff_t(size_t(y - a.top) * size_t(a.Width())),
                        a.Width(),
                        canvas_.begin() + ptrdiff_t(size_t(y) * stride + size_t(a.left)));
        }
    }
    ++composed_;
    const Frame& next = frames_[size_t(composed_)];
    // The area is saved before the next frame draws over it, only when that frame will need it
    // restored.
    saved_.clear();
    if (next.disposal == GifDisposal::RestorePrevious) {
        const Rect& n = next.area;
        saved_.reserve(size_t(n.Width()) * size_t(n.Height()));
        for (int32_t y = n.top; y < n.bottom; ++y) {
            auto row = canvas_.begin() + ptrdiff_t(size_t(y) * stride + size_t(n.left));
            saved_.insert(saved_.end(), row, row + n.Width());
        }
    }
    DrawFrame(next);
}

bool GifDecoder::ComposeFrame(int32_t index, Bitmap32& frame, UncoveredPixels uncovered) const {
    if (index < 0 || index >= FrameCount()) {
        return false;
    }
    // Starts again from a zero canvas, alpha 0 meaning nothing drawn, when nothing is composed yet
    // or an earlier frame is wanted.
    if (composed_ < 0 || index < composed_) {
        canvas_.assign(size_t(screen_.width) * size_t(screen_.height), 0);
        saved_.clear();
        composed_ = -1;
        // Frame 0 has nothing before it to dispose of.
        const Frame& first = frames_[0];
        if (first.disposal == GifDisposal::RestorePrevious) {
            // With no earlier screen, restoring after frame 0 brings back an empty area.
            saved_.assign(size_t(first.area.Width()) * size_t(first.area.Height()), 0);
        }
        composed_ = 0;
        DrawFrame(first);
    }
    // One frame at a time, so every disposal runs in order; asking for frames in sequence costs
    // one draw each.
    while (composed_ < index) {
        Advance();
    }
    // Pixels nothing has covered get alpha 0, or the transparent colour when the file has one, or
    // else the background.
    Color32 empty = uncovered == UncoveredPixels::Transparent
                        ? 0
                        : (transparent_ ? transparentColour_ : background_);
    frame.SetSize(screen_.width, screen_.height);
    std::span<Color32> out = frame.Pixels();
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = AlphaOf(canvas_[i]) == 0 ? empty : canvas_[i];
    }
    return true;
}

}  // namespace glimmerbox
