/*
 * Builds the screensaver's settings panel as a form and keeps it in step with a SettingsControls
 * record. The constructor lays out all six tab sheets. ScreenSaverConfigBoxActive then translates
 * the captions, loads the settings into the controls, fits the panel to the package header and
 * banner, sets up the playlist group and the effect preview, and shows the form. Each user action
 * copies the controls back into the settings, and closing does so once more before calling the
 * close callback. A timer runs effect previews from engine_ between two pictures drawn in code.
 * The website button may rewrite the package's web address in place.
 */
#include "saver/config/ConfigDialog.h"

#include <algorithm>
#include <cmath>

#include "common/Trace.h"
#include "common/Windows1252.h"
#include "gfx/codecs/PictureDecoder.h"
#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/Shell.h"
#include "saver/config/AboutWindow.h"
#include "saver/config/PlaylistWindow.h"
#include "saver/package/EntryExtraction.h"
#include "saver/sound/OwnPlaylist.h"
#include "saver/trans/EffectCatalog.h"

namespace glimmerbox {

namespace {

using ui::ControlKind;
using ui::DesignRect;

// The texts the package's translation table renames, with what follows the translation.
struct TranslatedText {
    // control names a control of the form, key is the untranslated text passed to the translation,
    // and suffix is appended after it, such as "..." after About and Website.
    const char* control;
    const char* key;
    const char* suffix;
};

// Translate looks up every control named here, so each one must already have been built by
// BuildForm.
constexpr TranslatedText kTranslatedTexts[] = {
    {"btnAbout", "About", "..."},
    {"btnClose", "Close", ""},
    {"btnWebsite", "Website", "..."},
    {"Label12", "&Display each image for", ""},
    {"Label13", "seconds", ""},
    {"rbMixed", "&Shuffle", ""},
    {"rbRandom", "&Random", ""},
    {"rbSequential", "&Sequential", ""},
    {"cbDesktop", "S&tart image painting on Desktop", ""},
    {"GroupBox3", "Image Duration", ""},
    {"gbOrder", "Item Order", ""},
    {"GroupBox2", "Startup", ""},
    {"tsGeneral", "General", ""},
    {"tsPosition", "Position", ""},
    {"gbPosition", "Item Position", ""},
    {"rbPosCenter", "&Center", ""},
    {"rbPosRandom", "R&andom position", ""},
    {"gbSize", "Item Size", ""},
    {"Label37", "* Maintains aspect ratio", ""},
    {"rbSizeNone", "&Do not change size", ""},
    {"rbSizeResize", "&Resize to fit screen", " *"},
    {"rbSizeResizeBig", "Resize &only if too big to fit screen", " *"},
    {"rbSizeStretch", "&Stretch to fit screen", ""},
    {"rbSizeFill", "R&esize to fill screen *", ""},
    {"tsEffects", "Effects", ""},
    {"GroupBox9", "Selection", ""},
    {"btnSelectAll", "Select All", ""},
    {"btnSelectNone", "Select None", ""},
    {"GroupBox6", "Speed", ""},
    {"Label16", "Smooth", ""},
    {"Label26", "Fast", ""},
    {"tsSound", "Sound", ""},
    {"GroupBox10", "General", ""},
    {"cbMute", "&Mute sounds", ""},
    {"gbPlaylist", "Music Playlist", ""},
    {"btnPlaylistEditor", "Edit My Playlist...", ""},
    {"cbLoop", "&Repeat playlist", ""},
    {"cbPlayOneRandom", "S&elect and play just one random playlist item", ""},
    {"cbShuffle", "&Shuffle playlist item order", ""},
    {"rbPlayBuiltIn", "&Use built-in playlist", ""},
    {"rbPlayMyOwn", "Us&e my own playlist", ""},
    {"tsBehavior", "Behavior", ""},
    {"GroupBox12", "Exit Conditions", ""},
    {"cbExitEscape", "&ESC Button", ""},
    {"cbExitKeyboard", "&Keyboard Button", ""},
    {"cbExitMouseButton", "Mouse &Button Click", ""},
    {"cbExitMouseMove", "&Mouse Move", ""},
    {"cbDisableDualMonitor", "&Disable Multi Monitor Support", ""},
    {"cbFeatHideClock", "Hide &Clock", ""},
    {"cbFeatHideCalendar", "Hide C&alendar", ""},
    {"cbFeatHideRss", "Turn Off &RSS", ""},
    {"cbFeatNoAutoUpdates", "&Turn Off Auto Updates", ""},
    {"tsFeatures", "Features", ""},
    {"gbFeatures", "Customize Screensaver Features", ""},
};

// These two arrays run in parallel, as do the two order arrays below. Index i names a button and
// its id, and BuildForm's caption and top arrays use the same order, so reordering one array alone
// would attach captions and ids to the wrong buttons.
constexpr const char* kSizeButtons[] = {"rbSizeResize", "rbSizeStretch", "rbSizeNone",
                                        "rbSizeResizeBig", "rbSizeFill"};
constexpr SizeButton kSizeButtonIds[] = {SizeButton::Resize, SizeButton::Stretch, SizeButton::None,
                                         SizeButton::ResizeBig, SizeButton::Fill};
constexpr const char* kOrderButtons[] = {"rbSequential", "rbRandom", "rbMixed"};
constexpr OrderButton kOrderButtonIds[] = {OrderButton::Sequential, OrderButton::Random,
                                           OrderButton::Mixed};
// Both BuildForm and cbExitKeyboardClick walk these four boxes.
constexpr const char* kExitBoxes[] = {"cbExitMouseMove", "cbExitMouseButton", "cbExitKeyboard",
                                      "cbExitEscape"};

// The playlist group's heights: as designed, without the own playlist, and with one melody
// only as well.
constexpr int32_t kPlaylistGroupHeight = 159;
constexpr int32_t kPlaylistGroupNoOwn = 95;
constexpr int32_t kPlaylistGroupOneMelody = 111;

// PreparePanel packs the visible feature boxes from this top. With only the clock and RSS boxes
// shown, their tops are 20 and 42.
constexpr int32_t kFeatureTop = 20;
constexpr int32_t kFeatureStep = 22;

// Each channel is clamped to 0..255 and truncated, so 255.9 gives 255 and -3 gives 0. The top byte
// is always opaque.
uint32_t Rgb(double r, double g, double b) {
    auto c = [](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 255.0)); };
    return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

}  // namespace

