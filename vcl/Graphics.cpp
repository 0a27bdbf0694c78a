/*
 * Wraps GDI fonts, pens, brushes and device contexts, and converts colours to and from names. A
 * font, pen or brush makes its system handle when first asked and reports changes through
 * OnChange. The canvas listens to its own three objects: a change takes the old handle out of the
 * context, and RequiredState selects the new one before the next drawing call. Drawing methods
 * therefore go through RequiredState first, and the calls that paint are framed by Changing and
 * Changed. Text arrives as Win1251 and is widened for GDI.
 */
#include "Graphics.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "FontSubst.h"
#include "Win1251.h"

namespace {

struct ColorIdent {
    TColor color;
    const char* name;
};

// Searched from the top in both directions, so if two names shared a value, the first listed would
// be the one written out. Names match exactly, including case.
constexpr ColorIdent kColorIdents[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {clScrollBar, "clScrollBar"}, {clBackground, "clBackground"}, {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"}, {clMenu, "clMenu"}, {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"}, {clMenuText, "clMenuText"}, {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"}, {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"}, {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"}, {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"}, {clGrayText, "clGrayText"}, {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"}, {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"}, {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"}, {clNone, "clNone"}, {clDefault, "clDefault"},
};

}  // namespace

int32_t ColorToRGB(TColor color) {
    // A system colour has its top bit set, which makes it negative, and keeps its index in the low
    // byte: 0x80000005 becomes GetSysColor(5), the window colour. Other values pass through
    // unchanged.
    if (color < 0) return static_cast<int32_t>(GetSysColor(color & 0xFF));
    return color;
}

bool IdentToColor(const std::string& ident, TColor& color) {
    for (const ColorIdent& c : kColorIdents)
        if (ident == c.name) { color = c.color; return true; }
    return false;
}

bool ColorToIdent(TColor color, std::string& ident) {
    for (const ColorIdent& c : kColorIdents)
        if (color == c.color) { ident = c.name; return true; }
    return false;
}

TColor PropToColor(const TPropValue& v, const std::string& propName) {
    // Going through uint32_t keeps the bit pattern: 0x80000005 read as 2147483653 becomes
    // -2147483643, still a system colour to ColorToRGB.
    if (v.kind == TPropValue::Kind::Integer) return static_cast<TColor>(static_cast<uint32_t>(v.integer));
    if (v.kind == TPropValue::Kind::Ident) {
        // Left unset on purpose: IdentToColor writes it only when it returns true.
        TColor c;
        if (IdentToColor(v.text, c)) return c;
        throw Exception("Invalid property value " + v.text + " for " + propName);
    }
    throw Exception("Invalid property value for " + propName + ": a colour is expected");
}

// The reverse of PropToColor: a listed colour is written by name, any other as a number, and both
// forms can be read back.
TPropValue ColorValue(TColor c) {
    std::string ident;
    if (ColorToIdent(c, ident)) return TPropValue::Id(ident);
    return TPropValue::Int(c);
}

// There is room for one listener. The canvas uses it for its own font, pen and brush, so replacing
// OnChange on one of those would cut the canvas off from later changes.
void TGraphicsObject::Changed() {
    if (OnChange) OnChange(this);
}

// ---- TFont ----

TFont::TFont() = default;

// Copies the fields directly to send one notice instead of six. OnChange is not copied, so the
// target keeps its own listener.
void TFont::Assign(const TFont& s) {
    if (&s == this) return;
    name_ = s.name_;
    height_ = s.height_;
    style_ = s.style_;
    charset_ = s.charset_;
    color_ = s.color_;
    pitch_ = s.pitch_;
    Changed();
}

void TFont::SetName(const std::string& name) {
    // An empty name is ignored and the previous face stays.
    if (name.empty() || name == name_) return;
    name_ = name;
    Changed();
}

void TFont::SetHeight(int height) { Update(height_, height); }

// A negative height is a character height, and MulDiv rounds to the nearest integer. At 96 pixels
// per inch, size 8 gives -11 (10.67 rounded), and -11 reads back as 8 (8.25 rounded). A positive
// height yields a negative size.
int TFont::Size() const { return -MulDiv(height_, 72, PixelsPerInch); }
void TFont::SetSize(int points) { SetHeight(-MulDiv(points, PixelsPerInch, 72)); }

void TFont::SetStyle(TFontStyles style) { Update(style_, style); }

void TFont::SetCharset(TFontCharset charset) { Update(charset_, charset); }

void TFont::SetColor(TColor color) { Update(color_, color); }

void TFont::SetPitch(TFontPitch pitch) { Update(pitch_, pitch); }

HFONT TFont::Handle() {
    if (!handle_) {
        LOGFONTW lf{};
        lf.lfHeight = height_;
        lf.lfWeight = style_.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = style_.Contains(fsItalic);
        lf.lfUnderline = style_.Contains(fsUnderline);
        lf.lfStrikeOut = style_.Contains(fsStrikeOut);
        lf.lfCharSet = charset_;
        lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
        lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
        lf.lfQuality = DEFAULT_QUALITY;
        switch (pitch_) {
        case fpDefault: lf.lfPitchAndFamily = DEFAULT_PITCH; break;
        case fpVariable: lf.lfPitchAndFamily = VARIABLE_PITCH; break;
        // The family gives the font mapper a further hint towards a fixed-width face when the
        // named one is not installed.
        case fpFixed: lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN; break;
        }
        std::wstring face = Win1251ToWide(SubstitutedFontFace(name_));
        // wcsncpy adds no terminator to a longer name. The structure was zeroed and the last
        // element is not written, so a long name is cut but still ends in a zero.
        wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
        handle_ = CreateFontIndirectW(&lf);
    }
    return handle_;
}

// ---- TPen ----


void TPen::Assign(const TPen& s) {
    if (&s == this) return;
    color_ = s.color_;
    width_ = s.width_;
    style_ = s.style_;
    Changed();
}

void TPen::SetColor(TColor color) { Update(color_, color); }

void TPen::SetWidth(int width) { Update(width_, width); }

void TPen::SetStyle(TPenStyle style) { Update(style_, style); }

HPEN TPen::Handle() {
    if (!handle_) {
        // Indexed by the pen style, so this order must match the order of TPenStyle.
        static constexpr int kStyles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
        handle_ = CreatePen(kStyles[style_], width_, static_cast<COLORREF>(ColorToRGB(color_)));
    }
    return handle_;
}

// ---- TBrush ----


void TBrush::Assign(const TBrush& s) {
    if (&s == this) return;
    color_ = s.color_;
    style_ = s.style_;
    Changed();
}

void TBrush::SetColor(TColor color) {
    // The same colour is skipped only on a solid brush; on a clear one it must still go on, since
    // setting a colour makes the brush solid again. clNone does the opposite and makes it clear.
    if (color == color_ && style_ == bsSolid) return;
    color_ = color;
    if (color_ == clNone) style_ = bsClear;
    else if (style_ == bsClear) style_ = bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle style) { Update(style_, style); }

HBRUSH TBrush::Handle() {
    // The stock brush belongs to the system, so it is returned without being stored in handle_.
    if (style_ == bsClear) return static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
    if (!handle_) handle_ = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(color_)));
    return handle_;
}

