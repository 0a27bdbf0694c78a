#pragma once
// Dialing the line under the pane's caret: its number text, and the box that
// tells the user the call request was refused. The request itself is the
// platform's (vcl/Tapi).
#include <string>
#include <string_view>

#include "vcl/MemoModel.h"

// The number text of a pane line: its first eight characters, unchanged
// (blanks, hyphens and letters included); a shorter line gives all of it.
std::string DialNumberOf(std::string_view displayLine);

// The number text of the display line that holds the start of the pane's
// selection (the caret when nothing is selected), whichever end the
// selection was made from.
std::string NumberUnderCaret(const TMemoModel& pane);

#ifdef _WIN32
// "Не могу связаться с абонентом!" (Windows-1251).
extern const char kDialRefused[];

// Tells the user that the call request was refused: a modal message box
// with the application title as caption, no icon, one OK button, in the
// middle of the screen. Goes through the application's message box (and so
// through its test seam).
void ShowDialRefused();
#endif
