/*
 * Computes the gradient button's colours and positions from plain arguments; the only outside
 * state it touches is the x87 control word. GradientColor splits a colour into bytes,
 * GradientChannel interpolates each one under an X87ExtendedScope, and RoundHalfEven turns the
 * product into an integer. Caption and glyph placement and the accelerator test use integers and
 * bytes, so they need no scope.
 */
#include "DravoltMath.h"

#include <cmath>

#if !(defined(__i386__) || defined(__x86_64__))
#error "the gradient needs the x87 extended format of long double"
#endif

namespace dravolt {

uint16_t X87ControlWord() {
    uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw) : : "memory");
    return cw;
}

void SetX87ControlWord(uint16_t cw) {
    __asm__ volatile("fldcw %0" : : "m"(cw) : "memory");
}

namespace {
constexpr uint16_t kPrecisionMask = 0x0300;
constexpr uint16_t kPrecision64 = 0x0300;
constexpr uint16_t kRoundingMask = 0x0C00;
}  // namespace

X87ExtendedScope::X87ExtendedScope() : saved_(X87ControlWord()) {
    // Clearing both fields already selects rounding to nearest, which is 0; the exception masks
    // and other bits stay as saved_ has them.
    uint16_t want = static_cast<uint16_t>((saved_ & ~(kPrecisionMask | kRoundingMask)) | kPrecision64);
    if (want != saved_) SetX87ControlWord(want);
}

X87ExtendedScope::~X87ExtendedScope() {
    if (X87ControlWord() != saved_) SetX87ControlWord(saved_);
}

// Negative input works too, because floorl goes down rather than toward zero: -2.5 gives f = -3
// and frac = 0.5, and the odd -3 steps up to -2.
int64_t RoundHalfEven(long double v) {
    long double f = floorl(v);
    long double frac = v - f;  // exact: f and v share the exponent range
    auto n = static_cast<int64_t>(f);
    if (frac > 0.5L) return n + 1;
    if (frac < 0.5L) return n;
    return (n % 2 == 0) ? n : n + 1;
}

uint8_t GradientChannel(int s, int e, int D, int i) {
    if (D < 1) return static_cast<uint8_t>(s);
    X87ExtendedScope scope;
    // Volatile operands keep the arithmetic after the control word is set
    // and each intermediate result rounded to the 64-bit mantissa.
    volatile long double diff = static_cast<long double>(e > s ? e - s : s - e);
    volatile long double d = D;
    volatile long double step = i;
    volatile long double quotient = diff / d;
    volatile long double product = quotient * step;
    // diff is never negative, so ties round alike on rising and falling channels: 255 to 0 over 30
    // steps gives 8.5 at step 1, rounded to 8, hence 247. With i outside 0..D, v can leave the
    // byte range and wrap in the cast.
    int64_t r = RoundHalfEven(product);
    int v = e > s ? s + static_cast<int>(r) : s - static_cast<int>(r);
    return static_cast<uint8_t>(v);
}

uint32_t GradientColor(uint32_t lightRGB, uint32_t shadowRGB, int D, int i) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        int s = (lightRGB >> shift) & 0xFF;
        int e = (shadowRGB >> shift) & 0xFF;
        out |= static_cast<uint32_t>(GradientChannel(s, e, D, i)) << shift;
    }
    return out;
}

int DropDownReserve(bool markDropDown, bool hasMenu) { return markDropDown && hasMenu ? 4 : 0; }

FaceOrigins ComputeFaceOrigins(const FaceMetrics& m) {
    // Each halving truncates toward zero on its own term, as C++ division does.
    const int W2 = m.W / 2, H2 = m.H / 2, TW2 = m.TW / 2, TH2 = m.TH / 2;
    const int GW2 = m.GW / 2, GH2 = m.GH / 2;
    // Used by the two stacked layouts. With H 40, GH 16, TH 13 and S 2 it is 33, so blGlyphTop
    // puts the glyph at 20 - 16 = 4 and the caption at 4 + 16 + 2 = 22.
    const int StackH = m.GH + m.TH + 2 + m.S;
    FaceOrigins o;
    switch (m.Layout) {
    case blGlyphTop:
        o.TX = W2 - TW2 - m.M;
        o.TY = H2 - StackH / 2 + m.GH + m.S;
        o.GX = W2 - GW2;
        o.GY = H2 - StackH / 2;
        break;
    case blGlyphBottom:
        o.TX = W2 - TW2 - m.M;
        o.TY = H2 - StackH / 2;
        o.GX = W2 - GW2;
        o.GY = o.TY + m.TH + m.S;
        break;
    case blGlyphLeft:
        // The bitmap's width picks the case, while GW only feeds the offsets. Without a glyph the
        // caption sits S short of the right edge.
        o.TX = m.GlyphBitmapWidth > 0 ? W2 - TW2 + GW2 + m.S : m.W - m.TW - m.S;
        o.TY = H2 - TH2;
        o.GX = o.TX - m.S - m.GW;
        o.GY = H2 - GH2;
        break;
    case blGlyphRight:
    default:
        o.TX = m.GlyphBitmapWidth > 0 ? W2 - TW2 - m.S - GW2 : m.S;
        o.TY = H2 - TH2;
        o.GX = W2 + TW2 + m.S - GW2;
        o.GY = H2 - GH2;
        break;
    }
    return o;
}

std::optional<unsigned char> AccelCharOf(std::string_view caption) {
    std::optional<unsigned char> mark;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (i + 1 >= caption.size()) break;  // a trailing ampersand marks nothing
        // A later mark replaces an earlier one: "&A&B" yields B.
        if (caption[i + 1] != '&') mark = static_cast<unsigned char>(caption[i + 1]);
        ++i;  // skip the marked character or the second ampersand
    }
    return mark;
}

namespace {
unsigned char FoldLatin(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }
}  // namespace

bool IsAccelFor(std::string_view caption, unsigned char K) {
    auto mark = AccelCharOf(caption);
    return mark && FoldLatin(*mark) == FoldLatin(K);
}

}  // namespace dravolt
