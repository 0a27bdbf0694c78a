/*
 * Implements three graphic controls, a tiled wallpaper, a button with a picture per state and a
 * button with a gradient face, and publishes them for form descriptions. Property setters store a
 * value and mostly ask for a repaint; the Paint methods then build the face in an offscreen bitmap
 * and copy it to the canvas in one step. Mouse messages change the state fields that Paint reads.
 * A form reader sets properties through accessors registered here, so values that depend on others
 * set later, a pressed state and a menu name, are held back until Loaded applies them.
 */
#include "dravoltpack.h"

#include <optional>

#include "vcl/Forms.h"
#include "vcl/Win1251.h"

namespace {

// A copy of `value` into `target`; none empties it.
void CopyPicture(TBitmap* target, const TBitmap* value) { target->Assign(value); }

}  // namespace

// ComputeOrigins and DrawContents both convert the caption here with the same charset, so the text
// that is measured is the text that is drawn.
std::wstring CaptionToWide(const std::string& caption, TFontCharset charset) {
    if (charset != SYMBOL_CHARSET) return Win1251ToWide(caption);
    // A symbol font's characters are its bytes; the text calls map U+0020 to
    // U+00FF onto the font's own range.
    std::wstring out;
    out.reserve(caption.size());
    // Going through unsigned char keeps bytes from 0x80 up in range: 0xF0 becomes U+00F0, where a
    // signed char would be extended to 0xFFF0.
    for (unsigned char c : caption) out.push_back(static_cast<wchar_t>(c));
    return out;
}

// ======================= TDravoltWallpaper =======================

TDravoltWallpaper::TDravoltWallpaper(TComponent* AOwner) : TGraphicControl(AOwner) {
    ControlStyle() << csOpaque;
    picture_ = std::make_unique<TBitmap>();
    transColor_ = 0;
    SetWidth(100);
    SetHeight(100);
    SetAlign(alClient);
}

TDravoltWallpaper::~TDravoltWallpaper() { picture_.reset(); }

// Takes a copy, so the caller keeps its bitmap. Null shrinks the picture to 0 x 0 instead of
// freeing it: picture_ stays a valid object, and Paint finds nothing to tile.
void TDravoltWallpaper::SetImage(const TBitmap* value) {
    if (value) {
        transColor_ = value->TransparentColor();
        CopyPicture(picture_.get(), value);
        // The old picture is wiped at once in the parent's colour. Without a parent there is
        // neither a colour to take nor a surface to draw on, so the step is left out.
        if (Parent()) {
            TCanvas* c = Canvas();
            c->Brush()->SetColor(Parent()->Color());
            c->Rectangle(0, 0, Width(), Height());
        }
    } else {
        picture_->SetHeight(0);
        picture_->SetWidth(0);
    }
    Invalidate();
}

void TDravoltWallpaper::SetTransColor(TColor value) {
    if (value == transColor_) return;
    transColor_ = value;
    Invalidate();
}

void TDravoltWallpaper::Loaded() {
    TGraphicControl::Loaded();
    Invalidate();
}

void TDravoltWallpaper::Paint() {
    const int W = Width(), H = Height();
    TBitmap offscreen;
    offscreen.SetSize(W, H);
    const int pw = picture_->Width(), ph = picture_->Height();
    // A picture without height has nothing to tile and would never advance.
    if (pw > 0 && ph > 0) {
        HDC dst = offscreen.Canvas()->Handle();
        HDC src = picture_->Canvas()->Handle();
        // Tiles start at the top left corner and run past the far edges, where the bitmap clips
        // them: a picture 30 wide in a control 100 wide is drawn at x = 0, 30, 60 and 90, and the
        // last tile shows 10 columns.
        for (int y = 0; y < H; y += ph)
            for (int x = 0; x < W; x += pw) BitBlt(dst, x, y, pw, ph, src, 0, 0, SRCCOPY);
        BitBlt(Canvas()->Handle(), 0, 0, W, H, dst, 0, 0, SRCCOPY);
    }
}

// ======================= TDravoltButton =======================

TDravoltButton::TDravoltButton(TComponent* AOwner) : TGraphicControl(AOwner) {
    ControlStyle() << csOpaque;
    SetWidth(50);
    SetHeight(50);
    up_ = std::make_unique<TBitmap>();
    down_ = std::make_unique<TBitmap>();
    over_ = std::make_unique<TBitmap>();
    disabled_ = std::make_unique<TBitmap>();
    stretch_ = false;
    transparentColor_ = clWhite;
    transparent_ = false;
}