Bitmap32 PreviewSample(int32_t number) {
    // Two pictures unlike each other in colour and shape, so every effect shows its movement:
    // a warm sunset with a sun disc, and a cool sea-blue checkerboard with a diagonal band.
    Bitmap32 sample(kPreviewWidth, kPreviewHeight);
    for (int32_t y = 0; y < kPreviewHeight; ++y) {
        for (int32_t x = 0; x < kPreviewWidth; ++x) {
            const double fy = double(y) / kPreviewHeight;
            uint32_t c = 0;
            // Only 1 gives the sunset; any other number gives the checkerboard.
            if (number == 1) {
                const double dx = x - 80.0;
                const double dy = y - 40.0;
                if (dx * dx + dy * dy < 18.0 * 18.0) {
                    c = Rgb(255, 236, 120);
                } else if (y > 70 + 6 * std::sin(x / 9.0)) {
                    c = Rgb(40, 90, 40);
                } else {
                    // Going down, green rises from 120 to 200 and blue from 60 to 100.
                    c = Rgb(250, 120 + 80 * fy, 60 + 40 * fy);
                }
            } else {
                // Squares are 12 pixels wide, alternating with the parity of the sum of their
                // column and row.
                const bool square = ((x / 12) + (y / 12)) % 2 == 0;
                // The white band covers the pixels where x - y is from 2 to 18.
                const bool band = std::abs((x - y) - 10) < 9;
                if (band) {
                    c = Rgb(255, 255, 255);
                } else {
                    c = square ? Rgb(20, 70 + 60 * fy, 160) : Rgb(60, 170, 200 - 60 * fy);
                }
            }
            sample.SetPixel(x, y, c);
        }
    }
    return sample;
}

// BuildForm only lays out the controls. Nothing from the package or the settings is read until
// ScreenSaverConfigBoxActive.
ConfigDialog::ConfigDialog(Platform& platform, SaverData& data, SettingsControls& controls)
    : platform_(platform),
      data_(data),
      controls_(controls),
      form_("TSSWindow", "", kCfgBoxWidth, kCfgBoxHeight),
      random_(platform.clock ? platform.clock->MsClock() : 1),
      ImgPT1(PreviewSample(1)),
      ImgPT2(PreviewSample(2)),
      engine_(*platform.clock, *platform.loop, random_) {
    BuildForm();
}

ConfigDialog::~ConfigDialog() {
    // Stopping the timer first means no new preview can start while the running one is winding
    // down.
    tmrPreviewTrans.reset();
    engine_.TransAbort = true;
    engine_.TransNoFinalFrame = true;
    // The transition's frame callback writes into form_, so the loop serves its workers until the
    // engine reports it has stopped. Only then may the members be destroyed.
    platform_.loop->ServeWorkersUntil([this] { return !engine_.TransRunning.load(); });
}

