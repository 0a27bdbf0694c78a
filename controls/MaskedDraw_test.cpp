// Masked drawing on real device contexts; pixels are read back from the
// destination pictures' own bits.
#include "MaskedDraw.h"


#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// TColor holds its bytes as 0x00BBGGRR, so red sits in the lowest byte.
constexpr TColor kMagenta = 0xFF00FF;
constexpr TColor kGreen = 0x00FF00;
constexpr TColor kRed = 0x0000FF;
constexpr TColor kBlue = 0xFF0000;

// A picture from rows of characters, each one colour of `palette`.
std::unique_ptr<TBitmap> Picture(const std::vector<std::string>& rows, TPixelFormat format = pf24bit) {
    auto b = std::make_unique<TBitmap>();
    // A monochrome picture is first drawn in 24 bits and converted at the end, so SetPixel works
    // on full colours and the reduction happens once.
    b->SetPixelFormat(format == pf1bit ? pf24bit : format);
    // The first row sets the width, so there must be at least one row and the others must be at
    // least as long.
    b->SetSize(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < b->Height(); ++y)
        for (int x = 0; x < b->Width(); ++x) {
            TColor c = clBlack;
            switch (rows[y][x]) {
            case 'm': c = kMagenta; break;
            case 'g': c = kGreen; break;
            case 'r': c = kRed; break;
            case 'b': c = kBlue; break;
            case 'w': c = clWhite; break;
            case 'k': c = clBlack; break;
            // The button face is resolved from the system when the picture is made. Rows has no
            // letter for it and shows '?' unless it equals one of the six named colours.
            case 'f': c = ColorToRGB(clBtnFace); break;
            }
            b->Canvas()->SetPixel(x, y, c);
        }
    if (format == pf1bit) b->SetPixelFormat(pf1bit);
    return b;
}

std::unique_ptr<TBitmap> Filled(int w, int h, TColor c) {
    auto b = std::make_unique<TBitmap>();
    b->SetSize(w, h);
    b->Canvas()->Brush()->SetColor(c);
    b->Canvas()->FillRect(Rect(0, 0, w, h));
    return b;
}

// The picture as rows of the same letters (unknown colours as '?').
std::vector<std::string> Rows(const TBitmap& b) {
    std::vector<std::string> out;
    for (int y = 0; y < b.Height(); ++y) {
        std::string row;
        for (int x = 0; x < b.Width(); ++x) {
            TColor c = b.PixelColor(x, y);
            char ch = '?';
            if (c == kMagenta) ch = 'm';
            else if (c == kGreen) ch = 'g';
            else if (c == kRed) ch = 'r';
            else if (c == kBlue) ch = 'b';
            else if (c == clWhite) ch = 'w';
            else if (c == clBlack) ch = 'k';
            row += ch;
        }
        out.push_back(row);
    }
    return out;
}

using Lines = std::vector<std::string>;

TEST(PaletteRGBOfTest, SetsThePaletteBitOnTheResolvedColour) {
    EXPECT_EQ(PaletteRGBOf(0x00123456), 0x02123456u);
    EXPECT_EQ(PaletteRGBOf(clBtnFace), static_cast<COLORREF>(GetSysColor(COLOR_BTNFACE)) | 0x02000000u);
    EXPECT_EQ(PaletteRGBOf(0x02FF00FF), 0x02FF00FFu);
}

// The 3 x 3 picture lands at (1, 1), so the white margin of one pixel would show anything drawn
// outside the rectangle. The row "mrm" becomes "wwrww": both magenta pixels leave the white below
// them standing.
TEST(MaskedStretchBltTest, LeavesOutTheTransparentColourOnPlainContexts) {
    auto src = Picture({"mrm", "rbr", "mmg"});
    auto dst = Filled(5, 5, clWhite);
    MaskedStretchBlt(dst->Canvas()->Handle(), 1, 1, 3, 3, src->Canvas()->Handle(), 0, 0, 3, 3, nullptr, kMagenta);
    EXPECT_EQ(Rows(*dst), (Lines{"wwwww", "wwrww", "wrbrw", "wwwgw", "wwwww"}));
}

