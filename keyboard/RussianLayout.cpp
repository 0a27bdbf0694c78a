#include "keyboard/RussianLayout.h"

#include <cstddef>

namespace russian_layout {

namespace {

struct Row {
    unsigned first;         // scan code of the row's first key
    const char16_t* plain;  // without Shift
    const char16_t* shifted;
};

// Rows of neighbouring keys, left to right.
constexpr Row kRows[] = {
    {0x02, u"1234567890-=", u"!\"№;%:?*()_+"},
    {0x10, u"йцукенгшщзхъ", u"ЙЦУКЕНГШЩЗХЪ"},
    {0x1E, u"фывапролджэё", u"ФЫВАПРОЛДЖЭЁ"},  // 0x29, the key left of 1, ends the row: Ё
    {0x2B, u"\\ячсмитьбю.", u"/ЯЧСМИТЬБЮ,"},
    {0x56, u"\\", u"/"},  // the key between left Shift and Z of the 102-key keyboards
};

size_t Length(const char16_t* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

bool IsCyrillicLetter(char16_t c) { return c >= 0x0400 && c <= 0x04FF; }

}  // namespace

char16_t KeyChar(unsigned scan, bool shift, bool capsLock) {
    for (const Row& row : kRows) {
        if (scan < row.first || scan >= row.first + Length(row.plain)) continue;
        const size_t i = scan - row.first;
        const char16_t plain = row.plain[i];
        // Caps Lock turns letters only, and Shift turns them back.
        const bool upper = IsCyrillicLetter(plain) ? shift != capsLock : shift;
        return upper ? row.shifted[i] : plain;
    }
    return 0;
}

char16_t Translate(char16_t typed, unsigned scan, bool extended, bool shift, bool capsLock, bool ctrlOrAlt) {
    if (typed < 0x20 || typed == 0x7F || IsCyrillicLetter(typed) || extended || ctrlOrAlt) return typed;
    const char16_t russian = KeyChar(scan, shift, capsLock);
    return russian ? russian : typed;
}

void Switch::ShiftKey(bool down, bool repeat) {
    if (down && !repeat && !shift_ && leftAlt_) on_ = !on_;
    shift_ = down;
}

void Switch::LeftAltKey(bool down, bool repeat) {
    if (down && !repeat && !leftAlt_ && shift_) on_ = !on_;
    leftAlt_ = down;
}

}  // namespace russian_layout
