#pragma once
// The install wizard as a model: its six pages, the texts and states of its title band and
// buttons, the licence choice, the folder edit box and the progress bar. A front end (the
// ui/ form on a desktop, or a test) shows the model's state and forwards the user's actions;
// the model calls back on every change so that the front end can repaint.

#include <cstdint>
#include <functional>
#include <string>

#include "setup/SetupSession.h"

namespace glimmerbox {

enum class WizardPage {
    License = 0,
    Directory = 1,
    Ready = 2,
    Progress = 3,
    Readme = 4,
    Finished = 5
};

struct WizardButton {
    std::string caption;
    bool visible = true;
    bool enabled = true;
};

// Texts of the controls that do not change with the page, translated at start.
struct WizardTexts {
    std::string label1;  // folder page instruction
    std::string label2;  // licence page instruction
    std::string label3;  // read-me page instruction
    std::string label4;  // finish page text
    std::string label5;  // ready page text
    std::string rbAccept;
    std::string rbNotAccept;
    std::string btnBrowse;
};

class SetupWizard {
  public:
    explicit SetupWizard(SetupSession& session);

    // Called after every change of the model's state, and after each copied chunk, where a
    // front end lets its window process pending events.
    void SetOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

    WizardPage Page() const { return page_; }
    const std::string& Title() const { return title_; }
    const std::string& Description() const { return description_; }
    const WizardButton& BackButton() const { return btnBack_; }
    const WizardButton& NextButton() const { return btnNext_; }
    const WizardButton& CancelButton() const { return btnCancel_; }
    const WizardTexts& Texts() const { return texts_; }
    std::string Caption() const { return session_.WindowCaption(); }
    const std::string& LinkAddress() const { return session_.Header().LinkAddress; }
    bool LinkVisible() const { return !LinkAddress().empty(); }
    const std::string& LicenseText() const { return session_.Package().license; }
    const std::string& ReadmeText() const { return session_.Package().readme; }
    bool Accepted() const { return accepted_; }
    const std::string& Folder() const { return folder_; }
    int32_t Progress() const { return progress_; }
    // The window is closed: the program ends with this exit status.
    bool Closed() const { return closed_; }
    int ExitStatus() const { return exitStatus_; }

    void SetFolder(std::string folder);
    // rbAccept (true) or rbNotAccept (false) was clicked.
    void ChooseAccept(bool accept);
    void Back();
    void Next();
    void Cancel();
    // The folder dialog, started at the folder in the edit box.
    void Browse();
    void OpenLink();

  private:
    void ShowPage(WizardPage page);
    void Close(int status);
    void Changed();

    SetupSession& session_;
    std::function<void()> onChange_;
    WizardPage page_ = WizardPage::Directory;
    std::string title_;
    std::string description_;
    WizardButton btnBack_;
    WizardButton btnNext_;
    WizardButton btnCancel_;
    WizardTexts texts_;
    bool accepted_ = false;
    std::string folder_;
    int32_t progress_ = 0;
    bool closed_ = false;
    int exitStatus_ = 0;
};

}  // namespace glimmerbox
