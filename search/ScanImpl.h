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
#include "Scan.h"

namespace kvscan {
namespace {

using kvisa::BlockBytes;
using kvisa::Ctz;
using kvisa::Ones;
using kvisa::TMask;

// Keeps the candidate starts in m whose inner bytes 2..n-3 match too (the
// block filter has already compared bytes 0, 1, n-2 and n-1).
inline TMask VerifyInner(const char* b, TMask m, const char* text, size_t n) {
    TMask keep = m;
    for (; m; m &= m - 1) {
        const char* at = b + Ctz(m);
        for (size_t i = 2; i + 2 < n; ++i)
            if (at[i] != text[i]) {
                keep &= ~(m & (0 - m));
                break;
            }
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
    const size_t at[4] = {0, n - 1, K > 2 ? 1 : 0, K > 3 ? n - 2 : 0};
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
            if (starts - base < size_t(BlockBytes)) M &= (TMask(1) << (starts - base)) - 1;
            if (K == 4 && n > 4 && M) M = VerifyInner(b, M, text, n);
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
