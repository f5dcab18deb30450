#pragma once
// The own playlist editor "My Playlist": add audio files, remove one or all, move an entry up or
// down and listen to the selected one. The caller fills the list before showing the window and
// stores it after the window has closed, however it closed.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"
#include "ui/Form.h"

namespace glimmerbox {

class MediaPlayer;

// The editor's file filter, in the classic "Description|patterns|..." form.
extern const std::string_view kMelodyFileFilter;

class PlaylistWindow {
  public:
    // `translate` gives a text's translation (the package's table); `title` is the
    // application's title, the caption of the editor's message.
    PlaylistWindow(Platform& platform, std::function<std::string(std::string_view)> translate,
                   std::string title);
    ~PlaylistWindow();

    ui::Form& Form() { return form_; }

    void SetList(const std::vector<std::string>& paths);
    const std::vector<std::string>& List() const { return form_["lbMelodies"].Items(); }

    void UpdateButtons();
    void btnMelodyAddClick();
    void btnMelodyDeleteClick();
    void btnMelodyDelAllClick();
    void btnMelodyUpClick();
    void btnMelodyDownClick();
    void btnPlayClick();
    void btnStopClick();
    void btnCloseClick();

    // The folder the next Add opens in.
    const std::string& InitialFolder() const { return initialFolder_; }

  private:
    void FormCreate(const std::function<std::string(std::string_view)>& translate);
    ui::Control& ListBox() { return form_["lbMelodies"]; }

    Platform& platform_;
    std::string title_;
    ui::Form form_;
    std::string initialFolder_;
    std::unique_ptr<MediaPlayer> MPlay;
};

}  // namespace glimmerbox
