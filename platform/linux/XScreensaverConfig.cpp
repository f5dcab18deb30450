/*
 * Adds a program to the text of xscreensaver's settings. Its "programs:" value spans lines ending
 * in a backslash, and each entry ends in a literal \n. AddXScreensaverProgram works on the text
 * alone: it finds the list and returns the text unchanged if the quoted command is already in it.
 * Otherwise it extends the list's last line and inserts the entry after it.
 * RegisterWithXScreensaver reads the file, calls it, and writes the result back through a
 * temporary file.
 */
#include "platform/linux/XScreensaverConfig.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/TranslationTable.h"

namespace glimmerbox {

namespace {

bool EndsWithBackslash(const std::string& line) {
    size_t end = line.find_last_not_of(" \t");
    // Blanks after the backslash are ignored; a line of only blanks does not end with one.
    return end != std::string::npos && line[end] == '\\';
}

std::string TrimRight(const std::string& line) {
    size_t end = line.find_last_not_of(" \t");
    return end == std::string::npos ? std::string() : line.substr(0, end + 1);
}

std::string EntryName(std::string_view name) {
    std::string clean;
    for (char c : name) {
        // Quotes, backslashes and line breaks would end the quoted name or break the continued
        // list, so they are dropped.
        if (c != '"' && c != '\\' && c != '\n' && c != '\r') {
            clean += c;
        }
    }
    return clean;
}

}  // namespace

std::string XScreensaverCommand(std::string_view programPath) {
    std::string quoted = "'";
    for (char c : programPath) {
        if (c == '\'') {
            // A quote inside single quotes is closed, escaped and reopened: it's becomes
            // 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "' --root";
}

std::string AddXScreensaverProgram(std::string_view fileText, std::string_view name,
                                   std::string_view programPath, ProgramsEdit& edit) {
    const std::string command = XScreensaverCommand(programPath);
    const std::string entry = "  \"" + EntryName(name) + "\" " + command;
    std::vector<std::string> lines;
    std::istringstream in{std::string(fileText)};
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    // The programs list: its first line and the lines continuing it.
    size_t first = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        size_t start = lines[i].find_first_not_of(" \t");
        if (start != std::string::npos && lines[i].compare(start, 9, "programs:") == 0) {
            first = i;
            break;
        }
    }
    if (first == lines.size()) {
        edit = ProgramsEdit::Added;
        std::string text(fileText);
        if (!text.empty() && text.back() != '\n') {
            text += '\n';
        }
        // A new list: the header line continues into the entry, whose trailing \n with no
        // backslash ends the list.
        return text + "programs:\t\\\n" + entry + " \\n\n";
    }
    size_t last = first;
    while (last + 1 < lines.size() && EndsWithBackslash(lines[last])) {
        ++last;
    }
    for (size_t i = first; i <= last; ++i) {
        // Any line of the list containing the same quoted command counts, whatever name it is
        // listed under.
        if (lines[i].find(command) != std::string::npos) {
            edit = ProgramsEdit::AlreadyThere;
            return std::string(fileText);
        }
    }
    // A list whose last entry continues into a blank line: that line is no entry, and giving it
    // the entry's ending would make an empty one.
    while (last > first && lines[last].find_first_not_of(" \t") == std::string::npos) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(last));
        --last;
    }
    std::string tail = TrimRight(lines[last]);
    const bool emptyList = last == first && TrimRight(lines[first]).ends_with("programs:");
    if (emptyList) {
        tail += "\t\\";  // "programs:" alone: our entry continues it
    } else if (tail.ends_with("\\n")) {
        tail += "\\";  // the last entry ends in "\n": go on to ours
    } else if (!EndsWithBackslash(tail)) {
        tail += " \\n\\";  // an entry without its "\n"
    }
    lines[last] = tail;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last) + 1, entry + " \\n");
    edit = ProgramsEdit::Added;
    std::string text;
    for (const std::string& line : lines) {
        // Each line is written back with a newline, so the result ends in one even when the input
        // did not.
        text += line + "\n";
    }
    return text;
}

std::optional<std::string> RegisterWithXScreensaver(const std::string& configPath,
                                                    std::string_view name,
                                                    std::string_view programPath,
                                                    ProgramsEdit& edit) {
    namespace fs = std::filesystem;
    std::string text;
    std::error_code error;
    bool exists = fs::exists(configPath, error);
    if (exists) {
        std::ifstream in(configPath, std::ios::binary);
        if (!in) {
            return "cannot read " + configPath;
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string updated = AddXScreensaverProgram(text, name, programPath, edit);
    if (edit == ProgramsEdit::AlreadyThere) {
        return std::nullopt;
    }
    std::string temp = configPath + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << updated;
        if (!out.flush()) {
            fs::remove(temp, error);
            return "cannot write " + temp;
        }
    }
    if (exists) {
        // The copy's outcome is not checked, and rename reuses the same error code, clearing it on
        // success, so a failed backup does not stop the replacement.
        fs::copy_file(configPath, configPath + ".bak", fs::copy_options::overwrite_existing, error);
    }
    fs::rename(temp, configPath, error);
    if (error) {
        return "cannot replace " + configPath + ": " + error.message();
    }
    return std::nullopt;
}

std::string DefaultXScreensaverConfigPath() {
    const char* home = std::getenv("HOME");
    // With HOME unset or empty, the path is relative to the current directory.
    return std::string(home && home[0] ? home : ".") + "/.xscreensaver";
}

}  // namespace glimmerbox
