#pragma once
// Players on the media control interface (MCI), one device per open file. Each player has a
// message-only window of the main thread that receives the device's end-of-play notification;
// the report is then posted through the event loop, so it comes on the main thread and never
// inside a call of the player, like every other event of the show. Players are made, used
// and destroyed on the main thread, which owns their windows.
//
// The system picks the device for a file by its extension, as it always has; a file that device
// cannot open (a WAV named ".MID", an AVI without a Video for Windows decoder) is tried with the
// standard devices for its content. A file that exists but that no device can open opens as a
// player that fails: its play reports a failed end at once. Videos are shown in a child panel
// of the show window; without a panel their picture is not shown at all.

#include <memory>

#include "platform/EventLoop.h"
#include "platform/Media.h"

namespace glimmerbox {

class Win32Media : public Media {
  public:
    explicit Win32Media(EventLoop& loop);

    std::unique_ptr<MediaPlayer> CreatePlayer(MediaPurpose purpose) override;

  private:
    EventLoop& loop_;
};

}  // namespace glimmerbox
