// Prints the texts of the child controls of the visible dialog window (a
// message box is one) whose title is argv[1] (UTF-8), one a line, in UTF-8:
// what the box shows, for the end-to-end scripts, which cannot read it from
// X. Exit status 1 when there is no such window.
//   wintext --tooltip   the text of the tool tip on screen, if one is shown
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const std::wstring& w) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string s(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, s.data(), n, nullptr, nullptr);
    return s;
}

BOOL CALLBACK PrintChild(HWND child, LPARAM) {
    wchar_t text[1024] = {};
    // WM_GETTEXT crosses processes for the system's own controls.
    SendMessageTimeoutW(child, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, nullptr);
    if (text[0]) std::printf("%s\n", Utf8(text).c_str());
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // The wide arguments: the narrow ones are in the system's code page.
    if (argc != 2) {
        std::fprintf(stderr, "usage: wintext TITLE | --tooltip\n");
        return 2;
    }
    const std::wstring title = argv[1];
    if (title == L"--tooltip") {
        for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
            wchar_t cls[64] = {};
            GetClassNameW(w, cls, 64);
            if (IsWindowVisible(w) && std::wstring(cls) == L"tooltips_class32") {
                PrintChild(w, 0);
                return 0;
            }
        }
        return 1;
    }
    HWND found = nullptr;
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        wchar_t text[256] = {}, cls[64] = {};
        GetWindowTextW(w, text, 256);
        GetClassNameW(w, cls, 64);
        if (IsWindowVisible(w) && title == text && std::wstring(cls) == L"#32770") {
            found = w;
            break;
        }
    }
    if (!found) return 1;
    EnumChildWindows(found, PrintChild, 0);
    return 0;
}
