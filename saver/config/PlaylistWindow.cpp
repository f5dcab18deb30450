/*
 * Edits a list of melody file paths in a small form. Files are added through a file dialog and
 * appended to the end of the list; items can be removed, cleared or moved one place up or down.
 * The selected file can be previewed through a media player that is created on first use and
 * reused after that. Every button except Add and Close starts disabled, and UpdateButtons enables
 * all six of them together whenever the list has items. Closing the form, by any means, closes the
 * player.
 */
#include "saver/config/PlaylistWindow.h"

#include <filesystem>
#include <system_error>

#include "common/Windows1252.h"
#include "platform/Dialogs.h"
#include "platform/Media.h"

namespace glimmerbox {

const std::string_view kMelodyFileFilter =
    "Audio Files (*.mid;*.mp3;*wma;*.wav)|*.wav;*.mid;*.mp3;*wma|MIDI Files (*.mid)|*.mid|MP3 "
    "Files (*.mp3)|*.mp3|Wave Files (*.wav)|*.wav|Windows Media Audio (*wma)|*wma";

namespace {

using ui::ControlKind;
using ui::DesignRect;

// Keeps empty parts. For example, "a||b" gives "a", "", "b", and empty text gives one empty
// string.
std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

std::vector<FileFilter> ParseFilter(std::string_view filter) {
    std::vector<std::string> parts = Split(filter, '|');
    std::vector<FileFilter> filters;
    // Parts are read in pairs of description and pattern list. "MIDI Files (*.mid)|*.mid" becomes
    // {"MIDI Files (*.mid)", {"*.mid"}}, and an unpaired trailing part is dropped.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        filters.push_back(FileFilter{parts[i], Split(parts[i + 1], ';')});
    }
    return filters;
}

}  // namespace

PlaylistWindow::PlaylistWindow(Platform& platform,
                               std::function<std::string(std::string_view)> translate,
                               std::string title)
    : platform_(platform),
      title_(std::move(title)),
      form_("TPlaylistWindow", "My Playlist", 486, 320) {
    ui::Control& root = form_.Root();
    ui::Control& list = form_.Add(root, ControlKind::ListBox, "lbMelodies", "", {16, 16, 353, 289});
    // Creates a button with its enabled state and routes its click to the given member, ignoring
    // which control sent it.
    auto button = [&](const char* name, const char* caption, DesignRect rect,
                      std::function<void()> click, bool enabled) -> ui::Control& {
        ui::Control& b = form_.Add(root, ControlKind::Button, name, caption, rect);
        b.SetEnabled(enabled);
        b.OnClick = [click](ui::Control&) { click(); };
        return b;
    };
    button(
        "btnMelodyAdd", "Add...", {384, 16, 89, 25}, [this] { btnMelodyAddClick(); }, true);
    button(
        "btnMelodyDelete", "Remove", {384, 48, 89, 25}, [this] { btnMelodyDeleteClick(); }, false);
    button(
        "btnMelodyDelAll", "Remove All", {384, 80, 89, 25}, [this] { btnMelodyDelAllClick(); },
        false);
    // Up, Down, Play and Stop show glyphs instead of text, so translation later leaves them
    // without captions.
    button(
        "btnMelodyUp", "", {384, 112, 41, 25}, [this] { btnMelodyUpClick(); }, false)
        .SetGlyph(ui::ButtonGlyph::Up);
    button(
        "btnMelodyDown", "", {432, 112, 41, 25}, [this] { btnMelodyDownClick(); }, false)
        .SetGlyph(ui::ButtonGlyph::Down);
    form_.Add(root, ControlKind::Label, "lblSoundPreview", "Sound Preview", {392, 184, 80, 13});
    button(
        "btnPlay", "", {384, 208, 41, 25}, [this] { btnPlayClick(); }, false)
        .SetGlyph(ui::ButtonGlyph::Play);
    button(
        "btnStop", "", {432, 208, 41, 25}, [this] { btnStopClick(); }, false)
        .SetGlyph(ui::ButtonGlyph::Stop);
    button(
        "btnClose", "Close", {384, 280, 89, 25}, [this] { btnCloseClick(); }, true)
        .SetRole(ui::ButtonRole::DefaultAndCancel);
    (void)list;
    // The preview stops with the window, however it closes.
    form_.OnClose = [this] {
        if (MPlay) {
            MPlay->Close();
        }
    };
    FormCreate(translate);
}

PlaylistWindow::~PlaylistWindow() = default;

void PlaylistWindow::FormCreate(const std::function<std::string(std::string_view)>& translate) {
    // The translator's keys are the English captions, and its results are converted from
    // Windows-1252 to UTF-8 before display.
    auto text = [&](std::string_view key) { return Windows1252ToUtf8(translate(key)); };
    form_.SetCaption(text("My Playlist"));
    form_["btnMelodyAdd"].SetCaption(text("Add"));
    form_["btnMelodyDelete"].SetCaption(text("Remove"));
    form_["btnMelodyDelAll"].SetCaption(text("Remove All"));
    form_["lblSoundPreview"].SetCaption(text("Sound Preview"));
    form_["btnClose"].SetCaption(text("Close"));
}

