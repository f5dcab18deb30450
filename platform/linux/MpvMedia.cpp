#include "platform/linux/MpvMedia.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/linux/MidiToWav.h"
#include "platform/linux/MpvLibrary.h"
#include "platform/shared/MediaDuration.h"

namespace glimmerbox {

namespace {

// A tune is rendered to a WAV file of about 10 MB a minute before it plays; longer ones are
// refused rather than filling the disk.
constexpr uint64_t kLongestTuneMs = 30 * 60 * 1000;
constexpr std::streamsize kLargestMidiFile = 16 * 1024 * 1024;
// How long VideoRect waits for mpv to read a video's headers.
constexpr auto kLoadWait = std::chrono::milliseconds(3000);

// mpv parses and prints numbers with the C library and refuses to start (mpv_create returns
// nothing) unless LC_NUMERIC is "C": in a locale with a decimal comma, "0.5" would read as 0.
// GTK sets the user's locale when the dialogs start, so this is set again before every
// instance, on the main thread, which is the only thread that changes the locale.
void UseCNumericLocale() {
    std::setlocale(LC_NUMERIC, "C");
}

bool IsMidiFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    char head[12] = {};
    file.read(head, sizeof head);
    return (file.gcount() >= 4 && std::memcmp(head, "MThd", 4) == 0) ||
           (file.gcount() == 12 && std::memcmp(head, "RIFF", 4) == 0 &&
            std::memcmp(head + 8, "RMID", 4) == 0);
}

std::optional<std::vector<uint8_t>> ReadSmallFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes(size_t(kLargestMidiFile) + 1);
    file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    if (file.bad() || file.gcount() > kLargestMidiFile) {
        return std::nullopt;
    }
    bytes.resize(size_t(file.gcount()));
    return bytes;
}

// A new empty file only this user can read, for a rendered tune.
std::optional<std::string> MakePrivateWavFile() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) {
        folder = "/tmp";
    }
    std::string name = (folder / "glimmerbox-tune-XXXXXX.wav").string();
    int fd = mkostemps(name.data(), 4, O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    close(fd);
    return name;
}

void Wakeup(void* data) {
    // Called on mpv's threads: signal the descriptor, nothing else.
    uint64_t one = 1;
    ssize_t ignored = write(static_cast<int>(reinterpret_cast<intptr_t>(data)), &one, sizeof one);
    (void)ignored;
}

class MpvPlayer : public MediaPlayer {
  public:
    MpvPlayer(X11EventLoop& loop, const MpvMediaOptions& options,
              std::shared_ptr<SoundFontLookup> soundFont)
        : loop_(loop), options_(options), soundFont_(std::move(soundFont)) {
        eventFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (eventFd_ >= 0) {
            loop_.WatchDescriptor(eventFd_, [this] { Drain(); });
        }
    }

    ~MpvPlayer() override {
        Close();
        DestroyHandle();
        if (eventFd_ >= 0) {
            loop_.UnwatchDescriptor(eventFd_);
            close(eventFd_);
        }
    }

    bool Open(std::string_view path) override {
        Close();
        std::string file(path);
        std::error_code error;
        if (eventFd_ < 0 || !std::filesystem::is_regular_file(file, error) ||
            access(file.c_str(), R_OK) != 0) {
            return false;
        }
        state_ = State::Ready;
        if (IsMidiFile(file)) {
            StartRender(file);
        } else {
            playPath_ = file;
            Load();
        }
        return true;
    }

    bool Play() override {
        switch (state_) {
            case State::Closed:
                return false;
            case State::Rendering:
                playWanted_ = true;
                return true;
            case State::Playing:
                return true;
            case State::Ended:
                if (failed_ || !autoRewind_) {
                    // Nothing left to play: a file that failed fails again, one that ended
                    // ends again at once.
                    PostEnd(!failed_);
                    return true;
                }
                Load();
                break;
            case State::Ready:
            case State::Stopped:
                break;
        }
        if (failed_) {
            state_ = State::Ended;
            PostEnd(false);
            return true;
        }
        SetPause(false);
        state_ = State::Playing;
        return true;
    }

    void Stop() override {
        ++generation_;
        playWanted_ = false;
        if (state_ == State::Playing) {
            SetPause(true);
            state_ = State::Stopped;
        }
    }

    void Close() override {
        ++generation_;
        playWanted_ = false;
        CancelRender();
        if (mpv_ != nullptr && state_ != State::Closed) {
            const char* stop[] = {"stop", nullptr};
            mpvLib_->command(mpv_, stop);
        }
        if (!tempWav_.empty()) {
            // mpv may still hold the file open; it goes away when mpv lets go of it.
            unlink(tempWav_.c_str());
            tempWav_.clear();
        }
        state_ = State::Closed;
        playPath_.clear();
        failed_ = false;
        loaded_ = false;
        entryId_ = -1;
    }

