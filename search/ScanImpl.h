#pragma once
// The block scan itself, included by each translation unit that builds it
// for one instruction set. Everything here has internal linkage, so code
// built for a wider set can never stand in for the narrower build of the
// same function at link time. Only builtins and plain loops: no inline
// function of a library header is instantiated here.
#include <cstddef>
#include <cstdint>

#include "Scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace kvscan {
namespace {

// A block is as wide as a general register has bits: masks of it take one
// register (on a 32-bit processor, two would spill).
#if defined(__x86_64__) || defined(__aarch64__)
using TMask = uint64_t;
#else
using TMask = uint32_t;
#endif
constexpr int BlockBytes = int(sizeof(TMask) * 8);

inline unsigned Ctz(TMask x) {
    return sizeof(TMask) == 8 ? unsigned(__builtin_ctzll(x)) : unsigned(__builtin_ctz(uint32_t(x)));
}
inline int32_t Ones(TMask x) {
    return sizeof(TMask) == 8 ? int32_t(__builtin_popcountll(x))
                              : int32_t(__builtin_popcount(uint32_t(x)));
}

// Two 32-bit masks as one block mask (the high one is dropped where a block
// has only 32 bytes).
inline TMask Join(uint32_t lo, uint32_t hi) { return TMask(lo | uint64_t(hi) << 32); }

// Bit i of an Eq mask: byte p[i] is c, for i = 0..BlockBytes-1.
struct TIsaPlain {
    struct Byte {
        explicit Byte(char c) : v(c) {}
        char v;
    };
    static TMask Eq(const char* p, const Byte& c) {
        TMask m = 0;
        for (int i = 0; i < BlockBytes; ++i) m |= TMask(p[i] == c.v) << i;
        return m;
    }
    // Bit i: p[i + at[j]] is c[j] for each j < K.
    template <int K>
    static TMask Starts(const char* p, const size_t* at, const Byte* c) {
        TMask m = Eq(p + at[0], c[0]);
        for (int j = 1; j < K; ++j) m &= Eq(p + at[j], c[j]);
        return m;
    }
};

#if defined(__SSE2__)
struct TIsaSse2 {
    struct Byte {
        explicit Byte(char c) : v(_mm_set1_epi8(c)) {}
        __m128i v;
    };
    static TMask Eq(const char* p, const Byte& c) {
        const auto eq = [&](int at) {
            return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)), c.v)));
        };
        if constexpr (BlockBytes == 64)
            return Join(eq(0) | eq(16) << 16, eq(32) | eq(48) << 16);
        else
            return TMask(eq(0) | eq(16) << 16);
    }
    template <int K>
    static TMask Starts(const char* p, const size_t* at, const Byte* c) {
        const auto chunk = [&](int from) {
            __m128i all = _mm_cmpeq_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from + at[0])), c[0].v);
            for (int j = 1; j < K; ++j)
                all = _mm_and_si128(all, _mm_cmpeq_epi8(_mm_loadu_si128(
                    reinterpret_cast<const __m128i*>(p + from + at[j])), c[j].v));
            return uint32_t(_mm_movemask_epi8(all));
        };
        if constexpr (BlockBytes == 64)
            return Join(chunk(0) | chunk(16) << 16, chunk(32) | chunk(48) << 16);
        else
            return TMask(chunk(0) | chunk(16) << 16);
    }
};
#endif

#if defined(__AVX2__)
struct TIsaAvx2 {
    struct Byte {
        explicit Byte(char c) : v(_mm256_set1_epi8(c)) {}
        __m256i v;
    };
    static TMask Eq(const char* p, const Byte& c) {
        const auto eq = [&](int at) {
            return uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at)), c.v)));
        };
        if constexpr (BlockBytes == 64)
            return Join(eq(0), eq(32));
        else
            return TMask(eq(0));
    }
    template <int K>
    static TMask Starts(const char* p, const size_t* at, const Byte* c) {
        const auto chunk = [&](int from) {
            __m256i all = _mm256_cmpeq_epi8(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + from + at[0])), c[0].v);
            for (int j = 1; j < K; ++j)
                all = _mm256_and_si256(all, _mm256_cmpeq_epi8(_mm256_loadu_si256(
                    reinterpret_cast<const __m256i*>(p + from + at[j])), c[j].v));
            return uint32_t(_mm256_movemask_epi8(all));
        };
        if constexpr (BlockBytes == 64)
            return Join(chunk(0), chunk(32));
        else
            return TMask(chunk(0));
    }
};
#endif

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
                    if (!job.Verify(job.Context, b + bit, piece)) M &= ~(m & (0 - m));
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
            if constexpr (Checked) keep = keep && job.Check(job.Context, piece);
            k += keep;
        }
        pieceBase += Ones(C);
    }
    return k;
}

template <class Isa, int K>
size_t ScanK(const TScanJob& job) {
    if (job.Verify)
        return job.Check ? ScanBlocks<Isa, K, true, true>(job)
                         : ScanBlocks<Isa, K, false, true>(job);
    return job.Check ? ScanBlocks<Isa, K, true, false>(job) : ScanBlocks<Isa, K, false, false>(job);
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
