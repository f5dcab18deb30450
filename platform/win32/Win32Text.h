#pragma once
// Texts between the narrow code pages the program keeps them in and the UTF-16 the wide Windows
// functions take: the program's own texts are Windows-1252, paths are in the system's ANSI code
// page (see NarrowPath in Win32Shell.h), and the forms' texts are UTF-8.

#include <string>
#include <string_view>

namespace glimmerbox {

std::wstring WideFromCodePage(unsigned codePage, std::string_view text);
// Characters the code page cannot hold become '?', as the ANSI functions would make them.
std::string CodePageFromWide(unsigned codePage, std::wstring_view text);

std::wstring WideFrom1252(std::string_view text);
std::string Windows1252FromWide(std::wstring_view text);

}  // namespace glimmerbox
