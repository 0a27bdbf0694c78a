#pragma once
// Colours, fonts, pens, brushes and the canvas over a device context.
// Every GDI object made here is freed by its owner on every path.
#include <windows.h>

#include <cstdint>
#include <string>

#include "Classes.h"

// Win32 maps these names to their W variants; here they are members.
#undef TextOut
#undef DrawText

// 0x00BBGGRR, or 0x80000000 + a COLOR_ index for a system colour.
using TColor = int32_t;

constexpr TColor SystemColor(int index) { return static_cast<TColor>(0x80000000u | static_cast<uint32_t>(index)); }

constexpr TColor clScrollBar = SystemColor(0);  // COLOR_SCROLLBAR
constexpr TColor clBackground = SystemColor(1);
constexpr TColor clActiveCaption = SystemColor(2);
constexpr TColor clInactiveCaption = SystemColor(3);
constexpr TColor clMenu = SystemColor(4);
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowFrame = SystemColor(6);
constexpr TColor clMenuText = SystemColor(7);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clCaptionText = SystemColor(9);
constexpr TColor clActiveBorder = SystemColor(10);
constexpr TColor clInactiveBorder = SystemColor(11);
constexpr TColor clAppWorkSpace = SystemColor(12);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clHighlightText = SystemColor(14);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);
constexpr TColor clInactiveCaptionText = SystemColor(19);
constexpr TColor clBtnHighlight = SystemColor(20);
constexpr TColor cl3DDkShadow = SystemColor(21);
constexpr TColor cl3DLight = SystemColor(22);
constexpr TColor clInfoText = SystemColor(23);
constexpr TColor clInfoBk = SystemColor(24);

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// The current RGB value (0x00BBGGRR) of a colour: system colours through
// GetSysColor, anything else unchanged.
int32_t ColorToRGB(TColor color);

// Colour identifiers of the form description (clBlack, clBtnFace, ...).
bool IdentToColor(const std::string& ident, TColor& color);
bool ColorToIdent(TColor color, std::string& ident);
// An identifier or an integer (7311231, $006F8F7F).
TColor PropToColor(const TPropValue& v, const std::string& propName);
TPropValue ColorValue(TColor c);  // the identifier when there is one

template <class C, class G, class S>
TPropInfo ColorProperty(std::string name, G get, S set, std::optional<TColor> def = std::nullopt) {
    TPropInfo p;
    p.Name = name;
    p.Set = [set, name](TComponent* c, const TPropValue& v) { std::invoke(set, *static_cast<C*>(c), PropToColor(v, name)); };
    p.Get = [get](TComponent* c) { return ColorValue(std::invoke(get, *static_cast<C*>(c))); };
    if (def) p.Default = ColorValue(*def);
    return p;
}

inline RECT ToRECT(const TRect& r) { return RECT{r.Left, r.Top, r.Right, r.Bottom}; }
inline TRect FromRECT(const RECT& r) { return TRect{r.left, r.top, r.right, r.bottom}; }

// Base of fonts, pens and brushes: any change calls OnChange.
class TGraphicsObject : public TObject {
public:
    TNotifyEvent OnChange;

protected:
    virtual void Changed();
};

// A graphics object that owns one GDI object of type H, made on first use
// and freed when a setting changes or the object goes.
template <class H>
class TGdiGraphicsObject : public TGraphicsObject {
public:
    TGdiGraphicsObject() = default;
    TGdiGraphicsObject(const TGdiGraphicsObject&) = delete;
    TGdiGraphicsObject& operator=(const TGdiGraphicsObject&) = delete;
    ~TGdiGraphicsObject() override {
        if (handle_) DeleteObject(handle_);
    }

protected:
    // The old object goes only after the listeners are told, whether they
    // return or throw: a canvas puts it out of its context, a window asks
    // for the new one.
    void Changed() override {
        struct TFreeAfter {
            H object;
            ~TFreeAfter() {
                if (object) DeleteObject(object);
            }
        } old{handle_};
        handle_ = nullptr;
        TGraphicsObject::Changed();
    }

    // Gives a setting its new value and tells the change, unless it has that
    // value already.
    template <class T, class V>
    void Update(T& setting, const V& value) {
        if (setting == value) return;
        setting = value;
        Changed();
    }

    H handle_ = nullptr;
};

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
using TFontCharset = uint8_t;

class TFont : public TGdiGraphicsObject<HFONT> {
public:
    TFont();

    // Copies every setting; one OnChange.
    void Assign(const TFont& source);

    const std::string& Name() const { return name_; }  // Windows-1251
    void SetName(const std::string& name);
    // Character height in pixels when negative (the form description's
    // Font.Height = -11), cell height when positive.
    int Height() const { return height_; }
    void SetHeight(int height);
    int Size() const;  // points at 96 pixels per inch
    void SetSize(int points);
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles style);
    TFontCharset Charset() const { return charset_; }
    void SetCharset(TFontCharset charset);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TFontPitch Pitch() const { return pitch_; }
    void SetPitch(TFontPitch pitch);

    // The font made on first use and kept until a setting changes; the name
    // goes to CreateFontW converted from Windows-1251, "Wingdings" replaced
    // by its stand-in where one is installed (FontSubst.h).
    HFONT Handle();
    bool HandleAllocated() const { return handle_ != nullptr; }

    static constexpr int PixelsPerInch = 96;

