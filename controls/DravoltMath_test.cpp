#include "DravoltMath.h"

#include <gtest/gtest.h>

#include <vector>

using namespace dravolt;

namespace {

uint32_t Grey(int v) { return static_cast<uint32_t>(v) * 0x010101u; }

TEST(GradientTest, WhiteToBlackOver25RowsGivesTheListedGreys) {
    const int expected[25] = {255, 245, 235, 224, 214, 204, 194, 184, 173, 163, 153, 143, 133,
                              122, 112, 102, 92,  82,  71,  61,  51,  41,  31,  20,  10};
    for (int y = 0; y < 25; ++y)
        EXPECT_EQ(GradientColor(Grey(255), Grey(0), 25, y), Grey(expected[y])) << "row " << y;
    // Step D itself would be the shadow colour exactly.
    EXPECT_EQ(GradientColor(Grey(255), Grey(0), 25, 25), Grey(0));
}

TEST(GradientTest, ExactHalvesRoundToEven) {
    // Red falls and blue rises by 25.5 a row; green stays 0.
    const uint32_t light = 0x000000FF, shadow = 0x00FF0000;
    struct Row { int r, g, b; };
    const Row rows[10] = {{255, 0, 0},   {229, 0, 26},  {204, 0, 51},  {179, 0, 76},  {153, 0, 102},
                          {127, 0, 128}, {102, 0, 153}, {77, 0, 178},  {51, 0, 204},  {25, 0, 230}};
    for (int y = 0; y < 10; ++y) {
        uint32_t c = GradientColor(light, shadow, 10, y);
        EXPECT_EQ(c & 0xFF, static_cast<uint32_t>(rows[y].r)) << "row " << y;
        EXPECT_EQ((c >> 8) & 0xFF, static_cast<uint32_t>(rows[y].g)) << "row " << y;
        EXPECT_EQ((c >> 16) & 0xFF, static_cast<uint32_t>(rows[y].b)) << "row " << y;
    }
}

struct ChannelCase {
    int s, e, D, i, expected;
};

class GradientChannelTest : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(GradientChannelTest, Channel) {
    const auto& c = GetParam();
    EXPECT_EQ(GradientChannel(c.s, c.e, c.D, c.i), c.expected)
        << c.s << "->" << c.e << " D=" << c.D << " i=" << c.i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GradientChannelTest,
    ::testing::Values(
        // Columns of a 30-wide white-to-black face: 8.5 rounds to 8, 25.5 to 26.
        ChannelCase{255, 0, 30, 1, 247}, ChannelCase{255, 0, 30, 3, 229},
        // D = 14: the product is exactly 14.5 in extended precision (double: 115).
        ChannelCase{100, 129, 14, 7, 114},
        // D = 14: the product lies just below 29.5 (double: 130).
        ChannelCase{100, 159, 14, 7, 129},
        // Equal colours give a plain face.
        ChannelCase{77, 77, 25, 13, 77},
        // First step is the light colour, falling and rising.
        ChannelCase{0, 255, 25, 0, 0}, ChannelCase{255, 0, 7, 0, 255},
        // The full difference is reached at step D, never passed.
        ChannelCase{3, 250, 9, 9, 250}, ChannelCase{250, 3, 9, 9, 3},
        // No steps at all: no division by zero, the light colour.
        ChannelCase{40, 200, 0, 0, 40}));

TEST(GradientTest, PrecisionAndRoundingOfTheCallerDoNotLeakIn) {
    const uint16_t original = X87ControlWord();
    // 53-bit precision (PC = 2) and rounding toward +infinity (RC = 2).
    const uint16_t hostile = static_cast<uint16_t>((original & ~0x0F00) | 0x0200 | 0x0800);
    SetX87ControlWord(hostile);
    const int a = GradientChannel(100, 129, 14, 7);
    const int b = GradientChannel(100, 159, 14, 7);
    const int c = GradientChannel(255, 0, 30, 1);
    const uint16_t after = X87ControlWord();
    SetX87ControlWord(original);
    EXPECT_EQ(a, 114);
    EXPECT_EQ(b, 129);
    EXPECT_EQ(c, 247);
    EXPECT_EQ(after, hostile) << "the caller's control word must come back";
}

TEST(RoundHalfEvenTest, Table) {
    struct C { long double v; int64_t r; };
    const C cases[] = {{14.5L, 14}, {15.5L, 16}, {0.5L, 0}, {1.5L, 2}, {2.4999L, 2},
                       {2.5001L, 3}, {-0.5L, 0}, {-1.5L, -2}, {-2.5L, -2}, {7.0L, 7}};
    for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.v), c.r) << static_cast<double>(c.v);
}

struct LayoutCase {
    const char* name;
    FaceMetrics m;
    FaceOrigins expected;
};

FaceMetrics Example(TButtonLayout layout, int glyph = 16, int M = 0) {
    FaceMetrics m;
    m.W = 75; m.H = 40; m.TW = 30; m.TH = 13; m.S = 2;
    m.GW = glyph; m.GH = glyph; m.GlyphBitmapWidth = glyph;
    m.M = M; m.Layout = layout;
    return m;
}

