#include "Dialing.h"

std::string DialNumberOf(std::string_view displayLine) {
    return std::string(displayLine.substr(0, 8));
}

std::string NumberUnderCaret(const TMemoModel& pane) {
    return DialNumberOf(pane.Line(pane.LineFromChar(pane.SelStart())));
}

#ifdef _WIN32
#include "vcl/Dialogs.h"

const char kDialRefused[] =
    "\xcd\xe5 \xec\xee\xe3\xf3 \xf1\xe2\xff\xe7\xe0\xf2\xfc\xf1\xff \xf1 \xe0\xe1\xee\xed\xe5\xed\xf2\xee\xec!";

// A message box stands in the middle of the screen by itself, over its
// owner window or not.
void ShowDialRefused() { ShowMessage(kDialRefused); }
#endif
