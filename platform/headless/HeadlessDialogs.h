#pragma once
// Dialogs without a screen: message boxes are recorded and answered with a preset result.

#include <mutex>
#include <string>
#include <vector>

#include "platform/Dialogs.h"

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
};

}  // namespace glimmerbox
