// The translation of typed characters in real windows under Wine, whose
// active layout stays the X keyboard's (Latin here): key messages go through
// the thread's queue and message loop as the keyboard driver's do.
#include "keyboard/RussianKeys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

LPARAM KeyData(UINT scan, bool up, bool alt = false, bool extended = false) {
    return 1 | (LPARAM(scan) << 16) | (extended ? LPARAM(1) << 24 : 0) | (alt ? LPARAM(1) << 29 : 0) |
           (up ? LPARAM(3) << 30 : 0);
}

void SetKey(int vk, bool down) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[vk] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

// A character as a Latin layout delivers it for the key of `scan`.
void TypeChar(HWND to, wchar_t ch, UINT scan) {
    PostMessageW(to, WM_CHAR, ch, KeyData(scan, false));
    Pump();
}

// QWERTY: the character and the scan code of its key (with Shift or without).
void TypeQwerty(HWND to, const std::wstring& text) {
    const std::wstring keys = L"qwertyuiop[]asdfghjkl;'`\\zxcvbnm,./";
    const std::wstring shifted = L"QWERTYUIOP{}ASDFGHJKL:\"~|ZXCVBNM<>?";
    const UINT scans[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B,
                          0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29,
                          0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35};
    for (wchar_t ch : text) {
        size_t i = keys.find(ch);
        if (i == std::wstring::npos) i = shifted.find(ch);
        TypeChar(to, ch, i == std::wstring::npos ? 0x39 : scans[i]);
    }
}

// Left Alt held, Shift pressed and let go, Alt let go, as the system posts them.
void LeftAltShift(HWND to) {
    SetKey(VK_MENU, true);
    SetKey(VK_LMENU, true);
    PostMessageW(to, WM_SYSKEYDOWN, VK_MENU, KeyData(0x38, false, true));
    SetKey(VK_SHIFT, true);
    PostMessageW(to, WM_SYSKEYDOWN, VK_SHIFT, KeyData(0x2A, false, true));
    Pump();
    SetKey(VK_SHIFT, false);
    PostMessageW(to, WM_SYSKEYUP, VK_SHIFT, KeyData(0x2A, true, true));
    SetKey(VK_MENU, false);
    SetKey(VK_LMENU, false);
    PostMessageW(to, WM_KEYUP, VK_MENU, KeyData(0x38, true));
    Pump();
}

std::wstring TextOf(HWND wnd) {
    wchar_t buf[256] = {};
    GetWindowTextW(wnd, buf, 256);
    return buf;
}

class RussianKeys : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(LOWORD(reinterpret_cast<UINT_PTR>(GetKeyboardLayout(0))), 0x0419)
            << "these cases need a layout other than the Russian one active";
        top = CreateWindowExW(0, L"STATIC", L"keys", WS_POPUP | WS_VISIBLE, 10, 10, 300, 100, nullptr, nullptr,
                              nullptr, nullptr);
        field = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 0, 300, 20, top, nullptr, nullptr, nullptr);
        other = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 30, 300, 20, top, nullptr, nullptr, nullptr);
        SetForegroundWindow(top);
        SetFocus(field);
        Pump();
        russian_keys::EmulateUnlessRussianActive({field});
    }
    void TearDown() override {
        russian_keys::Stop();
        DestroyWindow(top);
        Pump();
    }
    HWND top = nullptr, field = nullptr, other = nullptr;
};

TEST_F(RussianKeys, FieldsGetTheRussianLettersOfTheKeysAndOtherWindowsDoNot) {
    EXPECT_TRUE(russian_keys::Emulating());
    TypeQwerty(field, L"ghbdtn");
    EXPECT_EQ(TextOf(field), L"привет");
    TypeQwerty(other, L"ghbdtn");
    EXPECT_EQ(TextOf(other), L"ghbdtn");
    // Shift from the keyboard state, as the system keeps it.
    SetWindowTextW(field, L"");
    SetKey(VK_SHIFT, true);
    TypeQwerty(field, L"GHBDTN?");
    SetKey(VK_SHIFT, false);
    TypeQwerty(field, L"/");
    EXPECT_EQ(TextOf(field), L"ПРИВЕТ,.");
}

TEST_F(RussianKeys, ACyrillicLetterAndTheDigitsComeAsTheyAre) {
    TypeChar(field, L'ж', 0x10);
    TypeChar(field, L'5', 0x06);
    TypeChar(field, L' ', 0x39);
    TypeChar(field, L'-', 0x0C);
    EXPECT_EQ(TextOf(field), L"ж5 -");
}

