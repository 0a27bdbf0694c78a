/*
 * Puts the library's controls on top of Win32 windows: state and notifications, parents and
 * children, window creation, message dispatch, mouse routing, painting and canvases. Windows calls
 * StdWndProc, which finds the control for the window and hands the message to its WndProc; what
 * nobody takes goes on to DefaultHandler and the native procedure. Windowless controls live on
 * their parent's window, which routes the mouse to them and paints them through its own DC.
 * Changes of state travel as CM_ messages through Perform, down to the children where they inherit
 * a value. The hover control, the capture holder and the open canvases are shared by all windows
 * in file-level variables.
 */
#include "Controls.h"

#include <windowsx.h>

#include <algorithm>
#include <unordered_map>

#include "Forms.h"
#include "Win1251.h"

namespace {

// Built on first use, so it does not depend on the order in which global objects are constructed.
std::unordered_map<HWND, TWinControl*>& WindowMap() {
    static std::unordered_map<HWND, TWinControl*> map;
    return map;
}

// Lets StdWndProc assign the first messages of a window, which arrive before CreateWindowExW has
// returned its handle.
TWinControl* gCreating = nullptr;      // the control whose window is being created
// May be a windowless control, in which case Windows knows just the parent's window as the holder.
TControl* gCaptureControl = nullptr;   // the control that holds the mouse capture
TControl* gMouseControl = nullptr;     // the control under the pointer
std::vector<TControlCanvas*> gCanvasList;  // canvases holding a window's DC
// Counts nested StdWndProc calls; borrowed DCs are given back when the outermost one ends.
int gDispatchDepth = 0;

bool IsGraphic(const TControl* c) { return c && !dynamic_cast<const TWinControl*>(c); }

// The window a control draws in and receives mouse messages through.
TWinControl* HostOf(const TControl* c) {
    // A windowed control is its own host and a windowless one uses its parent; the result is null
    // when there is none.
    if (!c) return nullptr;
    if (auto* w = dynamic_cast<const TWinControl*>(c)) return const_cast<TWinControl*>(w);
    return c->Parent();
}

void SetMouseControl(TControl* c) {
    if (c == gMouseControl) return;
    TControl* old = gMouseControl;
    // Changed before anyone is told, since the leave handler may itself move the hover. The enter
    // message is then skipped if c is no longer the current control.
    gMouseControl = c;
    if (old) old->Perform(CM_MOUSELEAVE);
    if (c && c == gMouseControl) c->Perform(CM_MOUSEENTER);
}

}  // namespace

TShiftState MouseShiftState(WPARAM keys) {
    TShiftState s;
    if (keys & MK_SHIFT) s << ssShift;
    if (keys & MK_CONTROL) s << ssCtrl;
    if (keys & MK_LBUTTON) s << ssLeft;
    if (keys & MK_RBUTTON) s << ssRight;
    if (keys & MK_MBUTTON) s << ssMiddle;
    // Mouse messages have no flag for Alt, so it comes from the keyboard state at the time the
    // message is handled.
    if (GetKeyState(VK_MENU) < 0) s << ssAlt;
    return s;
}

TShiftState KeyboardShiftState() {
    TShiftState s;
    // GetKeyState sets the high bit of a key that is down, which makes the result negative.
    if (GetKeyState(VK_SHIFT) < 0) s << ssShift;
    if (GetKeyState(VK_CONTROL) < 0) s << ssCtrl;
    if (GetKeyState(VK_MENU) < 0) s << ssAlt;
    return s;
}

// An empty cursor for crNone and the arrow for whatever has no case here, so an unknown number
// still gives a usable pointer.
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

// Returns false for an unknown identifier and does not touch the caller's cursor then.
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
    // These bits steer the left button in WndProc: whether a press captures the mouse, arms a
    // click, and honours a double click.
    controlStyle_ = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    font_->OnChange = [this](TObject*) { FontChanged(); };
}

// Clears the global pointers to this control before it leaves its parent, so no later mouse
// message can reach a destroyed object.
TControl::~TControl() {
    if (gMouseControl == this) gMouseControl = nullptr;
    if (gCaptureControl == this) {
        gCaptureControl = nullptr;
        // The derived part is gone by now, so HostOf yields the parent. The capture is released
        // just when that parent's window still holds it.
        if (TWinControl* host = HostOf(this); host && host->HandleAllocated() && GetCapture() == host->handle_)
            ReleaseCapture();
    }
    if (parent_) parent_->RemoveControl(this);
    font_->OnChange = nullptr;
}

// RemoveControl clears parent_ and InsertControl sets it again; between the two the control has no
// parent.
void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    if (parent_) parent_->RemoveControl(this);
    if (parent) parent->InsertControl(this);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    // Marks the old place, while the fields still hold it; the second call marks the new one.
    Invalidate();
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    Invalidate();
    BoundsChanged();
    HintsChanged();
    // Other aligned children may have to move after this one; during a running alignment the call
    // returns at once.
    if (parent_) parent_->AlignControls();
}

void TControl::SetAlign(TAlign align) {
    if (align == align_) return;
    align_ = align;
    if (parent_) parent_->AlignControls();
}

void TControl::SetVisible(bool visible) {
    if (visible == visible_) return;
    // Has to come before the flag changes, because Invalidate ignores hidden controls; showing
    // does it the other way round.
    if (!visible) Invalidate();
    visible_ = visible;
    if (visible) Invalidate();
    Perform(CM_VISIBLECHANGED, visible);
    HintsChanged();
    if (parent_) parent_->AlignControls();
}

