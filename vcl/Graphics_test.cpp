// Colours, fonts and the canvas on real device contexts.
#include "vcl/Graphics.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// A system colour is the high bit plus a COLOR_ index, so clBtnFace (index 15) is 0x8000000F. The
// expected RGB is asked from GetSysColor at run time, which keeps the test independent of the
// user's colour scheme.
TEST(Colors, SystemColoursResolveThroughTheSystemAndOthersStay) {
    struct Case { TColor color; int sysIndex; };
    const Case system[] = {{clBtnFace, COLOR_BTNFACE}, {clBtnHighlight, COLOR_BTNHIGHLIGHT},
                           {clBtnShadow, COLOR_BTNSHADOW}, {clWindowText, COLOR_WINDOWTEXT},
                           {clWindow, COLOR_WINDOW}, {clHighlight, COLOR_HIGHLIGHT}, {clInfoBk, COLOR_INFOBK}};
    for (const Case& c : system) {
        EXPECT_EQ(static_cast<uint32_t>(c.color), 0x80000000u + static_cast<uint32_t>(c.sysIndex));
        EXPECT_EQ(ColorToRGB(c.color), static_cast<int32_t>(GetSysColor(c.sysIndex))) << c.sysIndex;
    }
    struct Plain { TColor color; int32_t rgb; };
    // 7311231 is 0x6F8F7F in decimal. clNone has its high bit clear, so it passes through
    // unchanged like a plain colour.
    const Plain plain[] = {{clBlack, 0}, {clWhite, 0xFFFFFF}, {clLime, 0x00FF00}, {clYellow, 0x00FFFF},
                           {7311231, 0x6F8F7F}, {clNone, 0x1FFFFFFF}};
    for (const Plain& p : plain) EXPECT_EQ(ColorToRGB(p.color), p.rgb);
}

TEST(Colors, DescriptionIdentifiersAndNumbers) {
    struct Case { TPropValue value; TColor color; };
    // 0x80000010 is the numeric form of a system colour: index 16, which is clBtnShadow. It has to
    // arrive as the same negative TColor.
    const Case cases[] = {{TPropValue::Id("clBlack"), clBlack}, {TPropValue::Id("clBtnFace"), clBtnFace},
                          {TPropValue::Id("clLime"), clLime}, {TPropValue::Int(7311231), 7311231},
                          {TPropValue::Int(0x80000010), clBtnShadow}};
    for (const Case& c : cases) EXPECT_EQ(PropToColor(c.value, "Color"), c.color);
    EXPECT_THROW(PropToColor(TPropValue::Id("clPink"), "Color"), Exception);
    // A string value is refused because of its kind, whatever it spells; only identifiers and
    // integers are colours.
    EXPECT_THROW(PropToColor(TPropValue::Str("red"), "Color"), Exception);
    std::string ident;
    EXPECT_TRUE(ColorToIdent(clWindowText, ident));
    EXPECT_EQ(ident, "clWindowText");
}

TEST(Font, EveryChangeNotifiesOnceAndAnUnchangedValueNotAtAll) {
    TFont f;
    int changes = 0;
    f.OnChange = [&](TObject* s) {
        EXPECT_EQ(s, &f);
        ++changes;
    };
    struct Case { const char* what; std::function<void()> change; int expected; };
    // The order matters: each "same" case expects 0 only because the case before it has just set
    // that value.
    const Case cases[] = {
        {"colour", [&] { f.SetColor(clYellow); }, 1},
        {"same colour", [&] { f.SetColor(clYellow); }, 0},
        {"height", [&] { f.SetHeight(-13); }, 1},
        {"size", [&] { f.SetSize(12); }, 1},
        {"name", [&] { f.SetName("Courier"); }, 1},
        {"same name", [&] { f.SetName("Courier"); }, 0},
        {"style", [&] { f.SetStyle({fsBold, fsUnderline}); }, 1},
        {"charset", [&] { f.SetCharset(RUSSIAN_CHARSET); }, 1},
        {"pitch", [&] { f.SetPitch(fpFixed); }, 1},
    };
    for (const Case& c : cases) {
        changes = 0;
        c.change();
        EXPECT_EQ(changes, c.expected) << c.what;
    }
    // 12 * 96 / 72 = 16, negative because a size sets the character height and not the cell
    // height. It also replaces the -13 set earlier.
    EXPECT_EQ(f.Height(), -16);  // 12 points at 96 pixels per inch
    EXPECT_EQ(f.Size(), 12);
    TFont g;
    int gChanges = 0;
    g.OnChange = [&](TObject*) { ++gChanges; };
    g.Assign(f);
    EXPECT_EQ(gChanges, 1);
    EXPECT_EQ(g.Name(), "Courier");
    EXPECT_EQ(g.Color(), clYellow);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(g.Style(), (TFontStyles{fsBold, fsUnderline}));
}

