#pragma once
// The assisted-call request of TAPI: hands a number to the system's phone
// call manager, which dials it. Nothing else of TAPI is used, and no call
// state is kept.
#ifdef _WIN32
#include <windows.h>

#include <functional>
#include <string>

// What RequestMakeCall returns when the library or its entry point cannot
// be found, or the library found cannot place calls (TAPI's own "no request
// recipient").
constexpr long kTapiUnavailable = -2;

// How a library is loaded: LoadLibraryExW with a name and its flags. The
// tests put a loader of their own in its place.
using TLibraryLoader = std::function<HMODULE(const std::wstring& name, DWORD flags)>;

// Loads `library` from the program's folder or else the system folder,
// never from the current folder: through the safe search flags, and where
// the system does not know them (it fails with ERROR_INVALID_PARAMETER),
// from the same two folders by full path. Null when it is in neither.
HMODULE LoadCallLibrary(const std::wstring& library, const TLibraryLoader& load = {});

// Whether the program runs under Wine (its ntdll.dll has wine_get_version;
// the Windows version it reports is the one it plays).
bool RunningOnWine();

// Whether a loaded module is one of Wine's built-in DLLs, which carry a mark
// in their header behind the DOS header. Wine's own tapi32.dll accepts every
// request and places no call.
bool IsWineBuiltin(HMODULE module);

// Calls tapiRequestMakeCall (the single-byte form) of `library` with the
// destination address and null for application name, called party and
// comment. Returns its result: 0 when the request was accepted, anything
// else is a refusal. A library that cannot place calls (Wine's built-in
// one) is not asked: that is kTapiUnavailable. Loads the library for the
// call and frees it after.
long RequestMakeCall(const std::string& destAddress, const wchar_t* library = L"tapi32.dll",
                     const TLibraryLoader& load = {});
#endif
