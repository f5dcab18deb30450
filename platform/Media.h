#pragma once
// Players for music, enter sounds and videos: one player per purpose, each playing one file.
//
// A player follows the classic media control interface: Open loads a file (false when it
// cannot be read at all), Play starts or resumes it, Stop pauses it where it is, Close lets go
// of the file. The end of a Play is reported once, later and on the main thread: success true
// when the file played to its end, false when it could not be decoded or played. Stop, Close
// and a new Open cancel a pending report; a player is never called back from inside one of
// its own operations.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/Display.h"

namespace glimmerbox {

// What a player is for; platforms may record it or set a player up for it.
enum class MediaPurpose { Music, EnterSound, Video };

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
    // With auto-rewind, a Play after the end starts again from the beginning; without it, such
    // a Play has nothing left to play and reports a successful end at once.
    virtual void SetAutoRewind(bool rewind) = 0;
    // 0 to 1000, the range of the classic audio volume command.
    virtual void SetVolume(int32_t volume) = 0;
    // Video only: the natural size of the picture, and the panel it is shown in. The panel
    // must stay alive while the player uses it: detach it (nullptr) or destroy the player
    // before the panel.
    virtual std::optional<ScreenRect> VideoRect() = 0;
    virtual void ShowVideoIn(ChildPanel* panel) = 0;
};

class Media {
  public:
    virtual ~Media() = default;
    virtual std::unique_ptr<MediaPlayer> CreatePlayer(
        MediaPurpose purpose = MediaPurpose::Music) = 0;
};

}  // namespace glimmerbox