void PlaylistWindow::SetList(const std::vector<std::string>& paths) {
    ListBox().SetItems(paths);
    // Starts with nothing selected. The first item is selected the next time UpdateButtons runs on
    // a non-empty list.
    ListBox().SetItemIndex(-1);
}

void PlaylistWindow::UpdateButtons() {
    ui::Control& list = ListBox();
    const bool any = !list.Items().empty();
    // Ensures the enabled Remove, Up, Down and Play buttons always have an item to act on.
    if (any && list.ItemIndex() < 0) {
        list.SetItemIndex(0);
    }
    for (const char* name : {"btnMelodyDelete", "btnMelodyDelAll", "btnMelodyUp", "btnMelodyDown",
                             "btnPlay", "btnStop"}) {
        form_[name].SetEnabled(any);
    }
}

void PlaylistWindow::btnMelodyAddClick() {
    std::vector<std::string> chosen =
        platform_.dialogs ? platform_.dialogs->ChooseFilesIn("", ParseFilter(kMelodyFileFilter),
                                                             true, initialFolder_)
                          : std::vector<std::string>{};
    if (!chosen.empty()) {
        std::vector<std::string> items = ListBox().Items();
        // New files go after the existing ones, so the selected index still names the same item.
        const int32_t selected = ListBox().ItemIndex();
        items.insert(items.end(), chosen.begin(), chosen.end());
        ListBox().SetItems(std::move(items));
        ListBox().SetItemIndex(selected);
        // The folder of the first chosen file becomes the starting folder of the next Add dialog.
        initialFolder_ = std::filesystem::path(chosen.front()).parent_path().string();
    }
    UpdateButtons();
}

void PlaylistWindow::btnMelodyDeleteClick() {
    const int32_t index = ListBox().ItemIndex();
    if (index >= 0) {
        std::vector<std::string> items = ListBox().Items();
        items.erase(items.begin() + index);
        const int32_t count = static_cast<int32_t>(items.size());
        ListBox().SetItems(std::move(items));
        // Keeps the same position, or moves to the new last item. Removing index 2 of 3 items
        // selects 1; removing the only item gives -1, and UpdateButtons then disables the buttons.
        ListBox().SetItemIndex(index < count ? index : count - 1);
    }
    UpdateButtons();
}

void PlaylistWindow::btnMelodyDelAllClick() {
    ListBox().SetItems({});
    UpdateButtons();
}

void PlaylistWindow::btnMelodyUpClick() {
    const int32_t index = ListBox().ItemIndex();
    // The first item, or no selection, cannot move up.
    if (index > 0) {
        std::vector<std::string> items = ListBox().Items();
        std::swap(items[index], items[index - 1]);
        ListBox().SetItems(std::move(items));
        ListBox().SetItemIndex(index - 1);
    }
}

void PlaylistWindow::btnMelodyDownClick() {
    const int32_t index = ListBox().ItemIndex();
    // The last item, or no selection, cannot move down.
    if (index >= 0 && index + 1 < static_cast<int32_t>(ListBox().Items().size())) {
        std::vector<std::string> items = ListBox().Items();
        std::swap(items[index], items[index + 1]);
        ListBox().SetItems(std::move(items));
        ListBox().SetItemIndex(index + 1);
    }
}

void PlaylistWindow::btnPlayClick() {
    const int32_t index = ListBox().ItemIndex();
    if (index < 0) {
        return;
    }
    // The path is copied before any dialog or player call can change the list.
    const std::string path = ListBox().Items()[index];
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) {
        if (!platform_.media) {
            return;
        }
        // An existing player is closed and reused for the new file. A player that fails to open
        // the file is kept but does not play.
        if (MPlay) {
            MPlay->Close();
        } else {
            MPlay = platform_.media->CreatePlayer(MediaPurpose::Music);
        }
        if (MPlay && MPlay->Open(path)) {
            MPlay->Play();
        }
    } else if (platform_.dialogs) {
        // Shown when the path is not a regular file; without a dialogs service nothing is shown.
        platform_.dialogs->ShowMessage(title_, "Specified file does not exist.", MessageIcon::Error,
                                       MessageButtons::Ok);
    }
}

void PlaylistWindow::btnStopClick() {
    // Closes the file but keeps the player for the next preview.
    if (MPlay) {
        MPlay->Close();
    }
}

void PlaylistWindow::btnCloseClick() {
    // Goes through the form's close, so its OnClose handler also stops the preview.
    form_.Close();
}

}  // namespace glimmerbox
