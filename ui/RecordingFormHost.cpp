/*
 * Logs each show and close, and attaches a fresh View to every shown form. Views are never
 * removed, so OpenForms keeps only those whose form has not reported closing. ShowModal runs the
 * script registered for the form's name and then closes the form, which does nothing if the script
 * already closed it. The destructor detaches forms still open, so they stop calling into views
 * about to be destroyed.
 */
#include "ui/RecordingFormHost.h"

#include <algorithm>

namespace glimmerbox::ui {

class RecordingFormHost::View : public FormView {
  public:
    View(RecordingFormHost& host, Form& form) : host_(host), form_(&form) {}
    void ControlChanged(Control&, Property) override {}
    void FormChanged() override {}
    void FormClosed() override {
        host_.log_.push_back("closed " + form_->Name());
        // Clearing form_ removes this form from OpenForms; Form::Close has already cleared the
        // form's own view pointer.
        form_ = nullptr;
    }
    Form* ShownForm() const { return form_; }

  private:
    RecordingFormHost& host_;
    Form* form_;
};

RecordingFormHost::RecordingFormHost() = default;

RecordingFormHost::~RecordingFormHost() {
    for (const std::unique_ptr<View>& view : views_) {
        if (Form* form = view->ShownForm()) {
            form->SetView(nullptr);
        }
    }
}

void RecordingFormHost::Attach(Form& form) {
    // Reopening first lets a form closed earlier be shown again; otherwise its next Close would do
    // nothing and log no "closed".
    form.Reopen();
    views_.push_back(std::make_unique<View>(*this, form));
    form.SetView(views_.back().get());
}

void RecordingFormHost::Show(Form& form) {
    log_.push_back("show " + form.Name());
    Attach(form);
}

void RecordingFormHost::ShowModal(Form& form) {
    log_.push_back("modal " + form.Name());
    Attach(form);
    auto script = scripts_.find(form.Name());
    // When the script is missing or empty, the form is closed without any user action.
    if (script != scripts_.end() && script->second) {
        script->second(form);
    }
    form.Close();
}

void RecordingFormHost::SetScript(const std::string& formName, std::function<void(Form&)> script) {
    scripts_[formName] = std::move(script);
}

std::vector<Form*> RecordingFormHost::OpenForms() const {
    std::vector<Form*> open;
    for (const std::unique_ptr<View>& view : views_) {
        if (Form* form = view->ShownForm()) {
            open.push_back(form);
        }
    }
    return open;
}

}  // namespace glimmerbox::ui