// Every other method finds controls by the names given here through form_[name], so renaming a
// control means renaming it wherever it is looked up.
void ConfigDialog::BuildForm() {
    ui::Form& f = form_;
    ui::Control& root = f.Root();
    auto add = [&f](ui::Control& parent, ControlKind kind, const char* name, const char* caption,
                    DesignRect rect) -> ui::Control& {
        return f.Add(parent, kind, name, caption, rect);
    };

    ui::Control& bannerArea =
        add(root, ControlKind::Panel, "BannerPlaceHolderPanel", "", {0, 0, kCfgBoxWidth, 73});
    // The banner area and the controls panel stay hidden until ScreenSaverConfigBoxActive has
    // settled the layout.
    bannerArea.SetVisible(false);
    ui::Control& webBanner =
        add(bannerArea, ControlKind::Panel, "PanelWebBanner", "", {12, 5, 552, 62});
    webBanner.SetBorder(ui::Bevel::Sunken);
    webBanner.SetVisible(false);
    add(webBanner, ControlKind::Picture, "imgBanner", "", {0, 0, 552, 62}).OnClick =
        [this](ui::Control&) { imgBannerClick(); };

    ui::Control& controls = add(root, ControlKind::Panel, "ConfigControlsPanel", "",
                                {0, 73, kCfgBoxWidth, kCfgBoxHeight - 73});
    controls.SetVisible(false);
    ui::Control& pages =
        add(controls, ControlKind::PageControl, "PageControl", "", {10, 7, 447, 302});
    ui::Control& about =
        add(controls, ControlKind::Button, "btnAbout", "About...", {468, 28, 95, 25});
    about.OnClick = [this](ui::Control&) { btnAboutClick(); };
    ui::Control& website =
        add(controls, ControlKind::Button, "btnWebsite", "Website...", {468, 60, 95, 25});
    website.OnClick = [this](ui::Control&) { btnWebsiteClick(); };
    ui::Control& close =
        add(controls, ControlKind::Button, "btnClose", "Close", {468, 283, 95, 25});
    close.SetRole(ui::ButtonRole::DefaultAndCancel);
    close.OnClick = [this](ui::Control&) { btnCloseClick(); };

    // The page rectangle all six tab sheets share.
    const DesignRect sheet{4, 24, 439, 274};
    auto radio = [&](ui::Control& parent, const char* name, const char* caption, int32_t top,
                     std::function<void()> click) -> ui::Control& {
        ui::Control& r = add(parent, ControlKind::RadioButton, name, caption, {16, top, 330, 17});
        r.OnClick = [click](ui::Control&) { click(); };
        return r;
    };
    auto check = [&](ui::Control& parent, const char* name, const char* caption,
                     int32_t top) -> ui::Control& {
        return add(parent, ControlKind::CheckBox, name, caption, {16, top, 380, 17});
    };

    // General.
    ui::Control& general = add(pages, ControlKind::TabSheet, "tsGeneral", "General", sheet);
    ui::Control& duration =
        add(general, ControlKind::GroupBox, "GroupBox3", "Image Duration", {8, 8, 421, 57});
    ui::Control& label12 =
        add(duration, ControlKind::Label, "Label12", "&Display each image for", {16, 26, 140, 13});
    ui::Control& seconds = add(duration, ControlKind::SpinEdit, "edSeconds", "", {164, 22, 57, 22});
    seconds.SetRange(1, 1000);
    seconds.SetValue(5);
    // The label's accelerator moves focus to the spin edit.
    label12.SetFocusControl(&seconds);
    add(duration, ControlKind::Label, "Label13", "seconds", {228, 26, 60, 13});
    ui::Control& order =
        add(general, ControlKind::GroupBox, "gbOrder", "Item Order", {8, 72, 421, 97});
    // All three order buttons share one handler, which reads whichever of them is checked.
    radio(order, "rbSequential", "&Sequential", 20, [this] {
        rbSequentialClick();
    }).SetChecked(true);
    radio(order, "rbRandom", "&Random", 44, [this] { rbSequentialClick(); });
    radio(order, "rbMixed", "&Shuffle", 68, [this] { rbSequentialClick(); });
    ui::Control& startup =
        add(general, ControlKind::GroupBox, "GroupBox2", "Startup", {8, 176, 421, 49});
    check(startup, "cbDesktop", "S&tart image painting on Desktop", 20);

    // Position.
    ui::Control& position = add(pages, ControlKind::TabSheet, "tsPosition", "Position", sheet);
    ui::Control& size =
        add(position, ControlKind::GroupBox, "gbSize", "Item Size", {8, 8, 421, 157});
    const char* sizeCaptions[] = {"&Resize to fit screen *", "&Stretch to fit screen",
                                  "&Do not change size", "Resize &only if too big to fit screen *",
                                  "R&esize to fill screen *"};
    // Tops are listed in array order, so on screen the order is Resize (20), ResizeBig (42), Fill
    // (64), Stretch (86) and None (108).
    const int32_t sizeTops[] = {20, 86, 108, 42, 64};
    for (size_t i = 0; i < 5; ++i) {
        radio(size, kSizeButtons[i], sizeCaptions[i], sizeTops[i], [this] { rbSizeResizeClick(); });
    }
    f["rbSizeResize"].SetChecked(true);
    add(size, ControlKind::Label, "Label37", "* Maintains aspect ratio", {16, 134, 200, 13});
    ui::Control& place =
        add(position, ControlKind::GroupBox, "gbPosition", "Item Position", {8, 172, 421, 73});
    // LoadControls and rbSizeResizeClick enable the group later, as PositionGroupEnabled decides.
    place.SetEnabled(false);
    radio(place, "rbPosCenter", "&Center", 20, [this] { rbPosCenterClick(); }).SetChecked(true);
    radio(place, "rbPosRandom", "R&andom position", 44, [this] { rbPosCenterClick(); });

    // Effects.
    ui::Control& effects = add(pages, ControlKind::TabSheet, "tsEffects", "Effects", sheet);
    ui::Control& selection =
        add(effects, ControlKind::GroupBox, "GroupBox9", "Selection", {8, 8, 421, 185});
    ui::Control& list =
        add(selection, ControlKind::CheckListBox, "lbEffects", "", {16, 20, 265, 153});
    std::vector<std::string> names;
    // Items follow catalogue order. tmrPreviewTransTimer turns item i into effect number i + 1.
    for (const EffectEntry& effect : EffectCatalog()) {
        names.emplace_back(effect.name);
    }
    list.SetItems(std::move(names));
    list.OnClick = [this](ui::Control&) { lbEffectsClick(); };
    add(selection, ControlKind::Button, "btnSelectAll", "Select All", {292, 20, 117, 25}).OnClick =
        [this](ui::Control&) { btnSelectAllClick(); };
    add(selection, ControlKind::Button, "btnSelectNone", "Select None", {292, 50, 117, 25})
        .OnClick = [this](ui::Control&) { btnSelectNoneClick(); };
    ui::Control& panel3 = add(selection, ControlKind::Panel, "Panel3", "", {290, 78, 123, 99});
    panel3.SetBorder(ui::Bevel::Sunken);
    panel3.SetVisible(false);
    add(panel3, ControlKind::Picture, "ImgPreviewTrans", "", {2, 2, kPreviewWidth, kPreviewHeight});
    ui::Control& speed =
        add(effects, ControlKind::GroupBox, "GroupBox6", "Speed", {8, 200, 421, 65});
    add(speed, ControlKind::Label, "Label16", "Smooth", {16, 28, 44, 13});
    ui::Control& slider = add(speed, ControlKind::Slider, "tbEffectSpeed", "", {64, 20, 289, 33});
    slider.SetRange(1, 10);
    slider.SetValue(4);
    add(speed, ControlKind::Label, "Label26", "Fast", {364, 28, 44, 13});

    // Sound.
    ui::Control& sound = add(pages, ControlKind::TabSheet, "tsSound", "Sound", sheet);
    ui::Control& soundGeneral =
        add(sound, ControlKind::GroupBox, "GroupBox10", "General", {8, 8, 421, 49});
    check(soundGeneral, "cbMute", "&Mute sounds", 20);
    ui::Control& playlist = add(sound, ControlKind::GroupBox, "gbPlaylist", "Music Playlist",
                                {8, 64, 421, kPlaylistGroupHeight});
    // The playlist choice has no click handler of its own. StoreControls reads it through
    // OnUserAction.
    add(playlist, ControlKind::RadioButton, "rbPlayBuiltIn", "&Use built-in playlist",
        {16, 20, 240, 17})
        .SetChecked(true);
    add(playlist, ControlKind::RadioButton, "rbPlayMyOwn", "Us&e my own playlist",
        {16, 44, 240, 17});
    add(playlist, ControlKind::Button, "btnPlaylistEditor", "Edit My Playlist...",
        {264, 40, 145, 25})
        .OnClick = [this](ui::Control&) { btnPlaylistEditorClick(); };
    check(playlist, "cbLoop", "&Repeat playlist", 84).SetChecked(true);
    check(playlist, "cbShuffle", "&Shuffle playlist item order", 108);
    check(playlist, "cbPlayOneRandom", "S&elect and play just one random playlist item", 132);

    // Behavior.
    ui::Control& behavior = add(pages, ControlKind::TabSheet, "tsBehavior", "Behavior", sheet);
    ui::Control& exits =
        add(behavior, ControlKind::GroupBox, "GroupBox12", "Exit Conditions", {8, 8, 421, 121});
    const char* exitCaptions[] = {"&Mouse Move", "Mouse &Button Click", "&Keyboard Button",
                                  "&ESC Button"};
    for (size_t i = 0; i < 4; ++i) {
        ui::Control& box = check(exits, kExitBoxes[i], exitCaptions[i], 20 + 24 * int32_t(i));
        box.SetChecked(true);
        // All four exit boxes share this handler, which keeps at least one of them checked.
        box.OnClick = [this](ui::Control& clicked) { cbExitKeyboardClick(clicked); };
    }
    ui::Control& dual = add(behavior, ControlKind::GroupBox, "gbDualMonitor",
                            "Dual Monitor Support", {8, 136, 421, 49});
    dual.SetVisible(false);
    check(dual, "cbDisableDualMonitor", "&Disable Multi Monitor Support", 20);

    // Features.
    ui::Control& features = add(pages, ControlKind::TabSheet, "tsFeatures", "Features", sheet);
    ui::Control& featureGroup = add(features, ControlKind::GroupBox, "gbFeatures",
                                    "Customize Screensaver Features", {8, 8, 421, 121});
    const char* featureNames[] = {"cbFeatHideClock", "cbFeatHideCalendar", "cbFeatHideRss",
                                  "cbFeatNoAutoUpdates"};
    const char* featureCaptions[] = {"Hide &Clock", "Hide C&alendar", "Turn Off &RSS",
                                     "&Turn Off Auto Updates"};
    for (size_t i = 0; i < 4; ++i) {
        check(featureGroup, featureNames[i], featureCaptions[i],
              kFeatureTop + kFeatureStep * int32_t(i))
            .OnClick = [this](ui::Control& clicked) { cbExitKeyboardClick(clicked); };
    }

    // Every user action leaves the settings' editing copy as the controls show it.
    form_.OnUserAction = [this](ui::Control&) { StoreControls(); };
    // The preview is stopped before the settings are stored. onClosed_ is empty if the form closes
    // before ScreenSaverConfigBoxActive has set it.
    form_.OnClose = [this] {
        tmrPreviewTrans.reset();
        engine_.TransAbort = true;
        StoreControls();
        if (onClosed_) {
            onClosed_();
        }
    };
}

