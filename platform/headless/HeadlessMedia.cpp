/*
 * Stands in for media playback. A player reads the head of a file to learn its length and video
 * size, then pretends to play by arming a timer for the remaining time, which the virtual-time
 * loop fires when play would end. Every action is appended, with its virtual time, player number,
 * purpose, path and volume, to a log shared by all players of one HeadlessMedia, which tests
 * filter by action. A generation counter drops any end report that a later Stop, Close or Open has
 * overtaken.
 */
#include "platform/headless/HeadlessMedia.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/shared/MediaDuration.h"

namespace glimmerbox {

namespace {

// The headers a length is read from lie at the start of a file, except for an MP3 without a
// VBR header, whose frames are counted; reading more than this of a file only makes a long
// MP3 look shorter.
constexpr std::streamsize kMostBytesRead = 64 * 1024 * 1024;

std::optional<std::vector<uint8_t>> ReadHead(const std::string& path) {
    std::error_code error;
    // A missing path, a directory or a file that cannot be opened gives nothing; an empty regular
    // file gives an empty vector.
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    // The buffer starts at 64 KiB and doubles when full, up to kMostBytesRead. A 100 KiB file
    // reads 64 KiB, grows the buffer to 128 KiB, reads the remaining 36 KiB and then hits the end.
    std::vector<uint8_t> bytes(1 << 16);
    std::streamsize total = 0;
    while (file && total < kMostBytesRead) {
        if (size_t(total) == bytes.size()) {
            bytes.resize(std::min<size_t>(bytes.size() * 2, kMostBytesRead));
        }
        file.read(reinterpret_cast<char*>(bytes.data() + total),
                  std::streamsize(bytes.size()) - total);
        total += file.gcount();
    }
    // Reaching the end of the file stops the loop without being an error; only a stream error
    // fails the read.
    if (file.bad()) {
        return std::nullopt;
    }
    bytes.resize(size_t(total));
    return bytes;
}

class HeadlessPlayer : public MediaPlayer {
  public:
    HeadlessPlayer(HeadlessEventLoop& loop, std::shared_ptr<std::vector<MediaLogEntry>> log,
                   int32_t number, MediaPurpose purpose)
        : loop_(loop), log_(std::move(log)), number_(number), purpose_(purpose) {
        // Play sets the timer's interval before enabling it.
        endTimer_ = loop_.CreateTimer("media end", 0, [this] { Ended(); });
    }

    ~HeadlessPlayer() override { *alive_ = false; }

    bool Open(std::string_view path) override {
        // Opening cancels any play first. A file whose length is unknown still opens, and Play
        // then reports an end without playing.
        Cancel();
        path_ = std::string(path);
        opened_ = false;
        durationMs_.reset();
        probe_ = {};
        std::optional<std::vector<uint8_t>> bytes = ReadHead(path_);
        if (bytes) {
            opened_ = true;
            probe_ = ProbeMedia(*bytes);
            durationMs_ = probe_.durationMs;
        }
        position_ = 0;
        atEnd_ = false;
        Record(MediaAction::Open, opened_);
        return opened_;
    }

    bool Play() override {
        if (!opened_) {
            return false;
        }
        Record(MediaAction::Play);
        if (playing_) {
            return true;  // plays on, as a real player does
        }
        Cancel();
        // With no known length, Play posts a failed end, so its caller gets true back before the
        // end handler runs.
        if (!durationMs_) {
            PostEnd(false);
            return true;
        }
        if (atEnd_) {
            // At the end without auto-rewind, Play reports a successful end again without playing.
            if (!autoRewind_) {
                PostEnd(true);
                return true;
            }
            position_ = 0;
            atEnd_ = false;
        }
        startedAt_ = loop_.Clock().ElapsedMs();
        playing_ = true;
        // An interval of 0 would never fire; a file with nothing left ends at the next tick.
        uint64_t remaining = std::clamp<uint64_t>(*durationMs_ - position_, 1, UINT32_MAX);
        endTimer_->SetInterval(uint32_t(remaining));
        endTimer_->SetEnabled(true);
        return true;
    }

