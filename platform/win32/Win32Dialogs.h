#pragma once
// Dialogs on Windows, as far as the show needs them so far: message boxes. Choosing files and
// folders, and the forms of the settings dialog, are not offered yet.

#include "platform/Dialogs.h"

namespace glimmerbox {

class Win32Dialogs : public Dialogs {
  public:
    MessageResult ShowMessage(std::string_view caption, std::string_view text, MessageIcon icon,
                              MessageButtons buttons) override;
    std::vector<std::string> ChooseFiles(std::string_view, const std::vector<FileFilter>&,
                                         bool) override {
        return {};
    }
    std::optional<std::string> ChooseFolder(std::string_view, std::string_view) override {
        return std::nullopt;
    }
};

}  // namespace glimmerbox
