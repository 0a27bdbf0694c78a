// The Russian layout by key position: what each key gives, what is left as
// it came, and the emulation's switch.
#include "keyboard/RussianLayout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using russian_layout::KeyChar;
using russian_layout::Switch;
using russian_layout::Translate;

// Scan codes of the letter rows, left to right, and of the digit row.
constexpr unsigned kLetterScans[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A,
                                     0x1B, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27,
                                     0x28, 0x29, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33, 0x34};
constexpr char16_t kLetters[] = u"йцукенгшщзхъфывапролджэёячсмитьбю";
constexpr char16_t kCapitals[] = u"ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЁЯЧСМИТЬБЮ";

std::u16string Typed(const char16_t* typed, const unsigned* scans, size_t n, bool shift, bool caps = false) {
    std::u16string out;
    for (size_t i = 0; i < n; ++i) out += Translate(typed[i], scans[i], false, shift, caps, false);
    return out;
}

TEST(RussianLayout, LetterKeysGiveTheRussianLettersOfTheirPlace) {
    constexpr size_t n = std::size(kLetterScans);
    // What a QWERTY, a QWERTZ and an AZERTY layout deliver on those keys.
    const char16_t* latin[] = {u"qwertyuiop[]asdfghjkl;'`zxcvbnm,.", u"qwertzuiopü+asdfghjklöä^yxcvbnm,.",
                               u"azertyuiop^$qsdfghjklmù²wxcvbn,;:"};
    for (const char16_t* typed : latin) {
        SCOPED_TRACE(std::string(typed, typed + 3).c_str());
        EXPECT_EQ(Typed(typed, kLetterScans, n, false), kLetters);
        EXPECT_EQ(Typed(typed, kLetterScans, n, true), kCapitals);
        EXPECT_EQ(Typed(typed, kLetterScans, n, false, true), kCapitals) << "Caps Lock";
        EXPECT_EQ(Typed(typed, kLetterScans, n, true, true), kLetters) << "Shift with Caps Lock";
    }
    // g h b d t n on QWERTY
    const unsigned privet[] = {0x22, 0x23, 0x30, 0x20, 0x14, 0x31};
    EXPECT_EQ(Typed(u"ghbdtn", privet, 6, false), u"привет");
}

TEST(RussianLayout, PunctuationAndShiftedDigitsAreTheRussianLayouts) {
    struct Case {
        unsigned scan;
        bool shift;
        char16_t typed, expected;
    } cases[] = {
        {0x35, false, u'/', u'.'},  {0x35, true, u'?', u','},   // right of Ю
        {0x04, true, u'#', u'№'},   {0x02, true, u'!', u'!'},   {0x03, true, u'@', u'"'},
        {0x05, true, u'$', u';'},   {0x06, true, u'%', u'%'},   {0x07, true, u'^', u':'},
        {0x08, true, u'&', u'?'},   {0x09, true, u'*', u'*'},   {0x0A, true, u'(', u'('},
        {0x0B, true, u')', u')'},   {0x0C, true, u'_', u'_'},   {0x0D, true, u'+', u'+'},
        {0x2B, false, u'\\', u'\\'}, {0x2B, true, u'|', u'/'},  {0x56, false, u'<', u'\\'},
        {0x56, true, u'>', u'/'},
        // AZERTY: the digit row gives the digits without Shift in the Russian layout.
        {0x03, false, u'é', u'2'},  {0x04, true, u'3', u'№'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Translate(c.typed, c.scan, false, c.shift, false, false), c.expected)
            << "scan " << std::hex << c.scan << (c.shift ? " with Shift" : "");
}

TEST(RussianLayout, LeavesDigitsBlankDashAndControlCharactersAsTheyCame) {
    struct Case {
        char16_t typed;
        unsigned scan;
        bool extended, shift, ctrlOrAlt;
    } cases[] = {
        {u'1', 0x02, false, false, false}, {u'0', 0x0B, false, false, false}, {u' ', 0x39, false, false, false},
        {u'-', 0x0C, false, false, false}, {u'=', 0x0D, false, false, false},
        {0x0D, 0x1C, false, false, false},  // Enter
        {0x08, 0x0E, false, false, false},  // Backspace
        {0x09, 0x0F, false, false, false},  // Tab
        {0x1B, 0x01, false, false, false},  // Esc
        {0x01, 0x1E, false, false, true},   // Ctrl+A
        {0x03, 0x2E, false, false, true},   // Ctrl+C
        {u'/', 0x35, true, false, false},   // the keypad's slash shares the scan code of the key right of Ю
        {u'7', 0x47, false, false, false}, {u'-', 0x4A, false, false, false},  // keypad
        {u'@', 0x10, false, false, true},   // AltGr+Q of a German keyboard
    };
    for (const Case& c : cases)
        EXPECT_EQ(Translate(c.typed, c.scan, c.extended, c.shift, false, c.ctrlOrAlt), c.typed)
            << "character " << int(c.typed) << ", scan " << std::hex << c.scan;
}

TEST(RussianLayout, NeverChangesACyrillicLetter) {
    // A layout that gives Cyrillic already (or text typed by other means).
    for (char16_t c : std::u16string(u"ЙйЁёЖжЭэЮюЯяҐґЄєІіЇї"))
        for (unsigned scan : {0x10u, 0x27u, 0x35u, 0x00u})
            EXPECT_EQ(Translate(c, scan, false, false, false, false), c) << int(c) << " on scan " << scan;
}

TEST(RussianLayout, KeysWithoutAPlaceOfTheirOwnGiveNothing) {
    for (unsigned scan : {0x00u, 0x01u, 0x0Eu, 0x0Fu, 0x1Cu, 0x1Du, 0x2Au, 0x36u, 0x39u, 0x3Bu, 0x47u, 0x57u, 0xFFu})
        EXPECT_EQ(KeyChar(scan, false, false), 0) << std::hex << scan;
}

TEST(RussianLayoutSwitch, LeftAltWithShiftTogglesAndALanguageChangeEnds) {
    Switch s;
    EXPECT_TRUE(s.On());
    // Alt first, then Shift; both let go.
    s.LeftAltKey(true, false);
    s.ShiftKey(true, false);
    EXPECT_FALSE(s.On());
    s.ShiftKey(true, true);  // held: no more toggles
    s.LeftAltKey(true, true);
    EXPECT_FALSE(s.On());
    s.ShiftKey(false, false);
    s.LeftAltKey(false, false);
    EXPECT_FALSE(s.On());
    // Shift first, then Alt.
    s.ShiftKey(true, false);
    s.LeftAltKey(true, false);
    EXPECT_TRUE(s.On());
    s.LeftAltKey(false, false);
    s.ShiftKey(false, false);
    // Either key alone changes nothing.
    s.ShiftKey(true, false);
    s.ShiftKey(false, false);
    s.LeftAltKey(true, false);
    s.LeftAltKey(false, false);
    EXPECT_TRUE(s.On());
    // Shift pressed again while Alt stays down toggles again.
    s.LeftAltKey(true, false);
    s.ShiftKey(true, false);
    s.ShiftKey(false, false);
    s.ShiftKey(true, false);
    EXPECT_TRUE(s.On());
    s.ShiftKey(false, false);
    s.LeftAltKey(false, false);

    s.LanguageChanged();
    EXPECT_FALSE(s.On());
    EXPECT_TRUE(s.Ended());
    s.LeftAltKey(true, false);
    s.ShiftKey(true, false);
    EXPECT_FALSE(s.On()) << "the switch does not bring it back";
}

}  // namespace
