// The control: what every control of the library has, windowed or not:
// bounds, visibility, font and colour with their parent's, caption, cursor,
// hint, the events and the message hook. The mouse routing, the windowed
// control and the canvases have files of their own.
#include "Controls.h"

#include "Forms.h"
#include "MouseRouting.h"

// Turns the key flags of a mouse message into a shift state. Those flags have no bit for Alt, so
// Alt is asked from the keyboard; a negative GetKeyState means the key is down.
TShiftState MouseShiftState(WPARAM keys) {
    TShiftState s;
    if (keys & MK_SHIFT) s << ssShift;
    if (keys & MK_CONTROL) s << ssCtrl;
    if (keys & MK_LBUTTON) s << ssLeft;
    if (keys & MK_RBUTTON) s << ssRight;
    if (keys & MK_MBUTTON) s << ssMiddle;
    if (GetKeyState(VK_MENU) < 0) s << ssAlt;
    return s;
}

// Key messages carry no such flags, so all three modifiers are asked from the keyboard state.
TShiftState KeyboardShiftState() {
    TShiftState s;
    if (GetKeyState(VK_SHIFT) < 0) s << ssShift;
    if (GetKeyState(VK_CONTROL) < 0) s << ssCtrl;
    if (GetKeyState(VK_MENU) < 0) s << ssAlt;
    return s;
}

// Cursors without a case of their own, crDefault and crArrow among them, get the arrow. crNone
// gives a null handle, which hides the pointer when set.
HCURSOR CursorHandle(TCursor cursor) {
    const wchar_t* id = IDC_ARROW;
    switch (cursor) {
    case crCross: id = IDC_CROSS; break;
    case crIBeam: id = IDC_IBEAM; break;
    case crSizeNESW: id = IDC_SIZENESW; break;
    case crSizeNS: id = IDC_SIZENS; break;
    case crSizeNWSE: id = IDC_SIZENWSE; break;
    case crSizeWE: id = IDC_SIZEWE; break;
    case crUpArrow: id = IDC_UPARROW; break;
    case crHourGlass: id = IDC_WAIT; break;
    case crNo: id = IDC_NO; break;
    case crAppStart: id = IDC_APPSTARTING; break;
    case crHelp: id = IDC_HELP; break;
    case crHandPoint: id = IDC_HAND; break;
    case crSizeAll: id = IDC_SIZEALL; break;
    case crNone: return nullptr;
    default: break;
    }
    return LoadCursorW(nullptr, id);
}

// Matches the identifier exactly, case included, and leaves the output untouched when it returns
// false.
bool IdentToCursor(const std::string& ident, TCursor& cursor) {
    static const std::pair<const char*, TCursor> kCursors[] = {
        {"crDefault", crDefault}, {"crNone", crNone}, {"crArrow", crArrow}, {"crCross", crCross},
        {"crIBeam", crIBeam}, {"crSizeNESW", crSizeNESW}, {"crSizeNS", crSizeNS},
        {"crSizeNWSE", crSizeNWSE}, {"crSizeWE", crSizeWE}, {"crUpArrow", crUpArrow},
        {"crHourGlass", crHourGlass}, {"crNo", crNo}, {"crAppStart", crAppStart}, {"crHelp", crHelp},
        {"crHandPoint", crHandPoint}, {"crSizeAll", crSizeAll},
    };
    for (const auto& [name, value] : kCursors)
        if (ident == name) { cursor = value; return true; }
    return false;
}

// ---- TControl ----

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), font_(std::make_unique<TFont>()) {
    controlStyle_ = {csCaptureMouse, csClickEvents, csDoubleClicks};
    // The font calls back into this control, so the destructor has to cut the link.
    font_->OnChange = [this](TObject*) { FontChanged(); };
}

// Mouse routing lets go of the control first, then the parent unlinks it, so neither keeps a
// pointer to it.
TControl::~TControl() {
    mouse_routing::ControlDestroyed(this);
    if (parent_) parent_->RemoveControl(this);
    font_->OnChange = nullptr;
}

// Leaves the old parent before joining the new one, so the control is never in two child lists. A
// null parent just detaches it.
void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    if (parent_) parent_->RemoveControl(this);
    if (parent) parent->InsertControl(this);
}

// Negative sizes become 0. The first Invalidate marks the old rectangle and the second the new
// one, so moving from 10 to 50 repaints both places. The parent realigns last, with the new bounds
// in place.
void TControl::SetBounds(int left, int top, int width, int height) {
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    Invalidate();
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    Invalidate();
    BoundsChanged();
    HintsChanged();
    if (parent_) parent_->AlignControls();
}

void TControl::SetAlign(TAlign align) {
    if (align == align_) return;
    align_ = align;
    if (parent_) parent_->AlignControls();
}

// Invalidate does nothing for a hidden control, so hiding marks the area before the flag changes
// and showing marks it afterwards.
void TControl::SetVisible(bool visible) {
    if (visible == visible_) return;
    if (!visible) Invalidate();
    visible_ = visible;
    if (visible) Invalidate();
    Perform(CM_VISIBLECHANGED, visible);
    HintsChanged();
    if (parent_) parent_->AlignControls();
}

// A control shows if it and its ancestors are visible and the topmost window is on screen. The
// climb ends at a window without a parent; a windowless control without one does not show.
bool TControl::Showing() const {
    if (!visible_) return false;
    if (auto* w = dynamic_cast<const TWinControl*>(this); w && !parent_)
        return w->HandleAllocated() && IsWindowVisible(w->handle_);
    return parent_ && parent_->Showing();
}