FaceMetrics MainWindowButton() {
    FaceMetrics m;
    m.W = 25; m.H = 25; m.TW = 11; m.TH = 19; m.S = 1; m.Layout = blGlyphTop;
    return m;
}

class FaceLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(FaceLayoutTest, Origins) {
    const auto& c = GetParam();
    FaceOrigins o = ComputeFaceOrigins(c.m);
    EXPECT_EQ(o.TX, c.expected.TX) << c.name;
    EXPECT_EQ(o.TY, c.expected.TY) << c.name;
    EXPECT_EQ(o.GX, c.expected.GX) << c.name;
    EXPECT_EQ(o.GY, c.expected.GY) << c.name;
}

FaceMetrics Odd(TButtonLayout layout) {
    // Odd sizes and a caption wider than the button: halvings truncate term by term.
    FaceMetrics m;
    m.W = 7; m.H = 9; m.TW = 13; m.TH = 5; m.S = 0; m.GW = 3; m.GH = 3; m.GlyphBitmapWidth = 3;
    m.Layout = layout;
    return m;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, FaceLayoutTest,
    ::testing::Values(
        LayoutCase{"top", Example(blGlyphTop), {22, 22, 29, 4}},
        LayoutCase{"bottom", Example(blGlyphBottom), {22, 4, 29, 19}},
        LayoutCase{"left", Example(blGlyphLeft), {32, 14, 14, 12}},
        LayoutCase{"right", Example(blGlyphRight), {12, 14, 46, 12}},
        LayoutCase{"left, no glyph", Example(blGlyphLeft, 0), {43, 14, 41, 20}},
        LayoutCase{"right, no glyph", Example(blGlyphRight, 0), {2, 14, 54, 20}},
        LayoutCase{"top, drop-down", Example(blGlyphTop, 16, 4), {18, 22, 29, 4}},
        LayoutCase{"bottom, drop-down", Example(blGlyphBottom, 16, 4), {18, 4, 29, 19}},
        LayoutCase{"main window caption", MainWindowButton(), {7, 2, 12, 1}},
        // StackH = 3+5+2+0 = 10; TX = 3 - 6 = -3 (caption wider than the button).
        LayoutCase{"odd top", Odd(blGlyphTop), {-3, 2, 2, -1}},
        // TX = 3 - 6 - 0 - 1 = -4; GX = 3 + 6 + 0 - 1 = 8.
        LayoutCase{"odd right", Odd(blGlyphRight), {-4, 2, 8, 3}}));

TEST(FaceLayoutTest, GlyphLeftUsesBitmapWidthForTheRowButGlyphWidthForTheOffset) {
    // GlyphWidth captured as 0 while the bitmap has pixels: the "with glyph" row
    // still applies, with GW 0 in its terms.
    FaceMetrics m = Example(blGlyphLeft);
    m.GW = 0;
    FaceOrigins o = ComputeFaceOrigins(m);
    EXPECT_EQ(o.TX, 37 - 15 + 0 + 2);
    EXPECT_EQ(o.GX, o.TX - 2);
}

TEST(DropDownReserveTest, OnlyWithMarkAndMenu) {
    EXPECT_EQ(DropDownReserve(true, true), 4);
    EXPECT_EQ(DropDownReserve(true, false), 0);
    EXPECT_EQ(DropDownReserve(false, true), 0);
    EXPECT_EQ(DropDownReserve(false, false), 0);
}

TEST(AcceleratorTest, CharacterOfCaption) {
    struct C { const char* caption; int mark; };  // -1: none
    const C cases[] = {
        {"&Save", 'S'},    {"Sa&ve", 'v'},       {"&&Save", -1},  {"A&&B", -1},
        {"&A&B", 'B'},     {"&A&&B", 'A'},       {"&&&S", 'S'},   {"Save&", -1},
        {"_", -1},         {"X", -1},            {"", -1},        {"&", -1},
        {"\xD1&\xCF", 0xCF},  // Cyrillic marks too, byte for byte
    };
    for (const auto& c : cases) {
        auto m = AccelCharOf(c.caption);
        if (c.mark < 0)
            EXPECT_FALSE(m.has_value()) << c.caption;
        else {
            ASSERT_TRUE(m.has_value()) << c.caption;
            EXPECT_EQ(*m, c.mark) << c.caption;
        }
    }
}

TEST(AcceleratorTest, LatinLettersMatchInEitherCaseOthersExactly) {
    struct C { const char* caption; unsigned char key; bool match; };
    const C cases[] = {
        {"&Save", 's', true},   {"&Save", 'S', true},   {"&save", 'S', true},
        {"&Save", 'a', false},  {"&&Save", 'S', false}, {"&&Save", '&', false},
        {"Op&en", 'E', true},   {"&1", '1', true},      {"&[", '{', false},
        // Cyrillic: only the same byte (no folding of \xF1 to \xD1).
        {"&\xD1", 0xD1, true},  {"&\xD1", 0xF1, false},
        {"_", '_', false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsAccelFor(c.caption, c.key), c.match) << c.caption << " key " << int(c.key);
}

}  // namespace
