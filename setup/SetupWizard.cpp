/*
 * Holds the install wizard's state as plain data that a front end reads and repaints. The
 * constructor translates the fixed texts, sets up the three buttons and picks the first page;
 * ShowPage then rewrites the title, the description and the button states for each page. Back,
 * Next and Cancel check closed_ and the button flags before acting, so a front end may forward
 * every click unfiltered. Every change ends in Changed, which calls the single onChange_ callback;
 * during installation the callback also runs once for each percent the session reports.
 */
#include "setup/SetupWizard.h"

namespace glimmerbox {

namespace {

struct PageText {
    const char* title;
    const char* description;
};

// Indexed by the WizardPage value, so the rows must stay in enum order:
// ShowPage(WizardPage::Ready) reads row 2, "Ready to Install".
constexpr PageText kPageTexts[] = {
    {"License Agreement", "Please read the following important information before continuing."},
    {"Select Destination Directory", "Where should Screen Saver be installed?"},
    {"Ready to Install", "Setup is ready to install Screen Saver."},
    {"Installing", "Please wait while Setup installs Screen Saver."},
    {"Information", "Please read the following important information before continuing."},
    {"Finish", "The Setup has completed successfully."},
};

}  // namespace

SetupWizard::SetupWizard(SetupSession& session) : session_(session) {
    texts_.label1 = session_.Translate(
        "Select the folder where you would like the Screen Saver to be installed, then click "
        "Install.");
    texts_.label2 = session_.Translate(
        "Please read the following License Agreement. You must accept the terms of this "
        "agreement before continuing with the installation.");
    texts_.label3 = session_.Translate("When you are ready, click Next.");
    texts_.label4 = session_.Translate("Click Finish to exit Setup.");
    texts_.label5 = session_.Translate(
        "The Setup is ready to install Screen Saver on your computer. Click Install to "
        "continue, or Cancel to exit Setup.");
    texts_.rbAccept = session_.Translate("I &accept the agreement");
    texts_.rbNotAccept = session_.Translate("I &do not accept the agreement");
    texts_.btnBrowse = session_.Translate("&Browse") + "...";
    // The fields are caption, visible, enabled: Back starts hidden, Next starts shown but disabled
    // until the licence is accepted or an installing page enables it, and Cancel starts shown and
    // enabled.
    btnBack_ = {"< " + session_.Translate("Back"), false, true};
    btnNext_ = {session_.Translate("Next") + " >", true, false};
    btnCancel_ = {session_.Translate("Cancel"), true, true};
    folder_ = session_.DefaultFolder();
    const SetupHeader& header = session_.Header();
    // A licence page comes first when the package has a licence; otherwise the folder page comes
    // first, unless the header says to skip it.
    if (header.LicenseSize > 0) {
        ShowPage(WizardPage::License);
    } else {
        ShowPage(header.SkipFolderPage ? WizardPage::Ready : WizardPage::Directory);
    }
}

void SetupWizard::Changed() {
    if (onChange_) {
        onChange_();
    }
}

void SetupWizard::ShowPage(WizardPage page) {
    page_ = page;
    const PageText& text = kPageTexts[static_cast<int>(page)];
    title_ = session_.Translate(text.title);
    description_ = session_.Translate(text.description);
    btnNext_.visible = true;
    const std::string next = session_.Translate("Next") + " >";
    const bool license = session_.Header().LicenseSize > 0;
    switch (page) {
        case WizardPage::License:
            btnNext_.caption = next;
            btnBack_.visible = true;
            break;
        case WizardPage::Directory:
        case WizardPage::Ready:
            btnNext_.caption = session_.Translate("Install");
            btnNext_.enabled = true;
            // Back only ever leads to the licence page, so it is shown only when a licence exists.
            btnBack_.visible = license;
            break;
        case WizardPage::Progress:
        case WizardPage::Readme:
            btnNext_.caption = next;
            // From here on the installation cannot be stepped back.
            btnBack_.visible = false;
            btnCancel_.enabled = false;
            break;
        case WizardPage::Finished:
            btnNext_.caption = session_.Translate("Finish");
            btnBack_.visible = false;
            btnCancel_.enabled = false;
            break;
    }
    Changed();
}

void SetupWizard::Close(int status) {
    closed_ = true;
    exitStatus_ = status;
    Changed();
}

void SetupWizard::SetFolder(std::string folder) {
    folder_ = std::move(folder);
    Changed();
}

// Next follows the choice: accepting enables it, and choosing not to accept disables it again.
void SetupWizard::ChooseAccept(bool accept) {
    accepted_ = accept;
    btnNext_.enabled = accept;
    Changed();
}

void SetupWizard::Back() {
    if (closed_ || !btnBack_.visible || !btnBack_.enabled) {
        return;
    }
    // Ready steps straight back to the licence because Ready follows the licence only when the
    // folder page is skipped; any other page after the licence steps to the previous enum value,
    // for example Directory (1) to License (0).
    if (page_ == WizardPage::Ready) {
        ShowPage(WizardPage::License);
    } else if (page_ != WizardPage::License) {
        ShowPage(static_cast<WizardPage>(static_cast<int>(page_) - 1));
    }
}

void SetupWizard::Next() {
    // While the Progress page hides Next, this returns at once, so the Progress case below only
    // completes the switch.
    if (closed_ || !btnNext_.visible || !btnNext_.enabled) {
        return;
    }
    switch (page_) {
        case WizardPage::License:
            ShowPage(session_.Header().SkipFolderPage ? WizardPage::Ready : WizardPage::Directory);
            break;
        case WizardPage::Directory:
        case WizardPage::Ready: {
            ShowPage(WizardPage::Progress);
            // ShowPage made Next visible for the Progress page; it is hidden again so that no Next
            // is offered while the copy runs.
            btnNext_.visible = false;
            progress_ = 0;
            Changed();
            // Install runs to its end inside this call; each percent it reports is stored and
            // pushed to the front end through Changed.
            InstallOutcome outcome = session_.Install(folder_, [this](int32_t percent) {
                progress_ = percent;
                Changed();
            });
            // ChooseFolder returns to the folder page for another choice, and Failed closes with
            // status 1; any other outcome shows the read-me when the package has one, otherwise
            // the finish page.
            if (outcome == InstallOutcome::ChooseFolder) {
                ShowPage(WizardPage::Directory);
            } else if (outcome == InstallOutcome::Failed) {
                Close(1);
            } else {
                ShowPage(session_.Header().ReadmeSize > 0 ? WizardPage::Readme
                                                          : WizardPage::Finished);
            }
            break;
        }
        case WizardPage::Readme:
            ShowPage(WizardPage::Finished);
            break;
        case WizardPage::Finished:
            Close(0);
            break;
        case WizardPage::Progress:
            break;
    }
}

void SetupWizard::Cancel() {
    // Cancel also closes with status 0, the same status as a finished install.
    if (!closed_ && btnCancel_.enabled) {
        Close(0);
    }
}

void SetupWizard::Browse() {
    // An empty optional, when the dialog returned no folder, leaves folder_ as it was.
    if (std::optional<std::string> chosen =
            session_.DialogService().ChooseFolder(session_.Translate("Browse"), folder_)) {
        SetFolder(*chosen);
    }
}

void SetupWizard::OpenLink() {
    if (LinkVisible()) {
        session_.ShellService().OpenAddress(LinkAddress(), ShowCommand::Normal);
    }
}

}  // namespace glimmerbox