    void Stop() override {
        if (!opened_) {
            return;
        }
        if (playing_) {
            // playing_ is set only when a length is known, so durationMs_ holds a value here. For
            // example, a play started at time 1000 from position 0 and stopped at 3500 leaves
            // position 2500, and the next Play resumes with the rest.
            position_ = std::min(*durationMs_, position_ + loop_.Clock().ElapsedMs() - startedAt_);
        }
        Cancel();
        Record(MediaAction::Stop);
    }

    void Close() override {
        if (!opened_) {
            return;
        }
        Cancel();
        Record(MediaAction::Close);
        // Closing forgets the file, so Play fails until the next successful Open.
        opened_ = false;
        path_.clear();
    }

    void SetEndNotification(std::function<void(bool)> onEnd) override { onEnd_ = std::move(onEnd); }
    void SetAutoRewind(bool rewind) override { autoRewind_ = rewind; }

    void SetVolume(int32_t volume) override {
        // For example, 1500 is recorded as 1000 and -5 as 0.
        volume_ = std::clamp(volume, 0, 1000);
        Record(MediaAction::Volume);
    }

    std::optional<ScreenRect> VideoRect() override {
        if (!opened_ || probe_.videoWidth <= 0 || probe_.videoHeight <= 0) {
            return std::nullopt;
        }
        return ScreenRect{0, 0, probe_.videoWidth, probe_.videoHeight};
    }

    void ShowVideoIn(ChildPanel* panel) override {
        // Only logs whether a panel was given.
        Record(MediaAction::ShowVideo, panel != nullptr);
    }

  private:
    void Record(MediaAction action, bool success = true) {
        log_->push_back(MediaLogEntry{loop_.Clock().ElapsedMs(), number_, purpose_, action, path_,
                                      volume_, success});
    }

    // Stop, Close and Open end a play without a report, and drop a report still on its way.
    void Cancel() {
        playing_ = false;
        endTimer_->SetEnabled(false);
        // Raising the generation makes any end report still queued by PostEnd do nothing.
        ++generation_;
    }

    void Ended() {
        Cancel();
        // The timer firing means the whole length has played, so the position moves to the end and
        // the next Play starts over or reports an end, depending on auto-rewind.
        position_ = durationMs_.value_or(0);
        atEnd_ = true;
        Report(true);
    }

    void PostEnd(bool success) {
        atEnd_ = true;
        // The weak pointer expires with the player, so a report queued before destruction does
        // nothing. The captured generation drops a report overtaken by Stop, Close or Open.
        loop_.Post([this, alive = std::weak_ptr<bool>(alive_), generation = generation_, success] {
            if (alive.expired() || generation != generation_) {
                return;
            }
            Report(success);
        });
    }

    void Report(bool success) {
        Record(MediaAction::End, success);
        // Last: the handler may close, reopen or destroy this player.
        if (std::function<void(bool)> onEnd = onEnd_) {
            onEnd(success);
        }
    }

    HeadlessEventLoop& loop_;
    std::shared_ptr<std::vector<MediaLogEntry>> log_;
    int32_t number_;
    MediaPurpose purpose_;
    std::unique_ptr<WindowTimer> endTimer_;
    // Only weak pointers to this flag leave the player, and they expire when the player is
    // destroyed.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::function<void(bool)> onEnd_;
    std::string path_;
    bool opened_ = false;
    std::optional<uint64_t> durationMs_;
    MediaProbe probe_;
    uint64_t position_ = 0;
    uint64_t startedAt_ = 0;
    bool playing_ = false;
    bool atEnd_ = false;
    bool autoRewind_ = false;
    int32_t volume_ = 1000;
    uint64_t generation_ = 0;
};

}  // namespace

HeadlessMedia::HeadlessMedia(HeadlessEventLoop& loop)
    : loop_(loop), log_(std::make_shared<std::vector<MediaLogEntry>>()) {}

std::unique_ptr<MediaPlayer> HeadlessMedia::CreatePlayer(MediaPurpose purpose) {
    // Each player gets the next number in creation order, and all players share one log.
    return std::make_unique<HeadlessPlayer>(loop_, log_, created_++, purpose);
}

// Returns copies of the entries for one action, in log order.
std::vector<MediaLogEntry> HeadlessMedia::Entries(MediaAction action) const {
    std::vector<MediaLogEntry> entries;
    std::copy_if(log_->begin(), log_->end(), std::back_inserter(entries),
                 [action](const MediaLogEntry& entry) { return entry.action == action; });
    return entries;
}

}  // namespace glimmerbox