// Translations come in Windows-1252, and the form's captions are UTF-8.
std::string ConfigDialog::Tr(std::string_view key) const {
    return Windows1252ToUtf8(data_.Translate(key));
}

void ConfigDialog::Translate() {
    for (const TranslatedText& text : kTranslatedTexts) {
        form_[text.control].SetCaption(Tr(text.key) + text.suffix);
    }
}

// Each radio group is set by comparing every button's id with the one the settings report, so
// exactly one button is checked whenever that id is in the list.
void ConfigDialog::LoadControls() {
    SettingsControls& c = controls_;
    form_["edSeconds"].SetValue(c.edSeconds);
    for (size_t i = 0; i < 3; ++i) {
        form_[kOrderButtons[i]].SetChecked(c.CheckedOrder() == kOrderButtonIds[i]);
    }
    form_["cbDesktop"].SetChecked(c.cbDesktop);
    for (size_t i = 0; i < 5; ++i) {
        form_[kSizeButtons[i]].SetChecked(c.CheckedSize() == kSizeButtonIds[i]);
    }
    form_["rbPosCenter"].SetChecked(c.CheckedPosition() == PositionButton::Center);
    form_["rbPosRandom"].SetChecked(c.CheckedPosition() == PositionButton::Random);
    form_["gbPosition"].SetEnabled(c.PositionGroupEnabled());
    form_["tbEffectSpeed"].SetValue(c.tbEffectSpeed);
    ui::Control& list = form_["lbEffects"];
    for (size_t i = 0; i < c.lbEffects.size(); ++i) {
        list.SetItemChecked(i, c.lbEffects[i]);
    }
    const std::pair<const char*, bool> boxes[] = {
        {"cbLoop", c.cbLoop},
        {"cbShuffle", c.cbShuffle},
        {"cbMute", c.cbMute},
        {"cbPlayOneRandom", c.cbPlayOneRandom},
        {"cbExitMouseMove", c.cbExitMouseMove},
        {"cbExitMouseButton", c.cbExitMouseButton},
        {"cbExitKeyboard", c.cbExitKeyboard},
        {"cbExitEscape", c.cbExitEscape},
        {"cbDisableDualMonitor", c.cbDisableDualMonitor},
        {"cbFeatHideClock", c.cbFeatHideClock},
        {"cbFeatHideCalendar", c.cbFeatHideCalendar},
        {"cbFeatHideRss", c.cbFeatHideRss},
        {"cbFeatNoAutoUpdates", c.cbFeatNoAutoUpdates},
    };
    for (const auto& [name, checked] : boxes) {
        form_[name].SetChecked(checked);
    }
    // The two playlist buttons are set as opposites, so one of them is always checked.
    form_["rbPlayMyOwn"].SetChecked(c.rbPlayMyOwn);
    form_["rbPlayBuiltIn"].SetChecked(!c.rbPlayMyOwn);
    // The stored value may lie outside the spin edit's range; what the panel shows is what
    // it writes back.
    c.edSeconds = form_["edSeconds"].Value();
}

