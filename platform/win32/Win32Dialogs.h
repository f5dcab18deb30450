#pragma once
// Dialogs on Windows: message boxes, the system's file and folder choosers, and forms shown with
// the system's controls.

#include "platform/Dialogs.h"
#include "platform/win32/Win32FormHost.h"

namespace glimmerbox {

class Win32Dialogs : public Dialogs {
  public:
    MessageResult ShowMessage(std::string_view caption, std::string_view text, MessageIcon icon,
                              MessageButtons buttons) override;
    std::vector<std::string> ChooseFiles(std::string_view title,
                                         const std::vector<FileFilter>& filters,
                                         bool multiple) override;
    std::vector<std::string> ChooseFilesIn(std::string_view title,
                                           const std::vector<FileFilter>& filters, bool multiple,
                                           std::string_view initialFolder) override;
    std::optional<std::string> ChooseFolder(std::string_view title,
                                            std::string_view initialFolder) override;
    // Windows always has a desktop to show forms on.
    ui::FormHost* Forms() override { return &formHost_; }

  private:
    Win32FormHost formHost_;
};

}  // namespace glimmerbox