bool TControl::Showing() const {
    if (!visible_) return false;
    // Only a window without a parent asks Windows; any other control depends on its parent's
    // answer.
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

void TControl::SetShowHint(bool show) {
    // Done before the comparison: an explicit call ends the following even when it brings the
    // value the control already has.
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
        showHint_ = parent_->ShowHint();
        Perform(CM_SHOWHINTCHANGED);
    }
    HintsChanged();
}

void TControl::HintsChanged() {
    if (TForm* f = ParentForm()) f->HintsDirty();
}

void TControl::SetFont(const TFont* font) {
    if (font) font_->Assign(*font);
}

void TControl::FontChanged() {
    // A change that ParentFontChanged did not cause means the control now has a font of its own.
    if (!applyingParentFont_) parentFont_ = false;
    Perform(CM_FONTCHANGED);
}

void TControl::SetParentFont(bool v) {
    if (v == parentFont_) return;
    parentFont_ = v;
    if (v) ParentFontChanged();
}

void TControl::ParentFontChanged() {
    if (!parentFont_ || !parent_) return;
    applyingParentFont_ = true;
    try {
        font_->Assign(*parent_->Font());
    } catch (...) {
        // Without this a failed copy would leave the flag up, and later changes of the font would
        // no longer end the following.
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

void TControl::ParentColorChanged() {
    if (!parentColor_ || !parent_) return;
    if (parent_->Color() != color_) {
        // Bypasses SetColor, which would end the following of the parent's colour.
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

void TControl::Invalidate() {
    if (!parent_ || !parent_->HandleAllocated() || !visible_) return;
    // Relative to the parent's client area, since left_ and top_ are.
    RECT r{left_, top_, left_ + width_, top_ + height_};
    InvalidateRect(parent_->handle_, &r, FALSE);
}

void TControl::Repaint() {
    if (!parent_ || !parent_->HandleAllocated() || !visible_) return;
    if (IsWindowVisible(parent_->handle_)) {
        Invalidate();
        parent_->Update();
    } else if (auto* g = dynamic_cast<TGraphicControl*>(this)) {
        // Nothing on screen to merge with: paint straight on the canvas.
        g->Paint();
    }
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

LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
    TMessage m{msg, wParam, lParam, 0};
    WndProc(m);
    return m.Result;
}

void TControl::DefaultHandler(TMessage&) {}

void TControl::WndProc(TMessage& m) {
    // A control being destroyed still keeps its button state and capture in order, but calls no
    // more mouse handlers.
    const bool destroying = ComponentState().Contains(csDestroying);
    switch (m.Msg) {
    case WM_MOUSEMOVE:
        if (!destroying) MouseMove(MouseShiftState(m.WParam), GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
        return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const int x = GET_X_LPARAM(m.LParam), y = GET_Y_LPARAM(m.LParam);
        TShiftState shift = MouseShiftState(m.WParam);
        const bool dbl = m.Msg == WM_LBUTTONDBLCLK && controlStyle_.Contains(csDoubleClicks);
        // Keeps the messages coming while the pointer is outside, so that the release of the
        // button is not missed.
        if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(true);
        controlState_ << csLButtonDown;
        if (dbl) {
            // The second press of a double click arms no click.
            controlState_ >> csClicked;
            shift << ssDouble;
            if (!destroying) DblClick();
        } else if (controlStyle_.Contains(csClickEvents)) {
            // Only arms the click; Click itself waits for the button to come up inside the
            // control.
            controlState_ << csClicked;
        }
        if (!destroying) MouseDown(mbLeft, shift, x, y);
        return;
    }
    case WM_LBUTTONUP: {
        const int x = GET_X_LPARAM(m.LParam), y = GET_Y_LPARAM(m.LParam);
        // Read before the bits are cleared. Clearing them and giving up the capture first means
        // that a click handler which opens a dialog does not leave the button held down here.
        const bool clicked = controlState_.Contains(csClicked);
        controlState_ >> csClicked >> csLButtonDown;
        if (MouseCapture()) SetMouseCapture(false);
        if (destroying) return;
        // The click comes before the mouse-up handling.
        if (clicked && ClientRect().Contains(Point(x, y))) Click();
        MouseUp(mbLeft, MouseShiftState(m.WParam), x, y);
        return;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: {
        TShiftState shift = MouseShiftState(m.WParam);
        // The right and middle buttons have no separate double-click call; ssDouble in the shift
        // state is the one sign of it.
        if (m.Msg == WM_RBUTTONDBLCLK || m.Msg == WM_MBUTTONDBLCLK) shift << ssDouble;
        const TMouseButton b = (m.Msg == WM_RBUTTONDOWN || m.Msg == WM_RBUTTONDBLCLK) ? mbRight : mbMiddle;
        if (!destroying) MouseDown(b, shift, GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
        return;
    }
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        if (!destroying)
            MouseUp(m.Msg == WM_RBUTTONUP ? mbRight : mbMiddle, MouseShiftState(m.WParam), GET_X_LPARAM(m.LParam),
                    GET_Y_LPARAM(m.LParam));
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

bool TControl::MouseCapture() const { return gCaptureControl == this; }

void TControl::SetMouseCapture(bool capture) {
    if (capture == MouseCapture()) return;
    TWinControl* host = HostOf(this);
    if (capture) {
        if (!host || !host->HandleAllocated()) return;
        // SetCapture sends WM_CAPTURECHANGED to the previous holder at once, and that handler
        // clears gCaptureControl. Assigning before the call would lose the new holder.
        SetCapture(host->handle_);  // may tell the previous holder it lost the capture
        gCaptureControl = this;
    } else {
        gCaptureControl = nullptr;  // our own release: not a lost capture
        ReleaseCapture();
    }
}

TForm* TControl::ParentForm() const {
    const TControl* c = this;
    while (c->parent_) c = c->parent_;
    return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

// ---- TWinControl ----

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

// Frees the owned components while the window and the child lists still exist, as their own
// destructors unlink them through RemoveControl. Children that belong to another owner survive
// without a parent.
TWinControl::~TWinControl() {
    Destroying();
    DestroyComponents();
    // Children owned elsewhere lose their parent.
    for (TControl* c : std::vector<TControl*>(graphicControls_)) c->parent_ = nullptr;
    for (TControl* c : std::vector<TControl*>(winControls_)) {
        c->parent_ = nullptr;
        // Destroying this window would take the child windows along, so each child closes its own
        // properly first. The cast holds because InsertControl puts only windowed controls into
        // this list.
        static_cast<TWinControl*>(c)->DestroyHandle();
    }
    graphicControls_.clear();
    winControls_.clear();
    tabList_.clear();
    DestroyHandle();
}

TWinControl* TWinControl::FindControl(HWND wnd) {
    auto it = WindowMap().find(wnd);
    return it == WindowMap().end() ? nullptr : it->second;
}

// Creates the window on first demand, so any caller may cause a whole chain of windows to be made.
HWND TWinControl::Handle() {
    if (!handle_) {
        if (Parent()) Parent()->HandleNeeded();
        // Tested again because the parent, when it creates its window, also creates those of its
        // children, this one perhaps included.
        if (!handle_) CreateWnd();
    }
    return handle_;
}

// Collects the values for a child window from the fields set so far. Derived classes can change
// the style, the class name or the parent before CreateWnd uses them.
void TWinControl::CreateParams(TCreateParams& p) {
    p.Caption = Win1251ToWide(text_);
    p.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    if (Visible()) p.Style |= WS_VISIBLE;
    if (!Enabled()) p.Style |= WS_DISABLED;
    if (tabStop_) p.Style |= WS_TABSTOP;
    p.X = left_;
    p.Y = top_;
    p.Width = width_;
    p.Height = height_;
    // Creates the parent's window if it has none yet, since a child window needs an existing
    // parent.
    p.WndParent = Parent() ? Parent()->Handle() : nullptr;
}

void TWinControl::CreateWnd() {
    TCreateParams p;
    CreateParams(p);
    // Windows refuses a child window without a parent; a control that drops WS_CHILD may go
    // without.
    if (!p.WndParent && (p.Style & WS_CHILD)) throw Exception("Control '" + Name() + "' has no parent window");
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // An empty SysClassName means a window class of the library's own, registered below; otherwise
    // a native control such as an edit box is created.
    const wchar_t* cls = p.SysClassName.empty() ? p.WinClassName.c_str() : p.SysClassName.c_str();
    if (p.SysClassName.empty()) {
        WNDCLASSEXW wc{};
        // Registered once for each class name. Later windows of that name use the first
        // registration, so their own WindowClassStyle and background have no effect.
        if (!GetClassInfoExW(instance, cls, &wc)) {
            wc = WNDCLASSEXW{};
            wc.cbSize = sizeof(wc);
            wc.style = p.WindowClassStyle;
            wc.lpfnWndProc = &TWinControl::StdWndProc;
            wc.hInstance = instance;
            wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            wc.hbrBackground = p.WindowClassBackground;
            wc.lpszClassName = cls;
            if (!RegisterClassExW(&wc)) throw Exception("Cannot register window class");
        }
        // Doubles as a mark: WndProc compares with DefWindowProcW to tell windows that the library
        // paints from native ones.
        defWndProc_ = DefWindowProcW;
    }
    gCreating = this;
    HWND wnd = CreateWindowExW(p.ExStyle, cls, p.Caption.c_str(), p.Style, p.X, p.Y, p.Width, p.Height, p.WndParent,
                               nullptr, instance, nullptr);
    // Cleared before the error check, so a failed creation does not leave a control for some other
    // window to be tied to.
    gCreating = nullptr;
    if (!wnd) throw Exception("Error creating window " + WideToWin1251(cls) + " (" + std::to_string(GetLastError()) + ")");
    handle_ = wnd;
    // For the library's own classes StdWndProc has done this during creation already; for a native
    // class it happens here first.
    WindowMap()[wnd] = this;
    if (!p.SysClassName.empty()) {
        // Puts StdWndProc in front of the native procedure and keeps the old one, which
        // DefaultHandler calls from now on.
        defWndProc_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TWinControl::StdWndProc)));
    }
    ApplyFont();
    CreateHandleDone();
    // Children added before the window existed get theirs now; those that have one are left alone.
    for (TControl* c : winControls_) static_cast<TWinControl*>(c)->HandleNeeded();
    // Done again with a window in place, because ClientRect now gives its real inner size without
    // borders.
    AlignControls();
    HintsChanged();
}

void TWinControl::DestroyHandle() {
    if (!handle_) return;
    // Canvases must give back their DCs while the windows these came from still exist.
    FreeDeviceContexts();
    HWND wnd = handle_;
    DestroyWindow(wnd);  // WM_NCDESTROY forgets the window, children included
    // Normally WM_NCDESTROY has cleared the handle by now; this covers the case where it did not
    // pass through StdWndProc.
    if (handle_ == wnd) {
        WindowMap().erase(wnd);
        handle_ = nullptr;
    }
}

void TWinControl::ApplyFont() {
    if (handle_) SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), TRUE);
}

int TWinControl::ControlCount() const { return static_cast<int>(graphicControls_.size() + winControls_.size()); }

// Numbers the windowless children first and the windowed ones after them: with two windowless and
// three windowed children, index 3 is the second windowed one.
TControl* TWinControl::Controls(int index) const {
    if (index < 0 || index >= ControlCount()) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    const size_t i = static_cast<size_t>(index);
    return i < graphicControls_.size() ? graphicControls_[i] : winControls_[i - graphicControls_.size()];
}

void TWinControl::InsertControl(TControl* c) {
    if (!c || c->parent_ == this) return;
    // Refuses a loop of parents, in which climbing to the form or adding up origins would not end.
    if (c == this || (dynamic_cast<TWinControl*>(c) && static_cast<TWinControl*>(c)->ContainsControl(this)))
        throw Exception("A control cannot have itself as its parent");
    // Set ahead of the font and colour calls below, which do nothing for a control without a
    // parent.
    c->parent_ = this;
    if (auto* w = dynamic_cast<TWinControl*>(c)) {
        winControls_.push_back(c);
        tabList_.push_back(w);
    } else {
        graphicControls_.push_back(c);
    }
    c->ParentFontChanged();
    c->ParentColorChanged();
    if (c->parentShowHint_ && c->showHint_ != showHint_) c->showHint_ = ShowHint();
    // Without a window here nothing is created; CreateWnd will see to the children later.
    if (auto* w = dynamic_cast<TWinControl*>(c); w && handle_) {
        if (w->handle_) ::SetParent(w->handle_, handle_);
        else w->HandleNeeded();
    }
    c->Invalidate();
    AlignControls();
    c->HintsChanged();
}

// Undoes InsertControl. The steps before parent_ is cleared need the link: Invalidate marks the
// parent's window, and the form is told while the control is still in place.
void TWinControl::RemoveControl(TControl* c) {
    if (!c || c->parent_ != this) return;
    c->Invalidate();
    if (TForm* f = ParentForm()) {
        if (auto* w = dynamic_cast<TWinControl*>(c)) f->ControlRemoved(w);
        f->HintsDirty();
    }
    // No leave message is sent, as the control is on its way out.
    if (gMouseControl == c) gMouseControl = nullptr;
    if (gCaptureControl == c) c->SetMouseCapture(false);
    std::erase(graphicControls_, c);
    std::erase(winControls_, c);
    std::erase(tabList_, c);
    c->parent_ = nullptr;
    // The window goes with the old parent; a new one is made when the control is needed in its
    // next place.
    if (auto* w = dynamic_cast<TWinControl*>(c); w && w->handle_) w->DestroyHandle();
}

// Climbs from c upwards and counts a control as containing itself.
bool TWinControl::ContainsControl(const TControl* c) const {
    for (const TControl* p = c; p; p = p->Parent())
        if (p == this) return true;
    return false;
}

TControl* TWinControl::ControlAtPos(TPoint p, bool allowDisabled) const {
    // Searches backwards because later children are painted over earlier ones, so the topmost one
    // wins. Windowed children are not looked for: Windows sends them their mouse messages
    // directly.
    for (auto it = graphicControls_.rbegin(); it != graphicControls_.rend(); ++it) {
        TControl* c = *it;
        if (c->Visible() && (allowDisabled || c->Enabled()) && c->BoundsRect().Contains(p)) return c;
    }
    return nullptr;
}

// Docks the visible aligned children, each taking its strip off what is left. In a client area of
// 200 by 100, a top control 20 high gets the full width, a left one 50 wide then gets the 80 below
// it, and a client one the remaining 150 by 80.
void TWinControl::AlignControls() {
    TRect r = ClientRect();
    auto place = [&](TAlign which) {
        // A copy, since SetBounds can run code that changes the child lists.
        std::vector<TControl*> all(graphicControls_);
        all.insert(all.end(), winControls_.begin(), winControls_.end());
        for (TControl* c : all) {
            if (c->align_ != which || !c->visible_) continue;
            TRect b = c->BoundsRect();
            switch (which) {
            case alTop: b = Bounds(r.Left, r.Top, r.Width(), c->height_); r.Top += c->height_; break;
            case alBottom: b = Bounds(r.Left, r.Bottom - c->height_, r.Width(), c->height_); r.Bottom -= c->height_; break;
            case alLeft: b = Bounds(r.Left, r.Top, c->width_, r.Height()); r.Left += c->width_; break;
            case alRight: b = Bounds(r.Right - c->width_, r.Top, c->width_, r.Height()); r.Right -= c->width_; break;
            // Takes nothing off the rectangle, so several client-aligned controls lie on top of
            // each other.
            case alClient: b = r; break;
            case alNone: break;
            }
            if (b != c->BoundsRect()) {
                TAlign keep = c->align_;
                c->align_ = alNone;  // no recursion from SetBounds
                c->SetBounds(b.Left, b.Top, b.Width(), b.Height());
                c->align_ = keep;
            }
        }
    };
    // Each SetBounds above asks the parent to align again; this stops those nested calls.
    if (aligning_) return;
    aligning_ = true;
    try {
        place(alTop);
        place(alBottom);
        place(alLeft);
        place(alRight);
        place(alClient);
    } catch (...) {
        // Left up after an exception, the flag would switch alignment off for the rest of this
        // control's life.
        aligning_ = false;
        throw;
    }
    aligning_ = false;
}

// The position in the parent's tab list, which InsertControl fills in order of insertion; -1
// without a parent.
int TWinControl::TabOrder() const {
    if (!Parent()) return -1;
    const auto& list = Parent()->tabList_;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int order) {
    if (!Parent()) return;
    auto& list = Parent()->tabList_;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    list.erase(it);
    if (order < 0) order = 0;
    // Clamped after the control was taken out: in the list A, B, C, moving A to 2 or to 9 gives B,
    // C, A.
    if (order > static_cast<int>(list.size())) order = static_cast<int>(list.size());
    list.insert(list.begin() + order, this);
}

void TWinControl::SetTabStop(bool v) {
    if (v == tabStop_) return;
    tabStop_ = v;
    // A window that exists already gets its style changed here; one made later takes it from
    // CreateParams.
    if (handle_) {
        LONG_PTR style = GetWindowLongPtrW(handle_, GWL_STYLE);
        SetWindowLongPtrW(handle_, GWL_STYLE, v ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP));
    }
    Perform(CM_TABSTOPCHANGED);
}

std::vector<TWinControl*> TWinControl::TabList() const { return tabList_; }

bool TWinControl::Focused() const { return handle_ && GetFocus() == handle_; }

// A single hidden or disabled ancestor is enough to rule the focus out.
bool TWinControl::CanFocus() const {
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

void TWinControl::SetFocus() {
    TForm* f = ParentForm();
    // Inside a form the form decides, so that its record of the active control stays in step; the
    // form itself goes straight to Windows.
    if (f && f != this) {
        f->FocusControl(this);
        return;
    }
    // May create the window, but only for a control that is showing.
    if (HandleAllocated() || Showing()) ::SetFocus(Handle());
}

// The key is passed by reference: a handler may replace it, or set it to 0 so that WndProc drops
// the message.
void TWinControl::KeyPress(char& Key) {
    if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::KeyDown(uint16_t& Key, TShiftState Shift) {
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(uint16_t& Key, TShiftState Shift) {
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    // Moves and sizes the window without changing its place in the stacking order or activating
    // it.
    if (handle_) SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    BoundsChanged();
    // First the children inside the new size, then, below, the siblings that share the parent's
    // area.
    AlignControls();
    HintsChanged();
    if (Parent()) Parent()->AlignControls();
}

void TWinControl::SetVisible(bool visible) {
    if (visible == Visible()) return;
    TControl::SetVisible(visible);
    // SW_SHOWNA shows the window without taking the activation away from the current one.
    if (handle_) ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
}

void TWinControl::SetEnabled(bool enabled) {
    if (enabled == Enabled()) return;
    if (handle_) EnableWindow(handle_, enabled);
    TControl::SetEnabled(enabled);
}

void TWinControl::SetText(const std::string& text) {
    // With a window there is no test for equal text: the user may have typed since, which makes
    // text_ an unreliable thing to compare with.
    if (handle_) {
        std::wstring w = Win1251ToWide(text);
        text_ = text;
        SetWindowTextW(handle_, w.c_str());
        Perform(CM_TEXTCHANGED);
        return;
    }
    TControl::SetText(text);
}

// Asks the window where there is one, so text typed by the user is included; text_ serves until
// then.
std::string TWinControl::Text() const {
    if (!handle_) return text_;
    int n = GetWindowTextLengthW(handle_);
    std::wstring w(static_cast<size_t>(n) + 1, L'\0');
    n = GetWindowTextW(handle_, w.data(), n + 1);
    // Windows may report a length larger than the text it then copies, so the string is cut to the
    // count returned.
    w.resize(static_cast<size_t>(std::max(n, 0)));
    return WideToWin1251(w);
}

void TWinControl::Invalidate() {
    // Asks for the background to be erased unless the control covers its whole area itself.
    if (handle_) InvalidateRect(handle_, nullptr, !ControlStyle().Contains(csOpaque));
}

void TWinControl::Repaint() {
    Invalidate();
    Update();
}

void TWinControl::Update() {
    if (handle_) UpdateWindow(handle_);
}

// With a window the answer comes from Windows, which accounts for borders and for where the window
// really is.
TPoint TWinControl::ClientOrigin() const {
    if (handle_) {
        POINT p{0, 0};
        ::ClientToScreen(handle_, &p);
        return TPoint{p.x, p.y};
    }
    return TControl::ClientOrigin();
}

TRect TWinControl::ClientRect() const {
    if (handle_) {
        RECT r{};
        GetClientRect(handle_, &r);
        return FromRECT(r);
    }
    return TControl::ClientRect();
}

void TWinControl::Broadcast(TMessage& m) {
    // The count is read anew on each round, so a handler that removes children does not lead past
    // the end.
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        c->WndProc(m);
        // The first child with a result other than 0 has taken the message, and the rest do not
        // see it.
        if (m.Result != 0) return;
    }
}

void TWinControl::DefaultHandler(TMessage& m) {
    if (handle_) {
        // A native procedure has to be called through CallWindowProcW, which also converts between
        // ANSI and Unicode procedures.
        m.Result = defWndProc_ ? CallWindowProcW(defWndProc_, handle_, m.Msg, m.WParam, m.LParam)
                               : DefWindowProcW(handle_, m.Msg, m.WParam, m.LParam);
    }
}

void TWinControl::PaintWindow(HDC dc, const RECT& area) {
    // Opaque windowless children cover their rectangles: no background there.
    int saved = SaveDC(dc);
    for (TControl* c : graphicControls_)
        if (c->Visible() && c->ControlStyle().Contains(csOpaque))
            ExcludeClipRect(dc, c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height());
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(Color())));
    FillRect(dc, &area, brush);
    DeleteObject(brush);
    // Ends the exclusions made for opaque children, which PaintControls is about to draw.
    RestoreDC(dc, saved);
}

void TWinControl::PaintControls(HDC dc, const RECT& area) {
    for (TControl* c : std::vector<TControl*>(graphicControls_)) {
        auto* g = dynamic_cast<TGraphicControl*>(c);
        // Skips a child already being destroyed, whose Paint could use parts that are gone.
        if (!g || !g->Visible() || g->ComponentState().Contains(csDestroying)) continue;
        RECT r{g->Left(), g->Top(), g->Left() + g->Width(), g->Top() + g->Height()};
        RECT hit;
        if (!IntersectRect(&hit, &r, &area)) continue;
        int saved = SaveDC(dc);
        POINT org{};
        GetViewportOrgEx(dc, &org);
        SetViewportOrgEx(dc, org.x + g->Left(), org.y + g->Top(), nullptr);
        // Keeps a child from drawing beyond its own rectangle, now that the origin is at its
        // corner.
        IntersectClipRect(dc, 0, 0, g->Width(), g->Height());
        g->Canvas()->SetHandle(dc);
        GuardedCall(g, [g] { g->Paint(); });
        g->Canvas()->SetHandle(nullptr);
        RestoreDC(dc, saved);
    }
}

void TWinControl::PaintHandler(TMessage& m) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(handle_, &ps);
    const RECT rc = ps.rcPaint;
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (w > 0 && h > 0) {
        // Everything is drawn in memory and copied in one go, so the screen does not show the
        // background before the children.
        HDC mem = CreateCompatibleDC(dc);
        HBITMAP bmp = CreateCompatibleBitmap(dc, w, h);
        HGDIOBJ old = SelectObject(mem, bmp);
        SetViewportOrgEx(mem, -rc.left, -rc.top, nullptr);
        GuardedCall(this, [&] {
            PaintWindow(mem, rc);
            PaintControls(mem, rc);
        });
        SetViewportOrgEx(mem, 0, 0, nullptr);
        BitBlt(dc, rc.left, rc.top, w, h, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);
    }
    // Needed even for an empty area: without the pair of BeginPaint and EndPaint the window would
    // stay invalid and get WM_PAINT again and again.
    EndPaint(handle_, &ps);
    m.Result = 0;
}

// Passes a mouse message to the windowless child it belongs to and returns true then; false leaves
// it to the window itself.
bool TWinControl::RouteMouse(TMessage& m) {
    const TPoint p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
    if (m.Msg == WM_MOUSEMOVE) {
        // Windows reports a leave once per request, so the request is repeated after WM_MOUSELEAVE
        // has reset the flag.
        if (!trackingLeave_) {
            TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, handle_, 0};
            trackingLeave_ = TrackMouseEvent(&t) != FALSE;
        }
        if (TForm* f = ParentForm()) f->UpdateHintTools();
        // While the mouse is captured, positions outside the window arrive too; these count as
        // being over nothing.
        const bool inside = ClientRect().Contains(p);
        // Disabled children count for the hover but not as a target below, so a press on one goes
        // to the parent.
        TControl* hover = inside ? ControlAtPos(p, true) : nullptr;
        if (!hover && inside) hover = this;
        SetMouseControl(hover);
    }
    TControl* target = nullptr;
    // A windowless child of this window that holds the capture gets everything, wherever the
    // pointer is. If the window itself holds it, no child is searched for.
    if (gCaptureControl && (gCaptureControl == this || gCaptureControl->Parent() == this) && IsGraphic(gCaptureControl))
        target = gCaptureControl;
    else if (!(gCaptureControl == this))
        target = ControlAtPos(p, false);
    if (!target) return false;
    // Converts to the child's coordinates: (60, 30) over a child at (50, 25) becomes (10, 5). The
    // 16-bit cast keeps the sign readable, so -3 left of a capturing child comes out as -3 again.
    const LPARAM local = MAKELPARAM(static_cast<WORD>(p.X - target->Left()), static_cast<WORD>(p.Y - target->Top()));
    TMessage tm{m.Msg, m.WParam, local, 0};
    target->WndProc(tm);
    m.Result = tm.Result;
    return true;
}

void TWinControl::WndProc(TMessage& m) {
    switch (m.Msg) {
    case WM_PAINT:
        // Native controls paint themselves, so theirs goes on to the default handler.
        if (defWndProc_ == DefWindowProcW) {
            PaintHandler(m);
            return;
        }
        break;
    case WM_ERASEBKGND:
        if (defWndProc_ == DefWindowProcW) {
            m.Result = 1;  // the paint covers everything
            return;
        }
        break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        if (RouteMouse(m)) return;
        // A native control updates its own state before the events run, so handlers see, for
        // instance, the caret already moved.
        if (defWndProc_ != DefWindowProcW) DefaultHandler(m);  // the native control first
        TControl::WndProc(m);
        return;
    case WM_MOUSELEAVE:
        trackingLeave_ = false;
        // Applies to the windowless children too, as the window's leave is the one Windows reports
        // for them.
        if (gMouseControl && (gMouseControl == this || gMouseControl->Parent() == this)) SetMouseControl(nullptr);
        DefaultHandler(m);
        return;
    case WM_CAPTURECHANGED:
        if (gCaptureControl && (gCaptureControl == this || (IsGraphic(gCaptureControl) && gCaptureControl->Parent() == this))) {
            // Someone else took the capture (the system move loop, another window).
            TControl* lost = gCaptureControl;
            gCaptureControl = nullptr;
            // Disarms the pending click, so a button release that comes later does not count as
            // one.
            lost->ControlState() >> csClicked >> csLButtonDown;
        }
        DefaultHandler(m);
        return;
    case WM_SETCURSOR: {
        HWND over = reinterpret_cast<HWND>(m.WParam);
        // A cursor set for the whole screen, such as an hourglass, comes before that of any
        // control.
        if (Screen->Cursor() != crDefault) {
            ::SetCursor(CursorHandle(Screen->Cursor()));
            m.Result = TRUE;
            return;
        }
        // Borders and child windows are excluded, since their cursor is not this control's
        // concern.
        if (over == handle_ && LOWORD(m.LParam) == HTCLIENT) {
            POINT sp;
            GetCursorPos(&sp);
            ::ScreenToClient(handle_, &sp);
            TControl* c = ControlAtPos(TPoint{sp.x, sp.y}, true);
            // The child's cursor wins unless it is the default, which stands for the parent's.
            TCursor cur = c && c->Cursor() != crDefault ? c->Cursor() : Cursor();
            // A native control without a cursor of its own choosing keeps the one it sets itself,
            // such as the text beam of an edit box.
            if (cur != crDefault || defWndProc_ == DefWindowProcW) {
                ::SetCursor(CursorHandle(cur));
                m.Result = TRUE;
                return;
            }
        }
        DefaultHandler(m);
        return;
    }
    case WM_COMMAND:
        // Zero for menus and accelerators. Otherwise it is the window of the control that reports,
        // and the message is sent back to that control as CN_COMMAND.
        if (m.LParam) {
            if (TWinControl* child = FindControl(reinterpret_cast<HWND>(m.LParam)); child && child != this) {
                m.Result = child->Perform(CN_COMMAND, m.WParam, m.LParam);
                return;
            }
        }
        break;
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(m.LParam);
        if (hdr) {
            // The sender is found by its window, so each control can handle its own notifications
            // and not leave them to the parent.
            if (TWinControl* child = FindControl(hdr->hwndFrom); child && child != this) {
                m.Result = child->Perform(CN_NOTIFY, m.WParam, m.LParam);
                return;
            }
        }
        break;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
        if (TWinControl* child = FindControl(reinterpret_cast<HWND>(m.LParam)); child && child != this) {
            m.Result = child->Perform(CN_BASE + m.Msg, m.WParam, m.LParam);
            // The result is the background brush; with none given the default colours apply.
            if (m.Result) return;
        }
        break;
    case WM_SETFOCUS:
        // The native control takes the focus first, and the form hears of it afterwards.
        DefaultHandler(m);
        if (TForm* f = ParentForm(); f && static_cast<TWinControl*>(f) != this) f->ControlGotFocus(this);
        return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        uint16_t key = static_cast<uint16_t>(m.WParam);
        KeyDown(key, KeyboardShiftState());
        // A handler has swallowed the key, so the native control must not see it.
        if (key == 0) return;
        // A plain Tab is offered to the form for moving the focus. With Ctrl or Alt down, or in a
        // control that wants tabs, it stays an ordinary key.
        if (key == VK_TAB && !WantsTab() && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0) {
            if (TForm* f = ParentForm(); f && f->Perform(CM_DIALOGKEY, VK_TAB, m.LParam) != 0) return;
        }
        m.WParam = key;
        break;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        uint16_t key = static_cast<uint16_t>(m.WParam);
        KeyUp(key, KeyboardShiftState());
        if (key == 0) return;
        m.WParam = key;
        break;
    }
    case WM_CHAR: {
        const wchar_t typed = static_cast<wchar_t>(m.WParam);
        if (typed == L'\t' && !WantsTab()) return;  // Tab moved the focus already
        const int b = WideCharToWin1251(typed);
        // Handlers work with one byte, so a character outside the code page is shown to them as a
        // question mark.
        char key = b < 0 ? '?' : static_cast<char>(b);
        const char before = key;
        KeyPress(key);
        if (key == 0) return;
        // Replaced only if the handler changed the key. Otherwise the original wide character goes
        // on, so one that handlers saw as '?' still reaches the native control intact.
        if (key != before) m.WParam = static_cast<WPARAM>(Win1251ToWideChar(static_cast<unsigned char>(key)));
        // A control that takes no characters offers them as accelerators.
        TMessage code{WM_GETDLGCODE, 0, 0, 0};
        DefaultHandler(code);
        // A control that asks for characters keeps them, so typing a letter into an edit box does
        // not set off another control's accelerator.
        if (!(code.Result & DLGC_WANTCHARS)) {
            if (TForm* f = ParentForm(); f && f->Perform(CM_DIALOGCHAR, static_cast<unsigned char>(key), m.LParam) != 0)
                return;
        }
        break;
    }
    case WM_SYSCHAR: {
        const int b = WideCharToWin1251(static_cast<wchar_t>(m.WParam));
        // Alt with the space bar opens the system menu, so it is left to the default handler, as
        // are characters outside the code page.
        if (b > 0 && b != ' ') {
            if (TForm* f = ParentForm(); f && f->Perform(CM_DIALOGCHAR, static_cast<unsigned>(b), m.LParam) != 0) return;
        }
        break;
    }
    case CM_DIALOGCHAR:
        // Windowed children broadcast in their turn, so the offer travels down the whole tree
        // until one takes it.
        Broadcast(m);
        return;
    case CM_FONTCHANGED:
        ApplyFont();
        Invalidate();
        // Each child copies the font if it follows its parent, and its own notification carries
        // the change further down. The list is copied because handlers may alter it.
        for (TControl* c : std::vector<TControl*>(graphicControls_)) c->ParentFontChanged();
        for (TControl* c : std::vector<TControl*>(winControls_)) c->ParentFontChanged();
        return;
    case CM_COLORCHANGED:
        Invalidate();
        for (TControl* c : std::vector<TControl*>(graphicControls_)) c->ParentColorChanged();
        for (TControl* c : std::vector<TControl*>(winControls_)) c->ParentColorChanged();
        return;
    case CM_SHOWHINTCHANGED:
        for (TControl* c : std::vector<TControl*>(graphicControls_)) c->Perform(CM_PARENTSHOWHINTCHANGED);
        for (TControl* c : std::vector<TControl*>(winControls_)) c->Perform(CM_PARENTSHOWHINTCHANGED);
        return;
    case CM_ENABLEDCHANGED:
    case CM_TEXTCHANGED:
        Invalidate();
        return;
    default:
        break;
    }
    if (m.Msg == CM_PARENTSHOWHINTCHANGED) {
        if (ParentShowHint() && Parent() && ShowHint() != Parent()->ShowHint()) {
            SetShowHint(Parent()->ShowHint());
            // SetShowHint has just ended the following of the parent, so it is switched on again.
            SetParentShowHint(true);
        }
        return;
    }
    if (m.Msg >= CM_BASE && m.Msg < CN_BASE + 0x400) {
        TControl::WndProc(m);
        return;
    }
    DefaultHandler(m);
}

