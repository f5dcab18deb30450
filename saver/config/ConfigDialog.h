#pragma once
// The configuration dialog: the panel of six tabs that edits the user settings, with the effect
// preview, the website and about buttons and the own playlist editor. It keeps the settings'
// editing copy (SettingsControls, which the window owns and writes when it closes) in step with
// its controls after every user action, so the settings written when the window closes, by any
// means, are those on screen.

#include <cstdint>
#include <functional>
#include <memory>

#include "common/Random.h"
#include "platform/EventLoop.h"
#include "platform/Platform.h"
#include "saver/config/SettingsControls.h"
#include "saver/package/SaverData.h"
#include "saver/trans/TransitionEngine.h"
#include "ui/Form.h"

namespace glimmerbox {

// The designed size of the panel.
constexpr int32_t kCfgBoxWidth = 577;
constexpr int32_t kCfgBoxHeight = 409;
constexpr int32_t kBannerAreaHeight = 73;
// The preview's sample pictures.
constexpr int32_t kPreviewWidth = 119;
constexpr int32_t kPreviewHeight = 95;
constexpr uint32_t kPreviewTimerMs = 200;
constexpr int32_t kPreviewDurationMs = 1000;

// The two built-in sample pictures the preview runs between (1 or 2).
Bitmap32 PreviewSample(int32_t number);

class ConfigDialog {
  public:
    // `data` has read the package in its configuration-only form; `controls` holds the
    // settings it read and outlives the dialog.
    ConfigDialog(Platform& platform, SaverData& data, SettingsControls& controls);
    ~ConfigDialog();

    ui::Form& Form() { return form_; }

    // Sets the dialog up from the package and the settings, starts the preview timer and
    // shows the form on `host`, which also shows the about box and the playlist editor.
    // `onClosed` runs when the window closes, after the controls are stored.
    void ScreenSaverConfigBoxActive(ui::FormHost& host, std::function<void()> onClosed);

    void btnWebsiteClick();
    void btnAboutClick();
    void btnCloseClick();
    void btnSelectAllClick();
    void btnSelectNoneClick();
    void lbEffectsClick();
    void tmrPreviewTransTimer();
    void imgBannerClick();
    void cbExitKeyboardClick(ui::Control& clicked);
    void rbSizeResizeClick();
    void rbPosCenterClick();
    void rbSequentialClick();
    void btnPlaylistEditorClick();

    // Previews started so far.
    int32_t PreviewsStarted() const { return previewsStarted_; }
    bool PreviewRunning() const { return engine_.TransRunning.load(); }

  private:
    void BuildForm();
    void Translate();
    void LoadControls();
    void PreparePanel();
    void PrepareSoundAndPreview();
    void StoreControls();
    std::string Tr(std::string_view key) const;

    Platform& platform_;
    SaverData& data_;
    SettingsControls& controls_;
    ui::Form form_;
    ui::FormHost* host_ = nullptr;
    std::function<void()> onClosed_;
    RandomSource random_;
    Bitmap32 ImgPT1;
    Bitmap32 ImgPT2;
    bool previewRequested_ = false;
    bool samplesSwapped_ = false;
    int32_t previewsStarted_ = 0;
    // The engine stops its preview before the timer and the form go.
    TransitionEngine engine_;
    std::unique_ptr<WindowTimer> tmrPreviewTrans;
};

}  // namespace glimmerbox