TEST(Font, HandleIsCachedUntilAChangeAndCarriesTheSettings) {
    TFont f;
    // The name is held as Windows-1251 bytes and must reach GDI as UTF-16, which the face name
    // read back below proves.
    f.SetName("\xCA\xF3\xF0\xFC\xE5\xF0");  // a Cyrillic face name: Курьер
    f.SetHeight(-11);
    f.SetStyle({fsBold, fsItalic});
    f.SetCharset(RUSSIAN_CHARSET);
    HFONT h = f.Handle();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(f.Handle(), h);
    LOGFONTW lf{};
    ASSERT_EQ(GetObjectW(h, sizeof(lf), &lf), static_cast<int>(sizeof(lf)));
    EXPECT_EQ(std::wstring(lf.lfFaceName), L"\x041A\x0443\x0440\x044C\x0435\x0440");
    EXPECT_EQ(lf.lfHeight, -11);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_TRUE(lf.lfItalic);
    EXPECT_EQ(lf.lfCharSet, RUSSIAN_CHARSET);
    f.SetColor(clRed);  // any change drops the cached font
    // GetObjectType gives 0 for a handle that is no longer valid. This is checked before Handle()
    // is called again, since a new font could be given the same handle value.
    EXPECT_EQ(GetObjectType(h), 0u);
    f.SetPitch(fpFixed);
    ASSERT_EQ(GetObjectW(f.Handle(), sizeof(lf), &lf), static_cast<int>(sizeof(lf)));
    // The low two bits hold the pitch; the bits above them hold the font family.
    EXPECT_EQ(lf.lfPitchAndFamily & 3, FIXED_PITCH);
}

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        // Made from the screen's context, because a new memory context holds a one-pixel
        // monochrome bitmap and would yield a monochrome one.
        bmp = CreateCompatibleBitmap(screen, 64, 32);
        oldBmp = SelectObject(dc, bmp);
        PatBlt(dc, 0, 0, 64, 32, WHITENESS);
    }
    void TearDown() override {
        // The bitmap has to leave the context before it is deleted. A created context ends with
        // DeleteDC, one from GetDC with ReleaseDC.
        SelectObject(dc, oldBmp);
        DeleteObject(bmp);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
    }
    HDC screen{}, dc{};
    HBITMAP bmp{};
    HGDIOBJ oldBmp{};
};

TEST_F(CanvasTest, DrawsWithItsBrushPenAndFont) {
    TCanvas c;
    c.SetHandle(dc);
    c.Brush()->SetColor(clBlue);
    c.FillRect(Rect(0, 0, 10, 10));
    c.Pen()->SetColor(clRed);
    c.MoveTo(20, 5);
    // GDI leaves out the end point, so this colours x 20 to 29, and the pixel at 31 must still be
    // white.
    c.LineTo(30, 5);
    c.Brush()->SetColor(clYellow);
    c.Pen()->SetColor(clGreen);
    // Right and bottom are exclusive: the outline runs through x 40 and 49, y 0 and 9, so (40, 0)
    // shows the pen and (45, 5) the brush.
    c.Rectangle(40, 0, 50, 10);
    struct Case { int x, y; TColor expected; };
    const Case cases[] = {{5, 5, clBlue}, {25, 5, clRed}, {31, 5, clWhite}, {40, 0, clGreen}, {45, 5, clYellow},
                          {60, 20, clWhite}};
    for (const Case& k : cases) EXPECT_EQ(c.Pixels(k.x, k.y), k.expected) << k.x << "," << k.y;
    c.Font()->SetHeight(-11);
    const TSize one = c.TextExtent("\xC6");   // Ж
    const TSize two = c.TextExtent("\xC6\xC6");
    EXPECT_GT(one.cx, 0);
    EXPECT_EQ(two.cx, 2 * one.cx);
    EXPECT_EQ(c.TextHeight("x"), one.cy);
    c.Font()->SetColor(clBlack);
    // With a clear brush only the glyphs are painted on the white bitmap, so each black pixel
    // counted below is ink.
    c.Brush()->SetStyle(bsClear);
    c.TextOut(0, 14, "\xC6\xC6\xC6");
    int ink = 0;
    for (int y = 14; y < 14 + one.cy; ++y)
        for (int x = 0; x < 3 * one.cx; ++x) ink += c.Pixels(x, y) == clBlack;
    EXPECT_GT(ink, 5);
    c.SetHandle(nullptr);
}