// Entry point for messages from Windows: finds the control, dispatches the message and keeps
// exceptions from passing through the system's code that called it.
LRESULT CALLBACK TWinControl::StdWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TWinControl* c = FindControl(wnd);
    // A window not yet in the map is the one being created. It is tied to its control here, so
    // messages such as WM_CREATE already reach the control's WndProc.
    if (!c && gCreating) {
        c = gCreating;
        c->handle_ = wnd;
        c->defWndProc_ = DefWindowProcW;
        WindowMap()[wnd] = c;
    }
    if (!c) return DefWindowProcW(wnd, msg, wParam, lParam);
    TMessage m{msg, wParam, lParam, 0};
    ++gDispatchDepth;
    try {
        // The last message of a window. The native procedure cleans up first and is then put back;
        // after that the map and the control forget the handle, which Windows may use again.
        if (msg == WM_NCDESTROY) {
            c->DefaultHandler(m);
            WNDPROC def = c->defWndProc_;
            if (def && def != DefWindowProcW)
                SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(def));
            WindowMap().erase(wnd);
            // Compared first, so that a newer window of the same control is not forgotten by
            // mistake.
            if (c->handle_ == wnd) c->handle_ = nullptr;
            c->trackingLeave_ = false;
        } else {
            c->WndProc(m);
        }
    } catch (...) {
        Application->HandleException(c);
    }
    // Waits for the outermost message, because an outer handler may still be drawing on a canvas
    // when a nested message ends.
    if (--gDispatchDepth == 0) FreeDeviceContexts();
    return m.Result;
}

