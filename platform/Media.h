#pragma once
// Players for music, enter sounds and videos: one player per purpose, each playing one file.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/Display.h"

namespace glimmerbox {

class MediaPlayer {
  public:
    virtual ~MediaPlayer() = default;
    virtual bool Open(std::string_view path) = 0;
    // Plays from the current position; the end notification fires once, on the main thread,
    // with success true when the file played to its end.
    virtual bool Play() = 0;
    virtual void Stop() = 0;
    virtual void Close() = 0;
    virtual void SetEndNotification(std::function<void(bool success)> onEnd) = 0;
    virtual void SetAutoRewind(bool rewind) = 0;
    // 0 to 1000, the range of the classic audio volume command.
    virtual void SetVolume(int32_t volume) = 0;
    // Video only: the natural size of the picture, and the panel it is shown in.
    virtual std::optional<ScreenRect> VideoRect() = 0;
    virtual void ShowVideoIn(ChildPanel* panel) = 0;
};

class Media {
  public:
    virtual ~Media() = default;
    virtual std::unique_ptr<MediaPlayer> CreatePlayer() = 0;
};

}  // namespace glimmerbox
