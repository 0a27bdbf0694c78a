#pragma once
// The standard Russian keyboard layout (ЙЦУКЕН) by key position, for a
// system whose own layout cannot be switched to Russian: plain logic, no
// Win32.
//
// Keys are told by their PC scan code (set 1, as the system reports it with
// each key, whatever the layout: the key right of Tab is 0x10 on QWERTY,
// QWERTZ and AZERTY alike).

namespace russian_layout {

// The character (UTF-16) the Russian layout gives for the key of `scan` (not
// an extended key), or 0 for a key it has nothing of its own on (blank,
// keypad, function keys). Letters follow Shift and Caps Lock; the digit row
// gives the digits and, with Shift, ! " № ; % : ? * ( ).
char16_t KeyChar(unsigned scan, bool shift, bool capsLock);

// What a field gets instead of `typed`, the character the system's layout
// made of that key stroke: the Russian layout's character for the key, or
// `typed` itself for a control character, a character that already is a
// Cyrillic letter, an extended key, a stroke with Ctrl or Alt held, and a key
// the Russian layout has nothing of its own on.
char16_t Translate(char16_t typed, unsigned scan, bool extended, bool shift, bool capsLock, bool ctrlOrAlt);

// The emulation's own switch: on at start, toggled by Left Alt+Shift (either
// pressed first), ended for good by a real change of the input language.
class Switch {
public:
    bool On() const { return on_ && !ended_; }
    bool Ended() const { return ended_; }
    // Key-down and key-up of Shift and of Left Alt, as they come; `repeat` is
    // a key held down. The second key of the pair going down toggles.
    void ShiftKey(bool down, bool repeat);
    void LeftAltKey(bool down, bool repeat);
    void LanguageChanged() { ended_ = true; }

private:
    bool shift_ = false, leftAlt_ = false;
    bool on_ = true, ended_ = false;
};

}  // namespace russian_layout
