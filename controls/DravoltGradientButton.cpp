// The gradient button: properties, states and input, painting of the face,
// and its registration (with what a description stores before it can apply).
#include "DravoltGradientButton.h"

#include <algorithm>

#include "MaskedDraw.h"
#include "vcl/Forms.h"
#include "vcl/Win1251.h"

// Draws a button with a colour gradient, caption, glyph and bevel, and runs its press, group and
// drop-down menu behaviour. Setters and mouse messages change the state fields and ask for a
// repaint. Paint lays the gradient into an offscreen bitmap, DrawContents adds the rest at the
// places ComputeOrigins works out, and the result is copied to the control's canvas. While a
// description is loading, Down and DropDownMenu can be held in pending fields, which Loaded
// applies once the other properties are in place.
std::wstring CaptionToWide(const std::string& caption, TFontCharset charset) {
    if (charset != SYMBOL_CHARSET) return Win1251ToWide(caption);
    // A symbol font's characters are its bytes; the text calls map U+0020 to
    // U+00FF onto the font's own range.
    std::wstring out;
    out.reserve(caption.size());
    // The loop variable must be unsigned: byte 0xE0 becomes U+00E0, where a signed char would be
    // sign-extended to 0xFFE0.
    for (unsigned char c : caption) out.push_back(static_cast<wchar_t>(c));
    return out;
}

TDravoltGradientButton::TDravoltGradientButton(TComponent* AOwner) : TGraphicControl(AOwner) {
    // This replaces the inherited style set as a whole. csOpaque holds because Paint covers the
    // full rectangle.
    SetControlStyle(TControlStyle{csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks});
    SetWidth(kDefaultSize);
    SetHeight(kDefaultSize);
}

// The menu may outlive the button, so it must stop keeping the button on its notification list.
TDravoltGradientButton::~TDravoltGradientButton() {
    if (dropDownMenu_) dropDownMenu_->RemoveFreeNotification(this);
}

void TDravoltGradientButton::Loaded() {
    TGraphicControl::Loaded();
    // The glyph's stored data goes straight into the bitmap, so glyphWidth_ and
    // glyphTransparentColor_ are not set yet. Passing the button's own bitmap derives them; Assign
    // therefore gets its own object as the source.
    SetGlyph(glyph_.get());
    if (hasPendingDown_) {
        hasPendingDown_ = false;
        // GroupIndex has been read by now, so SetDown no longer drops the value for being in group
        // 0.
        SetDown(pendingDown_);
    }
    if (!pendingMenu_.empty()) {
        std::string name;
        // The swap empties pendingMenu_ before the lookup, so the name is used once even if the
        // lookup ends in the exception.
        name.swap(pendingMenu_);
        auto* m = Owner() ? dynamic_cast<TPopupMenu*>(Owner()->FindComponent(name)) : nullptr;
        if (!m) throw Exception("Invalid property value " + name + " for DropDownMenu: no pop-up menu of that name");
        SetDropDownMenu(m);
    }
}

// Clearing the pointer when the menu is removed keeps MouseDown, the painting and the destructor
// from using a destroyed menu.
void TDravoltGradientButton::Notification(TComponent* AComponent, TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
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

// A null or zero-height glyph gives a width of 0 for the layout. The transparent colour then keeps
// its old value.
void TDravoltGradientButton::SetGlyph(const TBitmap* value) {
    glyph_->Assign(value);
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
    // The face takes the menu into account only through DropDownReserve, together with
    // markDropDown_, so without the mark no repaint is asked for.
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

// A button made flat loses its frame until the next CM_MOUSEENTER, even if the pointer is already
// over it.
void TDravoltGradientButton::SetFlat(bool value) {
    flat_ = value;
    frameShown_ = !value;
    Invalidate();
}

// A button in group 0 cannot be down, so the call is ignored there. Going down releases the other
// buttons of the group: with A and B in group 1 and A down, B.SetDown(true) finds A among the
// parent's controls and clears it. Only direct children of the same parent are searched, so equal
// numbers under different parents are independent.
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
            other->down_ = false;
            other->Invalidate();
        }
    }
}

