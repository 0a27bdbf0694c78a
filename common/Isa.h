#pragma once
// The instruction-set policies: one struct per instruction set, each with the
// same static members, so that a routine that compares many bytes at once is
// written once, as a template over them, and built for each set it runs on.
// TIsaPlain is the portable fallback (built and tested too, with KV_NO_SIMD);
// TIsaAvx2 offers only what the block scan needs.
//
// Everything here has internal linkage, so code built for a wider set in one
// translation unit can never stand in for the narrower build of the same
// function at link time. Only builtins and plain loops: no inline function of
// a library header is instantiated here.
#include <cstddef>
#include <cstdint>

// Which policies this translation unit can build.
#if defined(__SSE2__) && !defined(KV_NO_SIMD)
#define KV_ISA_SSE2 1
#include <emmintrin.h>
#else
#define KV_ISA_SSE2 0
#endif
#if defined(__AVX2__) && !defined(KV_NO_SIMD)
#define KV_ISA_AVX2 1
#include <immintrin.h>
#else
#define KV_ISA_AVX2 0
#endif

// A vector read may run up to ReadSlack - 1 bytes past the data it looks at:
// every buffer read that way (the directory's lines, the feed buffers of the
// loader, the search's copies) keeps ReadSlack readable bytes after its data.
inline constexpr int ReadSlack = 64;

namespace kvisa {
namespace {

// A scan block is as wide as a general register has bits: masks of it take
// one register (on a 32-bit processor, two would spill).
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

// Members of each policy:
//   Byte(c)               a byte to compare with, prepared once
//   Eq(p, c)              bit i of a block mask: p[i] is c
//   Starts<K>(p, at, c)   bit i: p[i + at[j]] is c[j] for each j < K
// and, for the plain and the SSE2 policy, 16 lanes of one byte each:
//   Lanes, EqLanes(p, c)  lane k: p[k] is c (p 16-byte aligned)
//   And, Or, LaneBits     the lanes combined, and as a 16-bit mask
//   Transpose16(rows, t)  t[c][k] = rows[k][c] for a 16 x 16 square
struct TIsaPlain {
    struct Byte {
        Byte() = default;
        explicit Byte(char c) : v(c) {}
        char v;
    };
    static TMask Eq(const char* p, const Byte& c) {
        TMask m = 0;
        for (int i = 0; i < BlockBytes; ++i) m |= TMask(p[i] == c.v) << i;
        return m;
    }
    template <int K>
    static TMask Starts(const char* p, const size_t* at, const Byte* c) {
        TMask m = Eq(p + at[0], c[0]);
        for (int j = 1; j < K; ++j) m &= Eq(p + at[j], c[j]);
        return m;
    }

    using Lanes = uint32_t;
    static Lanes EqLanes(const uint8_t* p, const Byte& c) {
        Lanes m = 0;
        for (int k = 0; k < 16; ++k) m |= Lanes(p[k] == uint8_t(c.v)) << k;
        return m;
    }
    static Lanes And(Lanes a, Lanes b) { return a & b; }
    static Lanes Or(Lanes a, Lanes b) { return a | b; }
    static Lanes NoLanes() { return 0; }
    static unsigned LaneBits(Lanes a) { return a; }
    static void Transpose16(const uint8_t (&rows)[16][16], uint8_t (&t)[16][16]) {
        for (int c = 0; c < 16; ++c)
            for (int k = 0; k < 16; ++k) t[c][k] = rows[k][c];
    }
};

#if KV_ISA_SSE2
struct TIsaSse2 {
    struct Byte {
        Byte() = default;
        explicit Byte(char c) : v(_mm_set1_epi8(c)) {}
        __m128i v;
    };
    static __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
    static TMask Eq(const char* p, const Byte& c) {
        const auto eq = [&](int at) {
            return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(Load(p + at), c.v)));
        };
        if constexpr (BlockBytes == 64)
            return Join(eq(0) | eq(16) << 16, eq(32) | eq(48) << 16);
        else
            return TMask(eq(0) | eq(16) << 16);
    }
    template <int K>
    static TMask Starts(const char* p, const size_t* at, const Byte* c) {
        const auto chunk = [&](int from) {
            __m128i all = _mm_cmpeq_epi8(Load(p + from + at[0]), c[0].v);
            for (int j = 1; j < K; ++j)
                all = _mm_and_si128(all, _mm_cmpeq_epi8(Load(p + from + at[j]), c[j].v));
            return uint32_t(_mm_movemask_epi8(all));
        };
        if constexpr (BlockBytes == 64)
            return Join(chunk(0) | chunk(16) << 16, chunk(32) | chunk(48) << 16);
        else
            return TMask(chunk(0) | chunk(16) << 16);
    }

