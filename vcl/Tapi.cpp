#include "Tapi.h"

std::string DialNumberOf(std::string_view displayLine) {
    return std::string(displayLine.substr(0, 8));
}

std::string NumberUnderCaret(const TMemoModel& pane) {
    return DialNumberOf(pane.Line(pane.LineFromChar(pane.SelStart())));
}

#ifdef _WIN32
#include <windows.h>

#include "Dialogs.h"

long RequestMakeCall(const std::string& destAddress, const wchar_t* library) {
    using TRequestMakeCall = LONG(WINAPI*)(LPCSTR, LPCSTR, LPCSTR, LPCSTR);
    // The application's folder and the system's only, never the current
    // folder, where any file of that name might lie.
    HMODULE tapi = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!tapi) return kTapiUnavailable;
    long result = kTapiUnavailable;
    if (auto call = reinterpret_cast<TRequestMakeCall>(
            reinterpret_cast<void*>(GetProcAddress(tapi, "tapiRequestMakeCall"))))
        result = call(destAddress.c_str(), nullptr, nullptr, nullptr);
    FreeLibrary(tapi);
    return result;
}

const char kDialRefused[] =
    "\xcd\xe5 \xec\xee\xe3\xf3 \xf1\xe2\xff\xe7\xe0\xf2\xfc\xf1\xff \xf1 \xe0\xe1\xee\xed\xe5\xed\xf2\xee\xec!";

// A message box stands in the middle of the screen by itself, over its
// owner window or not.
void ShowDialRefused() { ShowMessage(kDialRefused); }
#endif
