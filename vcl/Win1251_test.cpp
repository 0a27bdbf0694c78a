#include "vcl/Win1251.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

TEST(Win1251, KnownCharactersConvertBothWays) {
    struct Case { unsigned char byte; wchar_t wide; };
    const Case cases[] = {
        {'A', L'A'}, {0x00, 0x0000}, {0x7F, 0x007F},
        {0xC0, 0x0410} /* А */, {0xFF, 0x044F} /* я */, {0xC9, 0x0419} /* Й */,
        {0xA8, 0x0401} /* Ё */, {0xB8, 0x0451} /* ё */, {0xB9, 0x2116} /* № */,
        {0x88, 0x20AC} /* € */, {0x96, 0x2013} /* – */, {0xA0, 0x00A0},
        {0xAB, 0x00AB}, {0xBB, 0x00BB}, {0xA5, 0x0490} /* Ґ */,
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Win1251ToWideChar(c.byte), c.wide) << int(c.byte);
        EXPECT_EQ(WideCharToWin1251(c.wide), c.byte) << int(c.byte);
    }
}

TEST(Win1251, EveryByteRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(WideToWin1251(Win1251ToWide(all)), all);
}

TEST(Win1251, CharactersOutsideTheCodePageBecomeTheReplacement) {
    EXPECT_EQ(WideCharToWin1251(L'\x00E9'), -1);  // é
    EXPECT_EQ(WideToWin1251(std::wstring(L"a\x00E9\x4E2D" L"b")), "a??b");
    EXPECT_EQ(WideToWin1251(std::wstring(L"\x00E9"), '#'), "#");
}

TEST(Win1251, UpperCase) {
    struct Case { unsigned char in, out; };
    const Case cases[] = {
        {'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'5', '5'}, {' ', ' '}, {'{', '{'}, {'@', '@'},
        {0xE0, 0xC0} /* а А */, {0xFF, 0xDF} /* я Я */, {0xE9, 0xC9} /* й Й */,
        {0xC0, 0xC0}, {0xB8, 0xA8} /* ё Ё */, {0xA8, 0xA8},
        {0xB3, 0xB2} /* і І */, {0xBF, 0xAF} /* ї Ї */, {0xA2, 0xA1} /* ў Ў */, {0x9A, 0x8A} /* љ Љ */,
        {0xB9, 0xB9} /* № */, {0xB5, 0xB5} /* µ has no capital here */, {0xD7, 0xD7} /* Ч */,
        {0x0D, 0x0D}, {0x08, 0x08},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<unsigned char>(Win1251Upper(static_cast<char>(c.in))), c.out) << int(c.in);
    }
    // Lower is the inverse for every letter that has a capital.
    for (int b = 0; b < 256; ++b) {
        char up = Win1251Upper(static_cast<char>(b));
        if (up != static_cast<char>(b)) EXPECT_EQ(Win1251Lower(up), static_cast<char>(b)) << b;
    }
    EXPECT_EQ(Win1251UpperString("\xE8\xe2\xe0\xed\xee\xe2 i.i."), "\xC8\xC2\xC0\xCD\xCE\xC2 I.I.");
}

#ifdef _WIN32
// The fixed table agrees with the system's own code page 1251 wherever the
// latter defines a character.
TEST(Win1251, AgreesWithTheSystemCodePage) {
    for (int b = 0; b < 256; ++b) {
        char c = static_cast<char>(b);
        wchar_t w = 0;
        ASSERT_EQ(MultiByteToWideChar(1251, 0, &c, 1, &w, 1), 1);
        if (b == 0x98) continue;  // unassigned in the code page
        EXPECT_EQ(Win1251ToWideChar(static_cast<unsigned char>(b)), w) << b;
    }
}
#endif

}  // namespace
