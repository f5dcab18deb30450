/*
 * Writes .desktop shortcut files, registers and unregisters an installed screensaver with
 * xscreensaver (by editing the text of ~/.xscreensaver) and with xfce4-screensaver (by writing an
 * entry file and running xfconf-query). The editing helpers take text and return text;
 * RegisterScreensaver and UnregisterScreensaver read the file, pass its text through them, and
 * write it back through a temporary file only when the text changed. The xscreensaver edits work
 * on a vector of lines: a resource is found by its name at the start of a line and extended over
 * its backslash continuation lines. RunCommand starts xfconf-query without a shell and gives up on
 * it after ten seconds.
 */
#include "platform/linux/DesktopIntegration.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/TextUtil.h"
#include "platform/linux/XScreensaverConfig.h"

extern char** environ;

namespace glimmerbox {

namespace fs = std::filesystem;

namespace {

// A value of a .desktop key is one line; a name from a package must not add lines or keys.
std::string EntryValue(std::string_view text) {
    std::string value;
    for (char c : text) {
        // A backslash is doubled so it cannot start an escape such as backslash-n when the value
        // is read back. Every control byte below 0x20, newline and tab included, becomes a space,
        // so "a", newline, "b" is written as "a b" on one line.
        if (c == '\\') {
            value += "\\\\";
        } else if (static_cast<unsigned char>(c) < ' ') {
            value += ' ';
        } else {
            value += c;
        }
    }
    return value;
}

std::string PercentEncodedPath(std::string_view path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    // Unsigned bytes keep c >> 4 and c & 15 within 0..15, so a byte such as 0xC3 becomes "%C3" and
    // a space becomes "%20"; letters, digits and "/-_.~" are kept as they are.
    for (unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    return encoded;
}

bool WriteAtomically(const std::string& path, const std::string& text, fs::perms mode) {
    // A leftover ".new" file from an earlier run is truncated and reused.
    std::string temp = path + ".new";
    std::error_code error;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        // The flush result reports a failed write; the partial temporary is removed and `path` is
        // left as it was.
        if (!out.flush()) {
            out.close();
            fs::remove(temp, error);
            return false;
        }
    }
    fs::permissions(temp, mode, fs::perm_options::replace, error);
    // The rename replaces `path` in one step, so a reader sees either the old text or the new one
    // and never a partial file.
    fs::rename(temp, path, error);
    if (error) {
        fs::remove(temp, error);
        return false;
    }
    return true;
}

std::optional<std::string> ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // nullopt only when the file cannot be opened, which lets callers tell a missing file from an
    // empty one.
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool OnPath(const char* program) {
    const char* path = std::getenv("PATH");
    // An unset PATH searches nothing and gives false; empty PATH entries are skipped rather than
    // taken as the current folder.
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    std::istringstream in{std::string(text)};
    // A final newline yields no empty last line, and Joined appends a newline after every line, so
    // Joined(Lines(t)) gives back t whenever t ends in a newline, and t plus a newline otherwise.
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

bool EndsWithContinuation(const std::string& line) {
    size_t end = line.find_last_not_of(" \t");
    // Two backslashes at the end are an escaped backslash, not a continuation: "x \n\" (ending in
    // one backslash) continues, "x\\" does not.
    return end != std::string::npos && line[end] == '\\' && !(end >= 1 && line[end - 1] == '\\');
}

// The lines [first, last] of the resource `name`, with its continuation lines.
std::optional<std::pair<size_t, size_t>> Resource(const std::vector<std::string>& lines,
                                                  std::string_view name) {
    for (size_t i = 0; i < lines.size(); ++i) {
        size_t start = lines[i].find_first_not_of(" \t");
        // The name is matched as a prefix after leading blanks, and the first such line wins.
        if (start != std::string::npos && lines[i].compare(start, name.size(), name) == 0) {
            size_t last = i;
            // The range grows only while the current last line ends in a continuation and a next
            // line exists, so it never runs past the end.
            while (last + 1 < lines.size() && EndsWithContinuation(lines[last])) {
                ++last;
            }
            return std::make_pair(i, last);
        }
    }
    return std::nullopt;
}

// The programs list's entries in order, each as the text between its "\n" separators.
std::vector<std::string> ProgramEntries(const std::vector<std::string>& lines, size_t first,
                                        size_t last) {
    std::string value;
    for (size_t i = first; i <= last; ++i) {
        std::string line = lines[i];
        if (i == first) {
            // 9 is the length of "programs:"; the caller found this line through Resource, so the
            // prefix is present.
            line = line.substr(line.find("programs:") + 9);
        }
        if (EndsWithContinuation(line)) {
            // EndsWithContinuation guarantees this backslash is the last non-blank character, so
            // the erase also drops the blanks after it.
            line.erase(line.find_last_of('\\'));
        }
        value += line;
    }
    std::vector<std::string> entries;
    for (size_t start = 0;;) {
        // Entries are separated by the two characters backslash and n inside the value. For lines
        // "programs: a \n\", "  b \n\" and "  c", the joined value splits into "a", "b" and "c".
        size_t end = value.find("\\n", start);
        std::string entry = Trim(value.substr(start, end == std::string::npos ? end : end - start));
        // Empty pieces are dropped, so entry indices count only non-empty entries.
        if (!entry.empty()) {
            entries.push_back(entry);
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 2;
    }
    return entries;
}

void SetResource(std::vector<std::string>& lines, std::string_view name, const std::string& value) {
    std::string line = std::string(name) + "\t\t" + value;
    if (auto found = Resource(lines, name)) {
        // The resource's continuation lines are erased, and its first line takes the new one-line
        // value.
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(found->first) + 1,
                    lines.begin() + static_cast<std::ptrdiff_t>(found->second) + 1);
        lines[found->first] = line;
    } else {
        // An absent resource is appended at the end of the file.
        lines.push_back(line);
    }
}

std::optional<int> ResourceInteger(const std::vector<std::string>& lines, std::string_view name) {
    if (auto found = Resource(lines, name)) {
        const std::string& line = lines[found->first];
        // The name's first occurrence is where Resource matched it, because only blanks come
        // before it on that line.
        return ParseInt32(Trim(line.substr(line.find(name) + name.size())));
    }
    return std::nullopt;
}

std::string ResourceWord(const std::vector<std::string>& lines, std::string_view name) {
    if (auto found = Resource(lines, name)) {
        const std::string& line = lines[found->first];
        return Trim(line.substr(line.find(name) + name.size()));
    }
    return {};
}

std::string EntryStem(std::string_view programPath) {
    // The file name loses its last extension, and each byte outside ASCII letters and digits
    // becomes '-': "/opt/gb/Star Field.bin" gives "Star-Field". Names such as "a b" and "a-b"
    // therefore share one entry file and theme id.
    std::string stem = fs::path(programPath).stem().string();
    for (char& c : stem) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            c = '-';
        }
    }
    return stem;
}

constexpr const char* kXfconfQuery = "xfconf-query";
constexpr const char* kXfceChannel = "xfce4-screensaver";
// A settings daemon that does not answer must not hold up an installation.
constexpr auto kCommandLimit = std::chrono::seconds(10);

CommandLine XfconfCommand(std::initializer_list<std::string_view> words) {
    // Every xfce4-screensaver setting goes through "xfconf-query -c xfce4-screensaver" followed by
    // the given words.
    CommandLine command = {kXfconfQuery, "-c", kXfceChannel};
    command.insert(command.end(), words.begin(), words.end());
    return command;
}

// Runs the command without a shell, its input and error output on /dev/null; returns what it
// printed when it ended with status 0.
std::optional<std::string> RunCommand(const CommandLine& command) {
    int pipeFds[2];
    // Close-on-exec keeps both pipe ends out of the child except the copy made below.
    if (command.empty() || ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // dup2 onto descriptor 1 gives the child a copy without close-on-exec, so only that write end
    // survives into the program.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // posix_spawnp needs non-const char pointers, so the words are copied, and the copies must
    // live until the spawn returns.
    std::vector<std::string> words = command;
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp looks argv[0] up on PATH, like a shell would, but without any shell parsing of
    // the words.
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // The parent closed its write end just above, so read returns 0 once the command and anything
    // it started close stdout.
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return std::nullopt;
    }
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + kCommandLimit;
    bool timedOut = false;
    for (;;) {
        // The time left is worked out again on each pass, so a slow trickle of output cannot
        // stretch the total beyond kCommandLimit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd wait{pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // poll returning 0 means the deadline passed.
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        char buffer[4096];
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A read of 0 is end of output.
        if (got <= 0) {
            break;
        }
        output.append(buffer, static_cast<size_t>(got));
    }
    ::close(pipeFds[0]);
    if (timedOut) {
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Output is returned only after a normal exit with status 0; a kill, a signal or any other
    // status gives nullopt.
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return output;
}

}  // namespace

std::string XfceScreensaverThemeId(std::string_view programPath) {
    // Matches the entry file name glimmerbox-<stem>.desktop, so "/opt/x/aurora.scr" gives
    // "screensavers-glimmerbox-aurora".
    return "screensavers-glimmerbox-" + EntryStem(programPath);
}

std::vector<CommandLine> XfceSelectThemeCommands(std::string_view themeId) {
    // Sets mode 2 and replaces the whole theme list with a one-item array holding this theme; -n
    // creates a property that does not exist yet.
    return {XfconfCommand({"-p", "/saver/mode", "-n", "-t", "int", "-s", "2"}),
            XfconfCommand({"-p", "/saver/themes/list", "-n", "-a", "-t", "string", "-s", themeId})};
}

CommandLine XfceThemeListQuery() {
    return XfconfCommand({"-p", "/saver/themes/list"});
}

std::vector<std::string> ParseXfconfList(std::string_view output) {
    std::vector<std::string> lines = Lines(output);
    std::vector<std::string> themes;
    size_t first = 0;
    // The heading is skipped only on the first line, and blank lines are dropped, so "Value is an
    // array...", a blank line, "a", "b" gives {"a", "b"}, and a single line "a" gives {"a"}.
    if (!lines.empty() && lines[0].starts_with("Value is an array")) {
        first = 1;
    }
    for (size_t i = first; i < lines.size(); ++i) {
        std::string theme = Trim(lines[i]);
        if (!theme.empty()) {
            themes.push_back(theme);
        }
    }
    return themes;
}

std::vector<CommandLine> XfceForgetThemeCommands(std::string_view listOutput,
                                                 std::string_view themeId) {
    std::vector<std::string> themes = ParseXfconfList(listOutput);
    const size_t before = themes.size();
    // std::erase drops every copy of the theme, not only the first.
    std::erase(themes, std::string(themeId));
    if (themes.size() == before) {
        return {};
    }
    if (themes.empty()) {
        // Resetting both properties with -r is how an emptied list goes back to the defaults.
        return {XfconfCommand({"-p", "/saver/themes/list", "-r"}),
                XfconfCommand({"-p", "/saver/mode", "-r"})};
    }
    // The list is written again as an array holding the remaining themes in their old order: for
    // {a, g, b} with g removed, the words are "-n -a -t string -s a -t string -s b".
    CommandLine command = XfconfCommand({"-p", "/saver/themes/list", "-n", "-a"});
    for (const std::string& theme : themes) {
        command.insert(command.end(), {"-t", "string", "-s", theme});
    }
    return {command};
}

std::string DesktopExecWord(std::string_view word) {
    std::string quoted = "\"";
    for (char c : word) {
        // Inside the double quotes, these four characters take a backslash, and '%' is doubled so
        // that it is not read as a field code: 50%$ becomes "50%%\$" in quotes.
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '%') {
            quoted += "%%";
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string DesktopEntryText(const ShortcutSpec& shortcut, bool targetIsProgram) {
    std::string name = shortcut.description.empty()
                           ? fs::path(shortcut.shortcutPath).filename().string()
                           : shortcut.description;
    std::string text = "[Desktop Entry]\n";
    if (targetIsProgram) {
        std::string exec = DesktopExecWord(shortcut.targetPath);
        std::istringstream arguments(shortcut.arguments);
        // The arguments are split at whitespace with no quote handling, and each word is quoted on
        // its own.
        for (std::string argument; arguments >> argument;) {
            exec += " " + DesktopExecWord(argument);
        }
        text += "Type=Application\n";
        text += "Name=" + EntryValue(name) + "\n";
        // EntryValue then doubles each backslash that the quoting added, because the value is
        // unescaped once as a string before the Exec quoting is read.
        text += "Exec=" + EntryValue(exec) + "\n";
        text += "Terminal=false\n";
    } else {
        text += "Type=Link\n";
        text += "Name=" + EntryValue(name) + "\n";
        text += "URL=file://" + PercentEncodedPath(shortcut.targetPath) + "\n";
    }
    // Path= is written only for a non-empty working folder.
    if (!shortcut.workingFolder.empty()) {
        text += "Path=" + EntryValue(shortcut.workingFolder) + "\n";
    }
    return text;
}

bool WriteDesktopShortcut(const ShortcutSpec& shortcut) {
    // A directory usually passes the X_OK test because it can be searched, so it is excluded here
    // and becomes a Link entry.
    const bool program =
        ::access(shortcut.targetPath.c_str(), X_OK) == 0 && !fs::is_directory(shortcut.targetPath);
    return WriteAtomically(shortcut.shortcutPath + ".desktop", DesktopEntryText(shortcut, program),
                           fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
}

std::string SelectXScreensaverProgram(std::string_view fileText, std::string_view programPath) {
    std::vector<std::string> lines = Lines(fileText);
    auto programs = Resource(lines, "programs:");
    if (!programs) {
        return std::string(fileText);
    }
    // An entry matches when its text contains the program's command anywhere. "selected:" takes
    // that entry's index among the non-empty entries, so the third entry gives selected: 2.
    const std::string command = XScreensaverCommand(programPath);
    std::vector<std::string> entries = ProgramEntries(lines, programs->first, programs->second);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].find(command) != std::string::npos) {
            SetResource(lines, "mode:", "one");
            SetResource(lines, "selected:", std::to_string(i));
            return Joined(lines);
        }
    }
    // The text is returned as it was, with no rejoining, when nothing matched.
    return std::string(fileText);
}

std::string RemoveXScreensaverProgram(std::string_view fileText, std::string_view programPath) {
    std::vector<std::string> lines = Lines(fileText);
    auto programs = Resource(lines, "programs:");
    if (!programs) {
        return std::string(fileText);
    }
    const std::string command = XScreensaverCommand(programPath);
    std::vector<std::string> entries = ProgramEntries(lines, programs->first, programs->second);
    // The entry's index, counted over the joined entries, is needed to correct "selected:"
    // afterwards.
    std::optional<size_t> index;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].find(command) != std::string::npos) {
            index = i;
            break;
        }
    }
    // Our entries are written one to a line; only such a line is removed.
    size_t line = programs->first + 1;
    // The search starts after the "programs:" line, so an entry that sits on that line is never
    // removed.
    while (line <= programs->second && lines[line].find(command) == std::string::npos) {
        ++line;
    }
    // Both the index and a line of its own must be found, or the text is returned as it was.
    if (!index || line > programs->second) {
        return std::string(fileText);
    }
    const bool lastOfList = line == programs->second;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(line));
    if (lastOfList) {
        // The line before ours continued into it; now it ends the list.
        std::string& previous = lines[line - 1];
        // Only the continuation backslash is erased; the backslash-n separator before it stays,
        // and the empty entry it leaves is skipped by ProgramEntries. When the removed line
        // followed "programs:", this line is the resource's first line.
        previous.erase(previous.find_last_of('\\'));
        previous = previous.substr(0, previous.find_last_not_of(" \t") + 1);
    }
    // "selected:" matters only in mode one. For entries a, b, c with selected 2 (c), removing b
    // (index 1) gives selected 1, which still points at c.
    if (ResourceWord(lines, "mode:") == "one") {
        std::optional<int> selected = ResourceInteger(lines, "selected:");
        if (selected && *selected == static_cast<int>(*index)) {
            SetResource(lines, "mode:", "random");
        } else if (selected && *selected > static_cast<int>(*index)) {
            SetResource(lines, "selected:", std::to_string(*selected - 1));
        }
    }
    return Joined(lines);
}

