#include "keyboard/RussianKeys.h"

#include <algorithm>
#include <map>

#include "keyboard/RussianLayout.h"

namespace russian_keys {

namespace {

constexpr WORD kRussian = 0x0419;

struct State {
    HHOOK queue = nullptr;  // WH_GETMESSAGE: characters and the switch keys
    std::vector<HWND> fields;
    russian_layout::Switch toggle;
} state;

// The watched windows (the fields and their top-level windows) and the
// procedures they had before. Kept apart from the state: a window whose
// procedure another was put over after ours keeps ours when the emulation
// stops, and it must still find its own.
std::map<HWND, WNDPROC>& Earlier() {
    static std::map<HWND, WNDPROC> procs;
    return procs;
}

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

// The language change notification goes to the active window and on to its
// children. It is watched for by the windows' own procedures: a hook on the
// messages sent in the thread would make every message sent in the program
// many times dearer (under Wine, 80 µs instead of about 1).
LRESULT CALLBACK Watch(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const auto it = Earlier().find(wnd);
    const WNDPROC earlier = it == Earlier().end() ? DefWindowProcW : it->second;
    if (msg == WM_INPUTLANGCHANGE && state.queue) state.toggle.LanguageChanged();
    if (msg == WM_NCDESTROY && it != Earlier().end()) {
        SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(earlier));
        Earlier().erase(it);
    }
    return CallWindowProcW(earlier, wnd, msg, wParam, lParam);
}

void StartWatching(HWND wnd) {
    if (!IsWindow(wnd) || Earlier().count(wnd)) return;
    Earlier()[wnd] =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Watch)));
}

// Gives each watched window its own procedure back, while ours is on top;
// under another, ours stays and passes everything on.
void StopWatching() {
    for (auto it = Earlier().begin(); it != Earlier().end();) {
        if (IsWindow(it->first) &&
            GetWindowLongPtrW(it->first, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&Watch)) {
            ++it;
            continue;
        }
        if (IsWindow(it->first)) SetWindowLongPtrW(it->first, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second));
        it = Earlier().erase(it);
    }
}

}  // namespace

void Stop() {
    if (state.queue) UnhookWindowsHookEx(state.queue);
    StopWatching();
    state = State{};
}

void EmulateUnlessRussianActive(const std::vector<HWND>& fields) {
    Stop();
    if (LOWORD(reinterpret_cast<UINT_PTR>(GetKeyboardLayout(0))) == kRussian) return;
    state.fields = fields;
    const DWORD thread = GetCurrentThreadId();
    state.queue = SetWindowsHookExW(WH_GETMESSAGE, QueueHook, nullptr, thread);
    for (HWND field : fields) {
        StartWatching(field);
        StartWatching(GetAncestor(field, GA_ROOT));
    }
}

bool Emulating() { return state.queue && state.toggle.On(); }

}  // namespace russian_keys
