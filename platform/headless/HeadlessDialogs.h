#pragma once
// Dialogs without a screen: message boxes are recorded and answered with a preset result, and
// forms go to a recording host, where tests can look at the controls of every form shown.

#include <mutex>
#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "ui/RecordingFormHost.h"

namespace glimmerbox {

struct RecordedMessage {
    std::string caption;
    std::string text;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
};

class HeadlessDialogs : public Dialogs {
  public:
    MessageResult ShowMessage(std::string_view caption, std::string_view text, MessageIcon icon,
                              MessageButtons buttons) override;
    std::vector<std::string> ChooseFiles(std::string_view title,
                                         const std::vector<FileFilter>& filters,
                                         bool multiple) override;
    std::optional<std::string> ChooseFolder(std::string_view title,
                                            std::string_view initialFolder) override;
    // The host of every form the program shows: its log says which were shown and how, the
    // forms still open can be looked at control by control, and modal forms run the scripts
    // set on it. A form shown here must go before the dialogs do.
    ui::RecordingFormHost* Forms() override { return &forms_; }

    void SetAnswer(MessageResult answer) { answer_ = answer; }
    void SetChosenFiles(std::vector<std::string> files) { chosenFiles_ = std::move(files); }
    void SetChosenFolder(std::optional<std::string> folder) { chosenFolder_ = std::move(folder); }
    std::vector<RecordedMessage> Messages() const;

  private:
    mutable std::mutex mutex_;
    std::vector<RecordedMessage> messages_;
    MessageResult answer_ = MessageResult::Ok;
    std::vector<std::string> chosenFiles_;
    std::optional<std::string> chosenFolder_;
    ui::RecordingFormHost forms_;
};

}  // namespace glimmerbox