TDravoltButton::~TDravoltButton() {
    up_.reset();
    down_.reset();
    over_.reset();
    disabled_.reset();
}

void TDravoltButton::SetStretch(bool value) {
    if (value == stretch_) return;
    stretch_ = value;
    Invalidate();
}

void TDravoltButton::SetTransparentColor(TColor value) {
    if (value == transparentColor_) return;
    transparentColor_ = value;
    Invalidate();
}

void TDravoltButton::SetTransparent(bool value) {
    if (value == transparent_) return;
    transparent_ = value;
    // An opaque control tells the VCL that nothing behind it needs painting. A transparent button
    // leaves pixels out in Paint, so the flag must go, or stale pixels would show through the
    // gaps.
    if (value)
        ControlStyle() >> csOpaque;
    else
        ControlStyle() << csOpaque;
    Invalidate();
}

void TDravoltButton::SetUpImage(const TBitmap* value) {
    CopyPicture(up_.get(), value);
    // The other states are filled before the repaint is asked for, so a button given just an up
    // picture has something to show in each state.
    FillEmptyImages();
    Invalidate();
}

void TDravoltButton::SetDownImage(const TBitmap* value) {
    CopyPicture(down_.get(), value);
    Invalidate();
}

void TDravoltButton::SetMouseOverImage(const TBitmap* value) { CopyPicture(over_.get(), value); }

void TDravoltButton::SetDisabledImage(const TBitmap* value) { CopyPicture(disabled_.get(), value); }

// Gives a copy of the up picture to the states whose picture is empty. A copy has a width, so it
// counts as set from then on, and a later up picture does not replace it. Without an up picture
// nothing is done.
void TDravoltButton::FillEmptyImages() {
    if (up_->Width() <= 0) return;
    for (TBitmap* b : {down_.get(), over_.get(), disabled_.get()})
        if (b->Width() <= 0) b->Assign(up_.get());
}

void TDravoltButton::WndProc(TMessage& Message) {
    if (Message.Msg == CM_MOUSEENTER || Message.Msg == CM_MOUSELEAVE) {
        const bool enter = Message.Msg == CM_MOUSEENTER;
        mouseOver_ = enter;
        // An opaque face covers its old pixels, so it can be painted directly. A transparent one
        // needs the parent's background drawn again first, which Invalidate brings about.
        if (transparent_)
            Invalidate();
        else
            Paint();
        const TNotifyEvent& handler = enter ? OnMouseEnter : OnMouseLeave;
        if (handler) handler(this);
        return;  // not passed on: the parent is not told
    }
    TGraphicControl::WndProc(Message);
}

void TDravoltButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !Enabled()) return;
    pressState_ = psPressed;
    // Refresh repaints at once, so the pressed picture is on screen before the handler runs,
    // however long that takes. Other mouse buttons and a disabled control have already returned
    // above.
    Refresh();
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TDravoltButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (Button != mbLeft || !Enabled()) return;
    pressState_ = psUp;
    Refresh();
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TDravoltButton::Paint() {
    // Picture data read from a form goes straight into the bitmaps and bypasses SetUpImage, so
    // empty states may still have to be filled here.
    if (down_->Width() <= 0 || over_->Width() <= 0) FillEmptyImages();
    const int W = Width(), H = Height();
    TBitmap offscreen;
    offscreen.SetSize(W, H);
    TCanvas* oc = offscreen.Canvas();
    const TRect R = Rect(0, 0, W, H);
    // A transparent button starts from the transparent colour, so whatever the picture does not
    // cover is left out again in the last step. An opaque one starts from its parent's colour.
    oc->Brush()->SetColor(transparent_ ? transparentColor_ : (Parent() ? Parent()->Color() : clBtnFace));
    oc->FillRect(R);
    // An up picture less than two pixels wide counts as none, and the button shows a plain face in
    // the system colour.
    if (up_->Width() < 2) {
        oc->Brush()->SetColor(clBtnFace);
        oc->FillRect(R);
    } else {
        TBitmap* picture;
        bool scaled = stretch_;
        // The order of the tests is the order of precedence: disabled wins over pressed, pressed
        // over hovered, and the up picture is what remains. The disabled picture is drawn at its
        // own size even when Stretch is set.
        if (!Enabled()) {
            picture = disabled_.get();
            scaled = false;
        } else if (pressState_ == psPressed) {
            picture = down_.get();
        } else if (mouseOver_) {
            picture = over_.get();
        } else {
            picture = up_.get();
        }
        if (!transparent_) {
            if (scaled)
                oc->StretchDraw(R, picture);
            else
                oc->Draw(0, 0, picture);
        } else {
            if (scaled)
                DrawBitmapRectMasked(oc, 0, 0, W, H, R, picture, transparentColor_);
            else
                DrawBitmapMasked(oc, 0, 0, picture, transparentColor_);
        }
    }
    // The transparent face is masked a second time on its way to the screen, so the background
    // filled in above stays out and the parent shows through.
    if (transparent_)
        DrawBitmapMasked(Canvas(), 0, 0, &offscreen, transparentColor_);
    else
        BitBlt(Canvas()->Handle(), 0, 0, W, H, oc->Handle(), 0, 0, SRCCOPY);
}

