// A child for the process tests: writes the arguments it was started with, as both the C run
// time and CommandLineToArgvW split them, into the files named by GLIMMERBOX_ECHO_FILE (".narrow"
// and ".wide" appended), each argument followed by a zero, and ends with 100 plus their count.

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    const wchar_t* base = _wgetenv(L"GLIMMERBOX_ECHO_FILE");
    if (!base) {
        return 1;
    }
    if (FILE* narrow = _wfopen((std::wstring(base) + L".narrow").c_str(), L"wb")) {
        for (int i = 1; i < argc; ++i) {
            fwrite(argv[i], 1, strlen(argv[i]) + 1, narrow);
        }
        fclose(narrow);
    }
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) {
        return 2;
    }
    if (FILE* file = _wfopen((std::wstring(base) + L".wide").c_str(), L"wb")) {
        for (int i = 1; i < count; ++i) {
            fwrite(wide[i], sizeof(wchar_t), wcslen(wide[i]) + 1, file);
        }
        fclose(file);
    }
    LocalFree(wide);
    return 100 + argc - 1;
}