void TControl::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    Perform(CM_ENABLEDCHANGED);
}

void TControl::SetHint(const std::string& hint) {
    if (hint == hint_) return;
    hint_ = hint;
    HintsChanged();
}

// Setting the value explicitly ends following the parent, even when the value stays the same.
void TControl::SetShowHint(bool show) {
    parentShowHint_ = false;
    if (show == showHint_) return;
    showHint_ = show;
    Perform(CM_SHOWHINTCHANGED);
    HintsChanged();
}

void TControl::SetParentShowHint(bool v) {
    if (v == parentShowHint_) return;
    parentShowHint_ = v;
    if (v && parent_) {
        // Writes the field directly, because SetShowHint would switch the following off again.
        showHint_ = parent_->ShowHint();
        Perform(CM_SHOWHINTCHANGED);
    }
    HintsChanged();
}

// A control outside a form has no hints to rebuild, so the call does nothing there.
void TControl::HintsChanged() {
    if (TForm* f = ParentForm()) f->HintsDirty();
}

void TControl::SetFont(const TFont* font) {
    if (font) font_->Assign(*font);
}

// Runs on a change of the font. A change made from outside stops the control from following its
// parent's font; one copied from the parent does not, which the flag tells apart.
void TControl::FontChanged() {
    if (!applyingParentFont_) parentFont_ = false;
    Perform(CM_FONTCHANGED);
}

void TControl::SetParentFont(bool v) {
    if (v == parentFont_) return;
    parentFont_ = v;
    if (v) ParentFontChanged();
}

// Copies the parent's font under the flag that FontChanged tests. The flag is lowered on an
// exception too; left up, it would make a later change of the control's own font look like the
// parent's.
void TControl::ParentFontChanged() {
    if (!parentFont_ || !parent_) return;
    applyingParentFont_ = true;
    try {
        font_->Assign(*parent_->Font());
    } catch (...) {
        applyingParentFont_ = false;
        throw;
    }
    applyingParentFont_ = false;
}

void TControl::SetColor(TColor color) {
    if (color == color_) return;
    color_ = color;
    parentColor_ = false;
    Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool v) {
    if (v == parentColor_) return;
    parentColor_ = v;
    if (v) ParentColorChanged();
}

// Sets the field itself, since SetColor would clear parentColor_ and end the following after one
// change.
void TControl::ParentColorChanged() {
    if (!parentColor_ || !parent_) return;
    if (parent_->Color() != color_) {
        color_ = parent_->Color();
        Perform(CM_COLORCHANGED);
    }
}

void TControl::SetText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    Perform(CM_TEXTCHANGED);
}

void TControl::SetCursor(TCursor cursor) {
    if (cursor == cursor_) return;
    cursor_ = cursor;
    Perform(CM_CURSORCHANGED);
}

// A windowless control has no window to invalidate, so its rectangle is marked on the parent, in
// the parent's client coordinates.
void TControl::Invalidate() {
    if (!parent_ || !parent_->HandleAllocated() || !visible_) return;
    RECT r{left_, top_, left_ + width_, top_ + height_};
    InvalidateRect(parent_->handle_, &r, FALSE);
}

// Through the parent's paint cycle, as every paint of a windowless control;
// a window not on screen paints when it is shown.
void TControl::Repaint() {
    if (!parent_ || !parent_->HandleAllocated() || !visible_) return;
    Invalidate();
    parent_->Update();
}

void TControl::Update() {
    if (parent_) parent_->Update();
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

// Calls WndProc at once, without a window or the message queue, so notifications reach windowless
// controls too. The result is 0 unless a handler sets it.
LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
    TMessage m{msg, wParam, lParam, 0};
    WndProc(m);
    return m.Result;
}

void TControl::DefaultHandler(TMessage&) {}

void TControl::WndProc(TMessage& m) {
    switch (m.Msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        MouseMessage(m);
        return;
    case CM_ENABLEDCHANGED:
    case CM_FONTCHANGED:
    case CM_TEXTCHANGED:
    case CM_COLORCHANGED:
        Invalidate();
        return;
    default:
        // Notifications nobody took stop here; the rest goes to the window.
        if (m.Msg >= CM_BASE && m.Msg <= 0xBFFF) return;
        DefaultHandler(m);
    }
}

// Adds up offsets through the parents: a control at (10, 5) in a parent whose client origin is
// (100, 50) starts at (110, 55).
TPoint TControl::ClientOrigin() const {
    TPoint p = parent_ ? parent_->ClientOrigin() : TPoint{};
    return TPoint{p.X + left_, p.Y + top_};
}

TPoint TControl::ClientToScreen(TPoint p) const {
    TPoint o = ClientOrigin();
    return TPoint{p.X + o.X, p.Y + o.Y};
}

TPoint TControl::ScreenToClient(TPoint p) const {
    TPoint o = ClientOrigin();
    return TPoint{p.X - o.X, p.Y - o.Y};
}

// Climbs to the topmost control and gives null when that is not a form, so callers must test the
// result.
TForm* TControl::ParentForm() const {
    const TControl* c = this;
    while (c->parent_) c = c->parent_;
    return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

// ---- Registration ----

namespace {

void PublishControl(TClassInfo& info) {
    for (const char* p : {"Left", "Top", "Width", "Height", "Cursor", "Hint"}) PublishProperty(info, p);
}

// No factory: both classes exist as parents for others, and the second adds no properties to the
// first.
const TClassRegistration kControlClass{"TControl", "TComponent", nullptr, PublishControl};
const TClassRegistration kGraphicControlClass{"TGraphicControl", "TControl", nullptr, nullptr};

}  // namespace
