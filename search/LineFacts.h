#pragma once
// The facts of one directory line that decide how the modes see it: where its
// first kind letter is, its first blank, the start of its name part. One
// function, used by the search's index and by the keeper's tool (teltool/),
// so that the tool judges a line exactly as the search reads it.
//
// Internal linkage, like the policies it is built on (common/Isa.h).
#include <cstdint>

#include "../common/Isa.h"
#include "Directory.h"

namespace kvsearch {
namespace {

// Kind letters in column 10, as the modes need them.
enum : uint8_t {
    SubscriberAt10 = 1,    // the first К of the line is in column 10
    OrganizationAt10 = 2,  // the first О of the line is in column 10
};

struct TLineFacts {
    uint8_t Kind = 0;         // SubscriberAt10 or OrganizationAt10, or 0
    uint32_t FirstBlank = 0;  // 1-based, 0 when none
    // 1-based start of the name part: from the next-to-last character
    // backwards, the second blank met (the last character is never looked
    // at); 0 when the line has none.
    uint32_t NameStart = 0;
};

// A blank phone text finds the line: its first blank is in columns 1-9.
inline bool FirstBlankInNumberArea(const TLineFacts& f) { return f.FirstBlank != 0 && f.FirstBlank <= 9; }
// A blank address text finds the line: its first blank lies before the name
// part (the line has at least three blanks before its last character).
inline bool FirstBlankBeforeName(const TLineFacts& f) { return f.FirstBlank < f.NameStart; }

// The first blank of s[0, len), 1-based, 0 when none; 64 columns a word.
inline uint32_t FirstBlankOf(const char* s, int len) {
    const kvisa::TIsaBuild::Byte blank(' ');
    for (int at = 0; at < len; at += 64) {
        uint64_t m = kvisa::Eq64<kvisa::TIsaBuild>(s + at, blank);
        if (len - at < 64) m &= (uint64_t(1) << (len - at)) - 1;
        if (m) return uint32_t(at + __builtin_ctzll(m) + 1);
    }
    return 0;
}

// The second blank met from s[last] backwards, 1-based, 0 when none.
inline uint32_t SecondBlankBack(const char* s, int last) {
    const kvisa::TIsaBuild::Byte blank(' ');
    int blanks = 0;
    for (int w = last >> 6; w >= 0; --w) {
        uint64_t m = kvisa::Eq64<kvisa::TIsaBuild>(s + 64 * w, blank);
        if (w == last >> 6) m &= ~uint64_t(0) >> (63 - (last & 63));
        for (; m; m &= ~(uint64_t(1) << (63 - __builtin_clzll(m))))
            if (++blanks == 2) return uint32_t(64 * w + (63 - __builtin_clzll(m)) + 1);
    }
    return 0;
}

// The facts of a line s[0, len), len >= 11 (the search's lines are at most
// 130 long; the tool also asks about whole lines); s may be read up to
// ReadSlack - 1 bytes past len.
inline TLineFacts LineFacts(const char* s, int len) {
    TLineFacts f;
    const char k = s[9];
    if (k == KindSubscriber || k == KindOrganization) {
        bool first = true;
        for (int i = 0; i < 9; ++i) first &= s[i] != k;
        if (first) f.Kind = k == KindSubscriber ? SubscriberAt10 : OrganizationAt10;
    }
    if (len <= 64) {
        // Most lines: one mask, and no branch that depends on the text.
        const uint64_t m =
            kvisa::Eq64<kvisa::TIsaBuild>(s, kvisa::TIsaBuild::Byte(' ')) & (~uint64_t(0) >> (64 - len));
        f.FirstBlank = m ? uint32_t(__builtin_ctzll(m) + 1) : 0;
        uint64_t r = m & ~(uint64_t(1) << (len - 1));
        r &= ~(uint64_t(1) << (63 - __builtin_clzll(r | 1)));  // drop the last blank
        f.NameStart = r ? uint32_t(64 - __builtin_clzll(r)) : 0;
        return f;
    }
    f.FirstBlank = FirstBlankOf(s, len);
    f.NameStart = SecondBlankBack(s, len - 2);
    return f;
}

}  // namespace
}  // namespace kvsearch