void TDravoltGradientButton::SetGroupIndex(int value) {
    if (value == groupIndex_) return;
    groupIndex_ = value;
    if (value == 0 && down_) {
        // The field is written directly because groupIndex_ is already 0 and SetDown would return
        // without doing anything. This keeps the rule that a button outside a group is not down.
        down_ = false;
        Invalidate();
    }
}

void TDravoltGradientButton::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case CM_MOUSEENTER:
        // The flag is kept up to date for disabled and non-flat buttons too, but only an enabled
        // flat one looks different at once and is repainted.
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
        // The base class handles the change first, so the repaint requested afterwards is for the
        // new font or text.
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

// Plays a left click for the caption's accelerator key: press, release, then Click. A key that
// does not match, or a disabled or hidden button, goes on to the base class.
void TDravoltGradientButton::HandleDialogChar(TMessage& Message) {
    const auto K = static_cast<unsigned char>(Message.WParam);
    if (!dravolt::IsAccelFor(Caption(), K) || !Enabled() || !Visible()) {
        TGraphicControl::WndProc(Message);
        return;
    }
    POINT screen{};
    GetCursorPos(&screen);
    // The real cursor position is passed on, so the coordinates may lie outside the button.
    TPoint p = ScreenToClient(TPoint{screen.x, screen.y});
    const TShiftState shift{ssLeft};
    // Waiting messages are handled between the steps, so other code can run here and the button's
    // state may differ from one step to the next. With a menu attached, MouseDown calls Popup
    // before MouseUp and Click are reached.
    Application->ProcessMessages();
    MouseDown(mbLeft, shift, p.X, p.Y);
    Application->ProcessMessages();
    MouseUp(mbLeft, shift, p.X, p.Y);
    Application->ProcessMessages();
    Click();
    // A nonzero result reports the key as handled.
    Message.Result = 1;
}

void TDravoltGradientButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    // The base class has already seen the press; a windowCaption_ button merely skips the pressed
    // look and the menu.
    if (Button != mbLeft || !Enabled() || windowCaption_) return;
    pressState_ = psPressed;
    Repaint();
    if (dropDownMenu_) {
        Application->ProcessMessages();
        // The messages just processed may have taken the menu away.
        if (!dropDownMenu_) return;
        // The button is drawn released, and a flat one without its frame, before the menu opens,
        // so it does not stay pressed behind the open menu.
        frameShown_ = !flat_;
        pressState_ = psUp;
        Repaint();
        // The menu opens at the button's lower left corner, given in screen coordinates.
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
    // This also keeps the gradient length D above 0 for GradientColor.
    if (W <= 0 || H <= 0) return;
    TBitmap B;
    B.SetSize(W, H);
    // System colours are resolved to plain RGB values first, since the gradient is computed from
    // the colour numbers.
    const auto light = static_cast<uint32_t>(ColorToRGB(lightColor_));
    const auto shadow = static_cast<uint32_t>(ColorToRGB(shadowColor_));
    TCanvas* c = B.Canvas();
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetWidth(1);
    const int D = vertical_ ? H : W;
    // The gradient has D + 1 steps. With W = 100, steps 0 to 99 fill the columns and step 100
    // falls just outside the bitmap, so the last visible column is one step short of the end
    // colour. LineTo leaves out its end point, hence lines run to W or H.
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
    // Every character counts, ampersands included; a line break is no
    // character but starts a line of its own, as the caption is drawn
    // (a font without a glyph for CR and LF would measure them as wide
    // boxes and push a caption of two short lines off the button), and
    // the widest line gives the width.
    std::wstring text = CaptionToWide(Caption(), canvas->Font()->Charset());
    canvas->RequiredState(TCanvas::TStates{TCanvas::csHandleValid, TCanvas::csFontValid});
    SIZE ext{};
    GetTextExtentPoint32W(canvas->Handle(), text.c_str(), static_cast<int>(text.size()), &ext);
    m.TH = ext.cy;
    m.TW = 0;
    for (size_t from = 0;;) {
        const size_t end = std::min(text.find_first_of(L"\r\n", from), text.size());
        SIZE line{};
        GetTextExtentPoint32W(canvas->Handle(), text.c_str() + from, static_cast<int>(end - from), &line);
        m.TW = std::max(m.TW, static_cast<int>(line.cx));
        if (end == text.size()) break;
        from = end + (text.compare(end, 2, L"\r\n") == 0 ? 2 : 1);
    }
    return dravolt::ComputeFaceOrigins(m);
}