// ---- Canvases ----

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::SetHandle(HDC dc) {
    // A DC borrowed from a window goes back before the canvas takes the one it is lent.
    if (ownedFrom_) FreeHandle();
    TCanvas::SetHandle(dc);
}

void TControlCanvas::CreateHandle() {
    auto* win = dynamic_cast<TWinControl*>(control_);
    TWinControl* host = win ? win : control_->Parent();
    if (!host) throw Exception("Control '" + control_->Name() + "' has no parent window");
    HWND wnd = host->Handle();
    // For a windowless control the parent's child windows are cut out of the DC, so it does not
    // draw over them.
    HDC dc = GetDCEx(wnd, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS | (win ? 0 : DCX_CLIPCHILDREN));
    if (!dc) throw Exception("Out of system resources");
    if (!win) {
        SetViewportOrgEx(dc, control_->Left(), control_->Top(), nullptr);
        IntersectClipRect(dc, 0, 0, control_->Width(), control_->Height());
    }
    TCanvas::SetHandle(dc);
    ownedFrom_ = wnd;
    gCanvasList.push_back(this);
}

void TControlCanvas::FreeHandle() {
    if (!ownedFrom_) return;
    // Fetched while the canvas still has it, as the next steps clear both the owner and the
    // handle.
    HDC dc = HandleAllocated() ? Handle() : nullptr;
    HWND from = ownedFrom_;
    ownedFrom_ = nullptr;
    TCanvas::SetHandle(nullptr);
    if (dc) ReleaseDC(from, dc);
    std::erase(gCanvasList, this);
}

