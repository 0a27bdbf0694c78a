#include "keyboard/RussianKeys.h"

#include <algorithm>

#include "keyboard/RussianLayout.h"

namespace russian_keys {

namespace {

constexpr WORD kRussian = 0x0419;

struct State {
    HHOOK queue = nullptr;  // WH_GETMESSAGE: characters and the switch keys
    HHOOK sent = nullptr;   // WH_CALLWNDPROC: the language change notification
    std::vector<HWND> fields;
    russian_layout::Switch toggle;
} state;

bool Down(int vk) { return GetKeyState(vk) < 0; }

// Gives `m`, a character for one of the fields, the Russian layout's
// character; true when that changed it.
bool Translate(MSG& m) {
    if (std::find(state.fields.begin(), state.fields.end(), m.hwnd) == state.fields.end()) return false;
    const unsigned scan = (m.lParam >> 16) & 0xFF;
    const bool extended = (m.lParam >> 24) & 1;
    const char16_t c =
        russian_layout::Translate(char16_t(m.wParam), scan, extended, Down(VK_SHIFT), GetKeyState(VK_CAPITAL) & 1,
                                  Down(VK_CONTROL) || Down(VK_MENU));
    const bool changed = c != char16_t(m.wParam);
    m.wParam = WPARAM(c);
    return changed;
}

void KeyMessage(const MSG& m) {
    const bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
    const bool repeat = down && ((m.lParam >> 30) & 1);
    if (m.wParam == VK_SHIFT) state.toggle.ShiftKey(down, repeat);
    if (m.wParam == VK_MENU && !((m.lParam >> 24) & 1)) state.toggle.LeftAltKey(down, repeat);
}

LRESULT CALLBACK QueueHook(int code, WPARAM removal, LPARAM lParam) {
    if (code == HC_ACTION && removal == PM_REMOVE) {
        MSG& m = *reinterpret_cast<MSG*>(lParam);
        switch (m.message) {
            case WM_KEYDOWN:
            case WM_KEYUP:
            case WM_SYSKEYDOWN:
            case WM_SYSKEYUP:
                KeyMessage(m);
                break;
            case WM_CHAR:
                if (state.toggle.On()) Translate(m);
                break;
            case WM_DEADCHAR:  // an accent key of the Latin layout (^ of AZERTY) is a letter here
                if (state.toggle.On() && Translate(m)) m.message = WM_CHAR;
                break;
        }
    }
    return CallNextHookEx(nullptr, code, removal, lParam);
}

LRESULT CALLBACK SentHook(int code, WPARAM sentByThread, LPARAM lParam) {
    if (code == HC_ACTION && reinterpret_cast<const CWPSTRUCT*>(lParam)->message == WM_INPUTLANGCHANGE)
        state.toggle.LanguageChanged();
    return CallNextHookEx(nullptr, code, sentByThread, lParam);
}

}  // namespace

void Stop() {
    if (state.queue) UnhookWindowsHookEx(state.queue);
    if (state.sent) UnhookWindowsHookEx(state.sent);
    state = State{};
}

void EmulateUnlessRussianActive(const std::vector<HWND>& fields) {
    Stop();
    if (LOWORD(reinterpret_cast<UINT_PTR>(GetKeyboardLayout(0))) == kRussian) return;
    state.fields = fields;
    const DWORD thread = GetCurrentThreadId();
    state.queue = SetWindowsHookExW(WH_GETMESSAGE, QueueHook, nullptr, thread);
    state.sent = SetWindowsHookExW(WH_CALLWNDPROC, SentHook, nullptr, thread);
}

bool Emulating() { return state.queue && state.toggle.On(); }

}  // namespace russian_keys
