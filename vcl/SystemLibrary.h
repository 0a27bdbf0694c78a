#pragma once
// The system libraries that only a few commands need (the common dialogs,
// the spooler, the common controls) are loaded when first used, not with the
// program: under Wine each costs tens of milliseconds before the window can
// show. They are taken from the system folder only, never from the program's
// or the current folder.
#include <windows.h>

#include <string>

#include "../common/Exceptions.h"

// A system library, or one of its functions, that is not there.
class ESystemLibrary : public Exception {
public:
    using Exception::Exception;
};

// The address of `function` in the system library `library` (a file name
// such as L"comdlg32.dll"), loading the library on the first call. Throws
// ESystemLibrary naming both when either is missing.
FARPROC SystemFunctionAddress(const wchar_t* library, const char* function);

// The same, typed: SystemFunction<decltype(&GetSaveFileNameW)>(L"comdlg32.dll", "GetSaveFileNameW").
template <class F>
F SystemFunction(const wchar_t* library, const char* function) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(SystemFunctionAddress(library, function)));
}

// The same for a function named as the platform's header declares it:
// KV_SYSTEM_FUNCTION(L"comdlg32.dll", GetSaveFileNameW)(&ofn).
#define KV_SYSTEM_FUNCTION(library, name) SystemFunction<decltype(&name)>(library, #name)

// The full path of `library` in the system folder.
std::wstring SystemLibraryPath(const wchar_t* library);

// From now on the libraries that the system loads on the program's behalf
// (those a dialog brings in) come from the system folder only, never from
// the program's or the current folder, where anyone may have put a file of
// that name. A load that names its folders itself (LoadLibraryExW with
// search flags) still searches those. False where the system lacks the call
// (Windows 7 without its update of 2011) and the search stays as it was.
bool SearchSystemFolderOnly();
