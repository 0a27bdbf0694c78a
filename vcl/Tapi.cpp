#include "Tapi.h"

#ifdef _WIN32
#include <cstring>

namespace {

std::wstring FolderOfModule(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L"\\/"));
}

std::wstring SystemFolder() {
    wchar_t dir[MAX_PATH];
    const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(dir, n) : std::wstring();
}

// Wine's mark in the header of its built-in DLLs, NUL included.
const char kWineBuiltinMark[] = "Wine builtin DLL";

}  // namespace

HMODULE LoadCallLibrary(const std::wstring& library, const TLibraryLoader& load) {
    const TLibraryLoader loadEx = load ? load : [](const std::wstring& name, DWORD flags) {
        return LoadLibraryExW(name.c_str(), nullptr, flags);
    };
    // The application's folder and the system's only, never the current
    // folder, where any file of that name might lie.
    if (HMODULE h = loadEx(library, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)) return h;
    if (GetLastError() != ERROR_INVALID_PARAMETER) return nullptr;
    // A system without the search flags (Windows 7 before the update that
    // brought them): the same two folders, each by its full path.
    for (const std::wstring& folder : {FolderOfModule(nullptr), SystemFolder()}) {
        if (folder.empty()) continue;
        if (HMODULE h = loadEx(folder + L"\\" + library, LOAD_WITH_ALTERED_SEARCH_PATH)) return h;
    }
    return nullptr;
}

bool RunningOnWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool IsWineBuiltin(HMODULE module) {
    if (!module) return false;
    // The module's handle is its image base; the mark lies between the DOS
    // header and the PE header.
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return false;
    if (dos->e_lfanew < static_cast<LONG>(sizeof(IMAGE_DOS_HEADER) + sizeof kWineBuiltinMark)) return false;
    return std::memcmp(base + sizeof(IMAGE_DOS_HEADER), kWineBuiltinMark, sizeof kWineBuiltinMark) == 0;
}

long RequestMakeCall(const std::string& destAddress, const wchar_t* library, const TLibraryLoader& load) {
    using TRequestMakeCall = LONG(WINAPI*)(LPCSTR, LPCSTR, LPCSTR, LPCSTR);
    HMODULE tapi = LoadCallLibrary(library, load);
    if (!tapi) return kTapiUnavailable;
    long result = kTapiUnavailable;
    // Wine's own library answers every request with success and places no
    // call: a request it could never carry out counts as refused.
    const bool canCall = !(RunningOnWine() && IsWineBuiltin(tapi));
    if (auto call = reinterpret_cast<TRequestMakeCall>(
            reinterpret_cast<void*>(GetProcAddress(tapi, "tapiRequestMakeCall"))); call && canCall)
        result = call(destAddress.c_str(), nullptr, nullptr, nullptr);
    FreeLibrary(tapi);
    return result;
}
#endif
