#pragma once
// For the main window's tests: the message loop and the mouse as a person
// at the window gives them, and the pane's display lines.
#include <windows.h>

#include <gtest/gtest.h>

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

// A key as the keyboard driver delivers it to the focused window: its
// messages posted and taken through the message loop (which turns them into
// characters by the keyboard state), while the keys `held` (VK_CONTROL with
// VK_LCONTROL, VK_MENU with VK_RMENU, ...) are down. Alt without Ctrl makes
// them system keys, as the system does. `repeats` more key-downs follow the
// first, as a key held down gives them. Posted rather than injected, so that
// no window of another program can take them.
inline void PressKey(WORD vk, std::initializer_list<WORD> held = {}, int repeats = 0) {
    BYTE keys[256];
    GetKeyboardState(keys);
    for (WORD k : held) keys[k] = 0x80;
    SetKeyboardState(keys);
    const bool alt = keys[VK_MENU] & 0x80, ctrl = keys[VK_CONTROL] & 0x80;
    const bool system = alt && !ctrl;
    const bool extended = vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN || vk == VK_HOME ||
                          vk == VK_END || vk == VK_PRIOR || vk == VK_NEXT || vk == VK_INSERT || vk == VK_DELETE;
    const LPARAM data = 1 | (LPARAM(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16) | (LPARAM(extended) << 24) |
                        (LPARAM(alt) << 29);
    HWND focus = GetFocus();
    for (int i = 0; i <= repeats; ++i)
        PostMessageW(focus, system ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, data | (i > 0 ? LPARAM(1) << 30 : 0));
    PostMessageW(focus, system ? WM_SYSKEYUP : WM_KEYUP, vk, data | (LPARAM(3) << 30));
    Pump();
    for (WORD k : held) keys[k] = 0;
    SetKeyboardState(keys);
}

inline std::vector<std::string> PaneLines(TMemo* memo) {
    std::vector<std::string> lines;
    for (int i = 0; i < memo->Lines->Count(); ++i) lines.push_back(memo->Lines->Strings(i));
    return lines;
}

// The destinations of the call requests that the stand-in call service
// (tests/tapi32) logged, in order; the other three arguments are null.
inline std::vector<std::string> CallRequests(const std::string& log) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < log.size()) {
        const size_t bar = log.find('|', pos), eol = log.find('\n', pos);
        if (bar == std::string::npos || eol == std::string::npos) break;
        std::string dest;
        for (size_t i = pos; i + 1 < bar; i += 2) dest += static_cast<char>(std::stoi(log.substr(i, 2), nullptr, 16));
        EXPECT_EQ(log.substr(bar, eol - bar), "|-|-|-");
        out.push_back(dest);
        pos = eol + 1;
    }
    return out;
}

}  // namespace testinput
