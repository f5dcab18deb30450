#pragma once
// What both Windows programs, saver.scr and setup.exe, do as they start, and the system facts
// they both read.

#include <cstdint>
#include <string>
#include <vector>

namespace glimmerbox {

// No library is ever loaded from the program's folder or the current folder: a screensaver or
// a setup program is often started from a downloads folder, where anybody's files may lie
// beside it. Systems without the search flags (Windows 7 before its update) at least lose the
// current folder. Call before anything else.
void RestrictLibrarySearch();

// The program's arguments, without its own name, as the C run time would split them, in the
// ANSI code page the program's paths use.
std::vector<std::string> CommandLineArguments();

// The operating system code of the running system, from the version it reports to a program
// without a compatibility manifest, as the code has always been read.
int32_t CurrentOsCode();

}  // namespace glimmerbox
