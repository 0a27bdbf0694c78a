#pragma once
// The arithmetic of the skinned control set, kept free of Win32 so that it
// is built and tested on the host as well: the gradient colour of one row or
// column, the caption and glyph origins of the gradient button, and the
// accelerator rule of its caption.
#include <cstdint>
#include <optional>
#include <string_view>

// Place of the glyph relative to the caption; stored as one byte.
enum TButtonLayout : uint8_t { blGlyphLeft = 0, blGlyphRight = 1, blGlyphTop = 2, blGlyphBottom = 3 };

namespace dravolt {

// The x87 control word: precision control in bits 8-9 (3 = 64-bit mantissa),
// rounding control in bits 10-11 (0 = to nearest, ties to even).
uint16_t X87ControlWord();
void SetX87ControlWord(uint16_t cw);

// For its lifetime the FPU computes with a 64-bit mantissa and rounds to
// nearest, whatever the caller (or a DLL it called) left in the control word;
// the caller's control word comes back on destruction. Exceptions stay masked
// as they were.
class X87ExtendedScope {
public:
    X87ExtendedScope();
    ~X87ExtendedScope();
    X87ExtendedScope(const X87ExtendedScope&) = delete;
    X87ExtendedScope& operator=(const X87ExtendedScope&) = delete;

private:
    uint16_t saved_;
};

// The integer nearest to v, an exact half going to the even integer; exact
// for every long double whose magnitude fits an int64.
int64_t RoundHalfEven(long double v);

// One channel of step i of a gradient of D steps from s to e (0..255 each):
// s + round(((e - s) / D) * i) when e > s, else s - round(((s - e) / D) * i),
// in extended precision. D below 1 yields s.
uint8_t GradientChannel(int s, int e, int D, int i);

// The colour of step i, channel by channel; colours are 0x00BBGGRR.
uint32_t GradientColor(uint32_t lightRGB, uint32_t shadowRGB, int D, int i);

// 4 when a drop-down mark is wanted and a menu is there, else 0.
int DropDownReserve(bool markDropDown, bool hasMenu);

struct FaceMetrics {
    int W = 0, H = 0;        // button size
    int S = 0;               // Spacing
    int GW = 0;              // GlyphWidth as captured
    int GH = 0;              // height of the glyph bitmap
    int GlyphBitmapWidth = 0;
    int TW = 0, TH = 0;      // measured caption extent
    int M = 0;               // drop-down reserve
    TButtonLayout Layout = blGlyphTop;
};

struct FaceOrigins {
    int TX = 0, TY = 0;      // caption
    int GX = 0, GY = 0;      // glyph
    bool operator==(const FaceOrigins&) const = default;
};

FaceOrigins ComputeFaceOrigins(const FaceMetrics& m);

// The accelerator character of a caption: the byte after the last single
// ampersand; "&&" is a literal ampersand and marks nothing.
std::optional<unsigned char> AccelCharOf(std::string_view caption);

// Whether typed character K (a Windows-1251 byte) is the caption's
// accelerator; only the Latin letters A-Z are compared without case.
bool IsAccelFor(std::string_view caption, unsigned char K);

}  // namespace dravolt