    void SetEndNotification(std::function<void(bool)> onEnd) override { onEnd_ = std::move(onEnd); }
    void SetAutoRewind(bool rewind) override { autoRewind_ = rewind; }

    void SetVolume(int32_t volume) override {
        volume_ = std::clamp(volume, 0, 1000);
        if (mpv_ != nullptr) {
            double value = volume_ / 10.0;
            mpvLib_->setProperty(mpv_, "volume", MPV_FORMAT_DOUBLE, &value);
        }
    }

    std::optional<ScreenRect> VideoRect() override {
        if (mpv_ == nullptr || state_ == State::Closed || state_ == State::Rendering) {
            return std::nullopt;
        }
        WaitForLoad();
        if (!loaded_) {
            return std::nullopt;
        }
        // The demuxer's size is there as soon as the file is loaded, before any frame is
        // decoded and whether or not video output is on.
        int64_t count = 0;
        mpvLib_->getProperty(mpv_, "track-list/count", MPV_FORMAT_INT64, &count);
        for (int64_t i = 0; i < count; ++i) {
            std::string prefix = "track-list/" + std::to_string(i) + "/";
            char* type = mpvLib_->getPropertyString(mpv_, (prefix + "type").c_str());
            bool video = type != nullptr && std::strcmp(type, "video") == 0;
            mpvLib_->free(type);
            int albumArt = 0;
            mpvLib_->getProperty(mpv_, (prefix + "albumart").c_str(), MPV_FORMAT_FLAG, &albumArt);
            int64_t width = 0;
            int64_t height = 0;
            if (video && !albumArt &&
                mpvLib_->getProperty(mpv_, (prefix + "demux-w").c_str(), MPV_FORMAT_INT64,
                                     &width) >= 0 &&
                mpvLib_->getProperty(mpv_, (prefix + "demux-h").c_str(), MPV_FORMAT_INT64,
                                     &height) >= 0 &&
                width > 0 && height > 0) {
                return ScreenRect{0, 0, int32_t(std::min<int64_t>(width, INT32_MAX)),
                                  int32_t(std::min<int64_t>(height, INT32_MAX))};
            }
        }
        return std::nullopt;
    }

    void ShowVideoIn(ChildPanel* panel) override {
        panel_ = panel;
        uint64_t wanted = panel_ != nullptr ? panel_->NativeHandle() : 0;
        if (mpv_ == nullptr || handleWindow_ == wanted) {
            return;
        }
        // mpv takes its window before it starts, so a new window needs a new instance; a file
        // that is open is loaded again into it, where it was not played yet (the classic
        // order is open, place, show, play).
        bool reload = !playPath_.empty() && (state_ == State::Ready || state_ == State::Stopped ||
                                             state_ == State::Playing);
        bool wasPlaying = state_ == State::Playing;
        DestroyHandle();
        if (reload) {
            Load();
            if (wasPlaying) {
                SetPause(false);
            } else {
                state_ = State::Ready;
            }
        }
    }

  private:
    enum class State { Closed, Rendering, Ready, Playing, Stopped, Ended };

    struct Render {
        std::thread thread;
        std::atomic<bool> cancel{false};
        std::atomic<bool> done{false};
        bool ok = false;
    };

