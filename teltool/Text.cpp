/*
 * Converts single-byte Cyrillic text to and from Unicode and mends letters in directory text.
 * Decoding turns each byte into a code point and appends it as UTF-8; the way back takes NextUtf8
 * and then ToCp1251 for each character. The mending functions replace single bytes of a
 * Windows-1251 string in place, so its length and offsets into it stay the same, and they return
 * how many bytes changed. Case questions are answered from one table, built once from the
 * program's own case functions.
 */
#include "Text.h"

#include "vcl/Win1251.h"

namespace kvtel {

namespace {

// 0xB0-0xDF and 0xF0-0xFF of 866; 0x80-0xAF are U+0410-U+043F, 0xE0-0xEF
// U+0440-U+044F.
constexpr char16_t Cp866Box[48] = {
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
};
constexpr char16_t Cp866Tail[16] = {
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

}  // namespace

// 0x98 is the code page's one unassigned byte: the program's table keeps it
// as U+0098 so that its text round-trips; to a keeper it is no character.
constexpr uint8_t Unassigned1251 = 0x98;

char32_t FromCp1251(uint8_t b) { return b == Unassigned1251 ? char32_t(0xFFFD) : char32_t(Win1251ToWideChar(b)); }

char32_t FromCp866(uint8_t b) {
    if (b < 0x80) return b;
    // 866 splits the Cyrillic letters around its box-drawing characters: 0xAF gives 0x0410 + 0x2F
    // = U+043F, and 0xE0 goes on with U+0440.
    if (b < 0xB0) return char32_t(0x0410 + (b - 0x80));
    if (b < 0xE0) return Cp866Box[b - 0xB0];
    if (b < 0xF0) return char32_t(0x0440 + (b - 0xE0));
    return Cp866Tail[b - 0xF0];
}

bool ToCp1251(char32_t c, uint8_t& b) {
    // The bound keeps the cast from dropping high bits where wchar_t has 16: U+10041 would turn
    // into U+0041, «A». U+0098 is refused because FromCp1251 would not give it back. On false, b
    // is left untouched.
    if (c > 0xFFFF || c == Unassigned1251) return false;
    const int byte = WideCharToWin1251(wchar_t(c));
    if (byte < 0) return false;
    b = uint8_t(byte);
    return true;
}

// The value is encoded as given, so the caller must not pass a surrogate or a value above
// U+10FFFF. U+0410 takes two bytes: 0xC0 | 0x10 = 0xD0 and 0x80 | 0x10 = 0x90.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string Cp1251ToUtf8(std::string_view s) {
    std::string out;
    // Two bytes a character are enough for ASCII and Cyrillic; signs such as U+2116 take three and
    // may make the string grow.
    out.reserve(s.size() * 2);
    for (char ch : s) AppendUtf8(out, FromCp1251(uint8_t(ch)));
    return out;
}

std::string Cp866ToUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size() * 2);
    for (char ch : s) AppendUtf8(out, FromCp866(uint8_t(ch)));
    return out;
}

// i must be below s.size(), since the first byte is read unchecked. A failure moves i by only one
// byte, so a good character right after the bad byte is still found; c may then hold a partial
// value.
bool NextUtf8(std::string_view s, size_t& i, char32_t& c) {
    const auto b0 = uint8_t(s[i]);
    if (b0 < 0x80) {
        c = b0;
        ++i;
        return true;
    }
    int n;
    char32_t least;
    // 0xC0 and 0xC1 could begin only overlong forms, and 0xF5 and above only values past U+10FFFF,
    // so they fail like stray continuation bytes. least is the smallest value that needs this
    // length.
    if (b0 >= 0xC2 && b0 <= 0xDF) n = 1, c = b0 & 0x1F, least = 0x80;
    else if (b0 >= 0xE0 && b0 <= 0xEF) n = 2, c = b0 & 0x0F, least = 0x800;
    else if (b0 >= 0xF0 && b0 <= 0xF4) n = 3, c = b0 & 0x07, least = 0x10000;
    else {
        ++i;
        return false;
    }
    // The last byte wanted is s[i + n]. A two-byte lead at the very end has i + 1 == s.size(), so
    // the sequence is cut short.
    if (i + size_t(n) >= s.size()) {
        ++i;
        return false;
    }
    for (int k = 1; k <= n; ++k) {
        const auto b = uint8_t(s[i + size_t(k)]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return false;
        }
        c = c << 6 | (b & 0x3F);
    }
    // The lead byte alone does not rule these out: 0xE0 0x80 0x80 decodes to 0, below 0x800, and
    // 0xED 0xA0 0x80 to the surrogate U+D800.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return false;
    }
    i += size_t(n) + 1;
    return true;
}

