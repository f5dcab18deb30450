#pragma once
// Registering a screensaver with xscreensaver: an entry in the "programs:" list of the user's
// ~/.xscreensaver, so that it appears in xscreensaver-settings.

#include <optional>
#include <string>
#include <string_view>

namespace glimmerbox {

enum class ProgramsEdit { Added, AlreadyThere };

// The text of a settings file with the entry added ("Name" 'path' --root) at the end of the
// programs list, or the list made when there is none. Nothing added when the path is already
// listed.
std::string AddXScreensaverProgram(std::string_view fileText, std::string_view name,
                                   std::string_view programPath, ProgramsEdit& edit);

// The command as xscreensaver hands it to the shell: the path quoted so that blanks and quotes
// in it stay part of it.
std::string XScreensaverCommand(std::string_view programPath);

// Adds the entry to the file (written to a temporary file and renamed over it; the previous
// version is kept as FILE.bak). Nothing on success, else the reason.
std::optional<std::string> RegisterWithXScreensaver(const std::string& configPath,
                                                    std::string_view name,
                                                    std::string_view programPath,
                                                    ProgramsEdit& edit);

std::string DefaultXScreensaverConfigPath();

}  // namespace glimmerbox