TEST(MaskedStretchBltTest, MaskIsBuiltAtSourceResolutionAndStretchedWithThePicture) {
    // Each source pixel becomes a 2 x 2 block; transparency follows the blocks.
    auto src = Picture({"mr", "bm"});
    auto dst = Filled(4, 4, kGreen);
    MaskedStretchBlt(dst->Canvas()->Handle(), 0, 0, 4, 4, src->Canvas()->Handle(), 0, 0, 2, 2, nullptr, kMagenta);
    EXPECT_EQ(Rows(*dst), (Lines{"ggrr", "ggrr", "bbgg", "bbgg"}));
    // Enlarged in each axis independently, and from a source offset.
    auto wide = Picture({"kkkk", "kmrk"});
    auto dst2 = Filled(6, 2, kGreen);
    // Offset (1, 1) with size 2 x 1 picks "mr" out of the second row. The width grows from 2 to 6
    // and the height from 1 to 2, so each pixel becomes a block 3 wide and 2 high.
    MaskedStretchBlt(dst2->Canvas()->Handle(), 0, 0, 6, 2, wide->Canvas()->Handle(), 1, 1, 2, 1, nullptr, kMagenta);
    EXPECT_EQ(Rows(*dst2), (Lines{"gggrrr", "gggrrr"}));
}

TEST(MaskedStretchBltTest, SourceContextTakesTheDestinationsMappingMode) {
    auto src = Picture({"r"});
    auto dst = Filled(1, 1, clWhite);
    HDC s = src->Canvas()->Handle();
    // The source starts in a mode other than the destination's, so reading back MM_TEXT afterwards
    // shows that the call changed it.
    SetMapMode(s, MM_LOMETRIC);
    MaskedStretchBlt(dst->Canvas()->Handle(), 0, 0, 1, 1, s, 0, 0, 1, 1, nullptr, kMagenta);
    EXPECT_EQ(GetMapMode(s), MM_TEXT);
    SetMapMode(s, MM_TEXT);
}

