#pragma once
// The assisted-call request of TAPI: hands a number to the system's phone
// call manager, which dials it. Nothing else of TAPI is used, and no call
// state is kept.
#ifdef _WIN32
#include <string>

// What RequestMakeCall returns when the library or its entry point cannot
// be found (TAPI's own "no request recipient").
constexpr long kTapiUnavailable = -2;

// Calls tapiRequestMakeCall (the single-byte form) of `library` with the
// destination address and null for application name, called party and
// comment. Returns its result: 0 when the request was accepted, anything
// else is a refusal. Loads the library for the call and frees it after.
long RequestMakeCall(const std::string& destAddress, const wchar_t* library = L"tapi32.dll");
#endif
