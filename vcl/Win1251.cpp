/*
 * Converts between Windows-1251 bytes and UTF-16 code units and changes letter case, using
 * constant tables and arithmetic. ASCII and the run 0xC0..0xFF are computed by offset; the 64
 * bytes between them go through kHigh, read by index one way and searched the other. Case works
 * likewise on kUpperHigh, which upper case indexes and lower case searches. The string functions
 * apply the single-character ones in turn, so the length stays the same.
 */
#include "Win1251.h"

#include <array>
#include <cstdint>

namespace {

// Bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
constexpr std::array<char16_t, 64> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

// Small letter -> capital letter among 0x80..0xBF (the rest is 0).
constexpr std::array<unsigned char, 64> kUpperHigh = [] {
    std::array<unsigned char, 64> t{};
    // Indexed by the small letter less 0x80: pair(0xB8, 0xA8) puts 0xA8 in t[0x38]. An entry left
    // at 0 means no capital.
    auto pair = [&t](unsigned small, unsigned capital) { t[small - 0x80] = static_cast<unsigned char>(capital); };
    pair(0x90, 0x80);  // ђ Ђ
    pair(0x83, 0x81);  // ѓ Ѓ
    pair(0x9A, 0x8A);  // љ Љ
    pair(0x9C, 0x8C);  // њ Њ
    pair(0x9D, 0x8D);  // ќ Ќ
    pair(0x9E, 0x8E);  // ћ Ћ
    pair(0x9F, 0x8F);  // џ Џ
    pair(0xA2, 0xA1);  // ў Ў
    pair(0xBC, 0xA3);  // ј Ј
    pair(0xB4, 0xA5);  // ґ Ґ
    pair(0xB8, 0xA8);  // ё Ё
    pair(0xBA, 0xAA);  // є Є
    pair(0xBF, 0xAF);  // ї Ї
    pair(0xB3, 0xB2);  // і І
    pair(0xBE, 0xBD);  // ѕ Ѕ
    return t;
}();

}  // namespace

wchar_t Win1251ToWideChar(unsigned char c) {
    if (c < 0x80) return static_cast<wchar_t>(c);
    if (c >= 0xC0) return static_cast<wchar_t>(0x0410 + (c - 0xC0));
    return static_cast<wchar_t>(kHigh[c - 0x80]);
}

int WideCharToWin1251(wchar_t w) {
    const auto u = static_cast<uint32_t>(w);
    if (u < 0x80) return static_cast<int>(u);
    if (u >= 0x0410 && u <= 0x044F) return static_cast<int>(0xC0 + (u - 0x0410));
    // U+0451 lies outside the run above; it is found at i = 56, which gives 0x80 + 56 = 0xB8.
    for (unsigned i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == u) return static_cast<int>(0x80 + i);
    return -1;
}

std::wstring Win1251ToWide(std::string_view text) {
    std::wstring out;
    out.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i) out[i] = Win1251ToWideChar(static_cast<unsigned char>(text[i]));
    return out;
}

std::string WideToWin1251(std::wstring_view text, char replacement) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        int b = WideCharToWin1251(w);
        // The -1 is tested before the cast, which would otherwise turn it into byte 0xFF, the
        // letter я.
        out.push_back(b < 0 ? replacement : static_cast<char>(b));
    }
    return out;
}

char Win1251Upper(char ch) {
    // Where char is signed, bytes from 0x80 up are negative and would miss the ranges below.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if (c >= 0xE0) return static_cast<char>(c - 0x20);  // а..я -> А..Я
    if (c >= 0x80 && c < 0xC0 && kUpperHigh[c - 0x80] != 0) return static_cast<char>(kUpperHigh[c - 0x80]);
    return ch;
}

char Win1251Lower(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    if (c >= 0xC0 && c < 0xE0) return static_cast<char>(c + 0x20);
    // The zero entries of kUpperHigh cannot match here, since c is at least 0x80.
    if (c >= 0x80 && c < 0xC0)
        for (unsigned i = 0; i < kUpperHigh.size(); ++i)
            if (kUpperHigh[i] == c) return static_cast<char>(0x80 + i);
    return ch;
}

std::string Win1251UpperString(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = Win1251Upper(c);
    return out;
}
