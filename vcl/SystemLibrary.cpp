/*
 * Turns a bare library name into a full path in the system folder, finds or loads the module there
 * and looks up a function in it. A failure of either step is thrown as ESystemLibrary, which
 * SearchSystemFolderOnly() turns into false.
 */
#include "SystemLibrary.h"

#include "Win1251.h"

std::wstring SystemLibraryPath(const wchar_t* library) {
    wchar_t folder[MAX_PATH];
    const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    // A buffer that is too small makes the call return the size needed, so n >= MAX_PATH means no
    // path was written.
    if (n == 0 || n >= MAX_PATH) return {};
    std::wstring path(folder, n);
    if (path.back() != L'\\') path.push_back(L'\\');
    return path + library;
}

FARPROC SystemFunctionAddress(const wchar_t* library, const char* function) {
    // Loaded once and kept: a library already in the process is found by
    // GetModuleHandleW without searching any folder.
    const std::wstring path = SystemLibraryPath(library);
    HMODULE module = path.empty() ? nullptr : GetModuleHandleW(path.c_str());
    if (!module && !path.empty()) module = LoadLibraryW(path.c_str());
    if (!module) throw ESystemLibrary("Cannot load the system library " + WideToWin1251(library));
    FARPROC address = GetProcAddress(module, function);
    if (!address)
        throw ESystemLibrary("The system library " + WideToWin1251(library) + " has no function " + function);
    return address;
}

bool SearchSystemFolderOnly() {
    try {
        return KV_SYSTEM_FUNCTION(L"kernel32.dll", SetDefaultDllDirectories)(LOAD_LIBRARY_SEARCH_SYSTEM32) != 0;
    } catch (const ESystemLibrary&) {
        return false;
    }
}
