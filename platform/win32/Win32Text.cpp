#include "platform/win32/Win32Text.h"

#include <windows.h>

namespace glimmerbox {

namespace {
constexpr UINT kWindows1252 = 1252;
}

std::wstring WideFrom1252(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    int size = static_cast<int>(text.size());
    int length = MultiByteToWideChar(kWindows1252, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(kWindows1252, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string Windows1252FromWide(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    int size = static_cast<int>(text.size());
    int length =
        WideCharToMultiByte(kWindows1252, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(kWindows1252, 0, text.data(), size, narrow.data(), length, nullptr,
                        nullptr);
    return narrow;
}

}  // namespace glimmerbox