    bool EnsureHandle() {
        uint64_t wanted = panel_ != nullptr ? panel_->NativeHandle() : 0;
        if (mpv_ != nullptr && handleWindow_ == wanted) {
            return true;
        }
        DestroyHandle();
        mpvLib_ = LoadMpvLibrary();
        if (mpvLib_ == nullptr) {
            return false;
        }
        UseCNumericLocale();
        mpv_ = mpvLib_->create();
        if (mpv_ == nullptr) {
            return false;
        }
        auto option = [this](const char* name, const char* value) {
            mpvLib_->setOptionString(mpv_, name, value);
        };
        // Nothing of a user's mpv set-up applies, and nothing prints or reacts to input.
        option("config", "no");
        option("terminal", "no");
        option("load-scripts", "no");
        option("ytdl", "no");
        option("osc", "no");
        option("osd-level", "0");
        option("input-default-bindings", "no");
        option("input-vo-keyboard", "no");
        option("input-cursor", "no");
        option("input-media-keys", "no");
        // Only the file itself: no subtitle, audio or cover files found beside it.
        option("sub-auto", "no");
        option("audio-file-auto", "no");
        option("cover-art-auto", "no");
        option("audio-display", "no");
        // The program is the screensaver: mpv must not hold the screen awake.
        option("stop-screensaver", "no");
        option("idle", "yes");
        option("keep-open", "no");
        option("gapless-audio", "no");
        option("audio-fallback-to-null", "yes");
        if (!options_.audioOutput.empty()) {
            option("ao", options_.audioOutput.c_str());
        }
        if (wanted != 0) {
            int64_t window = int64_t(wanted);
            mpvLib_->setOption(mpv_, "wid", MPV_FORMAT_INT64, &window);
            option("vo", options_.videoOutput.c_str());
            // The window is an X window: only the X context makes sense, with no probing of
            // Wayland first.
            option("gpu-context", "x11egl");
            option("hwdec", "no");
        } else {
            // Without a panel no picture is shown at all, where mpv would open a window of its
            // own. The video is still decoded, so that a video without sound plays (and ends)
            // and its size is known before it gets its panel.
            option("vo", "null");
        }
        double volume = volume_ / 10.0;
        mpvLib_->setOption(mpv_, "volume", MPV_FORMAT_DOUBLE, &volume);
        if (mpvLib_->initialize(mpv_) < 0) {
            mpvLib_->terminateDestroy(mpv_);
            mpv_ = nullptr;
            return false;
        }
        handleWindow_ = wanted;
        mpvLib_->setWakeupCallback(mpv_, Wakeup, reinterpret_cast<void*>(intptr_t(eventFd_)));
        return true;
    }

    void DestroyHandle() {
        if (mpv_ == nullptr) {
            return;
        }
        mpvLib_->setWakeupCallback(mpv_, nullptr, nullptr);
        mpvLib_->terminateDestroy(mpv_);
        mpv_ = nullptr;
        handleWindow_ = 0;
        entryId_ = -1;
        loaded_ = false;
    }

    // Loads playPath_ paused, so that Play starts it at once and a broken file is known early.
    void Load() {
        loaded_ = false;
        failed_ = false;
        entryId_ = -1;
        state_ = State::Ready;
        if (!EnsureHandle()) {
            failed_ = true;
            return;
        }
        SetPause(true);
        const char* command[] = {"loadfile", playPath_.c_str(), "replace", nullptr};
        mpv_node result{};
        if (mpvLib_->commandRet(mpv_, command, &result) < 0) {
            failed_ = true;
            return;
        }
        if (result.format == MPV_FORMAT_NODE_MAP) {
            for (int i = 0; i < result.u.list->num; ++i) {
                if (std::strcmp(result.u.list->keys[i], "playlist_entry_id") == 0 &&
                    result.u.list->values[i].format == MPV_FORMAT_INT64) {
                    entryId_ = result.u.list->values[i].u.int64;
                }
            }
        }
        mpvLib_->freeNodeContents(&result);
        if (entryId_ < 0) {
            // "replace" leaves the new file as the playlist's only entry.
            mpvLib_->getProperty(mpv_, "playlist/0/id", MPV_FORMAT_INT64, &entryId_);
        }
    }

    void SetPause(bool pause) {
        if (mpv_ != nullptr) {
            int flag = pause ? 1 : 0;
            mpvLib_->setProperty(mpv_, "pause", MPV_FORMAT_FLAG, &flag);
        }
    }

    void StartRender(const std::string& file) {
        std::optional<std::vector<uint8_t>> bytes = ReadSmallFile(file);
        std::optional<std::span<const uint8_t>> midi;
        std::optional<uint64_t> length;
        if (bytes) {
            midi = StandardMidiData(*bytes);
            length = MidiDurationMs(*bytes);
        }
        std::optional<std::string> wav;
        const std::optional<std::string>& soundFont = soundFont_->Find();
        if (midi && length && *length <= kLongestTuneMs && soundFont) {
            wav = MakePrivateWavFile();
        }
        if (!wav) {
            failed_ = true;
            return;
        }
        tempWav_ = *wav;
        size_t offset = size_t(midi->data() - bytes->data());
        size_t size = midi->size();
        render_ = std::make_unique<Render>();
        state_ = State::Rendering;
        render_->thread =
            std::thread([render = render_.get(), data = std::move(*bytes), offset, size,
                         lengthMs = *length, soundFont = *soundFont, wav = *wav, fd = eventFd_] {
                render->ok = RenderMidiToWav(std::span<const uint8_t>(data).subspan(offset, size),
                                             lengthMs, soundFont, wav, render->cancel);
                render->done.store(true, std::memory_order_release);
                Wakeup(reinterpret_cast<void*>(intptr_t(fd)));
            });
    }

    void CancelRender() {
        if (render_) {
            render_->cancel = true;
            render_->thread.join();
            render_.reset();
        }
    }

