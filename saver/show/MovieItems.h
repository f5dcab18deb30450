#pragma once
// Flash movies and videos: they are not composed into the screen picture but play in a child
// panel of the show window, placed by the item's size mode.
//
// A video plays on the video player and holds the show (the slide timer stays off) until it has
// played to its end; the only item of a show loops. A Flash movie plays until it stops or its
// time is up; a poll every 100 ms notices the stop. No vector Flash player exists here: a movie
// that wraps a video stream plays through a media player, any other movie counts as stopped at
// once, and the show moves on.
//
// Both kinds own the temporary file they play from and delete it when they close.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/Display.h"

namespace glimmerbox {

class MediaPlayer;
class RandomSource;
class SaverData;
class WindowTimer;
struct Platform;
struct ShowScreens;

// The panel for a movie of that rectangle on a screenWidth x screenHeight primary screen: one
// pixel larger than the movie when it is not scaled, scaled as pictures are otherwise.
ScreenRect PlacePanelDisplay(int32_t sizeMode, int32_t screenWidth, int32_t screenHeight,
                             const ScreenRect& movie, RandomSource& random);

struct MovieContext {
    Platform& platform;
    SaverData& data;
    ShowScreens& screens;
    RandomSource& random;
    // The sequencing's flags, kept by the slideshow.
    bool& videoPlaying;
    bool& flashShowing;
    std::function<void()> disableSlideTimer;
    // Sets the slide timer's interval and starts it.
    std::function<void(uint32_t ms)> startSlideTimer;
};

class MovieItems {
  public:
    explicit MovieItems(MovieContext context);
    ~MovieItems();
    MovieItems(const MovieItems&) = delete;
    MovieItems& operator=(const MovieItems&) = delete;

    // The movie's bytes, and the work file it may be played from (owned from here on).
    void ShowFlash(int32_t index, std::span<const uint8_t> movie, const std::string& file);
    void CloseAndStopFlash();
    void FlashTimerTimer();
    bool FlashPlaying() const { return flashPlaying_; }

    // The video's work file, owned from here on.
    void ShowVideo(int32_t index, const std::string& file);
    void MPlayNotify(bool success);
    // Ends a video that is still playing (the show moved on or finishes).
    void StopVideo();

    // Finishing and closing: every player closed, every temporary file deleted.
    void StopAll();

    // Where the panel was last placed, in the show window.
    std::optional<ScreenRect> PanelPlacement() const { return placement_; }

  private:
    ChildPanel* Panel();
    void PlacePanel(int32_t index, const ScreenRect& movie);
    void DeleteFile(std::optional<std::string>& file);

    MovieContext ctx_;
    // The panel outlives the players that draw into it.
    std::unique_ptr<ChildPanel> panel_;
    std::unique_ptr<MediaPlayer> mPlay_;
    std::unique_ptr<MediaPlayer> flashPlayer_;
    std::unique_ptr<WindowTimer> flashTimer_;
    std::optional<std::string> videoFile_;
    std::optional<std::string> flashFile_;
    std::optional<ScreenRect> placement_;
    bool flashPlaying_ = false;
};

}  // namespace glimmerbox