// ======================= TDravoltGradientButton =======================

TDravoltGradientButton::TDravoltGradientButton(TComponent* AOwner) : TGraphicControl(AOwner) {
    // Replaces the whole inherited style set. Capturing the mouse lets the release reach the
    // button even when the pointer has left it, and the gradient fills the whole face, which is
    // why the control can be opaque.
    SetControlStyle(TControlStyle{csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks});
    dropDownMenu_ = nullptr;
    SetWidth(25);
    SetHeight(25);
    groupIndex_ = 0;
    down_ = false;
    allowAllUp_ = false;
    lightColor_ = clBtnHighlight;
    shadowColor_ = clBtnShadow;
    bevelWidth_ = 1;
    spacing_ = 1;
    windowCaption_ = false;
    flat_ = false;
    markDropDown_ = true;
    layout_ = blGlyphTop;
    grayedInactive_ = true;
    // Matches flat_ being false: away from the mouse, frameShown_ is the opposite of flat_, as
    // SetFlat and the mouse-leave case keep it.
    frameShown_ = true;
    glyph_ = std::make_unique<TBitmap>();
    vertical_ = false;
}

TDravoltGradientButton::~TDravoltGradientButton() {
    // The menu can outlive the button, so the button signs off here; otherwise the menu would
    // later notify an object that is gone.
    if (dropDownMenu_) dropDownMenu_->RemoveFreeNotification(this);
    glyph_.reset();
}

void TDravoltGradientButton::Loaded() {
    TGraphicControl::Loaded();
    // The form reader loads the glyph's data straight into glyph_ without running SetGlyph.
    // Passing the button's own bitmap through the setter derives glyphWidth_ and the transparent
    // colour, which layout and drawing need.
    SetGlyph(glyph_.get());
    // By now GroupIndex has been read, so SetDown no longer ignores the value because of a group
    // of 0.
    if (hasPendingDown_) {
        hasPendingDown_ = false;
        SetDown(pendingDown_);
    }
    if (!pendingMenu_.empty()) {
        std::string name;
        // The swap empties pendingMenu_ before the lookup, so the name is used up even when the
        // lookup ends in an exception.
        name.swap(pendingMenu_);
        auto* m = Owner() ? dynamic_cast<TPopupMenu*>(Owner()->FindComponent(name)) : nullptr;
        if (!m) throw Exception("Invalid property value " + name + " for DropDownMenu: no pop-up menu of that name");
        SetDropDownMenu(m);
    }
}

void TDravoltGradientButton::Notification(TComponent* AComponent, TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
    // The menu is being destroyed. Clearing the pointer is what lets MouseDown and the drawing
    // code treat null as having no menu.
    if (Operation == opRemove && AComponent == dropDownMenu_) {
        dropDownMenu_->RemoveFreeNotification(this);
        dropDownMenu_ = nullptr;
    }
}

void TDravoltGradientButton::SetLightColor(TColor value) {
    if (value == lightColor_) return;
    lightColor_ = value;
    Invalidate();
}

void TDravoltGradientButton::SetShadowColor(TColor value) {
    shadowColor_ = value;
    Invalidate();
}