TEST(MaskedStretchBltTest, FreesEveryObjectItMakes) {
    // An 8-bit picture is used because the test needs a real palette to pass.
    auto src = Picture({"mr", "rm"}, pf8bit);
    auto dst = Filled(8, 8, clWhite);
    HDC d = dst->Canvas()->Handle(), s = src->Canvas()->Handle();
    HPALETTE pal = src->Palette();
    ASSERT_NE(pal, nullptr);
    // This call comes before the baseline so that objects made on first use are already counted.
    MaskedStretchBlt(d, 0, 0, 8, 8, s, 0, 0, 2, 2, pal, kMagenta);
    const int before = GdiObjectCount();
    // These are 4000 calls, half with a palette and half without; one object left behind per call
    // on either path would raise the count by 2000.
    for (int i = 0; i < 2000; ++i) {
        MaskedStretchBlt(d, 0, 0, 8, 8, s, 0, 0, 2, 2, pal, kMagenta);
        MaskedStretchBlt(d, 0, 0, 8, 8, s, 0, 0, 2, 2, nullptr, kMagenta);
    }
    EXPECT_EQ(GdiObjectCount(), before);
    // The palette went back out of the destination; without one, none went in.
    EXPECT_EQ(GetCurrentObject(d, OBJ_PAL), GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(GetCurrentObject(s, OBJ_PAL), GetStockObject(DEFAULT_PALETTE)) << "the source gets no palette";
}

// One drawing: the d fields are the destination rectangle and the s fields the source rectangle,
// in the argument order of StretchBitmapMasked.
struct StretchCase {
    const char* name;
    Lines source;
    TColor transparent;
    int dx, dy, dw, dh, sx, sy, sw, sh;
    Lines expected;  // destination, green before
};

class StretchBitmapMaskedTest : public ::testing::TestWithParam<StretchCase> {};

TEST_P(StretchBitmapMaskedTest, Draws) {
    const StretchCase& c = GetParam();
    auto src = Picture(c.source);
    // The expected rows also fix the destination's size, so a case describes the whole surface,
    // including the pixels that must stay green.
    auto dst = Filled(static_cast<int>(c.expected[0].size()), static_cast<int>(c.expected.size()), kGreen);
    StretchBitmapMasked(dst->Canvas(), src.get(), c.transparent, c.dx, c.dy, c.dw, c.dh, c.sx, c.sy, c.sw, c.sh);
    EXPECT_EQ(Rows(*dst), c.expected) << c.name;
}

// In the first case a 2 x 2 picture is drawn at (1, 0) with size 0, so "rm" becomes "grg": one
// free column, red, and magenta left out. In the third, the height of 0 cancels offset (1, 1) and
// width 3, and the whole picture is stretched to 4 x 2. Test names are built from the index
// because GoogleTest does not accept the spaces and punctuation of the descriptions, which go into
// the failure message instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, StretchBitmapMaskedTest,
    ::testing::Values(
        StretchCase{"destination size 0: own size", {"rm", "br"}, kMagenta, 1, 0, 0, 0, 0, 0, 2, 2,
                    {"grg", "gbr"}},
        StretchCase{"source width 0: the whole picture from its origin", {"rb", "mr"}, kMagenta, 0, 0, 2, 2, 1, 1, 0, 5,
                    {"rb", "gr"}},
        StretchCase{"source height 0 likewise", {"rb", "mr"}, kMagenta, 0, 0, 4, 2, 1, 1, 3, 0,
                    {"rrbb", "ggrr"}},
        StretchCase{"clNone: a plain copy, no pixel left out", {"mr"}, clNone, 0, 0, 2, 1, 0, 0, 2, 1, {"mr"}},
        StretchCase{"only the exact clNone is special", {"mr"}, clNone - 1, 0, 0, 2, 1, 0, 0, 2, 1, {"mr"}},
        StretchCase{"palette-relative transparent colour", {"mr"}, 0x02FF00FF, 0, 0, 2, 1, 0, 0, 2, 1, {"gr"}},
        StretchCase{"system colour resolved when drawing", {"fr"}, clBtnFace, 0, 0, 2, 1, 0, 0, 2, 1, {"gr"}},
        StretchCase{"shrunk: the stretched picture decides", {"rrbb", "rrbb"}, kMagenta, 0, 0, 2, 1, 0, 0, 4, 2,
                    {"rb"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// cmNotSrcCopy inverts the source, so "wk" arriving as "kw" shows that the canvas's CopyMode was
// used and not a fixed SRCCOPY.
TEST(StretchBitmapMaskedTest2, CopyModeOfTheDestinationServesThePlainCopy) {
    auto src = Picture({"wk"});
    auto dst = Filled(2, 1, kGreen);
    dst->Canvas()->SetCopyMode(cmNotSrcCopy);
    StretchBitmapMasked(dst->Canvas(), src.get(), clNone, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(Rows(*dst), (Lines{"kw"}));
}

TEST(StretchBitmapMaskedTest2, MonochromePictureLeavesOutItsWhiteWhateverTheColour) {
    auto mono = Picture({"wkw", "kwk"}, pf1bit);
    ASSERT_TRUE(mono->Monochrome());
    // The result must be the same for all three colours: white gives way to green, and black is
    // drawn even when black was passed as the transparent colour.
    for (TColor t : {clBlack, kRed, clWhite}) {
        auto dst = Filled(3, 2, kGreen);
        HDC d = dst->Canvas()->Handle();
        SetStretchBltMode(d, HALFTONE);
        StretchBitmapMasked(dst->Canvas(), mono.get(), t, 0, 0, 0, 0, 0, 0, 0, 0);
        EXPECT_EQ(Rows(*dst), (Lines{"gkg", "kgk"})) << std::hex << t;
        EXPECT_EQ(GetStretchBltMode(d), HALFTONE) << "a monochrome picture leaves the stretch mode alone";
    }
}

TEST(StretchBitmapMaskedTest2, ColourPictureLeavesColorOnColorStretchMode) {
    auto src = Picture({"rb"});
    auto dst = Filled(2, 1, kGreen);
    HDC d = dst->Canvas()->Handle();
    SetStretchBltMode(d, HALFTONE);
    // clNone takes the plain copy, and the mode is changed there too, because it is set before the
    // two paths part.
    StretchBitmapMasked(dst->Canvas(), src.get(), clNone, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(GetStretchBltMode(d), COLORONCOLOR);
}

// Pixels of an 8-bit picture are palette indexes, so exact red, green and blue in the result, with
// magenta left out, show that both drawing and masking work on the looked-up colours.
TEST(StretchBitmapMaskedTest2, PalettePictureDrawsThroughItsPalette) {
    auto src = Picture({"mrb", "gmr"}, pf8bit);
    ASSERT_EQ(src->PixelFormat(), pf8bit);
    auto dst = Filled(3, 2, clWhite);
    StretchBitmapMasked(dst->Canvas(), src.get(), kMagenta, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(Rows(*dst), (Lines{"wrb", "gwr"}));
}

// A canvas whose device context cannot be had.
class FailingCanvas : public TCanvas {
protected:
    void CreateHandle() override { throw Exception("no device context"); }
};

TEST(StretchBitmapMaskedTest2, OnChangingOfThePictureIsRestoredAlsoWhenAnExceptionPasses) {
    // The picture must be monochrome: for a colour one the stretch mode is set first, and Handle()
    // would throw before the handler had been taken off.
    auto mono = Picture({"wk"}, pf1bit);
    int calls = 0;
    mono->Canvas()->OnChanging = [&](TObject*) { ++calls; };
    FailingCanvas bad;
    // clNone leads through the plain copy and clBlack through the masked one; both ask for the
    // destination's handle inside the try.
    for (TColor t : {clNone, clBlack}) {
        EXPECT_THROW(StretchBitmapMasked(&bad, mono.get(), t, 0, 0, 0, 0, 0, 0, 0, 0), Exception);
        ASSERT_TRUE(static_cast<bool>(mono->Canvas()->OnChanging));
    }
    // A count of exactly one after two failed draws also shows that the draws themselves raised no
    // change event.
    mono->Canvas()->Changing();
    EXPECT_EQ(calls, 1);

    // On the normal path, too.
    auto dst = Filled(2, 1, kGreen);
    StretchBitmapMasked(dst->Canvas(), mono.get(), clBlack, 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(static_cast<bool>(mono->Canvas()->OnChanging));
    mono->Canvas()->Changing();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(Rows(*dst), (Lines{"gk"}));
}

TEST(DrawBitmapMaskedTest, WholePictureAtItsOwnSizeAndRectangleVariant) {
    auto src = Picture({"rmb", "bbr"});
    auto dst = Filled(5, 3, kGreen);
    // The 3 x 2 picture fills the lower right corner; its magenta pixel falls on (3, 1), which
    // stays green.
    DrawBitmapMasked(dst->Canvas(), 2, 1, src.get(), kMagenta);
    EXPECT_EQ(Rows(*dst), (Lines{"ggggg", "ggrgb", "ggbbr"}));

    // A source rectangle reaching past the picture is passed on as it is; the
    // pixels inside the picture land one to one.
    auto dst2 = Filled(4, 2, kGreen);
    const TRect source = Rect(1, 0, 3, 2);
    // The rectangle takes columns 1 and 2 of the picture, "mb" and "br". At 2 x 2 they are not
    // scaled, so magenta leaves green at (0, 0), and the right half of the destination is not
    // reached.
    DrawBitmapRectMasked(dst2->Canvas(), 0, 0, 2, 2, source, src.get(), kMagenta);
    EXPECT_EQ(Rows(*dst2), (Lines{"gbgg", "brgg"}));
    EXPECT_EQ(source, Rect(1, 0, 3, 2));
}

// Which pixels of a W x H face an edge changed, as rings of letters:
// 'o' outermost ring, 'i' the next, '.' untouched interior.
TEST(DrawButtonEdgeTest, RaisedAndSunkenRingsInTheSystemColours) {
    const COLORREF hilight = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
    // The probes sit at the middle of the sides, column 4 and row 3, away from the corners where
    // two colours meet.
    const int W = 9, H = 7, mx = W / 2, my = H / 2;
    struct Expect { int x, y; COLORREF c; };
    for (bool sunken : {false, true}) {
        auto face = Filled(W, H, kMagenta);
        TCanvas* c = face->Canvas();
        c->Brush()->SetStyle(bsSolid);
        const TRect r = Rect(0, 0, W, H);
        DrawButtonEdge(c, r, sunken);
        EXPECT_EQ(c->Brush()->Style(), bsClear);
        EXPECT_EQ(r, Rect(0, 0, W, H));
        std::vector<Expect> expect;
        if (!sunken) {
            // Raised: the outer ring is highlighted at top and left and dark at bottom and right.
            // The inner ring is shadow at bottom and right, while its top and left keep the face
            // colour.
            expect = {{mx, 0, hilight}, {0, my, hilight}, {mx, H - 1, dark}, {W - 1, my, dark},
                      {mx, H - 2, shadow}, {W - 2, my, shadow},
                      {mx, 1, static_cast<COLORREF>(kMagenta)}, {1, my, static_cast<COLORREF>(kMagenta)}};
        } else {
            // Sunken moves the two dark rings to top and left, and the highlight to the outer
            // bottom and right, where the inner ring stays untouched.
            expect = {{mx, 0, dark}, {0, my, dark}, {mx, H - 1, hilight}, {W - 1, my, hilight},
                      {mx, 1, shadow}, {1, my, shadow},
                      {mx, H - 2, static_cast<COLORREF>(kMagenta)}, {W - 2, my, static_cast<COLORREF>(kMagenta)}};
        }
        for (const Expect& e : expect)
            EXPECT_EQ(static_cast<COLORREF>(face->PixelColor(e.x, e.y)), e.c)
                << (sunken ? "sunken" : "raised") << " at " << e.x << "," << e.y;
        // The interior beyond the two rings is never touched.
        for (int y = 2; y < H - 2; ++y)
            for (int x = 2; x < W - 2; ++x) EXPECT_EQ(face->PixelColor(x, y), kMagenta) << x << "," << y;
    }
}

}  // namespace