// Order, size and position are not read here. Their click handlers pass them to controls_ through
// ClickOrder, ClickSize and ClickPosition.
void ConfigDialog::StoreControls() {
    SettingsControls& c = controls_;
    c.edSeconds = form_["edSeconds"].Value();
    c.tbEffectSpeed = form_["tbEffectSpeed"].Value();
    const ui::Control& list = form_["lbEffects"];
    for (size_t i = 0; i < c.lbEffects.size(); ++i) {
        c.lbEffects[i] = list.ItemChecked(i);
    }
    c.cbDesktop = form_["cbDesktop"].Checked();
    c.cbLoop = form_["cbLoop"].Checked();
    c.cbMute = form_["cbMute"].Checked();
    c.cbShuffle = form_["cbShuffle"].Checked();
    c.cbPlayOneRandom = form_["cbPlayOneRandom"].Checked();
    c.cbExitMouseMove = form_["cbExitMouseMove"].Checked();
    c.cbExitMouseButton = form_["cbExitMouseButton"].Checked();
    c.cbExitKeyboard = form_["cbExitKeyboard"].Checked();
    c.cbExitEscape = form_["cbExitEscape"].Checked();
    c.rbPlayMyOwn = form_["rbPlayMyOwn"].Checked();
    c.cbDisableDualMonitor = form_["cbDisableDualMonitor"].Checked();
    c.cbFeatHideClock = form_["cbFeatHideClock"].Checked();
    c.cbFeatHideCalendar = form_["cbFeatHideCalendar"].Checked();
    c.cbFeatHideRss = form_["cbFeatHideRss"].Checked();
    c.cbFeatNoAutoUpdates = form_["cbFeatNoAutoUpdates"].Checked();
}