void TDravoltGradientButton::SetGlyph(const TBitmap* value) {
    CopyPicture(glyph_.get(), value);
    // Null or a bitmap without height means no glyph. The transparent colour then keeps its old
    // value, which does no harm because DrawContents skips a glyph of height 0.
    if (value && value->Height() != 0) {
        glyphTransparentColor_ = value->TransparentColor();
        glyphWidth_ = value->Width();
    } else {
        glyphWidth_ = 0;
    }
    Invalidate();
}

void TDravoltGradientButton::SetDropDownMenu(TPopupMenu* value) {
    // A menu owned elsewhere still tells this button when it goes.
    if (dropDownMenu_ && dropDownMenu_ != value) dropDownMenu_->RemoveFreeNotification(this);
    dropDownMenu_ = value;
    if (value) value->FreeNotification(this);
    // The menu affects the face just through the space reserved for the drop-down mark, so without
    // the mark there is nothing to repaint.
    if (markDropDown_) Invalidate();
}

void TDravoltGradientButton::SetGrayedInactive(bool value) {
    if (value == grayedInactive_) return;
    grayedInactive_ = value;
    Invalidate();
}

void TDravoltGradientButton::SetLayout(TButtonLayout value) {
    if (value == layout_) return;
    layout_ = value;
    Invalidate();
}

void TDravoltGradientButton::SetBevelWidth(int value) {
    if (value == bevelWidth_) return;
    bevelWidth_ = value;
    Invalidate();
}

void TDravoltGradientButton::SetMarkDropDown(bool value) {
    if (value == markDropDown_) return;
    markDropDown_ = value;
    Invalidate();
}

void TDravoltGradientButton::SetSpacing(int value) {
    spacing_ = value;
    Invalidate();
}

void TDravoltGradientButton::SetVertical(bool value) {
    vertical_ = value;
    Repaint();
}

void TDravoltGradientButton::SetFlat(bool value) {
    flat_ = value;
    frameShown_ = !value;
    Invalidate();
}

// Has an effect in a group other than 0. Pressing a button raises the others of its group under
// the same parent: with A down in group 1, setting B of group 1 down clears A, while a button of
// group 2 keeps its state.
void TDravoltGradientButton::SetDown(bool value) {
    if (value == down_ || groupIndex_ == 0) return;
    down_ = value;
    Invalidate();
    if (!down_ || !Parent()) return;
    TWinControl* parent = Parent();
    for (int i = 0; i < parent->ControlCount(); ++i) {
        auto* other = dynamic_cast<TDravoltGradientButton*>(parent->Controls(i));
        if (!other || other == this) continue;
        if (other->groupIndex_ == groupIndex_ && other->down_) {
            // The field is written directly, since raising a button calls for no pass over its own
            // siblings.
            other->down_ = false;
            other->Invalidate();
        }
    }
}

void TDravoltGradientButton::SetGroupIndex(int value) {
    if (value == groupIndex_) return;
    groupIndex_ = value;
    // SetDown ignores a button in group 0, so one that left its group while down could not be
    // raised any more; it is raised here instead.
    if (value == 0 && down_) {
        down_ = false;
        Invalidate();
    }
}

void TDravoltGradientButton::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    // Enter and leave are handled here without the base class. The frame flag is kept up to date
    // even for a disabled or non-flat button, but a repaint follows just for an enabled flat one,
    // whose frame comes and goes with the mouse.
    case CM_MOUSEENTER:
        frameShown_ = true;
        if (flat_ && Enabled()) Repaint();
        if (OnMouseEnter) OnMouseEnter(this);
        break;
    case CM_MOUSELEAVE:
        frameShown_ = !flat_;
        if (flat_ && Enabled()) Repaint();
        if (OnMouseLeave) OnMouseLeave(this);
        break;
    case CM_FONTCHANGED:
    case CM_TEXTCHANGED:
        // The base class goes first so that its own handling of the new font or caption is done
        // before the repaint is asked for.
        TGraphicControl::WndProc(Message);
        Invalidate();
        break;
    case CM_DIALOGCHAR:
        HandleDialogChar(Message);
        break;
    default:
        TGraphicControl::WndProc(Message);
    }
}

