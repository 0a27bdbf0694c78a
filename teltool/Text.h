#pragma once
// The encodings the keeper's files come in: the directory's Windows-1251,
// DOS Cyrillic (866) and UTF-8, and the directory's upper case.
#include <cstdint>
#include <string>
#include <string_view>

namespace kvtel {

// The character of a Windows-1251 (866) byte; 0xFFFD for the one byte 1251
// leaves undefined (0x98).
char32_t FromCp1251(uint8_t b);
char32_t FromCp866(uint8_t b);
// The Windows-1251 byte of a character; false when 1251 has none.
bool ToCp1251(char32_t c, uint8_t& b);

void AppendUtf8(std::string& out, char32_t c);
// Windows-1251 (866) text as UTF-8.
std::string Cp1251ToUtf8(std::string_view s);
std::string Cp866ToUtf8(std::string_view s);

// The next character of UTF-8 text at s[i], i moved past it; false (i moved
// by one byte) for a byte that does not begin a well-formed sequence.
bool NextUtf8(std::string_view s, size_t& i, char32_t& c);

// Windows-1251 letters: lower case with an upper-case pair, and that pair.
bool IsLowerCp1251(uint8_t b);
uint8_t UpperCp1251(uint8_t b);
bool IsLetterCp1251(uint8_t b);

// The Cyrillic capital (Windows-1251) that a Latin capital looks like, such
// as A for А; 0 for a Latin letter that looks like none.
uint8_t CyrillicLookAlike(uint8_t latin);

// The search compares bytes, so a Latin letter among Cyrillic ones is never
// found by a query typed in Russian. In upper-case Windows-1251 text from
// from on: each Latin look-alike inside a word (a run of letters) that has
// Cyrillic letters, and a single Latin look-alike right after a digit (a
// house letter, «44A»), made the Cyrillic letter. Returns how many.
int MendLookAlikes(std::string& s, size_t from);
// The initials of a subscriber line's name part (from nameStart, the blank
// before the surname) whose surname is Cyrillic, made Cyrillic
// («ИВАНОВА T.C.» gives «ИВАНОВА Т.С.»). Returns how many letters.
int MendInitials(std::string& s, size_t nameStart);
// «Ё» made «Е», which every query types. Returns how many.
int MendYo(std::string& s, size_t from);

}  // namespace kvtel