TEST_F(CanvasTest, PutsTheContextsOwnObjectsBackWhenItLetsGo) {
    HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT), pen = GetCurrentObject(dc, OBJ_PEN),
            brush = GetCurrentObject(dc, OBJ_BRUSH);
    {
        TCanvas c;
        c.SetHandle(dc);
        c.Brush()->SetColor(clRed);
        c.FillRect(Rect(0, 0, 4, 4));
        c.Rectangle(0, 0, 4, 4);
        c.TextOut(0, 0, "a");
        // Shows that the canvas's font really was selected; without this the check after the
        // change would pass even if nothing had been swapped.
        EXPECT_NE(GetCurrentObject(dc, OBJ_FONT), font);
        c.Font()->SetColor(clBlue);  // a change while selected: put back, then freed
        EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), font);
        // Selects a newly made font again, so that the destructor, and not SetHandle(nullptr), has
        // to put all three objects back.
        c.TextOut(0, 0, "b");
    }  // freed while still holding the context
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), font);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
}

TEST_F(CanvasTest, ChangingAndChangeEventsBracketEachDrawing) {
    TCanvas c;
    c.SetHandle(dc);
    std::string seq;
    c.OnChanging = [&](TObject*) { seq += "<"; };
    c.OnChange = [&](TObject*) { seq += ">"; };
    c.FillRect(Rect(0, 0, 2, 2));
    c.TextOut(0, 0, "x");
    // One pair for each operation, closed before the next opens: a drawing call must not raise a
    // nested pair for its own inner steps.
    EXPECT_EQ(seq, "<><>");
    c.SetHandle(nullptr);
}

// The base CreateHandle makes nothing, so a canvas with no handle set has no context to fall back
// on.
TEST_F(CanvasTest, ACanvasWithoutAContextRefusesToDraw) {
    TCanvas c;
    EXPECT_THROW(c.FillRect(Rect(0, 0, 1, 1)), Exception);
}

TEST_F(CanvasTest, GdiObjectCountStaysFlatOverRepeatedDrawing) {
    // Each call uses a fresh canvas and varies colour, pen width (1 to 3) and font height (-8 to
    // -12). The style change comes after TextOut, so it replaces a font that is still selected,
    // and TextExtent then needs a second one.
    auto draw = [this](int i) {
        TCanvas c;
        c.SetHandle(dc);
        c.Brush()->SetColor(static_cast<TColor>(i & 0xFFFFFF));
        c.FillRect(Rect(0, 0, 8, 8));
        c.Pen()->SetWidth(1 + i % 3);
        c.LineTo(10, 10);
        c.Font()->SetHeight(-(8 + i % 5));
        c.TextOut(0, 0, "\xC0\xC1");
        c.Font()->SetStyle({fsBold});
        c.TextExtent("x");
    };
    // A first round before the count, so that anything created once and kept is not taken for a
    // leak.
    draw(0);
    const int before = GdiObjectCount();
    for (int i = 0; i < 10000; ++i) draw(i);
    EXPECT_EQ(GdiObjectCount(), before);
    // The counter itself sees a leak.
    HBRUSH leak = CreateSolidBrush(0);
    EXPECT_EQ(GdiObjectCount(), before + 1);
    DeleteObject(leak);
}

}  // namespace