void TDravoltGradientButton::HandleDialogChar(TMessage& Message) {
    const auto K = static_cast<unsigned char>(Message.WParam);
    // The key is passed on unless it is this caption's accelerator and the button is enabled and
    // visible, so that another control can still claim it.
    if (!dravolt::IsAccelFor(Caption(), K) || !Enabled() || !Visible()) {
        TGraphicControl::WndProc(Message);
        return;
    }
    // The press handlers expect client coordinates, so the simulated click uses the real cursor
    // position, which may lie outside the button.
    POINT screen{};
    GetCursorPos(&screen);
    TPoint p = ScreenToClient(TPoint{screen.x, screen.y});
    const TShiftState shift{ssLeft};
    // Messages are processed between the steps so that the pressed and the released look both
    // reach the screen. Handlers can run during these calls.
    Application->ProcessMessages();
    MouseDown(mbLeft, shift, p.X, p.Y);
    Application->ProcessMessages();
    MouseUp(mbLeft, shift, p.X, p.Y);
    Application->ProcessMessages();
    Click();
    // A result other than 0 marks the character as handled and ends the search for its owner.
    Message.Result = 1;
}

void TDravoltGradientButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    // A button used as a window caption keeps its look under the mouse and opens no menu; the base
    // class has still seen the press.
    if (Button != mbLeft || !Enabled() || windowCaption_) return;
    pressState_ = psPressed;
    Repaint();
    if (dropDownMenu_) {
        Application->ProcessMessages();
        // The messages just processed may have taken the menu away.
        if (!dropDownMenu_) return;
        // The button is drawn released before the menu opens, because Popup returns after the menu
        // has closed and the pressed look would stay on screen until then.
        frameShown_ = !flat_;
        pressState_ = psUp;
        Repaint();
        // The menu hangs from the lower left corner, at (0, 25) in client coordinates for a button
        // 25 high, converted because Popup takes screen coordinates.
        TPoint corner = ClientToScreen(TPoint{0, Height()});
        dropDownMenu_->Popup(corner.X, corner.Y);
    }
}

void TDravoltGradientButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (Button == mbLeft && Enabled() && !windowCaption_) {
        pressState_ = psUp;
        Repaint();
    }
}

void TDravoltGradientButton::Paint() {
    const int W = Width(), H = Height();
    // Beyond saving work, this keeps D at 1 or more for the gradient below.
    if (W <= 0 || H <= 0) return;
    TBitmap B;
    B.SetSize(W, H);
    // System colours are index values and not mixtures of red, green and blue, so they are
    // resolved before the gradient is calculated from them.
    const auto light = static_cast<uint32_t>(ColorToRGB(lightColor_));
    const auto shadow = static_cast<uint32_t>(ColorToRGB(shadowColor_));
    TCanvas* c = B.Canvas();
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetWidth(1);
    const int D = vertical_ ? H : W;
    // One line is drawn per step, across the direction of the gradient. LineTo leaves out its end
    // point, so a line to W covers columns 0 to W - 1. The step i = D falls just outside the
    // bitmap: a width of 25 has columns 0 to 24.
    for (int i = 0; i <= D; ++i) {
        c->Pen()->SetColor(static_cast<TColor>(dravolt::GradientColor(light, shadow, D, i)));
        if (vertical_) {
            c->MoveTo(0, i);
            c->LineTo(W, i);
        } else {
            c->MoveTo(i, 0);
            c->LineTo(i, H);
        }
    }
    DrawContents(&B);
    BitBlt(Canvas()->Handle(), 0, 0, W, H, c->Handle(), 0, 0, SRCCOPY);
}

// Collects the sizes of button, glyph, caption and drop-down reserve and leaves the placing to
// ComputeFaceOrigins. The canvas must already carry the control's font, or the caption is measured
// in the wrong one.
dravolt::FaceOrigins TDravoltGradientButton::ComputeOrigins(TCanvas* canvas) {
    dravolt::FaceMetrics m;
    m.W = Width();
    m.H = Height();
    m.S = spacing_;
    m.GW = glyphWidth_;
    m.GH = glyph_->Height();
    m.GlyphBitmapWidth = glyph_->Width();
    m.M = dravolt::DropDownReserve(markDropDown_, dropDownMenu_ != nullptr);
    m.Layout = layout_;
    // Every character counts, ampersands included.
    std::wstring text = CaptionToWide(Caption(), canvas->Font()->Charset());
    // The canvas selects its font into the device context on demand. The measuring call below
    // bypasses the canvas, so the font has to be selected first. ext starts at zero, so a failed
    // call counts as a caption without size.
    canvas->RequiredState(TCanvas::TStates{TCanvas::csHandleValid, TCanvas::csFontValid});
    SIZE ext{};
    GetTextExtentPoint32W(canvas->Handle(), text.c_str(), static_cast<int>(text.size()), &ext);
    m.TW = ext.cx;
    m.TH = ext.cy;
    return dravolt::ComputeFaceOrigins(m);
}

