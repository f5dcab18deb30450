#pragma once
// A form host without a screen, for tests and headless runs: it records which forms were shown
// and how, and plays a scripted user on modal forms. A modal form the script leaves open is
// closed as if by its close box, so a test never hangs.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/Form.h"

namespace glimmerbox::ui {

class RecordingFormHost : public FormHost {
  public:
    RecordingFormHost();
    ~RecordingFormHost() override;

    void Show(Form& form) override;
    void ShowModal(Form& form) override;

    // What the user does when a modal form of that name (its class name) opens.
    void SetScript(const std::string& formName, std::function<void(Form&)> script);

    // "show NAME", "modal NAME", "closed NAME" in the order they happened.
    const std::vector<std::string>& Log() const { return log_; }
    // The forms shown and not yet closed.
    std::vector<Form*> OpenForms() const;

  private:
    class View;
    void Attach(Form& form);

    std::map<std::string, std::function<void(Form&)>> scripts_;
    std::vector<std::string> log_;
    std::vector<std::unique_ptr<View>> views_;
};

}  // namespace glimmerbox::ui
