#pragma once
// The assisted-call request of TAPI: hands a number to the system's phone
// call manager, which dials it. The program keeps no call state.
#include <string>
#include <string_view>

#include "MemoModel.h"

// The number text of a pane line: its first eight characters, unchanged
// (blanks, hyphens and letters included); a shorter line gives all of it.
std::string DialNumberOf(std::string_view displayLine);

// The number text of the display line that holds the start of the pane's
// selection (the caret when nothing is selected), whichever end the
// selection was made from.
std::string NumberUnderCaret(const TMemoModel& pane);

#ifdef _WIN32
// What RequestMakeCall returns when the library or its entry point cannot
// be found (TAPI's own "no request recipient").
constexpr long kTapiUnavailable = -2;

// Calls tapiRequestMakeCall (the single-byte form) of `library` with the
// destination address and null for application name, called party and
// comment. Returns its result: 0 when the request was accepted, anything
// else is a refusal. Loads the library for the call and frees it after.
long RequestMakeCall(const std::string& destAddress, const wchar_t* library = L"tapi32.dll");

// "Не могу связаться с абонентом!" (Windows-1251).
extern const char kDialRefused[];

// Tells the user that the call request was refused: a modal message box
// with the application title as caption, no icon, one OK button, in the
// middle of the screen. Goes through the application's message box (and so
// through its test seam).
void ShowDialRefused();
#endif
