/*
 * Converts text between a narrow code page and UTF-16 with the Windows conversion functions, each
 * in two passes: the first call, with no buffer, returns the length needed, and the second fills a
 * string of exactly that size.
 */
#include "platform/win32/Win32Text.h"

#include <windows.h>

namespace glimmerbox {

namespace {
constexpr UINT kWindows1252 = 1252;
}

std::wstring WideFromCodePage(unsigned codePage, std::string_view text) {
    // The conversion functions reject a zero-length source as an invalid parameter, so empty input
    // returns empty output without calling them.
    if (text.empty()) {
        return {};
    }
    // Because the length is passed explicitly, the text need not end in a zero, and the result
    // holds no terminating zero.
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string CodePageFromWide(unsigned codePage, std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

std::wstring WideFrom1252(std::string_view text) {
    return WideFromCodePage(kWindows1252, text);
}

std::string Windows1252FromWide(std::wstring_view text) {
    return CodePageFromWide(kWindows1252, text);
}

}  // namespace glimmerbox