// Adapts what is visible to this package and machine; it checks nothing and unchecks nothing.
void ConfigDialog::PreparePanel() {
    const SaverPackage& package = data_.Package();
    const PackageHeader& header = package.Header();
    const TSCVarSizeInfo& strings = package.Strings();
    // With no display object the machine counts as having one monitor, so the multi-monitor group
    // stays hidden.
    const size_t monitors = platform_.display ? platform_.display->Monitors().size() : 1;
    form_["gbDualMonitor"].SetVisible(monitors > 1);
    form_.SetCaption(Windows1252ToUtf8(strings[PackageString::SaverName]));
    form_["btnWebsite"].SetVisible(!strings[PackageString::WebsiteUrl].empty());
    const std::pair<const char*, bool> tabs[] = {
        {"tsGeneral", header.HideGeneralTab},   {"tsPosition", header.HidePositionTab},
        {"tsEffects", header.HideEffectsTab},   {"tsSound", header.HideSoundTab},
        {"tsBehavior", header.HideBehaviorTab}, {"tsFeatures", header.HideFeaturesTab},
    };
    for (const auto& [name, hidden] : tabs) {
        form_[name].SetVisible(!hidden);
    }
    // A feature box appears only for what the package has: the clock and calendar entries, RSS
    // addresses and automatic updates. The visible boxes are packed from the top without gaps.
    if (!header.HideFeaturesTab) {
        const std::pair<const char*, bool> features[] = {
            {"cbFeatHideClock", package.HasEntry("o:clock:face")},
            {"cbFeatHideCalendar", package.HasEntry("o:cld:bg")},
            {"cbFeatHideRss", !strings[PackageString::RssUrls].empty()},
            {"cbFeatNoAutoUpdates", header.AutoUpdate},
        };
        int32_t top = kFeatureTop;
        for (const auto& [name, shown] : features) {
            form_[name].SetVisible(shown);
            if (shown) {
                form_[name].SetTop(top);
                top += kFeatureStep;
            }
        }
        // If no box was shown, top never moved, and the Features tab is hidden even though the
        // header did not ask for it.
        if (top == kFeatureTop) {
            form_["tsFeatures"].SetVisible(false);
        }
    }
}