    void FinishRender() {
        render_->thread.join();
        bool ok = render_->ok;
        render_.reset();
        if (ok) {
            playPath_ = tempWav_;
            Load();
        } else {
            failed_ = true;
            state_ = State::Ready;
        }
        if (playWanted_) {
            playWanted_ = false;
            Play();
        }
    }

    // The wake-up descriptor was signalled: take every event mpv has, on the main thread.
    void Drain() {
        uint64_t count = 0;
        ssize_t ignored = read(eventFd_, &count, sizeof count);
        (void)ignored;
        if (render_ && render_->done.load(std::memory_order_acquire)) {
            FinishRender();
        }
        while (mpv_ != nullptr) {
            mpv_event* event = mpvLib_->waitEvent(mpv_, 0);
            if (event->event_id == MPV_EVENT_NONE) {
                break;
            }
            HandleEvent(*event);
        }
    }

    void WaitForLoad() {
        auto deadline = std::chrono::steady_clock::now() + kLoadWait;
        while (mpv_ != nullptr && !loaded_ && !failed_ && entryId_ >= 0) {
            auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) {
                return;
            }
            mpv_event* event =
                mpvLib_->waitEvent(mpv_, std::chrono::duration<double>(left).count());
            if (event->event_id != MPV_EVENT_NONE) {
                HandleEvent(*event);
            }
        }
    }

    void HandleEvent(const mpv_event& event) {
        switch (event.event_id) {
            case MPV_EVENT_START_FILE:
                startedEntry_ = static_cast<mpv_event_start_file*>(event.data)->playlist_entry_id;
                break;
            case MPV_EVENT_FILE_LOADED:
                if (startedEntry_ == entryId_ && entryId_ >= 0) {
                    loaded_ = true;
                }
                break;
            case MPV_EVENT_END_FILE: {
                const auto* end = static_cast<mpv_event_end_file*>(event.data);
                // Ends of files this player has moved on from, and ends it caused itself
                // (stop, replace), are not the end of the current play.
                if (end->playlist_entry_id != entryId_ || entryId_ < 0) {
                    break;
                }
                if (end->reason == MPV_END_FILE_REASON_EOF) {
                    Finished(true);
                } else if (end->reason == MPV_END_FILE_REASON_ERROR) {
                    Finished(false);
                }
                break;
            }
            default:
                break;
        }
    }

    void Finished(bool success) {
        entryId_ = -1;
        loaded_ = false;
        if (!success) {
            failed_ = true;
        }
        if (state_ == State::Playing) {
            state_ = State::Ended;
            PostEnd(success);
        }
    }

    // The report goes through the loop, so that the handler never runs inside a call of this
    // player and may close, reopen or destroy it.
    void PostEnd(bool success) {
        loop_.Post([this, alive = std::weak_ptr<bool>(alive_), generation = generation_, success] {
            if (alive.expired() || generation != generation_) {
                return;
            }
            if (std::function<void(bool)> onEnd = onEnd_) {
                onEnd(success);
            }
        });
    }

    X11EventLoop& loop_;
    MpvMediaOptions options_;
    std::shared_ptr<SoundFontLookup> soundFont_;
    int eventFd_ = -1;
    const MpvLibrary* mpvLib_ = nullptr;  // loaded with the first handle
    mpv_handle* mpv_ = nullptr;
    uint64_t handleWindow_ = 0;
    ChildPanel* panel_ = nullptr;
    State state_ = State::Closed;
    std::string playPath_;
    std::string tempWav_;
    std::unique_ptr<Render> render_;
    bool playWanted_ = false;
    bool loaded_ = false;
    bool failed_ = false;
    int64_t entryId_ = -1;
    int64_t startedEntry_ = -1;
    bool autoRewind_ = false;
    int32_t volume_ = 1000;
    uint64_t generation_ = 0;
    std::function<void(bool)> onEnd_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

const std::optional<std::string>& SoundFontLookup::Find() {
    // Players ask on the main thread only.
    if (!looked_) {
        found_ = FindGeneralMidiSoundFont();
        looked_ = true;
    }
    return found_;
}

MpvMedia::MpvMedia(X11EventLoop& loop, MpvMediaOptions options)
    : loop_(loop), options_(std::move(options)), soundFont_(std::make_shared<SoundFontLookup>()) {
    UseCNumericLocale();
}

// Every purpose gets the same kind of player: what it shows depends only on whether it is
// given a panel.
std::unique_ptr<MediaPlayer> MpvMedia::CreatePlayer(MediaPurpose) {
    return std::make_unique<MpvPlayer>(loop_, options_, soundFont_);
}

}  // namespace glimmerbox