// The order decides what covers what: caption first, then the glyph, then the edge on top. The
// font is assigned before ComputeOrigins, which measures with this canvas.
void TDravoltGradientButton::DrawContents(TBitmap* bitmap) {
    TCanvas* c = bitmap->Canvas();
    c->Font()->Assign(*Font());
    const int W = Width(), H = Height();
    const int M = dravolt::DropDownReserve(markDropDown_, dropDownMenu_ != nullptr);
    const dravolt::FaceOrigins o = ComputeOrigins(c);

    // Caption: from (TX, TY), left-aligned, unclipped, unwrapped, in the
    // font's colour with the gradient showing between the letters.
    c->Brush()->SetStyle(bsClear);
    // Bringing font and brush up to date comes before the direct GDI calls below, which work on
    // the raw handle and set their own text colour and background mode.
    c->RequiredState(TCanvas::TStates{TCanvas::csHandleValid, TCanvas::csFontValid, TCanvas::csBrushValid});
    HDC dc = c->Handle();
    std::wstring text = CaptionToWide(Caption(), c->Font()->Charset());
    if (!text.empty()) {
        SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(c->Font()->Color())));
        int oldMode = SetBkMode(dc, TRANSPARENT);
        // With DT_NOCLIP and left alignment the right edge neither cuts nor moves the text; for W
        // = 100, a bevel of 2 and M = 0 it is 97. DrawTextW reads an ampersand as an underline
        // mark, so the drawn caption can be narrower than the measured TW.
        RECT r{o.TX, o.TY, W - bevelWidth_ - 1 - M, H};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_NOCLIP);
        SetBkMode(dc, oldMode);
    }

    if (glyph_->Height() != 0) DrawBitmapMasked(c, o.GX, o.GY, glyph_.get(), glyphTransparentColor_);

    const TRect R = Rect(0, 0, W, H);
    // A flat button without its frame gets no edge at all, as the branch below is for non-flat
    // ones.
    if (flat_ && frameShown_) {
        const TColor light = ColorToRGB(lightColor_), shadow = ColorToRGB(shadowColor_);
        // Swapping the two colours makes the same outline look sunken instead of raised.
        const TColor top = PressedLook() ? shadow : light;
        const TColor bottom = PressedLook() ? light : shadow;
        // Each ring lies one pixel further in. For W = 10, H = 6 and k = 1, r is 8 and b is 4: the
        // first colour runs from (1,4) up to (1,1) and right to (7,1), the second from (8,1) down
        // and back to (1,4).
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
            // LineTo omits its end point, so aiming at k - 1 still draws pixel k; the second
            // colour therefore owns the lower left corner.
            c->LineTo(k - 1, b);
        }
    } else if (!flat_ && bevelWidth_ >= 1) {
        // Here the bevel width only switches the edge on or off; its size is not passed on.
        DrawButtonEdge(c, R, PressedLook());
    }
}

// ---- Registration ----

// The reader applies Down before GroupIndex, and Down is ignored while the
// group is 0; a stored Down is kept here and applied once loading is done.
class TDravoltGradientButtonLoading {
public:
    // Stands in for the property's setter. Outside loading the group is already known, so the
    // value takes effect at once.
    static void SetDown(TDravoltGradientButton& b, bool v) {
        if (b.ComponentState().Contains(csLoading)) {
            b.hasPendingDown_ = true;
            b.pendingDown_ = v;
        } else {
            b.SetDown(v);
        }
    }
    // An empty name means that nothing is waiting, which is how Loaded tests it.
    static void SetMenuLater(TDravoltGradientButton& b, const std::string& name) { b.pendingMenu_ = name; }
};

