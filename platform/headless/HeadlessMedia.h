#pragma once
// Players that make no sound and show no picture: they play on virtual time, each file ending
// after the length its headers state (see MediaDuration), and they record what the program
// asked of them in one log that tests read.
//
// A file that cannot be read does not open. A file that opens but is of no known kind, or is
// damaged, reports a failed end as soon as it is played, as a real player that cannot decode
// it does.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Media.h"
#include "platform/headless/HeadlessEventLoop.h"

namespace glimmerbox {

enum class MediaAction { Open, Play, Stop, Close, Volume, ShowVideo, End };

struct MediaLogEntry {
    uint64_t timeMs = 0;  // virtual time since the clock's start
    int32_t player = 0;   // players are numbered from 0 in the order they were created
    MediaPurpose purpose = MediaPurpose::Music;
    MediaAction action = MediaAction::Open;
    std::string path;    // the file open at the time
    int32_t volume = 0;  // the volume at the time
    // Open: whether it opened; End: whether the file played to its end; ShowVideo: whether a
    // panel was given.
    bool success = true;
};

class HeadlessMedia : public Media {
  public:
    explicit HeadlessMedia(HeadlessEventLoop& loop);

    std::unique_ptr<MediaPlayer> CreatePlayer(MediaPurpose purpose) override;

    const std::vector<MediaLogEntry>& Log() const { return *log_; }
    // The entries of one kind, in order.
    std::vector<MediaLogEntry> Entries(MediaAction action) const;

  private:
    HeadlessEventLoop& loop_;
    std::shared_ptr<std::vector<MediaLogEntry>> log_;
    int32_t created_ = 0;
};

}  // namespace glimmerbox
