#pragma once
// The program's Windows-1252 texts and the UTF-16 the wide Windows functions take.

#include <string>
#include <string_view>

namespace glimmerbox {

std::wstring WideFrom1252(std::string_view text);
// Characters code page 1252 cannot hold become '?', as the ANSI functions would make them.
std::string Windows1252FromWide(std::wstring_view text);

}  // namespace glimmerbox