// The preview first shows the second sample. The timer then polls every kPreviewTimerMs for a
// requested preview.
void ConfigDialog::PrepareSoundAndPreview() {
    ui::Control& preview = form_["ImgPreviewTrans"];
    preview.SetPicture(ImgPT2);
    tmrPreviewTrans = platform_.loop->CreateTimer("tmrPreviewTrans", kPreviewTimerMs,
                                                  [this] { tmrPreviewTransTimer(); });
    tmrPreviewTrans->SetEnabled(true);

    const PackageHeader& header = data_.Package().Header();
    ui::Control& group = form_["gbPlaylist"];
    // The three boxes keep their distance from the group's bottom edge.
    auto resize = [&](int32_t height) {
        // The shift is the change in height. Going from 159 to 95 gives -64, which moves cbLoop
        // from 84 to 20. A later change from 95 to 111 gives +16 and moves it to 36.
        const int32_t shift = height - group.Bounds().height;
        group.SetHeight(height);
        for (const char* name : {"cbLoop", "cbShuffle", "cbPlayOneRandom"}) {
            form_[name].SetTop(form_[name].Bounds().top + shift);
        }
    };
    // Without an own playlist the choice and the editor disappear, and the three boxes move up.
    if (!header.AllowOwnPlaylist) {
        resize(kPlaylistGroupNoOwn);
        form_["rbPlayMyOwn"].SetVisible(false);
        form_["rbPlayBuiltIn"].SetVisible(false);
        form_["btnPlaylistEditor"].SetVisible(false);
    }
    // With no built-in melodies only the own playlist can play. If the package also forbids an own
    // playlist, both buttons are already hidden.
    if (header.MelodyCount == 0) {
        form_["rbPlayMyOwn"].SetChecked(true);
        form_["rbPlayBuiltIn"].SetEnabled(false);
    }
    if (header.MelodyCount == 1 && !header.AllowOwnPlaylist) {
        form_["cbShuffle"].SetVisible(false);
        form_["cbPlayOneRandom"].SetVisible(false);
        resize(kPlaylistGroupOneMelody);
    }
    // Stores the controls so the settings record the playlist choice forced above even if the user
    // never touches the form.
    StoreControls();
}

// The order matters. Captions are translated and values loaded before PreparePanel adjusts
// visibility. PrepareSoundAndPreview comes last, because it may override the loaded playlist
// choice and then stores the controls. host_ is kept for the modal windows opened later.
void ConfigDialog::ScreenSaverConfigBoxActive(ui::FormHost& host, std::function<void()> onClosed) {
    host_ = &host;
    onClosed_ = std::move(onClosed);
    Translate();
    LoadControls();
    PreparePanel();
    form_["PanelWebBanner"].SetVisible(true);
    form_["Panel3"].SetVisible(true);

    const SaverPackage& package = data_.Package();
    int32_t height = kCfgBoxHeight;
    ui::Control& controls = form_["ConfigControlsPanel"];
    // With no banner section the form loses the banner area's height and the controls panel moves
    // to the top.
    if (package.Header().BannerSectionSize <= 0) {
        height -= kBannerAreaHeight;
        controls.SetTop(0);
    } else {
        form_["BannerPlaceHolderPanel"].SetVisible(true);
        // The section has no extension of its own: its first bytes say what picture it is.
        MemoryStream stream;
        // If extraction is incomplete or decoding fails, the banner area stays visible but shows
        // no picture.
        if (ExtractToStream(stream, package.ProgramPath(), package.BannerEntry()) ==
            ExtractResult::Complete) {
            if (std::unique_ptr<PictureDecoder> picture = DecodePicture("", stream.Remaining())) {
                form_["imgBanner"].SetPicture(picture->Picture());
            }
        }
        // The hand cursor appears only when there is an address for imgBannerClick to open.
        if (!package.Strings()[PackageString::BannerUrl].empty()) {
            form_["imgBanner"].SetCursor(ui::PointerCursor::HandPoint);
        }
    }
    // The controls panel fills the client area below its top. With a banner that is kCfgBoxHeight
    // - 15 - 73 high, starting at 73.
    height -= 15;
    controls.SetHeight(height - controls.Bounds().top);
    form_.SetClientSize(kCfgBoxWidth, height);
    controls.SetVisible(true);

    PrepareSoundAndPreview();
    host.Show(form_);
}

// The address is changed in the package's own strings, so the prefix is added once and kept.
void ConfigDialog::btnWebsiteClick() {
    std::string& url = data_.Package().Strings()[PackageString::WebsiteUrl];
    std::string lower = url.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // An address without a scheme gets one; a secure address keeps its own rather than
    // becoming "http://https://...". The changed address is what the about box opens too.
    if (!lower.starts_with("http://") && !lower.starts_with("https://")) {
        url = "http://" + url;
    }
    platform_.shell->OpenAddress(url, ShowCommand::Normal);
}