// ---- TCanvas ----

TCanvas::TCanvas() {
    // A changed object must leave the context before it is freed.
    font_.OnChange = [this](TObject*) {
        // Only a selected font has to be swapped out. Clearing the flag makes the next
        // RequiredState select the new handle; pen and brush work the same way.
        if (state_.Contains(csFontValid)) {
            SelectObject(dc_, oldFont_);
            oldFont_ = nullptr;
            state_ >> csFontValid;
        }
    };
    pen_.OnChange = [this](TObject*) {
        if (state_.Contains(csPenValid)) {
            SelectObject(dc_, oldPen_);
            oldPen_ = nullptr;
            state_ >> csPenValid;
        }
    };
    brush_.OnChange = [this](TObject*) {
        if (state_.Contains(csBrushValid)) {
            SelectObject(dc_, oldBrush_);
            oldBrush_ = nullptr;
            state_ >> csBrushValid;
        }
    };
}

TCanvas::~TCanvas() {
    DeselectObjects();
    // The handlers hold this canvas, and the members are destroyed after this body, so they are
    // detached first.
    font_.OnChange = nullptr;
    pen_.OnChange = nullptr;
    brush_.OnChange = nullptr;
}

// Puts back the objects the context came with, so that ours can be deleted. dc_ itself stays, and
// the next drawing call selects everything it needs again.
void TCanvas::DeselectObjects() {
    if (dc_) {
        if (state_.Contains(csFontValid)) SelectObject(dc_, oldFont_);
        if (state_.Contains(csPenValid)) SelectObject(dc_, oldPen_);
        if (state_.Contains(csBrushValid)) SelectObject(dc_, oldBrush_);
    }
    oldFont_ = oldPen_ = oldBrush_ = nullptr;
    state_ = TStates{};
}

