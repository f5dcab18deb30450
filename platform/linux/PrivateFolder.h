#pragma once
// The private per-user work folder for temporary files. Its base is
// $XDG_RUNTIME_DIR/glimmerbox, else ${XDG_CACHE_HOME:-~/.cache}/glimmerbox/work; each process
// works in its own subfolder named by its process id, because several copies run at once (one
// per monitor under xscreensaver) and the temporary files have fixed names. Folders are mode
// 0700 and must belong to the user; a folder another user owns, or a symbolic link, is refused.

#include <optional>
#include <string>

namespace glimmerbox {

std::string PrivateFolderBase();

// Creates (or checks) the base and the subfolder of this process, removes the subfolders of
// processes that no longer run, and returns the subfolder with a trailing slash.
std::optional<std::string> PreparePrivateWorkFolder(const std::string& base);

// A private folder of this process for `purpose` under the base, "<purpose>-<pid>/", made
// afresh; the folders of the same purpose whose processes no longer run (killed, crashed) are
// removed first, with everything in them.
std::optional<std::string> PrepareProcessFolder(const std::string& base,
                                                const std::string& purpose);

// Removes this process's subfolder and whatever was left in it.
void RemovePrivateWorkFolder(const std::string& folder);

// Creates every missing folder of the path with mode 0700; true when the path is then a real
// folder (not a link) that belongs to the user and that nobody else can enter.
bool EnsurePrivateFolder(const std::string& path);

}  // namespace glimmerbox