private:
    std::string name_ = "MS Sans Serif";
    int height_ = -11;
    TFontStyles style_;
    TFontCharset charset_ = DEFAULT_CHARSET;
    TColor color_ = clWindowText;
    TFontPitch pitch_ = fpDefault;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

class TPen : public TGdiGraphicsObject<HPEN> {
public:
    void Assign(const TPen& source);

    TColor Color() const { return color_; }
    void SetColor(TColor color);
    int Width() const { return width_; }
    void SetWidth(int width);
    TPenStyle Style() const { return style_; }
    void SetStyle(TPenStyle style);
    HPEN Handle();

private:
    TColor color_ = clBlack;
    int width_ = 1;
    TPenStyle style_ = psSolid;
};

enum TBrushStyle { bsSolid, bsClear };

class TBrush : public TGdiGraphicsObject<HBRUSH> {
public:
    void Assign(const TBrush& source);

    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TBrushStyle Style() const { return style_; }
    void SetStyle(TBrushStyle style);
    HBRUSH Handle();  // a hollow stock brush for bsClear

private:
    TColor color_ = clWhite;
    TBrushStyle style_ = bsSolid;
};

using TCopyMode = DWORD;  // a raster operation
constexpr TCopyMode cmBlackness = BLACKNESS;
constexpr TCopyMode cmDstInvert = DSTINVERT;
constexpr TCopyMode cmMergeCopy = MERGECOPY;
constexpr TCopyMode cmMergePaint = MERGEPAINT;
constexpr TCopyMode cmNotSrcCopy = NOTSRCCOPY;
constexpr TCopyMode cmNotSrcErase = NOTSRCERASE;
constexpr TCopyMode cmPatCopy = PATCOPY;
constexpr TCopyMode cmPatInvert = PATINVERT;
constexpr TCopyMode cmPatPaint = PATPAINT;
constexpr TCopyMode cmSrcAnd = SRCAND;
constexpr TCopyMode cmSrcCopy = SRCCOPY;
constexpr TCopyMode cmSrcErase = SRCERASE;
constexpr TCopyMode cmSrcInvert = SRCINVERT;
constexpr TCopyMode cmSrcPaint = SRCPAINT;
constexpr TCopyMode cmWhiteness = WHITENESS;

class TBitmap;  // Bitmap.h

// Drawing on a device context. The pen, brush and font are selected into
// the context when a drawing operation first needs them; the context's own
// objects are put back when the handle is changed or the canvas freed.
class TCanvas : public TObject {
public:
    TCanvas();
    ~TCanvas() override;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // The device context; a canvas that makes its own (a bitmap's, a
    // control's) creates it here on demand through CreateHandle.
    HDC Handle();
    virtual void SetHandle(HDC dc);
    bool HandleAllocated() const { return dc_ != nullptr; }

    TPen* Pen() { return &pen_; }
    TBrush* Brush() { return &brush_; }
    TFont* Font() { return &font_; }
    TCopyMode CopyMode() const { return copyMode_; }
    void SetCopyMode(TCopyMode mode) { copyMode_ = mode; }
    TPoint PenPos();

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void FillRect(const TRect& r);       // with the brush
    void FrameRect(const TRect& r);      // one-pixel frame with the brush colour
    void Rectangle(int x1, int y1, int x2, int y2);  // pen outline, brush inside
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void TextOut(int x, int y, const std::string& text);  // Windows-1251; brush behind unless bsClear
    void TextRect(const TRect& r, int x, int y, const std::string& text);  // clipped to r
    TSize TextExtent(const std::string& text);
    int TextWidth(const std::string& text) { return TextExtent(text).cx; }
    int TextHeight(const std::string& text) { return TextExtent(text).cy; }
    TColor Pixels(int x, int y);  // read; CLR_INVALID outside the clip
    void SetPixel(int x, int y, TColor color);
    // Copies from another canvas with CopyMode.
    void CopyRect(const TRect& dest, TCanvas* source, const TRect& src);

    // Implemented with TBitmap in Bitmap.cpp.
    void Draw(int x, int y, TBitmap* bitmap);
    void StretchDraw(const TRect& r, TBitmap* bitmap);

    TNotifyEvent OnChange;    // after a drawing operation
    TNotifyEvent OnChanging;  // before a drawing operation

    void Changing();
    void Changed();

    enum TState { csHandleValid, csFontValid, csPenValid, csBrushValid };
    using TStates = TSet<TState>;
    // Makes sure the handle exists and the named objects are selected.
    void RequiredState(TStates state);

protected:
    // Makes the device context when Handle() is asked for and none is set.
    virtual void CreateHandle() {}
    // Puts the context's own objects back (before the handle goes).
    void DeselectObjects();

private:
    HDC dc_ = nullptr;
    TStates state_;
    HGDIOBJ oldFont_ = nullptr, oldPen_ = nullptr, oldBrush_ = nullptr;
    TPen pen_;
    TBrush brush_;
    TFont font_;
    TCopyMode copyMode_ = cmSrcCopy;
};

// Counts the GDI objects of this process (for leak checks).
int GdiObjectCount();