namespace {

// These names are the stored form of the layout; changing one would make descriptions that use it
// unreadable.
const std::vector<std::pair<std::string, TButtonLayout>> kLayouts = {
    {"blGlyphLeft", blGlyphLeft}, {"blGlyphRight", blGlyphRight}, {"blGlyphTop", blGlyphTop},
    {"blGlyphBottom", blGlyphBottom}};

// A menu stored before the menu itself is looked up once loading is done.
TPropInfo DropDownMenuProperty() {
    using G = TDravoltGradientButton;
    TPropInfo menu;
    menu.Name = "DropDownMenu";
    menu.Set = [](TComponent* c, const TPropValue& v) {
        std::string name = PropToIdent(v, "DropDownMenu");
        TComponent* owner = c->Owner();
        auto* m = owner ? dynamic_cast<TPopupMenu*>(owner->FindComponent(name)) : nullptr;
        // A missing name is an error only after loading. Before that the menu may simply not exist
        // yet, so the name waits for Loaded, which raises the same exception if it is still not
        // found. A component of that name which is not a pop-up menu counts as missing too.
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
    // Without a menu nothing is stored, so the empty name that Get returns in that case does not
    // reach a description.
    menu.IsStored = [](TComponent* c) { return static_cast<G*>(c)->DropDownMenu() != nullptr; };
    return menu;
}

void PublishGradientButton(TClassInfo& gb) {
    using G = TDravoltGradientButton;
    dravolt::PublishInheritedHead(gb, std::nullopt);
    gb.Properties.push_back(ColorProperty<G>("LightColor", &G::LightColor, &G::SetLightColor));
    gb.Properties.push_back(ColorProperty<G>("ShadowColor", &G::ShadowColor, &G::SetShadowColor));
    gb.Properties.push_back(dravolt::PictureData<G>("Glyph.Data", &G::Glyph));
    gb.Properties.push_back(DropDownMenuProperty());
    gb.Properties.push_back(BoolProperty<G>("GrayedInactive", &G::GrayedInactive, &G::SetGrayedInactive, G::kDefaultGrayedInactive));
    PublishProperty(gb, "Caption");
    gb.Properties.push_back(EnumProperty<G, TButtonLayout>("Layout", &G::Layout, &G::SetLayout, kLayouts));
    gb.Properties.push_back(IntProperty<G>("BevelWidth", &G::BevelWidth, &G::SetBevelWidth, G::kDefaultBevelWidth));
    PublishProperty(gb, "Font");
    // The setter is the loading helper, not the class's own SetDown, because GroupIndex comes
    // after Down in this list.
    gb.Properties.push_back(BoolProperty<G>("Down", &G::Down, &TDravoltGradientButtonLoading::SetDown, false));
    gb.Properties.push_back(IntProperty<G>("GroupIndex", &G::GroupIndex, &G::SetGroupIndex));
    gb.Properties.push_back(BoolProperty<G>("AllowAllUp", &G::AllowAllUp, &G::SetAllowAllUp, false));
    gb.Properties.push_back(BoolProperty<G>("Flat", &G::Flat, &G::SetFlat, false));
    gb.Properties.push_back(BoolProperty<G>("MarkDropDown", &G::MarkDropDown, &G::SetMarkDropDown, G::kDefaultMarkDropDown));
    gb.Properties.push_back(IntProperty<G>("Spacing", &G::Spacing, &G::SetSpacing, G::kDefaultSpacing));
    gb.Properties.push_back(BoolProperty<G>("Vertical", &G::Vertical, &G::SetVertical));
    gb.Properties.push_back(BoolProperty<G>("WindowCaption", &G::WindowCaption, &G::SetWindowCaption));
    gb.Events.push_back(EventProperty<G>("OnMouseEnter", &G::OnMouseEnter));
    gb.Events.push_back(EventProperty<G>("OnMouseLeave", &G::OnMouseLeave));
    PublishProperty(gb, "Enabled");
    // The mouse events here are the inherited ones, unlike those of the image button, which has
    // its own.
    for (const char* e : {"OnClick", "OnDblClick", "OnMouseDown", "OnMouseMove", "OnMouseUp"}) PublishEvent(gb, e);
    PublishProperty(gb, "ShowHint");
    PublishProperty(gb, "ParentFont");
}

// As a namespace-scope object this is constructed during static initialisation, so no call
// elsewhere in this code is needed to set it up.
const TClassRegistration kGradientButtonClass{"TDravoltGradientButton", "TGraphicControl",
                                              CreateComponent<TDravoltGradientButton>, PublishGradientButton};

}  // namespace