void TDravoltGradientButton::DrawContents(TBitmap* bitmap) {
    TCanvas* c = bitmap->Canvas();
    // The font is set before ComputeOrigins measures with this canvas. After that the order is
    // caption, glyph, frame, so the frame lies on top where they overlap.
    c->Font()->Assign(*Font());
    const int W = Width(), H = Height();
    const int M = dravolt::DropDownReserve(markDropDown_, dropDownMenu_ != nullptr);
    const dravolt::FaceOrigins o = ComputeOrigins(c);

    // Caption: from (TX, TY), left-aligned, unclipped, unwrapped, in the
    // font's colour with the gradient showing between the letters.
    c->Brush()->SetStyle(bsClear);
    // The text is drawn with plain GDI calls, so font and brush must be in the context before its
    // handle is used.
    c->RequiredState(TCanvas::TStates{TCanvas::csHandleValid, TCanvas::csFontValid, TCanvas::csBrushValid});
    HDC dc = c->Handle();
    std::wstring text = CaptionToWide(Caption(), c->Font()->Charset());
    if (!text.empty()) {
        SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(c->Font()->Color())));
        int oldMode = SetBkMode(dc, TRANSPARENT);
        RECT r{o.TX, o.TY, W - bevelWidth_ - 1 - M, H};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_NOCLIP);
        SetBkMode(dc, oldMode);
    }

    if (glyph_->Height() != 0) DrawBitmapMasked(c, o.GX, o.GY, glyph_.get(), glyphTransparentColor_);

    const TRect R = Rect(0, 0, W, H);
    // A flat button draws its own bevel in LightColor and ShadowColor, and just while the frame is
    // shown. The two colours change places when the button looks pressed.
    if (flat_ && frameShown_) {
        const TColor light = ColorToRGB(lightColor_), shadow = ColorToRGB(shadowColor_);
        const TColor top = PressedLook() ? shadow : light;
        const TColor bottom = PressedLook() ? light : shadow;
        // Each ring lies one pixel further in. In a 25 x 25 face, ring 0 joins (0, 0) and (24,
        // 24), ring 12 is the single pixel in the middle, and at k = 13 r is 11 and the loop ends,
        // however large the bevel width is.
        for (int k = 0; k < bevelWidth_; ++k) {
            const int r = W - 1 - k, b = H - 1 - k;
            if (r < k || b < k) break;  // rings past the middle have no outline left
            c->Pen()->SetColor(top);
            c->MoveTo(k, b);
            c->LineTo(k, k);
            c->LineTo(r, k);
            c->Pen()->SetColor(bottom);
            c->MoveTo(r, k);
            c->LineTo(r, b);
            // LineTo does not draw its end point, so the line runs to k - 1 to include the corner
            // pixel at (k, b).
            c->LineTo(k - 1, b);
        }
    } else if (!flat_ && bevelWidth_ >= 1) {
        // For this frame the bevel width merely switches the edge on or off: from 1 upwards it is
        // the same two-pixel edge.
        DrawButtonEdge(c, R, PressedLook());
    }
}

// ======================= Form description =======================

namespace {

template <class C>
void PublishInheritedHead(TClassInfo& info, std::optional<int64_t> sizeDefault) {
    // Published again so that this class's defaults hold for the size; the
    // same order keeps them first in storage.
    info.Properties.push_back(IntProperty<TControl>("Left", &TControl::Left, &TControl::SetLeft));
    info.Properties.push_back(IntProperty<TControl>("Top", &TControl::Top, &TControl::SetTop));
    // The default has to match the size the constructor sets, as the wallpaper's 100 does, because
    // a property left out of a form keeps the constructor's value. The buttons pass nullopt and so
    // declare no default.
    info.Properties.push_back(IntProperty<TControl>("Width", &TControl::Width, &TControl::SetWidth, sizeDefault));
    info.Properties.push_back(IntProperty<TControl>("Height", &TControl::Height, &TControl::SetHeight, sizeDefault));
    PublishProperty(info, "Cursor");
    PublishProperty(info, "Hint");
}

// Loads and saves through the bitmap that the getter returns, so the control's setter does not run
// on loading. Whatever a setter derives must be made up for later, as Loaded does for the glyph
// and the picture button's Paint does for empty states.
template <class C>
TPropInfo PictureData(const std::string& name, TBitmap* (C::*picture)() const) {
    return PictureDataProperty<C>(
        name, [picture](C& c, const std::vector<uint8_t>& data) { (c.*picture)()->LoadFromData(data); },
        [picture](C& c) { return (c.*picture)()->SaveToData(); });
}

const std::vector<std::pair<std::string, TButtonLayout>> kLayouts = {
    {"blGlyphLeft", blGlyphLeft}, {"blGlyphRight", blGlyphRight}, {"blGlyphTop", blGlyphTop},
    {"blGlyphBottom", blGlyphBottom}};

}  // namespace

