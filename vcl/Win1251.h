#pragma once
// Windows-1251 text at the Win32 boundary. The program keeps its text as
// Windows-1251 bytes; the W functions of Win32 take UTF-16. The conversion
// uses a fixed table, never the system's ANSI code page, so the program
// behaves the same on every system. Plain C++, built natively too (where
// wchar_t is wider, each element still holds one BMP code point).
#include <string>
#include <string_view>

// The UTF-16 code unit of one Windows-1251 byte. Every byte has one; the
// single unassigned byte 0x98 maps to U+0098 so that text round-trips.
wchar_t Win1251ToWideChar(unsigned char c);

// The Windows-1251 byte of a UTF-16 code unit, or -1 when it has none.
int WideCharToWin1251(wchar_t w);

std::wstring Win1251ToWide(std::string_view text);

// Characters without a Windows-1251 byte become `replacement`.
std::string WideToWin1251(std::wstring_view text, char replacement = '?');

// Upper case of one byte: Latin a-z and every Cyrillic small letter of the
// code page (а-я, ё and the others); anything else comes back unchanged.
char Win1251Upper(char c);
char Win1251Lower(char c);
std::string Win1251UpperString(std::string_view text);