TEST_F(RussianKeys, AnAccentKeyOfTheLatinLayoutGivesItsRussianLetter) {
    // AZERTY: the key right of P is the circumflex accent, х in the Russian layout.
    PostMessageW(field, WM_DEADCHAR, L'^', KeyData(0x1A, false));
    Pump();
    EXPECT_EQ(TextOf(field), L"х");
    // In other windows it stays an accent waiting for its letter.
    PostMessageW(other, WM_DEADCHAR, L'^', KeyData(0x1A, false));
    Pump();
    EXPECT_EQ(TextOf(other), L"");
}

TEST_F(RussianKeys, LeftAltShiftTogglesTheEmulationOffAndOn) {
    LeftAltShift(field);
    EXPECT_FALSE(russian_keys::Emulating());
    TypeQwerty(field, L"ab");
    EXPECT_EQ(TextOf(field), L"ab");
    LeftAltShift(field);
    EXPECT_TRUE(russian_keys::Emulating());
    TypeQwerty(field, L"ab");
    EXPECT_EQ(TextOf(field), L"abфи");
}

TEST_F(RussianKeys, RightAltWithShiftDoesNotToggle) {
    SetKey(VK_MENU, true);
    PostMessageW(field, WM_SYSKEYDOWN, VK_MENU, KeyData(0x38, false, true, true));
    SetKey(VK_SHIFT, true);
    PostMessageW(field, WM_SYSKEYDOWN, VK_SHIFT, KeyData(0x2A, false, true));
    Pump();
    SetKey(VK_SHIFT, false);
    SetKey(VK_MENU, false);
    PostMessageW(field, WM_KEYUP, VK_SHIFT, KeyData(0x2A, true));
    PostMessageW(field, WM_KEYUP, VK_MENU, KeyData(0x38, true, false, true));
    Pump();
    EXPECT_TRUE(russian_keys::Emulating());
    TypeQwerty(field, L"a");
    EXPECT_EQ(TextOf(field), L"ф");
}

// The system tells the active window, which tells its children; either may
// be the first to hear it.
TEST_F(RussianKeys, AChangeOfTheInputLanguageEndsIt) {
    for (HWND told : {field, top}) {
        SCOPED_TRACE(told == field ? "told the field" : "told its window");
        russian_keys::EmulateUnlessRussianActive({field});
        SetWindowTextW(field, L"");
        ASSERT_TRUE(russian_keys::Emulating());
        SendMessageW(told, WM_INPUTLANGCHANGE, 0, LPARAM(GetKeyboardLayout(0)));
        EXPECT_FALSE(russian_keys::Emulating());
        TypeQwerty(field, L"ab");
        LeftAltShift(field);
        TypeQwerty(field, L"ab");
        EXPECT_EQ(TextOf(field), L"abab");
    }
}

// Watching a window leaves it as it was: its own procedure still gets every
// message, and gets it alone again once the emulation stops.
TEST_F(RussianKeys, TheWatchedWindowsKeepTheirOwnBehaviour) {
    const LONG_PTR watched = GetWindowLongPtrW(field, GWLP_WNDPROC);
    russian_keys::Stop();
    const LONG_PTR own = GetWindowLongPtrW(field, GWLP_WNDPROC);
    EXPECT_NE(watched, own) << "the field was not watched";
    SetWindowTextW(field, L"abc");
    EXPECT_EQ(TextOf(field), L"abc");
    russian_keys::EmulateUnlessRussianActive({field});
    SetWindowTextW(field, L"xyz");
    EXPECT_EQ(TextOf(field), L"xyz");
    EXPECT_EQ(SendMessageW(field, WM_GETTEXTLENGTH, 0, 0), 3);
    russian_keys::Stop();
    EXPECT_EQ(GetWindowLongPtrW(field, GWLP_WNDPROC), own);
}

TEST_F(RussianKeys, DecidingAnewTakesTheNewFields) {
    russian_keys::EmulateUnlessRussianActive({other});
    TypeQwerty(field, L"a");
    TypeQwerty(other, L"a");
    EXPECT_EQ(TextOf(field), L"a");
    EXPECT_EQ(TextOf(other), L"ф");
}

}  // namespace