HDC TCanvas::Handle() {
    if (!dc_) CreateHandle();
    return dc_;
}

void TCanvas::SetHandle(HDC dc) {
    if (dc == dc_) return;
    // The old context must get its objects back before dc_ is replaced. A null dc is accepted, and
    // the next use then calls CreateHandle.
    DeselectObjects();
    dc_ = dc;
    if (dc_) state_ << csHandleValid;
}

void TCanvas::RequiredState(TStates req) {
    if (!dc_) {
        CreateHandle();
        if (!dc_) throw Exception("Canvas does not allow drawing");
    }
    if (req.Contains(csFontValid) && !state_.Contains(csFontValid)) {
        oldFont_ = SelectObject(dc_, font_.Handle());
        // The text colour belongs to the context, not the font handle. It stays current because a
        // colour change fires OnChange, which clears the flag and brings control here again.
        SetTextColor(dc_, static_cast<COLORREF>(ColorToRGB(font_.Color())));
        state_ << csFontValid;
    }
    if (req.Contains(csPenValid) && !state_.Contains(csPenValid)) {
        oldPen_ = SelectObject(dc_, pen_.Handle());
        state_ << csPenValid;
    }
    if (req.Contains(csBrushValid) && !state_.Contains(csBrushValid)) {
        oldBrush_ = SelectObject(dc_, brush_.Handle());
        state_ << csBrushValid;
    }
    // Repeated on every such call, not just on selection, because TextExtent asks for the font
    // alone and the brush may not be selected.
    if (req.Contains(csFontValid) || req.Contains(csBrushValid)) {
        // Text drawn opaquely takes the brush's colour behind it.
        SetBkColor(dc_, static_cast<COLORREF>(ColorToRGB(brush_.Color())));
        SetBkMode(dc_, brush_.Style() == bsClear ? TRANSPARENT : OPAQUE);
    }
}

void TCanvas::Changing() {
    if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
    if (OnChange) OnChange(this);
}

TPoint TCanvas::PenPos() {
    RequiredState({csHandleValid});
    POINT p{};
    GetCurrentPositionEx(dc_, &p);
    return TPoint{p.x, p.y};
}

void TCanvas::MoveTo(int x, int y) {
    RequiredState({csHandleValid});
    MoveToEx(dc_, x, y, nullptr);
}

void TCanvas::LineTo(int x, int y) {
    // Reported before the context is fetched, so a listener acts before anything is drawn.
    Changing();
    // The brush is needed as well: gaps in a dashed line take the background colour and mode that
    // RequiredState sets from it.
    RequiredState({csHandleValid, csPenValid, csBrushValid});
    ::LineTo(dc_, x, y);
    Changed();
}