// Does nothing until ScreenSaverConfigBoxActive has given a host. The about window is a local, so
// it exists only while ShowModal runs.
void ConfigDialog::btnAboutClick() {
    if (!host_) {
        return;
    }
    AboutWindow about(platform_, data_.Package().Strings(),
                      [this](std::string_view text) { return data_.Translate(text); });
    about.FormShow();
    host_->ShowModal(about.Form());
}

void ConfigDialog::btnCloseClick() {
    form_.Close();
}

void ConfigDialog::btnSelectAllClick() {
    ui::Control& list = form_["lbEffects"];
    for (size_t i = 0; i < list.Items().size(); ++i) {
        list.SetItemChecked(i, true);
    }
}

void ConfigDialog::btnSelectNoneClick() {
    ui::Control& list = form_["lbEffects"];
    for (size_t i = 0; i < list.Items().size(); ++i) {
        list.SetItemChecked(i, false);
    }
}

// Aborts the running preview and raises a flag. The timer starts the newly chosen effect once the
// engine reports it has stopped.
void ConfigDialog::lbEffectsClick() {
    engine_.TransAbort = true;
    previewRequested_ = true;
}

// Waits while a transition runs, when no preview was asked for, or when no effect is selected.
void ConfigDialog::tmrPreviewTransTimer() {
    const int32_t index = form_["lbEffects"].ItemIndex();
    if (engine_.TransRunning.load() || !previewRequested_ || index < 0) {
        return;
    }
    previewRequested_ = false;
    // The two samples swap after each preview. The first runs from the sunset to the checkerboard
    // and the next runs back, so each preview starts from the picture the previous one ended on.
    const Bitmap32& a = samplesSwapped_ ? ImgPT2 : ImgPT1;
    const Bitmap32& b = samplesSwapped_ ? ImgPT1 : ImgPT2;
    samplesSwapped_ = !samplesSwapped_;
    ++previewsStarted_;
    // The list index plus one is the effect number, so item 0 plays effect 1. Each frame goes
    // straight into the preview picture.
    engine_.StartTransition(
        [this](const Bitmap32& frame) { form_["ImgPreviewTrans"].SetPicture(frame); }, a, index + 1,
        kPreviewDurationMs, WaitForEnd::No, nullptr, b, nullptr);
}

void ConfigDialog::imgBannerClick() {
    const std::string& url = data_.Package().Strings()[PackageString::BannerUrl];
    if (!url.empty()) {
        platform_.shell->OpenAddress(url, ShowCommand::Normal);
    }
}

// Runs after the click has toggled the box. If no exit box is left checked, the clicked one is
// checked again, so unchecking the last of the four has no effect.
void ConfigDialog::cbExitKeyboardClick(ui::Control& clicked) {
    for (const char* name : kExitBoxes) {
        if (form_[name].Checked()) {
            return;
        }
    }
    clicked.SetChecked(true);
}

// Passes the checked size button to the settings, which then decide whether a position can be
// chosen.
void ConfigDialog::rbSizeResizeClick() {
    for (size_t i = 0; i < 5; ++i) {
        if (form_[kSizeButtons[i]].Checked()) {
            controls_.ClickSize(kSizeButtonIds[i]);
        }
    }
    // The group and both of its buttons are enabled or disabled together.
    const bool positioned = controls_.PositionGroupEnabled();
    form_["gbPosition"].SetEnabled(positioned);
    form_["rbPosCenter"].SetEnabled(positioned);
    form_["rbPosRandom"].SetEnabled(positioned);
}

// Both position buttons share this handler, and the checked one is read from rbPosRandom alone.
void ConfigDialog::rbPosCenterClick() {
    controls_.ClickPosition(form_["rbPosRandom"].Checked() ? PositionButton::Random
                                                           : PositionButton::Center);
}

// Passes whichever order button is checked to the settings.
void ConfigDialog::rbSequentialClick() {
    for (size_t i = 0; i < 3; ++i) {
        if (form_[kOrderButtons[i]].Checked()) {
            controls_.ClickOrder(kOrderButtonIds[i]);
        }
    }
}

// The own playlist is stored in the registry under the saver's name. It is loaded into the editor,
// edited modally and saved back.
void ConfigDialog::btnPlaylistEditorClick() {
    if (!host_) {
        return;
    }
    const std::string& name = data_.Package().Strings()[PackageString::SaverName];
    PlaylistWindow editor(
        platform_, [this](std::string_view text) { return data_.Translate(text); },
        data_.ApplicationTitle());
    editor.SetList(LoadCustomPlayListNoWindow(*platform_.registry, name));
    editor.UpdateButtons();
    host_->ShowModal(editor.Form());
    // Runs however the editor was closed, so the list is written back even if nothing changed.
    SaveCustomPlayList(*platform_.registry, name, editor.List());
}

}  // namespace glimmerbox
