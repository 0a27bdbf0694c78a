#pragma once
// The block scan itself, included by each translation unit that builds it
// for one instruction set (Scan.cpp, ScanAvx2.cpp), as a template over the
// policies of common/Isa.h. Everything here has internal linkage, so code
// built for a wider set can never stand in for the narrower build of the
// same function at link time. Only builtins and plain loops: no inline
// function of a library header is instantiated here.
#include <cstddef>
#include <cstdint>

#include "../common/Isa.h"
#include "Kmp.h"
#include "Scan.h"

namespace kvscan {
namespace {

using kvisa::BlockBytes;
using kvisa::Ctz;
using kvisa::Ones;
using kvisa::TMask;
using kvsearch::KmpEach;

// Keeps the candidate starts in m (below count) whose inner bytes 1..n-2
// match too (the block filter has already compared bytes 0 and n-1, and two
// of the inner ones). With oneEach, a start that matches drops the later ones of its piece
// (up to the next CR in C): one is enough to report the piece. Past a budget
// of compared bytes the block's starts come from KMP instead, so that no
// block costs more than a few times the bytes it covers.
inline TMask VerifyInner(const char* b, TMask m, TMask C, size_t count, const TScanJob& job,
                         bool oneEach) {
    const char* const text = job.Text;
    const size_t n = job.TextSize;
    const TMask candidates = m;
    TMask keep = m;
    size_t budget = 4 * BlockBytes;
    for (; m; m &= m - 1) {
        const unsigned bit = Ctz(m);
        const char* at = b + bit;
        size_t i = 1;
        while (i + 1 < n && at[i] == text[i]) ++i;
        if (i + 1 < n) {
            keep &= ~(m & (0 - m));
        } else if (oneEach) {
            const TMask past = ~((TMask(2) << bit) - 1);  // the starts after this one
            const TMask after = C & past;                 // and the CRs
            m &= ~(past & (after ? (after & (0 - after)) - 1 : ~TMask(0)));
        }
        if (budget <= i) {
            TMask found = 0;
            KmpEach(b, count, text, n, job.Borders, [&](size_t start) {
                found |= TMask(1) << start;
                return true;
            });
            return found & candidates;
        }
        budget -= i;
    }
    return keep;
}

// One pass over the block in order. Per block: C marks the CRs, M the
// starts of the text. A piece holds the text when a start lies between its
// CR and the one before: adding M to (M | ~C) carries from each start
// through the bytes that are no CR and sets the bit of the next CR, and only
// there (a CR adds no bit of its own and so stops the carry). The carry out
// of a block goes on into the next, as the piece does.
template <class Isa, int K, bool Checked, bool Verified>
size_t ScanBlocks(const TScanJob& job) {
    const size_t n = job.TextSize, size = job.Size;
    if (n == 0 || n > size) return 0;
    const size_t starts = size - n + 1;  // offsets where the text may begin
    const char* const text = job.Text;
    const typename Isa::Byte cr('\r');
    // The first, the last, the next-to-last byte and, for the third, the
    // first that differs from the first byte (a text like AAAAB...AAA must
    // not make every A of a line a candidate).
    size_t differs = 1;
    while (K > 3 && differs + 3 < n && text[differs] == text[0]) ++differs;
    if (K > 3 && text[differs] == text[0]) differs = 1;
    const size_t at[4] = {0, n - 1, K > 2 ? differs : 0, K > 3 ? n - 2 : 0};
    const typename Isa::Byte bytes[4] = {typename Isa::Byte(text[at[0]]),
                                         typename Isa::Byte(text[at[1]]),
                                         typename Isa::Byte(text[at[2]]),
                                         typename Isa::Byte(text[at[3]])};
    const uint32_t* const slotOf = job.SlotOf;
    const uint8_t* const bits = job.Bits;
    const uint8_t need = job.Need;
    int32_t* const out = job.Out;
    size_t k = 0;
    TMask carry = 0;
    int32_t pieceBase = 0;  // CRs before the block
    for (size_t base = 0; base < size; base += BlockBytes) {
        const char* const b = job.Data + base;
        const TMask C = Isa::Eq(b, cr);
        TMask M = 0;
        if (base < starts) {
            M = Isa::template Starts<K>(b, at, bytes);
            const size_t count = starts - base < size_t(BlockBytes) ? starts - base : size_t(BlockBytes);
            if (count < size_t(BlockBytes)) M &= (TMask(1) << count) - 1;
            if (K == 4 && n > 4 && M) M = VerifyInner(b, M, C, count, job, !Verified);
            if constexpr (Verified) {
                for (TMask m = M; m; m &= m - 1) {
                    const unsigned bit = Ctz(m);
                    const int32_t piece = pieceBase + Ones(C & ((TMask(1) << bit) - 1));
                    if (!job.Place->Counts(b + bit, piece)) M &= ~(m & (0 - m));
                }
            }
        }
        const TMask a = M | ~C;
        const TMask s1 = a + M;
        const TMask s2 = s1 + carry;
        carry = TMask(s1 < a) | TMask(s2 < s1);
        for (TMask H = s2 & C; H; H &= H - 1) {
            const unsigned bit = Ctz(H);
            const int32_t piece = pieceBase + Ones(C & ((TMask(1) << bit) - 1));
            const uint32_t slot = slotOf[piece];
            out[k] = int32_t(slot);
            bool keep = (bits[piece] & need) == need;
            if constexpr (Checked) keep = keep && job.Piece->Keeps(piece);
            k += keep;
        }
        pieceBase += Ones(C);
    }
    return k;
}

template <class Isa, int K>
size_t ScanK(const TScanJob& job) {
    if (job.Place)
        return job.Piece ? ScanBlocks<Isa, K, true, true>(job)
                         : ScanBlocks<Isa, K, false, true>(job);
    return job.Piece ? ScanBlocks<Isa, K, true, false>(job) : ScanBlocks<Isa, K, false, false>(job);
}

template <class Isa>
size_t Scan(const TScanJob& job) {
    switch (job.TextSize) {
    case 1: return ScanK<Isa, 1>(job);
    case 2: return ScanK<Isa, 2>(job);
    case 3: return ScanK<Isa, 3>(job);
    default: return ScanK<Isa, 4>(job);
    }
}

}  // namespace
}  // namespace kvscan
