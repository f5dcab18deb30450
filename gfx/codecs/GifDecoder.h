#pragma once
// GIF through giflib, record by record, with the frames composed by our own code: each frame is
// drawn at its offset over what the earlier frames left, after their disposal methods.
//
// Frames are cut to the logical screen. A file that breaks off keeps the frames (and rows)
// read before the break. Frames are kept as palette indices; when the frames kept would pass
// the animation budget (their areas in all, or their number), the rest of the file is skipped.
//
// ComposeFrame keeps the screen it composed last, so frames asked for in order cost one frame's
// drawing each (going back starts again from frame 0). One thread at a time.

#include <array>
#include <vector>

#include "gfx/codecs/PictureDecoder.h"

namespace glimmerbox {

enum class GifDisposal { None = 0, Keep = 1, RestoreBackground = 2, RestorePrevious = 3 };

class GifDecoder : public PictureDecoder {
  public:
    PictureFormat Format() const override { return PictureFormat::Gif; }
    bool Decode(std::span<const uint8_t> data, const DecodeOptions& options = {}) override;

    int32_t FrameCount() const override { return int32_t(frames_.size()); }
    bool ComposeFrame(
        int32_t index, Bitmap32& frame,
        UncoveredPixels uncovered = UncoveredPixels::TransparentColour) const override;
    // The frame's delay from its graphic control extension (hundredths of a second) in
    // milliseconds; 0 without one.
    int32_t FrameDelayMs(int32_t index) const override;
    // The file has a looping (NETSCAPE2.0) extension.
    bool Loops() const override { return loops_; }
    // Its repeat count; 0 means for ever.
    int32_t LoopCount() const { return loopCount_; }
    // Some frame has a transparent colour index.
    bool IsTransparent() const override { return transparent_; }
    // The colour of the first transparent index, from that frame's palette, opaque.
    Color32 TransparentColor() const override { return transparentColour_; }

    Size ScreenSize() const { return screen_; }
    Rect FrameRect(int32_t index) const;
    GifDisposal FrameDisposal(int32_t index) const;

  private:
    struct Frame {
        Rect area;                     // cut to the logical screen
        std::vector<uint8_t> indices;  // area.Width() x area.Height()
        std::vector<uint8_t> rowRead;  // per row of area: 1 when the file held it
        std::array<Color32, 256> palette{};
        int32_t paletteSize = 0;
        int32_t transparentIndex = -1;
        GifDisposal disposal = GifDisposal::None;
        int32_t delayMs = 0;
    };

    void DrawFrame(const Frame& frame) const;
    void Advance() const;

    std::vector<Frame> frames_;
    Size screen_;
    Color32 background_ = kBlack32;
    bool loops_ = false;
    int32_t loopCount_ = 0;
    bool transparent_ = false;
    Color32 transparentColour_ = 0;

    // The screen after frame composed_ was drawn (before its disposal), alpha 0 where nothing
    // is; and the area under that frame as it was before, for RestorePrevious.
    mutable std::vector<Color32> canvas_;
    mutable std::vector<Color32> saved_;
    mutable int32_t composed_ = -1;
};

}  // namespace glimmerbox