    using Lanes = __m128i;
    static Lanes EqLanes(const uint8_t* p, const Byte& c) {
        return _mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(p)), c.v);
    }
    static Lanes And(Lanes a, Lanes b) { return _mm_and_si128(a, b); }
    static Lanes Or(Lanes a, Lanes b) { return _mm_or_si128(a, b); }
    static Lanes NoLanes() { return _mm_setzero_si128(); }
    static unsigned LaneBits(Lanes a) { return unsigned(_mm_movemask_epi8(a)); }
    // Four rounds of interleaving, each doubling the run of one column's
    // bytes: 1, 2, 4, 8 and then 16 lines.
    static void Transpose16(const uint8_t (&rows)[16][16], uint8_t (&t)[16][16]) {
        __m128i a[16], b[16];
        for (int i = 0; i < 16; ++i) a[i] = Load(rows[i]);
        for (int j = 0; j < 8; ++j) {
            b[j] = _mm_unpacklo_epi8(a[2 * j], a[2 * j + 1]);      // columns 0-7
            b[8 + j] = _mm_unpackhi_epi8(a[2 * j], a[2 * j + 1]);  // columns 8-15
        }
        for (int h = 0; h < 2; ++h)
            for (int k = 0; k < 4; ++k) {
                a[h * 8 + k] = _mm_unpacklo_epi16(b[h * 8 + 2 * k], b[h * 8 + 2 * k + 1]);
                a[h * 8 + 4 + k] = _mm_unpackhi_epi16(b[h * 8 + 2 * k], b[h * 8 + 2 * k + 1]);
            }
        // a[4 g + k]: columns 4g..4g+3 of lines 4k..4k+3.
        for (int g = 0; g < 4; ++g)
            for (int m = 0; m < 2; ++m) {
                b[g * 4 + 2 * m] = _mm_unpacklo_epi32(a[g * 4 + 2 * m], a[g * 4 + 2 * m + 1]);
                b[g * 4 + 2 * m + 1] = _mm_unpackhi_epi32(a[g * 4 + 2 * m], a[g * 4 + 2 * m + 1]);
            }
        // b[4 g + 2 m + q]: columns 4g+2q, 4g+2q+1 of lines 8m..8m+7.
        for (int g = 0; g < 4; ++g)
            for (int q = 0; q < 2; ++q) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(t[4 * g + 2 * q]),
                                 _mm_unpacklo_epi64(b[g * 4 + q], b[g * 4 + 2 + q]));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(t[4 * g + 2 * q + 1]),
                                 _mm_unpackhi_epi64(b[g * 4 + q], b[g * 4 + 2 + q]));
            }
    }
};
#endif

#if KV_ISA_AVX2
struct TIsaAvx2 {
    struct Byte {
        Byte() = default;
        explicit Byte(char c) : v(_mm256_set1_epi8(c)) {}
        __m256i v;
    };
    static __m256i Load(const char* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static TMask Eq(const char* p, const Byte& c) {
        const auto eq = [&](int at) {
            return uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(Load(p + at), c.v)));
        };
        if constexpr (BlockBytes == 64)
            return Join(eq(0), eq(32));
        else
            return TMask(eq(0));
    }
    template <int K>
    static TMask Starts(const char* p, const size_t* at, const Byte* c) {
        const auto chunk = [&](int from) {
            __m256i all = _mm256_cmpeq_epi8(Load(p + from + at[0]), c[0].v);
            for (int j = 1; j < K; ++j)
                all = _mm256_and_si256(all, _mm256_cmpeq_epi8(Load(p + from + at[j]), c[j].v));
            return uint32_t(_mm256_movemask_epi8(all));
        };
        if constexpr (BlockBytes == 64)
            return Join(chunk(0), chunk(32));
        else
            return TMask(chunk(0));
    }
};
#endif

// The policy of the ordinary code of this build: SSE2 where the build has it
// (every x86-64 processor, and the exe is built for it), else the plain one.
#if KV_ISA_SSE2
using TIsaBuild = TIsaSse2;
#else
using TIsaBuild = TIsaPlain;
#endif

// Bit i: p[i] is c, for i = 0..63, whatever the width of a block.
template <class Isa>
uint64_t Eq64(const char* p, const typename Isa::Byte& c) {
    if constexpr (BlockBytes == 64)
        return Isa::Eq(p, c);
    else
        return uint64_t(Isa::Eq(p, c)) | uint64_t(Isa::Eq(p + 32, c)) << 32;
}

}  // namespace
}  // namespace kvisa