namespace {

// The program's case rules as tables: the tool asks them of every byte.
struct TCaseTable {
    uint8_t Upper[256];
    bool Letter[256];
    TCaseTable() {
        for (int i = 0; i < 256; ++i) {
            const char c = char(i);
            Upper[i] = uint8_t(Win1251Upper(c));
            // A letter has a case: it is the upper or the lower case of another.
            Letter[i] = Win1251Upper(c) != c || Win1251Lower(c) != c;
        }
    }
};
// Made on first use: the judge's own tables are made from it while the
// program starts.
const TCaseTable& Case() {
    static const TCaseTable table;
    return table;
}

}  // namespace

bool IsLowerCp1251(uint8_t b) { return Case().Upper[b] != b; }

uint8_t UpperCp1251(uint8_t b) { return Case().Upper[b]; }

bool IsLetterCp1251(uint8_t b) { return Case().Letter[b]; }

// Only capitals are listed, so a lower-case letter also gives 0, which MakeCyrillic takes as
// «leave this byte».
uint8_t CyrillicLookAlike(uint8_t latin) {
    switch (latin) {
    case 'A': return 0xC0;
    case 'B': return 0xC2;
    case 'C': return 0xD1;
    case 'E': return 0xC5;
    case 'H': return 0xCD;
    case 'K': return 0xCA;
    case 'M': return 0xCC;
    case 'O': return 0xCE;
    case 'P': return 0xD0;
    case 'T': return 0xD2;
    case 'X': return 0xD5;
    case 'Y': return 0xD3;
    default: return 0;
    }
}

namespace {

bool IsLatin(uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }
// The table counts Latin letters too, hence the test for the upper half.
bool IsCyrillic(uint8_t b) { return b >= 0x80 && IsLetterCp1251(b); }
bool IsLetter(uint8_t b) { return IsLatin(b) || IsCyrillic(b); }

// Works on s[a] up to, not including, s[b]. Latin letters without a look-alike, such as «D», stay
// and are not counted.
int MakeCyrillic(std::string& s, size_t a, size_t b) {
    int n = 0;
    for (size_t i = a; i < b; ++i)
        if (const uint8_t c = CyrillicLookAlike(uint8_t(s[i]))) s[i] = char(c), ++n;
    return n;
}

}  // namespace

int MendLookAlikes(std::string& s, size_t from) {
    // Most lines hold no Latin letter at all.
    bool any = false;
    for (size_t i = from; i < s.size() && !any; ++i) any = IsLatin(uint8_t(s[i]));
    if (!any) return 0;
    int n = 0;
    for (size_t i = from; i < s.size();) {
        if (!IsLetter(uint8_t(s[i]))) {
            ++i;
            continue;
        }
        const size_t a = i;
        bool latin = false, cyrillic = false;
        for (; i < s.size() && IsLetter(uint8_t(s[i])); ++i) {
            latin |= IsLatin(uint8_t(s[i]));
            cyrillic |= IsCyrillic(uint8_t(s[i]));
        }
        // A wholly Latin word such as «TAXI» is left alone. In «44A» the run is one letter after a
        // digit, so it changes; in «44AB» the run is two letters, so it does not. The digit may
        // lie before from.
        if (latin && cyrillic) n += MakeCyrillic(s, a, i);
        else if (latin && i == a + 1 && a > 0 && s[a - 1] >= '0' && s[a - 1] <= '9' &&
                 CyrillicLookAlike(uint8_t(s[a])))
            n += MakeCyrillic(s, a, i);
    }
    return n;
}

int MendInitials(std::string& s, size_t nameStart) {
    size_t end = s.size();
    if (end > nameStart && s[end - 1] == ' ') --end;
    // The last blank sets off the initials. If it is the one at nameStart or earlier, there is no
    // surname before them to judge by.
    const size_t blank = s.rfind(' ', end - 1);
    if (blank == std::string::npos || blank <= nameStart) return 0;
    // The surname: letters only, each of them Cyrillic.
    for (size_t i = nameStart + 1; i < blank; ++i)
        if (IsLatin(uint8_t(s[i]))) return 0;
    // One Cyrillic letter is required, so a name of digits or signs alone does not count as a
    // surname.
    bool cyrillic = false;
    for (size_t i = nameStart + 1; i < blank; ++i) cyrillic |= IsCyrillic(uint8_t(s[i]));
    if (!cyrillic) return 0;
    // Initials: «X.» or «X.X.», each letter a look-alike.
    const size_t len = end - blank - 1;
    if (len != 2 && len != 4) return 0;
    // len is even, so s[i + 1] stays below end. Cyrillic initials pass as well: MakeCyrillic
    // changes only the Latin ones and skips the dots.
    for (size_t i = blank + 1; i < end; i += 2)
        if (!IsLetter(uint8_t(s[i])) || s[i + 1] != '.') return 0;
    return MakeCyrillic(s, blank + 1, end);
}

// Only the capital, byte 0xA8, is replaced; the lower-case «ё» stays.
int MendYo(std::string& s, size_t from) {
    int n = 0;
    for (size_t i = from; i < s.size(); ++i)
        if (s[i] == '\xA8') s[i] = '\xC5', ++n;
    return n;
}

}  // namespace kvtel
