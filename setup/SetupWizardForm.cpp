/*
 * Builds the wizard's window from ui controls and keeps it in step with a SetupWizard model. Build
 * lays out the controls once and wires each click or edit to a model action. The model's change
 * callback runs Refresh, which copies every state back into the controls and closes the form once
 * the model has closed. While the Progress page is on show, the callback also runs processEvents,
 * so the window can repaint between the progress reports of the synchronous install. The closing_
 * flag keeps the form from being closed twice, whether closing began at the window's close box or
 * in the model.
 */
#include "setup/SetupWizardForm.h"

#include <iterator>

#include "common/TextUtil.h"
#include "common/Windows1252.h"

namespace glimmerbox {

namespace {

using ui::ControlKind;

// The package's texts are Windows-1252 with CR LF line ends; the form speaks UTF-8 lines.
std::string Shown(std::string_view text) {
    // Converts to UTF-8 first and then folds CR LF into LF, so "a\r\nb" from the package shows as
    // two lines.
    return ReplaceAll(Windows1252ToUtf8(text), "\r\n", "\n");
}

// Copies all three parts of a button's state, so Refresh can apply each of the model's buttons in
// one call.
void Apply(ui::Control& button, const WizardButton& state) {
    button.SetCaption(Shown(state.caption));
    button.SetVisible(state.visible);
    button.SetEnabled(state.enabled);
}

}  // namespace

// The form keeps only a reference to the model, so the model must outlive it; the 513 by 370 size
// is the space the bounds in Build are laid out in.
SetupWizardForm::SetupWizardForm(SetupWizard& wizard, std::function<void()> processEvents)
    : wizard_(wizard),
      processEvents_(std::move(processEvents)),
      form_("TDIDUdaup", Shown(wizard.Caption()), 513, 370) {
    Build();
    wizard_.SetOnChange([this] {
        Refresh();
        // Each copied chunk reports here: the window takes its events meanwhile.
        if (wizard_.Page() == WizardPage::Progress && processEvents_) {
            processEvents_();
        }
    });
    // Shows the starting page at once, because the model's constructor ran before this callback
    // was set.
    Refresh();
}

void SetupWizardForm::Build() {
    ui::Control& root = form_.Root();
    auto add = [this](ui::Control& parent, ControlKind kind, const char* name,
                      const std::string& caption, ui::DesignRect bounds) -> ui::Control& {
        return form_.Add(parent, kind, name, caption, bounds);
    };
    const WizardTexts& texts = wizard_.Texts();

    // Bounds are left, top, width, height: the band takes the top 65 rows, and the notebook starts
    // just below it at 67.
    ui::Control& band = add(root, ControlKind::Panel, "Panel2", "", {0, 0, 513, 65});
    add(band, ControlKind::Label, "lbTitle", "", {16, 8, 420, 18}).SetStyle(ui::TextStyle::Title);
    add(band, ControlKind::Label, "lbDescription", "", {24, 28, 410, 30});
    add(band, ControlKind::Picture, "Image2", "", {452, 8, 48, 48});

    // A notebook without tabs: the page on show is its only visible sheet.
    ui::Control& notebook = add(root, ControlKind::PageControl, "Notebook", "", {0, 67, 513, 250});
    // Each sheet is named from kPageNames at the page's enum value, the same names Refresh looks
    // up to choose the visible sheet.
    auto page = [&](WizardPage which) -> ui::Control& {
        return add(notebook, ControlKind::TabSheet, kPageNames[static_cast<int>(which)], "",
                   {0, 0, 513, 250});
    };
    ui::Control& license = page(WizardPage::License);
    add(license, ControlKind::Label, "Label2", Shown(texts.label2), {8, 4, 497, 30});
    add(license, ControlKind::Memo, "edLicense", "", {8, 40, 497, 150})
        .SetText(Shown(wizard_.LicenseText()));
    ui::Control& accept = add(license, ControlKind::RadioButton, "rbAccept", Shown(texts.rbAccept),
                              {8, 198, 400, 17});
    ui::Control& notAccept = add(license, ControlKind::RadioButton, "rbNotAccept",
                                 Shown(texts.rbNotAccept), {8, 218, 400, 17});
    // "Not accept" is checked at the start, matching the model's accepted_ default of false.
    notAccept.SetChecked(true);
    accept.OnClick = [this](ui::Control&) { wizard_.ChooseAccept(true); };
    notAccept.OnClick = [this](ui::Control&) { wizard_.ChooseAccept(false); };

    ui::Control& directory = page(WizardPage::Directory);
    add(directory, ControlKind::Picture, "Image1", "", {8, 4, 32, 32});
    add(directory, ControlKind::Label, "Label1", Shown(texts.label1), {48, 4, 420, 30});
    ui::Control& folder = add(directory, ControlKind::Edit, "edDirectory", "", {48, 60, 340, 21});
    // Each edit of the box goes straight into the model, and the Refresh that follows writes the
    // folder back into the box.
    folder.OnChange = [this](ui::Control& edit) { wizard_.SetFolder(edit.Text()); };
    add(directory, ControlKind::Button, "btnBrowse", Shown(texts.btnBrowse), {400, 58, 100, 25})
        .OnClick = [this](ui::Control&) { wizard_.Browse(); };

    ui::Control& ready = page(WizardPage::Ready);
    add(ready, ControlKind::Label, "Label5", Shown(texts.label5), {8, 4, 497, 45});

    ui::Control& progress = page(WizardPage::Progress);
    add(progress, ControlKind::ProgressBar, "ProgressBar", "", {8, 40, 497, 20}).SetRange(0, 100);

    ui::Control& readme = page(WizardPage::Readme);
    add(readme, ControlKind::Label, "Label3", Shown(texts.label3), {8, 4, 497, 17});
    add(readme, ControlKind::Memo, "edReadme", "", {8, 26, 497, 200})
        .SetText(Shown(wizard_.ReadmeText()));

    ui::Control& finished = page(WizardPage::Finished);
    add(finished, ControlKind::Label, "Label4", Shown(texts.label4), {8, 4, 497, 17});

    ui::Control& link =
        add(root, ControlKind::Label, "Link", Shown(wizard_.LinkAddress()), {8, 320, 300, 15});
    link.SetStyle(ui::TextStyle::Link);
    link.SetCursor(ui::PointerCursor::HandPoint);
    // The link label stays hidden when the header has no link address.
    link.SetVisible(wizard_.LinkVisible());
    link.OnClick = [this](ui::Control&) { wizard_.OpenLink(); };

    // The buttons keep to the right of the bottom bar.
    ui::Control& bar = add(root, ControlKind::Panel, "pnButtons", "", {320, 338, 193, 28});
    // Back and Cancel go straight to the model, whose own checks ignore clicks on hidden or
    // disabled buttons; Next goes through NextClick.
    add(bar, ControlKind::Button, "btnBack", "", {0, 0, 60, 25}).OnClick = [this](ui::Control&) {
        wizard_.Back();
    };
    ui::Control& next = add(bar, ControlKind::Button, "btnNext", "", {64, 0, 60, 25});
    next.SetRole(ui::ButtonRole::Default);
    next.OnClick = [this](ui::Control&) { NextClick(); };
    ui::Control& cancel = add(bar, ControlKind::Button, "btnCancel", "", {130, 0, 60, 25});
    cancel.SetRole(ui::ButtonRole::Cancel);
    cancel.OnClick = [this](ui::Control&) { wizard_.Cancel(); };

    // The window's close box ends the program as Cancel does, on any page.
    form_.OnClose = [this] {
        // Marks the close as started by the window, so the Refresh that Cancel triggers does not
        // close the form a second time.
        closing_ = true;
        wizard_.Cancel();
    };
}

void SetupWizardForm::NextClick() {
    const WizardPage page = wizard_.Page();
    const bool installs = page == WizardPage::Directory || page == WizardPage::Ready;
    // While the copy runs the window takes events to repaint, but no input and no close.
    if (installs) {
        // Only a Next that starts the copy stays inside the model for the whole install, so only
        // that call is wrapped.
        form_.Root().SetEnabled(false);
    }
    wizard_.Next();
    if (installs) {
        // Re-enabled once Next returns, whichever page it ended on: the folder page, the read-me,
        // the finish page or a closed model.
        form_.Root().SetEnabled(true);
    }
}

void SetupWizardForm::Refresh() {
    // Exactly one sheet stays visible: on page Ready (2) only kPageNames[2], "Ready", is shown.
    const int shown = static_cast<int>(wizard_.Page());
    for (int i = 0; i < static_cast<int>(std::size(kPageNames)); ++i) {
        form_[kPageNames[i]].SetVisible(i == shown);
    }
    form_["lbTitle"].SetCaption(Shown(wizard_.Title()));
    form_["lbDescription"].SetCaption(Shown(wizard_.Description()));
    Apply(form_["btnBack"], wizard_.BackButton());
    Apply(form_["btnNext"], wizard_.NextButton());
    Apply(form_["btnCancel"], wizard_.CancelButton());
    form_["rbAccept"].SetChecked(wizard_.Accepted());
    form_["rbNotAccept"].SetChecked(!wizard_.Accepted());
    form_["edDirectory"].SetText(wizard_.Folder());
    form_["ProgressBar"].SetValue(wizard_.Progress());
    // After the first close, closing_ stays true, so later changes reported by the model leave the
    // form alone.
    if (wizard_.Closed() && !closing_) {
        closing_ = true;
        form_.Close();
    }
}

int SetupWizardForm::Run(ui::FormHost& host) {
    // A model that is already closed skips the dialog and returns its status at once.
    if (!wizard_.Closed()) {
        host.ShowModal(form_);
    }
    return wizard_.ExitStatus();
}

}  // namespace glimmerbox