// The reader applies Down before GroupIndex, and Down is ignored while the
// group is 0; a stored Down is kept here and applied once loading is done.
class TDravoltGradientButtonLoading {
public:
    // After loading, the value goes straight to the real setter, so the detour exists just while a
    // form is being read.
    static void SetDown(TDravoltGradientButton& b, bool v) {
        if (b.ComponentState().Contains(csLoading)) {
            b.hasPendingDown_ = true;
            b.pendingDown_ = v;
        } else {
            b.SetDown(v);
        }
    }
    static void SetMenuLater(TDravoltGradientButton& b, const std::string& name) { b.pendingMenu_ = name; }
};

void RegisterDravoltPack() {
    TClassRegistry& r = TClassRegistry::Instance();
    // The gradient button is registered last, so finding it means that the other classes are in
    // place, and a repeated call changes nothing.
    if (r.Find("TDravoltGradientButton")) return;
    RegisterMenuClasses();

    using W = TDravoltWallpaper;
    TClassInfo& wp = r.Register("TDravoltWallpaper", "TGraphicControl", [](TComponent* o) { return new W(o); });
    PublishInheritedHead<W>(wp, 100);
    wp.Properties.push_back(PictureData<W>("Image.Data", &W::Image));
    wp.Properties.push_back(ColorProperty<W>("TransColor", &W::TransColor, &W::SetTransColor));
    PublishProperty(wp, "Visible");
    PublishProperty(wp, "Align");
    // Changes the entry that the line above has just appended, so the two must stay together.
    // alClient is what the constructor sets.
    wp.Properties.back().Default = TPropValue::Id("alClient");
    PublishProperty(wp, "Enabled");
    PublishProperty(wp, "ParentShowHint");
    PublishProperty(wp, "ShowHint");
    for (const char* e : {"OnClick", "OnDblClick", "OnMouseDown", "OnMouseMove", "OnMouseUp"}) PublishEvent(wp, e);

    using B = TDravoltButton;
    TClassInfo& ib = r.Register("TDravoltButton", "TGraphicControl", [](TComponent* o) { return new B(o); });
    PublishInheritedHead<B>(ib, std::nullopt);
    ib.Properties.push_back(BoolProperty<B>("Stretch", &B::Stretch, &B::SetStretch));
    ib.Properties.push_back(PictureData<B>("UpImage.Data", &B::UpImage));
    ib.Properties.push_back(ColorProperty<B>("TransparentColor", &B::TransparentColor, &B::SetTransparentColor));
    ib.Properties.push_back(PictureData<B>("DownImage.Data", &B::DownImage));
    ib.Properties.push_back(PictureData<B>("MouseOverImage.Data", &B::MouseOverImage));
    ib.Properties.push_back(PictureData<B>("DisabledImage.Data", &B::DisabledImage));
    ib.Properties.push_back(BoolProperty<B>("Transparent", &B::Transparent, &B::SetTransparent));
    PublishProperty(ib, "Visible");
    PublishProperty(ib, "Enabled");
    PublishProperty(ib, "ShowHint");
    ib.Events.push_back(EventProperty<B>("OnMouseEnter", &B::OnMouseEnter));
    ib.Events.push_back(EventProperty<B>("OnMouseLeave", &B::OnMouseLeave));
    PublishEvent(ib, "OnClick");
    PublishEvent(ib, "OnDblClick");
    ib.Events.push_back(EventProperty<B>("OnMouseDown", &B::OnMouseDown));
    PublishEvent(ib, "OnMouseMove");
    ib.Events.push_back(EventProperty<B>("OnMouseUp", &B::OnMouseUp));

    using G = TDravoltGradientButton;
    TClassInfo& gb = r.Register("TDravoltGradientButton", "TGraphicControl", [](TComponent* o) { return new G(o); });
    PublishInheritedHead<G>(gb, std::nullopt);
    gb.Properties.push_back(ColorProperty<G>("LightColor", &G::LightColor, &G::SetLightColor));
    gb.Properties.push_back(ColorProperty<G>("ShadowColor", &G::ShadowColor, &G::SetShadowColor));
    gb.Properties.push_back(PictureData<G>("Glyph.Data", &G::Glyph));
    {
        // Built by hand because a form stores the menu as the name of a component, which has to be
        // looked up among the components of the button's owner.
        TPropInfo menu;
        menu.Name = "DropDownMenu";
        menu.Set = [](TComponent* c, const TPropValue& v) {
            std::string name = PropToIdent(v, "DropDownMenu");
            TComponent* owner = c->Owner();
            auto* m = owner ? dynamic_cast<TPopupMenu*>(owner->FindComponent(name)) : nullptr;
            // While a form loads, a missing name may belong to a menu that has not been created
            // yet, so it is kept for Loaded, which looks again and raises the error if it is still
            // unknown. Outside loading the error comes at once.
            if (!m && c->ComponentState().Contains(csLoading)) {
                TDravoltGradientButtonLoading::SetMenuLater(*static_cast<G*>(c), name);  // stored further down
                return;
            }
            if (!m) throw Exception("Invalid property value " + name + " for DropDownMenu: no pop-up menu of that name");
            static_cast<G*>(c)->SetDropDownMenu(m);
        };
        menu.Get = [](TComponent* c) {
            TPopupMenu* m = static_cast<G*>(c)->DropDownMenu();
            return TPropValue::Id(m ? m->Name() : std::string());
        };
        // Without a menu the property is not stored, so no empty name is written that a later load
        // would have to resolve.
        menu.IsStored = [](TComponent* c) { return static_cast<G*>(c)->DropDownMenu() != nullptr; };
        gb.Properties.push_back(menu);
    }
    // The defaults given here and below repeat the constructor's values, so a property left out of
    // a form ends up the same as one that was written.
    gb.Properties.push_back(BoolProperty<G>("GrayedInactive", &G::GrayedInactive, &G::SetGrayedInactive, true));
    PublishProperty(gb, "Caption");
    gb.Properties.push_back(EnumProperty<G, TButtonLayout>("Layout", &G::Layout, &G::SetLayout, kLayouts));
    gb.Properties.push_back(IntProperty<G>("BevelWidth", &G::BevelWidth, &G::SetBevelWidth, 1));
    PublishProperty(gb, "Font");
    // Down is set through the loading helper and not through the button's own setter, because it
    // stands before GroupIndex in this list.
    gb.Properties.push_back(BoolProperty<G>("Down", &G::Down, &TDravoltGradientButtonLoading::SetDown, false));
    gb.Properties.push_back(IntProperty<G>("GroupIndex", &G::GroupIndex, &G::SetGroupIndex));
    gb.Properties.push_back(BoolProperty<G>("AllowAllUp", &G::AllowAllUp, &G::SetAllowAllUp, false));
    gb.Properties.push_back(BoolProperty<G>("Flat", &G::Flat, &G::SetFlat, false));
    gb.Properties.push_back(BoolProperty<G>("MarkDropDown", &G::MarkDropDown, &G::SetMarkDropDown, true));
    gb.Properties.push_back(IntProperty<G>("Spacing", &G::Spacing, &G::SetSpacing, 1));
    gb.Properties.push_back(BoolProperty<G>("Vertical", &G::Vertical, &G::SetVertical));
    gb.Properties.push_back(BoolProperty<G>("WindowCaption", &G::WindowCaption, &G::SetWindowCaption));
    gb.Events.push_back(EventProperty<G>("OnMouseEnter", &G::OnMouseEnter));
    gb.Events.push_back(EventProperty<G>("OnMouseLeave", &G::OnMouseLeave));
    PublishProperty(gb, "Enabled");
    for (const char* e : {"OnClick", "OnDblClick", "OnMouseDown", "OnMouseMove", "OnMouseUp"}) PublishEvent(gb, e);
    PublishProperty(gb, "ShowHint");
    PublishProperty(gb, "ParentFont");
}
