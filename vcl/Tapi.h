#pragma once
// The assisted-call request of TAPI: hands a number to the system's phone
// call manager, which dials it. The program keeps no call state.
#include <string>
#include <string_view>

// The number text of a pane line: its first eight characters, unchanged
// (blanks, hyphens and letters included); a shorter line gives all of it.
std::string DialNumberOf(std::string_view displayLine);

#ifdef _WIN32
// What RequestMakeCall returns when the library or its entry point cannot
// be found (TAPI's own "no request recipient").
constexpr long kTapiUnavailable = -2;

// Calls tapiRequestMakeCall (the single-byte form) of `library` with the
// destination address and null for application name, called party and
// comment. Returns its result: 0 when the request was accepted, anything
// else is a refusal. Loads the library for the call and frees it after.
long RequestMakeCall(const std::string& destAddress, const wchar_t* library = L"tapi32.dll");
#endif