void FreeDeviceContexts() {
    while (!gCanvasList.empty()) gCanvasList.back()->FreeHandle();
}

// ---- TGraphicControl, TCustomControl ----

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner), canvas_(std::make_unique<TControlCanvas>(this)) {}

TGraphicControl::~TGraphicControl() { canvas_->FreeHandle(); }

TCustomControl::TCustomControl(TComponent* AOwner)
    : TWinControl(AOwner), canvas_(std::make_unique<TControlCanvas>(this)) {}

TCustomControl::~TCustomControl() { canvas_->FreeHandle(); }

// Runs Paint in place of the background fill, so Paint has to cover the area itself. The canvas
// has the memory DC just for the call, and the windowless children are drawn over the result.
void TCustomControl::PaintWindow(HDC dc, const RECT&) {
    canvas_->SetHandle(dc);
    GuardedCall(this, [this] { Paint(); });
    canvas_->SetHandle(nullptr);
}

// ---- Registration ----

namespace {

void PublishControl(TClassInfo& info) {
    for (const char* p : {"Left", "Top", "Width", "Height", "Cursor", "Hint"}) PublishProperty(info, p);
}

// Registered without a factory, so these four serve as parents and cannot be created by name. The
// lower three add no properties and pass on those of TControl.
const TClassRegistration kControlClass{"TControl", "TComponent", nullptr, PublishControl};
const TClassRegistration kGraphicControlClass{"TGraphicControl", "TControl", nullptr, nullptr};
const TClassRegistration kWinControlClass{"TWinControl", "TControl", nullptr, nullptr};
const TClassRegistration kCustomControlClass{"TCustomControl", "TWinControl", nullptr, nullptr};

}  // namespace