DesktopFolders CurrentDesktopFolders() {
    DesktopFolders folders;
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back to "/".
    folders.home = home && home[0] ? home : "/";
    const char* data = std::getenv("XDG_DATA_HOME");
    // XDG_DATA_HOME is used only when it is absolute; otherwise it is ~/.local/share.
    folders.applications =
        (data && data[0] == '/' ? std::string(data) : folders.home + "/.local/share") +
        "/applications";
    std::error_code error;
    // The error_code stops an unreadable home folder from throwing, and such a folder counts as no
    // file.
    folders.xscreensaver =
        OnPath("xscreensaver") || fs::exists(folders.home + "/.xscreensaver", error);
    folders.xfce4Screensaver = OnPath("xfce4-screensaver");
    folders.xfconfQuery = OnPath(kXfconfQuery);
    return folders;
}

std::string XfceScreensaverEntryPath(const DesktopFolders& folders, std::string_view programPath) {
    return folders.applications + "/screensavers/glimmerbox-" + EntryStem(programPath) + ".desktop";
}

bool RegisterScreensaver(const DesktopFolders& folders, std::string_view name,
                         std::string_view programPath) {
    bool registered = false;
    // A missing ~/.xscreensaver is edited as empty text.
    if (folders.xscreensaver) {
        std::string config = folders.home + "/.xscreensaver";
        std::string text = ReadText(config).value_or("");
        ProgramsEdit edit = ProgramsEdit::Added;
        std::string updated = SelectXScreensaverProgram(
            AddXScreensaverProgram(text, name, programPath, edit), programPath);
        // Unchanged text counts as registered without a write, as happens when the program is
        // already listed and selected.
        registered =
            updated == text ||
            WriteAtomically(config, updated, fs::perms::owner_read | fs::perms::owner_write);
    }
    if (folders.xfce4Screensaver) {
        std::error_code error;
        fs::create_directories(folders.applications + "/screensavers", error);
        // TryExec names the program, and Exec runs it with --root.
        std::string text = "[Desktop Entry]\nType=Application\nName=" + EntryValue(name) +
                           "\nExec=" + EntryValue(DesktopExecWord(programPath) + " --root") +
                           "\nTryExec=" + EntryValue(programPath) + "\nCategories=Screensaver;\n";
        // WriteAtomically comes first in the || so that it runs even when xscreensaver already
        // took the program.
        registered = WriteAtomically(XfceScreensaverEntryPath(folders, programPath), text,
                                     fs::perms::owner_read | fs::perms::owner_write |
                                         fs::perms::group_read | fs::perms::others_read) ||
                     registered;
        if (folders.xfconfQuery) {
            for (const CommandLine& command :
                 XfceSelectThemeCommands(XfceScreensaverThemeId(programPath))) {
                // The command results are ignored, and they never change the returned value.
                RunCommand(command);
            }
        }
    }
    return registered;
}

bool UnregisterScreensaver(const DesktopFolders& folders, std::string_view programPath) {
    bool removed = false;
    std::string config = folders.home + "/.xscreensaver";
    // ~/.xscreensaver is edited whenever it can be read, whether or not xscreensaver is on PATH.
    if (std::optional<std::string> text = ReadText(config)) {
        std::string updated = RemoveXScreensaverProgram(*text, programPath);
        if (updated != *text) {
            removed =
                WriteAtomically(config, updated, fs::perms::owner_read | fs::perms::owner_write);
        }
    }
    std::error_code error;
    // The entry file is removed even without xfce4-screensaver on PATH; fs::remove gives false
    // when no such file exists.
    removed = fs::remove(XfceScreensaverEntryPath(folders, programPath), error) || removed;
    if (folders.xfconfQuery) {
        // When the list query fails or times out, no theme is forgotten.
        if (std::optional<std::string> list = RunCommand(XfceThemeListQuery())) {
            for (const CommandLine& command :
                 XfceForgetThemeCommands(*list, XfceScreensaverThemeId(programPath))) {
                RunCommand(command);
            }
        }
    }
    return removed;
}

}  // namespace glimmerbox
