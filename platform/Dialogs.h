#pragma once
// Native dialogs: message boxes, file and folder choosers. Forms of the ui/ model are
// materialised by the platform's form host.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimmerbox {

namespace ui {
class FormHost;
}

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, YesNo, OkCancel };
enum class MessageResult { Ok, Cancel, Yes, No };

struct FileFilter {
    std::string description;            // "Audio files"
    std::vector<std::string> patterns;  // "*.mp3"
};

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    virtual MessageResult ShowMessage(std::string_view caption, std::string_view text,
                                      MessageIcon icon, MessageButtons buttons) = 0;
    virtual std::vector<std::string> ChooseFiles(std::string_view title,
                                                 const std::vector<FileFilter>& filters,
                                                 bool multiple) = 0;
    virtual std::optional<std::string> ChooseFolder(std::string_view title,
                                                    std::string_view initialFolder) = 0;

    // As ChooseFiles, opening in `initialFolder` when it is not empty.
    virtual std::vector<std::string> ChooseFilesIn(std::string_view title,
                                                   const std::vector<FileFilter>& filters,
                                                   bool multiple, std::string_view initialFolder) {
        (void)initialFolder;
        return ChooseFiles(title, filters, multiple);
    }
    // The host that shows ui/ forms natively; null where no form can be shown (no display).
    virtual ui::FormHost* Forms() { return nullptr; }
};

}  // namespace glimmerbox
