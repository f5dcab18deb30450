/*
 * Builds the about box from code and fills it from the package's strings. The constructor lays out
 * the controls and sets the translated caption of the window and its button. FormShow then puts in
 * the saver's name, its text and its web address. Clicking the link hands that address to the
 * platform shell. ProgramIcon paints the picture at the top left pixel by pixel.
 */
#include "saver/config/AboutWindow.h"

#include "common/Windows1252.h"
#include "platform/Shell.h"

namespace glimmerbox {

using ui::ControlKind;

AboutWindow::AboutWindow(Platform& platform, const TSCVarSizeInfo& strings,
                         const std::function<std::string(std::string_view)>& translate)
    : platform_(platform), strings_(strings), form_("TAboutWindow", "About", 354, 211) {
    ui::Control& root = form_.Root();
    // The icon is drawn at its own 32 by 32 size, so the picture control shows it unscaled.
    form_.Add(root, ControlKind::Picture, "imgIcon", "", {16, 16, 32, 32})
        .SetPicture(ProgramIcon());
    form_.Add(root, ControlKind::Label, "Title", "Screen Saver", {64, 16, 281, 24})
        .SetStyle(ui::TextStyle::Title);
    ui::Control& scroll = form_.Add(root, ControlKind::Panel, "ScrollBox1", "", {64, 48, 281, 85});
    form_.Add(scroll, ControlKind::Label, "Text", "Version 1.0", {0, 0, 265, 85});
    ui::Control& link = form_.Add(root, ControlKind::Label, "Link", "", {64, 136, 193, 13});
    link.SetStyle(ui::TextStyle::Link);
    link.SetCursor(ui::PointerCursor::HandPoint);
    link.OnClick = [this](ui::Control&) { LinkClick(); };
    form_.Add(root, ControlKind::Panel, "Bevel1", "", {8, 164, 338, 2})
        .SetBorder(ui::Bevel::Sunken);
    ui::Control& close =
        form_.Add(root, ControlKind::Button, "btnClose", "Close", {264, 176, 82, 25});
    close.SetRole(ui::ButtonRole::DefaultAndCancel);
    close.OnClick = [this](ui::Control&) { btnCloseClick(); };

    // FormCreate.
    form_.SetCaption(Windows1252ToUtf8(translate("About")));
    close.SetCaption(Windows1252ToUtf8(translate("Close")));
}

// A package string that is empty leaves the design caption ("Screen Saver", "Version 1.0") in
// place, but an empty web address hides the link altogether, so no blank link can be clicked.
void AboutWindow::FormShow() {
    const std::string& name = strings_[PackageString::SaverName];
    const std::string& text = strings_[PackageString::AboutText];
    const std::string& website = strings_[PackageString::WebsiteUrl];
    if (!name.empty()) {
        form_["Title"].SetCaption(Windows1252ToUtf8(name));
    }
    if (!text.empty()) {
        form_["Text"].SetCaption(Windows1252ToUtf8(text));
    }
    if (!website.empty()) {
        form_["Link"].SetCaption(Windows1252ToUtf8(website));
    } else {
        form_["Link"].SetVisible(false);
    }
}

void AboutWindow::LinkClick() {
    if (platform_.shell) {
        // OpenAddress's result is ignored, so a refused or failed address gives the user no
        // message.
        platform_.shell->OpenAddress(strings_[PackageString::WebsiteUrl], ShowCommand::Normal);
    }
}

void AboutWindow::btnCloseClick() {
    form_.Close();
}

Bitmap32 ProgramIcon() {
    // Pixels outside the frame keep the starting value 0.
    Bitmap32 icon(32, 32, 0);
    const Color32 frame = 0xFF5A3C1E;
    icon.FillRect({1, 3, 31, 29}, frame);
    for (int32_t y = 5; y < 27; ++y) {
        for (int32_t x = 3; x < 29; ++x) {
            // Sky fading to the horizon, a green hill, a sun.
            Color32 c =
                0xFF000000 | uint32_t(0x60 + y * 4) << 16 | uint32_t(0x90 + y * 3) << 8 | 0xF0;
            // A parabola with its peak at x = 16. At x = 16 the hill line is 22, so rows 23 to 26
            // are green; at x = 3, 169 / 24 = 7 in integer division, which puts the line at 15.
            const int32_t hill = 22 - (x - 16) * (x - 16) / 24;
            if (y > hill) {
                c = 0xFF2E8B3A;
            } else if ((x - 22) * (x - 22) + (y - 10) * (y - 10) <= 10) {
                c = 0xFFFFD83A;
            }
            icon.SetPixel(x, y, c);
        }
    }
    return icon;
}

}  // namespace glimmerbox
