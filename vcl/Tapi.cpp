#include "Tapi.h"

#ifdef _WIN32
#include <windows.h>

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
#endif