void TCanvas::FillRect(const TRect& r) {
    Changing();
    RequiredState({csHandleValid, csBrushValid});
    RECT rc = ToRECT(r);
    ::FillRect(dc_, &rc, brush_.Handle());
    Changed();
}

void TCanvas::FrameRect(const TRect& r) {
    Changing();
    // No pen is asked for, because GDI draws this border with the brush.
    RequiredState({csHandleValid, csBrushValid});
    RECT rc = ToRECT(r);
    ::FrameRect(dc_, &rc, brush_.Handle());
    Changed();
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    Changing();
    RequiredState({csHandleValid, csPenValid, csBrushValid});
    ::Rectangle(dc_, x1, y1, x2, y2);
    Changed();
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    Changing();
    RequiredState({csHandleValid, csFontValid, csBrushValid});
    std::wstring w = Win1251ToWide(text);
    ExtTextOutW(dc_, x, y, 0, nullptr, w.c_str(), static_cast<UINT>(w.size()), nullptr);
    Changed();
}

void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text) {
    Changing();
    RequiredState({csHandleValid, csFontValid, csBrushValid});
    std::wstring w = Win1251ToWide(text);
    RECT rc = ToRECT(r);
    // ETO_OPAQUE fills the whole rectangle, not just the area behind the letters. A clear brush
    // leaves it out, so what lies beneath shows through.
    UINT options = ETO_CLIPPED | (brush_.Style() == bsClear ? 0 : ETO_OPAQUE);
    ExtTextOutW(dc_, x, y, options, &rc, w.c_str(), static_cast<UINT>(w.size()), nullptr);
    Changed();
}

TSize TCanvas::TextExtent(const std::string& text) {
    RequiredState({csHandleValid, csFontValid});
    std::wstring w = Win1251ToWide(text);
    SIZE s{};
    GetTextExtentPoint32W(dc_, w.c_str(), static_cast<int>(w.size()), &s);
    return TSize{s.cx, s.cy};
}

TColor TCanvas::Pixels(int x, int y) {
    RequiredState({csHandleValid});
    // Outside the clipping region GetPixel returns 0xFFFFFFFF, which becomes -1 here; ColorToRGB
    // would take that for a system colour.
    return static_cast<TColor>(GetPixel(dc_, x, y));
}

void TCanvas::SetPixel(int x, int y, TColor color) {
    Changing();
    RequiredState({csHandleValid, csPenValid});
    ::SetPixel(dc_, x, y, static_cast<COLORREF>(ColorToRGB(color)));
    Changed();
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& src) {
    Changing();
    // The font and brush set this context's text and background colours, which GDI uses to turn a
    // monochrome source into colour. In the other direction it uses the source's background
    // colour, hence the brush asked of the source below.
    RequiredState({csHandleValid, csFontValid, csBrushValid});
    HDC sdc = source->Handle();
    source->RequiredState({csHandleValid, csBrushValid});
    StretchBlt(dc_, dest.Left, dest.Top, dest.Width(), dest.Height(), sdc, src.Left, src.Top,
               src.Width(), src.Height(), copyMode_);
    Changed();
}

int GdiObjectCount() {
    if (DWORD n = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)) return static_cast<int>(n);
    // Where the count is not kept (Wine), it is what the handle table no
    // longer offers: take every free handle, count them, give them back.
    constexpr int kTableSize = 65536;
    std::vector<HBRUSH> taken;
    // Reserved up front so that the vector does not grow while the handles are held.
    taken.reserve(kTableSize);
    while (static_cast<int>(taken.size()) < kTableSize) {
        HBRUSH b = CreateSolidBrush(0);
        if (!b) break;
        taken.push_back(b);
    }
    const int free = static_cast<int>(taken.size());
    for (HBRUSH b : taken) DeleteObject(b);
    // If 65400 brushes could be made, for example, 136 of the 65536 places were already in use.
    return kTableSize - free;
}
