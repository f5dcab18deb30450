#pragma once
// Players on libmpv, one mpv instance per player. mpv runs its own threads; its wake-up call
// only signals a descriptor that the X event loop watches, and every mpv event is taken on the
// main thread, so the end of a file is reported there like every other event of the show.
//
// Sound goes to the system's audio output, or to none when there is no device (mpv then plays
// on its clock with a null output, so ends still come on time). Video is drawn into a child
// panel of the show window; mpv takes no keys or mouse input from it, so the show's exit
// conditions still see them. MIDI tunes, which mpv cannot play, are rendered to a private WAV
// file by FluidSynth first (see MidiToWav).

#include <memory>
#include <optional>
#include <string>

#include "platform/Media.h"
#include "platform/linux/X11EventLoop.h"

namespace glimmerbox {

struct MpvMediaOptions {
    // mpv's audio output list ("null" for none); empty for mpv's own choice of device.
    std::string audioOutput;
    // mpv's video output list for the panels: the GPU output, and plain X11 where the GPU
    // output cannot start (no OpenGL, as under Xvfb without it).
    std::string videoOutput = "gpu,x11";
};

// The General MIDI sound font, looked up when a MIDI melody first plays: the lookup loads
// FluidSynth, which a show without MIDI never needs.
class SoundFontLookup {
  public:
    const std::optional<std::string>& Find();

  private:
    bool looked_ = false;
    std::optional<std::string> found_;
};

class MpvMedia : public Media {
  public:
    explicit MpvMedia(X11EventLoop& loop, MpvMediaOptions options = {});

    std::unique_ptr<MediaPlayer> CreatePlayer(MediaPurpose purpose) override;

  private:
    X11EventLoop& loop_;
    MpvMediaOptions options_;
    std::shared_ptr<SoundFontLookup> soundFont_;
};

}  // namespace glimmerbox
