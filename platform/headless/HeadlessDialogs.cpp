/*
 * Records each message box under the mutex and answers it with the preset result. The file and
 * folder choosers return the preset choices and record nothing. Messages returns a copy of the
 * record, taken under the same lock.
 */
#include "platform/headless/HeadlessDialogs.h"

namespace glimmerbox {

MessageResult HeadlessDialogs::ShowMessage(std::string_view caption, std::string_view text,
                                           MessageIcon icon, MessageButtons buttons) {
    std::lock_guard lock(mutex_);
    messages_.push_back({std::string(caption), std::string(text), icon, buttons});
    return answer_;
}

std::vector<std::string> HeadlessDialogs::ChooseFiles(std::string_view,
                                                      const std::vector<FileFilter>&, bool) {
    return chosenFiles_;
}

std::optional<std::string> HeadlessDialogs::ChooseFolder(std::string_view, std::string_view) {
    return chosenFolder_;
}

std::vector<RecordedMessage> HeadlessDialogs::Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

}  // namespace glimmerbox
