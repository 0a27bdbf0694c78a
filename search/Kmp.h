#pragma once
// Knuth-Morris-Pratt, the linear fallback of the text searches: where a
// repetitive text meets repetitive lines, comparing from each candidate start
// again would cost the text's length per start; KMP reads each byte once.
// Plain loops with internal linkage, so that every instruction-set build of
// the scan may include it (see common/Isa.h).
#include <cstddef>
#include <cstdint>

namespace kvsearch {
namespace {

// border[k], k = 1..n: the length of the longest proper border of text[0, k)
// (a prefix that is also a suffix); border has room for n + 1 entries.
inline void KmpBorders(const char* text, size_t n, int32_t* border) {
    border[0] = 0;
    if (n == 0) return;
    border[1] = 0;
    size_t k = 0;
    for (size_t i = 1; i < n; ++i) {
        while (k > 0 && text[i] != text[k]) k = size_t(border[k]);
        if (text[i] == text[k]) ++k;
        border[i + 1] = int32_t(k);
    }
}

// Calls found(i) for each start i < count at which text occurs in s, in
// order, until found returns false; s[0, count + n - 1) is read.
template <class Found>
inline void KmpEach(const char* s, size_t count, const char* text, size_t n,
                    const int32_t* border, Found found) {
    size_t k = 0;
    const size_t end = count + n - 1;
    for (size_t pos = 0; pos < end; ++pos) {
        while (k > 0 && s[pos] != text[k]) k = size_t(border[k]);
        if (s[pos] == text[k] && ++k == n) {
            if (!found(pos + 1 - n)) return;
            k = size_t(border[n]);
        }
    }
}

}  // namespace
}  // namespace kvsearch
