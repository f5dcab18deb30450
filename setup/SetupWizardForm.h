#pragma once
// The install wizard's window as a ui/ form: the title band, the six pages of the notebook and
// the bottom bar. The form only mirrors the SetupWizard model and forwards the user's clicks to
// it; what a click does is the model's business.

#include <functional>

#include "setup/SetupWizard.h"
#include "ui/Form.h"

namespace glimmerbox {

class SetupWizardForm {
  public:
    // `processEvents` lets the window repaint and take its pending events; it runs after each
    // copied chunk, so that the progress bar moves while the installation runs.
    SetupWizardForm(SetupWizard& wizard, std::function<void()> processEvents = {});
    SetupWizardForm(const SetupWizardForm&) = delete;
    SetupWizardForm& operator=(const SetupWizardForm&) = delete;

    ui::Form& Form() { return form_; }

    // Shows the wizard until its window closes; returns the program's exit status.
    int Run(ui::FormHost& host);

    // The notebook page on show: the one sheet of the notebook that is visible.
    static constexpr const char* kPageNames[] = {"License",  "Directory", "Ready",
                                                 "Progress", "Readme",    "Finished"};

  private:
    void Build();
    // Copies the model's state into the controls.
    void Refresh();
    void NextClick();

    SetupWizard& wizard_;
    std::function<void()> processEvents_;
    ui::Form form_;
    bool closing_ = false;
};

}  // namespace glimmerbox
