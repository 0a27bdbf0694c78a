#pragma once
// For the main window's tests: the message loop and the mouse as a person
// at the window gives them, and the pane's display lines.
#include <windows.h>

#include <string>
#include <vector>

#include "vcl/Forms.h"
#include "vcl/Memo.h"
#include "vcl/testdata/MessagePump.h"

namespace testinput {

inline void Pump(int rounds = 5) { testpump::PumpRounds(rounds); }

// A click on a windowless control of `form`: move there, press, release.
inline void Click(TForm* form, TControl* c) {
    HWND wnd = form->Handle();
    const int x = c->Left() + 12, y = c->Top() + 12;
    SendMessageW(wnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    SendMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    Pump();
    SendMessageW(wnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    Pump();
}

inline std::vector<std::string> PaneLines(TMemo* memo) {
    std::vector<std::string> lines;
    for (int i = 0; i < memo->Lines->Count(); ++i) lines.push_back(memo->Lines->Strings(i));
    return lines;
}

}  // namespace testinput
