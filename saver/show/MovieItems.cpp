/*
 * Plays Flash movies and videos in one child panel of the primary screen's show window; the panel
 * is created on first use and hidden whenever nothing plays. ShowFlash opens the movie on a media
 * player only when its SWF header reports a video stream, and a 100 ms timer polls until playback
 * stops, then starts the slide timer at once. ShowVideo opens its work file, switches the slide
 * timer off and sets videoPlaying; MPlayNotify then either replays a single-item show or stops the
 * video and restarts the slide timer. Both paths size the panel through PlacePanelDisplay and
 * delete their work file on close, and StopAll runs before the players are released.
 */
#include "saver/show/MovieItems.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/Random.h"
#include "common/Trace.h"
#include "platform/EventLoop.h"
#include "platform/Media.h"
#include "platform/Platform.h"
#include "platform/shared/SwfHeader.h"
#include "saver/package/SaverData.h"
#include "saver/show/Placement.h"
#include "saver/show/ShowScreens.h"

namespace glimmerbox {

namespace {

constexpr uint32_t kFlashPollMs = 100;
constexpr uint32_t kAtOnce = 1;
// A Duration equal to this keeps the poll timer off; any negative Duration, this one included, is
// then replaced by one day.
constexpr int32_t kNotPolled = -2;
constexpr int32_t kOneDaySeconds = 86400;
// SWF frame bounds are in twips: a frame 11000 twips wide gives a 550-pixel panel.
constexpr int32_t kTwipsPerPixel = 20;
constexpr int32_t kFullVolume = 1000;

// One stream check after the write catches both a failed open and a failed write.
bool WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace

// Mode 1 fills the screen, modes 2 and 4 centre an unscaled movie that fits, and modes 0, 2 and 4
// otherwise fit it. Mode 6 covers the screen; any other mode places the panel at a random offset.
// Example, mode 2, 800x600 screen, movie {0,0,320,240}: panel 321x241, top 300-120=180, left
// 400-160=240.
ScreenRect PlacePanelDisplay(int32_t sizeMode, int32_t sw, int32_t sh, const ScreenRect& movie,
                             RandomSource& random) {
    const int32_t right = movie.left + movie.width;
    const int32_t bottom = movie.top + movie.height;
    const int32_t w = movie.width;
    const int32_t h = movie.height;
    const bool fits = w <= sw && h <= sh;
    ScreenRect panel;
    auto scaled = [&](const Rect& r) {
        panel = {r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1};
    };
    if (sizeMode == 1) {
        panel = {0, 0, sw, sh};
    } else if ((sizeMode == 2 || sizeMode == 4) && fits) {
        panel.width = right + 1;
        panel.height = bottom + 1;
        panel.top = sh / 2 - panel.height / 2;
        panel.left = sw / 2 - panel.width / 2;
    } else if (sizeMode == 0 || sizeMode == 2 || sizeMode == 4) {
        scaled(FitRect(sw, sh, w + 1, h + 1));
    } else if (sizeMode == 6) {
        scaled(CoverRect(sw, sh, w + 1, h + 1));
    } else if (!fits) {
        Rect r = FitRect(sw, sh, w, h);
        panel.width = r.right - r.left;
        panel.left = random.Random(sw - panel.width);
        panel.height = r.bottom - r.top;
        panel.top = random.Random(sh - panel.height);
    } else {
        panel.width = right + 1;
        panel.height = bottom + 1;
        panel.top = random.Random(sh - panel.height);
        panel.left = random.Random(sw - panel.width);
    }
    return panel;
}

MovieItems::MovieItems(MovieContext context) : ctx_(std::move(context)) {}

MovieItems::~MovieItems() {
    StopAll();
    // The players go before the panel they draw into.
    mPlay_.reset();
    flashPlayer_.reset();
}

// Returns null while the primary screen has no window or creation fails; a later call tries again.
ChildPanel* MovieItems::Panel() {
    ShowWindow* window = ctx_.screens[0].window;
    if (!panel_ && window) {
        panel_ = window->CreateChildPanel();
        if (panel_) {
            panel_->SetVisible(false);
        }
    }
    return panel_.get();
}

void MovieItems::PlacePanel(int32_t index, const ScreenRect& movie) {
    const ShowItem& item = ctx_.data.Items().Item(index);
    // SizeMode -1 defers to the show's Stretch setting.
    const int32_t sizeMode = item.SizeMode == -1 ? ctx_.data.Settings().Stretch : item.SizeMode;
    const ShowScreen& primary = ctx_.screens[0];
    placement_ = PlacePanelDisplay(sizeMode, primary.Width(), primary.Height(), movie, ctx_.random);
    if (ChildPanel* panel = Panel()) {
        panel->Place(*placement_);
    }
}

// Removal errors are ignored; the name is forgotten either way, so no second delete is attempted.
void MovieItems::DeleteFile(std::optional<std::string>& file) {
    if (file) {
        std::error_code ignored;
        std::filesystem::remove(*file, ignored);
        file.reset();
    }
}

// ---- Flash ----

void MovieItems::ShowFlash(int32_t index, std::span<const uint8_t> movie, const std::string& file) {
    if (!ctx_.platform.media) {
        return;
    }
    // A previous movie's player is fully torn down before a new one replaces it, its end
    // notification detached first.
    if (flashPlayer_) {
        flashPlayer_->SetEndNotification(nullptr);
        flashPlayer_->Stop();
        flashPlayer_->ShowVideoIn(nullptr);
        flashPlayer_->Close();
    }
    DeleteFile(flashFile_);
    flashPlaying_ = false;
    flashPlayer_ = ctx_.platform.media->CreatePlayer(MediaPurpose::Video);
    flashPlayer_->SetVolume(ctx_.data.Settings().Mute ? 0 : kFullVolume);

    std::optional<SwfInfo> info = ReadSwfInfo(movie);
    bool opened = false;
    // Only a movie wrapping a video stream is written out and opened. Otherwise opened stays
    // false, flashPlaying_ stays false, and the first poll moves the show on.
    if (info && info->hasVideo) {
        // The file is owned before writing, so even a partly written file is deleted later.
        flashFile_ = file;
        opened = WriteWholeFile(file, movie) && flashPlayer_->Open(file);
    }
    ChildPanel* panel = Panel();
    if (panel && ctx_.data.Settings().ExitMouseMove) {
        panel->SetMouseInputEnabled(false);
    }
    ScreenRect size;
    if (info) {
        // std::max keeps an inverted frame from giving a negative size.
        size.width = std::max(0, (info->frame.xMax - info->frame.xMin) / kTwipsPerPixel);
        size.height = std::max(0, (info->frame.yMax - info->frame.yMin) / kTwipsPerPixel);
    }
    PlacePanel(index, size);
    flashPlayer_->ShowVideoIn(panel);
    if (panel) {
        panel->SetVisible(true);
    }

    ctx_.flashShowing = true;
    ShowItem& item = ctx_.data.Items().Item(index);
    // The poll timer is created once and reused for later movies.
    if (item.Duration != kNotPolled) {
        if (!flashTimer_) {
            flashTimer_ = ctx_.platform.loop->CreateTimer("FlashTimer", kFlashPollMs,
                                                          [this] { FlashTimerTimer(); });
        }
        flashTimer_->SetEnabled(true);
    }
    if (item.Duration < 0) {
        item.Duration = kOneDaySeconds;
    }
    if (opened) {
        flashPlayer_->SetEndNotification([this](bool) { flashPlaying_ = false; });
        // Play's result seeds flashPlaying_; the end notification clears it, and the next poll
        // then starts the slide timer.
        flashPlaying_ = flashPlayer_->Play();
    }
}

void MovieItems::FlashTimerTimer() {
    // The slide timer is started only once the movie shows and has stopped playing.
    if (!ctx_.flashShowing || flashPlaying_) {
        return;
    }
    ctx_.startSlideTimer(kAtOnce);
    for (int32_t i = 0; i < ctx_.screens.ScreenCount; ++i) {
        if (ctx_.screens[i].window) {
            ctx_.screens[i].window->Invalidate();
        }
    }
}

void MovieItems::CloseAndStopFlash() {
    if (flashPlayer_) {
        flashPlayer_->SetEndNotification(nullptr);
        flashPlayer_->Stop();
        flashPlayer_->ShowVideoIn(nullptr);
        flashPlayer_->Close();
        if (panel_) {
            panel_->SetVisible(false);
        }
    }
    flashPlaying_ = false;
    DeleteFile(flashFile_);
    ctx_.flashShowing = false;
    if (flashTimer_) {
        flashTimer_->SetEnabled(false);
    }
}

// ---- video ----

void MovieItems::ShowVideo(int32_t index, const std::string& file) {
    // The work file is owned here, so it is deleted even when nothing can play it.
    if (!ctx_.platform.media) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        return;
    }
    if (!mPlay_) {
        mPlay_ = ctx_.platform.media->CreatePlayer(MediaPurpose::Video);
    }
    // The reused player is detached from its panel and callback and closed before the new file is
    // opened.
    mPlay_->SetEndNotification(nullptr);
    mPlay_->ShowVideoIn(nullptr);
    mPlay_->Close();
    DeleteFile(videoFile_);
    videoFile_ = file;
    if (!mPlay_->Open(file)) {
        // Nothing to play: the show moves on after the usual time.
        DeleteFile(videoFile_);
        return;
    }
    // A show of one item rewinds automatically.
    mPlay_->SetAutoRewind(ctx_.data.Items().ItemCount() == 1);
    ChildPanel* panel = Panel();
    if (panel) {
        panel->SetMouseInputEnabled(false);
    }
    const ShowScreen& primary = ctx_.screens[0];
    // A container that does not state its picture size is shown as large as the screen.
    ScreenRect movie =
        mPlay_->VideoRect().value_or(ScreenRect{0, 0, primary.Width(), primary.Height()});
    PlacePanel(index, movie);
    mPlay_->ShowVideoIn(panel);
    if (ctx_.data.Package().Header().MuteVideo) {
        mPlay_->SetVolume(0);
    }
    mPlay_->SetEndNotification([this](bool success) { MPlayNotify(success); });
    mPlay_->Play();
    if (panel) {
        panel->SetVisible(true);
    }
    // The slide timer stays off while the video plays; MPlayNotify restarts it when the video
    // ends.
    ctx_.disableSlideTimer();
    ctx_.videoPlaying = true;
}

// A video that could not be played moves the show on as one that ended does; the only item of
// a show is not started again after such a failure, so the show does not spin on it.
void MovieItems::MPlayNotify(bool success) {
    if (!mPlay_) {
        return;
    }
    try {
        mPlay_->SetEndNotification(nullptr);
        // The show has moved on already: the player is only closed.
        if (!ctx_.videoPlaying) {
            mPlay_->Close();
            return;
        }
        const bool single = ctx_.data.Items().ItemCount() == 1;
        // A single item that played successfully is simply played again, with the notification
        // reattached.
        if (single && success) {
            mPlay_->SetEndNotification([this](bool ok) { MPlayNotify(ok); });
            mPlay_->Play();
            return;
        }
        StopVideo();
        if (ctx_.screens[0].window) {
            ctx_.screens[0].window->Invalidate();
        }
        if (!single) {
            ctx_.startSlideTimer(kAtOnce);
        }
    } catch (const std::exception& error) {
        Trace(std::string("Err: ") + error.what());
    }
}

void MovieItems::StopVideo() {
    if (mPlay_) {
        mPlay_->SetEndNotification(nullptr);
        mPlay_->ShowVideoIn(nullptr);
        mPlay_->Close();
        // The shared panel is hidden only when a video was playing, so a Flash movie shown in it
        // stays visible.
        if (panel_ && ctx_.videoPlaying) {
            panel_->SetVisible(false);
        }
    }
    DeleteFile(videoFile_);
    ctx_.videoPlaying = false;
}

void MovieItems::StopAll() {
    // Flash goes first, then the video; each deletes its own work file.
    CloseAndStopFlash();
    StopVideo();
}

}  // namespace glimmerbox
