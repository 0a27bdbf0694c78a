// The windowed control: its window (created on first use, wrapping a system
// class or of the library's own), its children and their alignment, the tab
// order and focus, and its window procedure, a short dispatch to the named
// handlers below (the mouse's live in MouseRouting.cpp, the paint's in
// ControlCanvas.cpp).
#include <windowsx.h>

#include <algorithm>
#include <unordered_map>

#include "Accessible.h"
#include "Controls.h"
#include "Forms.h"
#include "MouseRouting.h"
#include "Win1251.h"

namespace {

// Holds an entry for each window from its creation until WM_NCDESTROY or DestroyHandle. The map is
// built at the first call, so a control made during static initialisation can use it.
std::unordered_map<HWND, TWinControl*>& WindowMap() {
    static std::unordered_map<HWND, TWinControl*> map;
    return map;
}

TWinControl* gCreating = nullptr;      // the control whose window is being created
// Counts nested StdWndProc calls: a handler that sends a message enters again, and only the
// outermost call releases the device contexts, which an outer handler may still be drawing with.
int gDispatchDepth = 0;

}  // namespace

// ---- TWinControl ----

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    Destroying();
    DestroyComponents();
    // Children owned elsewhere lose their parent.
    for (TControl* c : std::vector<TControl*>(graphicControls_)) c->parent_ = nullptr;
    // Walks a copy, and clears parent_ first so that messages sent while a child's window goes no
    // longer reach this control through Parent(). The child objects live on without a window.
    for (TControl* c : std::vector<TControl*>(winControls_)) {
        c->parent_ = nullptr;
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

HWND TWinControl::Handle() {
    if (!handle_) {
        if (Parent()) Parent()->HandleNeeded();
        // The parent's CreateWnd also makes the windows of its children, this one included, so
        // handle_ is tested again; otherwise a second window would be created.
        if (!handle_) CreateWnd();
    }
    return handle_;
}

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
    p.WndParent = Parent() ? Parent()->Handle() : nullptr;
}

// Makes the window in one of two ways. With a WinClassName, StdWndProc is the class's procedure
// and sees the messages from the start; with a SysClassName, the system's procedure handles
// creation and StdWndProc is put in front of it afterwards, keeping the old one in defWndProc_.
void TWinControl::CreateWnd() {
    TCreateParams p;
    CreateParams(p);
    if (!p.WndParent && (p.Style & WS_CHILD)) throw Exception("Control '" + Name() + "' has no parent window");
    HINSTANCE instance = GetModuleHandleW(nullptr);
    const wchar_t* cls = p.SysClassName.empty() ? p.WinClassName.c_str() : p.SysClassName.c_str();
    if (p.SysClassName.empty()) {
        WNDCLASSEXW wc{};
        // The first control with a given class name registers it; later ones reuse that class, so
        // their own WindowClassStyle and WindowClassBackground are not applied.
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
        defWndProc_ = DefWindowProcW;
    }
    // CreateWindowExW sends messages before it returns, when the map does not know the handle yet;
    // StdWndProc takes the control from gCreating for them.
    gCreating = this;
    HWND wnd = CreateWindowExW(p.ExStyle, cls, p.Caption.c_str(), p.Style, p.X, p.Y, p.Width, p.Height, p.WndParent,
                               nullptr, instance, nullptr);
    gCreating = nullptr;
    if (!wnd) throw Exception("Error creating window " + WideToWin1251(cls) + " (" + std::to_string(GetLastError()) + ")");
    handle_ = wnd;
    // Must come before the procedure is replaced below: StdWndProc passes messages of a window
    // missing from the map to DefWindowProcW, not to the system class's own procedure.
    WindowMap()[wnd] = this;
    if (!p.SysClassName.empty()) {
        defWndProc_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TWinControl::StdWndProc)));
    }
    if (p.Style & WS_CHILD) TakeStackingPlace();
    ApplyFont();
    CreateHandleDone();
    // Children inserted before this window existed get theirs now. Alignment follows, since
    // ClientRect now measures the real client area.
    for (TControl* c : winControls_) static_cast<TWinControl*>(c)->HandleNeeded();
    AlignControls();
    HintsChanged();
}

// Sibling windows stack in the order their controls joined the parent, the
// later on top, whichever window was created first: just beneath the nearest
// later sibling that has a window, or on top of all.
void TWinControl::TakeStackingPlace() {
    if (!handle_ || !Parent()) return;
    const std::vector<TControl*>& siblings = Parent()->winControls_;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    if (it == siblings.end()) return;
    HWND above = HWND_TOP;
    // SetWindowPos puts the window beneath the one named. With siblings A, B, C and windows for A
    // and C, B goes beneath C; if C has none, B goes on top.
    for (++it; it < siblings.end(); ++it)
        if (HWND h = static_cast<TWinControl*>(*it)->handle_) {
            above = h;
            break;
        }
    SetWindowPos(handle_, above, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void TWinControl::DestroyHandle() {
    if (!handle_) return;
    FreeDeviceContexts();
    HWND wnd = handle_;
    DestroyWindow(wnd);  // WM_NCDESTROY forgets the window, children included
    // Normally StdWndProc has cleared handle_ at WM_NCDESTROY by now; this covers a window whose
    // message did not get there. The control remains usable, and Handle() would create a new
    // window.
    if (handle_ == wnd) {
        WindowMap().erase(wnd);
        handle_ = nullptr;
    }
}

void TWinControl::ApplyFont() {
    if (handle_) SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), TRUE);
}

int TWinControl::ControlCount() const { return static_cast<int>(graphicControls_.size() + winControls_.size()); }

// Graphic children come first, then windowed ones: with 2 graphic and 3 windowed, index 3 is
// winControls_[1].
TControl* TWinControl::Controls(int index) const {
    if (index < 0 || index >= ControlCount()) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    const size_t i = static_cast<size_t>(index);
    return i < graphicControls_.size() ? graphicControls_[i] : winControls_[i - graphicControls_.size()];
}

// Adds c at the end of its child list and, if windowed, of the tab order. The former parent's
// lists are not touched here, so c must have been removed from them first.
void TWinControl::InsertControl(TControl* c) {
    if (!c || c->parent_ == this) return;
    // A cycle would make the walks up through Parent(), such as ContainsControl, run for ever.
    if (c == this || (dynamic_cast<TWinControl*>(c) && static_cast<TWinControl*>(c)->ContainsControl(this)))
        throw Exception("A control cannot have itself as its parent");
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
    // If this control has no window yet, nothing is done: CreateWnd will create the child's later.
    // An existing window is moved over and restacked, as its old place among siblings means
    // nothing here.
    if (auto* w = dynamic_cast<TWinControl*>(c); w && handle_) {
        if (w->handle_) {
            ::SetParent(w->handle_, handle_);
            w->TakeStackingPlace();
        }
        else w->HandleNeeded();
    }
    c->Invalidate();
    AlignControls();
    c->HintsChanged();
}

void TWinControl::RemoveControl(TControl* c) {
    if (!c || c->parent_ != this) return;
    // Repainting, the form and the mouse routing are dealt with while c is still linked to its
    // parent, since the links are cut below.
    c->Invalidate();
    if (TForm* f = ParentForm()) {
        if (auto* w = dynamic_cast<TWinControl*>(c)) f->ControlRemoved(w);
        f->HintsDirty();
    }
    mouse_routing::ControlRemoved(c);
    std::erase(graphicControls_, c);
    std::erase(winControls_, c);
    std::erase(tabList_, c);
    c->parent_ = nullptr;
    if (auto* w = dynamic_cast<TWinControl*>(c); w && w->handle_) w->DestroyHandle();
}

bool TWinControl::ContainsControl(const TControl* c) const {
    for (const TControl* p = c; p; p = p->Parent())
        if (p == this) return true;
    return false;
}

// Takes p in client coordinates and looks only at graphic children, as a windowed child receives
// its mouse messages itself. The search runs backwards, so of overlapping controls the one added
// last wins.
TControl* TWinControl::ControlAtPos(TPoint p, bool allowDisabled) const {
    for (auto it = graphicControls_.rbegin(); it != graphicControls_.rend(); ++it) {
        TControl* c = *it;
        if (c->Visible() && (allowDisabled || c->Enabled()) && c->BoundsRect().Contains(p)) return c;
    }
    return nullptr;
}

// Each aligned child cuts its strip from r, and the next gets what is left. In a 200 by 100 client
// area, an alTop child 20 high gets the whole width, an alLeft child 50 wide then gets the height
// 80, and alClient fills 150 by 80 at (50, 20). Several visible alClient children get the same
// rectangle.
void TWinControl::AlignControls() {
    TRect r = ClientRect();
    auto place = [&](TAlign which) {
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
    // A child's SetBounds calls its parent's AlignControls; this flag ends that call at once.
    if (aligning_) return;
    aligning_ = true;
    try {
        // The order decides the corners: top and bottom take the full width before left and right
        // share the height between them.
        place(alTop);
        place(alBottom);
        place(alLeft);
        place(alRight);
        place(alClient);
    } catch (...) {
        // Left set, the flag would turn later alignments into no-ops.
        aligning_ = false;
        throw;
    }
    aligning_ = false;
}

int TWinControl::TabOrder() const {
    if (!Parent()) return -1;
    const auto& list = Parent()->tabList_;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// The place counts after the control is taken out: in A, B, C, moving A to 1 gives B, A, C. A
// negative order means first, one past the end means last.
void TWinControl::SetTabOrder(int order) {
    if (!Parent()) return;
    auto& list = Parent()->tabList_;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    list.erase(it);
    if (order < 0) order = 0;
    if (order > static_cast<int>(list.size())) order = static_cast<int>(list.size());
    list.insert(list.begin() + order, this);
}

void TWinControl::SetTabStop(bool v) {
    if (v == tabStop_) return;
    tabStop_ = v;
    if (handle_) {
        LONG_PTR style = GetWindowLongPtrW(handle_, GWL_STYLE);
        SetWindowLongPtrW(handle_, GWL_STYLE, v ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP));
    }
    Perform(CM_TABSTOPCHANGED);
}

std::vector<TWinControl*> TWinControl::TabList() const { return tabList_; }

bool TWinControl::Focused() const { return handle_ && GetFocus() == handle_; }

bool TWinControl::CanFocus() const {
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

void TWinControl::SetFocus() {
    TForm* f = ParentForm();
    // Within a form the form decides through FocusControl. The form itself, or a control without
    // one, goes to Win32, but only if it has a window or is showing, since Handle() would create
    // one.
    if (f && f != this) {
        f->FocusControl(this);
        return;
    }
    if (HandleAllocated() || Showing()) ::SetFocus(Handle());
}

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
    // The fields are set before SetWindowPos, which sends messages at once; handlers then read the
    // new bounds.
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (handle_) SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    BoundsChanged();
    AlignControls();
    HintsChanged();
    // The parent may place this control again: an alTop child given 50 by 20 at (5, 5), as the
    // only aligned child of a parent 200 wide, ends at (0, 0) with 200 by 20.
    if (Parent()) Parent()->AlignControls();
}

void TWinControl::SetVisible(bool visible) {
    if (visible == Visible()) return;
    TControl::SetVisible(visible);
    if (handle_) ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
}

void TWinControl::SetEnabled(bool enabled) {
    if (enabled == Enabled()) return;
    if (handle_) EnableWindow(handle_, enabled);
    TControl::SetEnabled(enabled);
}

void TWinControl::SetText(const std::string& text) {
    if (handle_) {
        std::wstring w = Win1251ToWide(text);
        // text_ is kept in step because CreateParams takes the caption from it if the window is
        // made again.
        text_ = text;
        SetWindowTextW(handle_, w.c_str());
        Perform(CM_TEXTCHANGED);
        return;
    }
    TControl::SetText(text);
}

std::string TWinControl::Text() const {
    if (!handle_) return text_;
    int n = GetWindowTextLengthW(handle_);
    // One more for the terminating null, which the returned length leaves out.
    std::wstring w(static_cast<size_t>(n) + 1, L'\0');
    n = GetWindowTextW(handle_, w.data(), n + 1);
    w.resize(static_cast<size_t>(std::max(n, 0)));
    return WideToWin1251(w);
}

void TWinControl::Invalidate() {
    if (handle_) InvalidateRect(handle_, nullptr, !ControlStyle().Contains(csOpaque));
}

void TWinControl::Repaint() {
    Invalidate();
    Update();
}

void TWinControl::Update() {
    if (handle_) UpdateWindow(handle_);
}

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

// The children share one message, graphic ones first, and the first that leaves a non-zero result
// ends the round. The count is read anew each time, as a handler may change the lists.
void TWinControl::Broadcast(TMessage& m) {
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        c->WndProc(m);
        if (m.Result != 0) return;
    }
}

// For a wrapped system class defWndProc_ is the procedure it had before, so its built-in behaviour
// runs here. Without a window the message is left as it is.
void TWinControl::DefaultHandler(TMessage& m) {
    if (handle_) {
        m.Result = defWndProc_ ? CallWindowProcW(defWndProc_, handle_, m.Msg, m.WParam, m.LParam)
                               : DefWindowProcW(handle_, m.Msg, m.WParam, m.LParam);
    }
}

// ---- The window procedure ----

void TWinControl::WndProc(TMessage& m) {
    if (AccessibleMessage(*this, m)) return;
    if (m.Msg >= WM_MOUSEMOVE && m.Msg <= WM_MBUTTONDBLCLK) return WindowMouseMessage(m);  // moves and buttons
    switch (m.Msg) {
    case WM_PAINT:
        if (OwnWindowClass()) return PaintHandler(m);
        break;
    case WM_ERASEBKGND:
        if (OwnWindowClass()) {
            m.Result = 1;  // the paint covers everything
            return;
        }
        break;
    case WM_MOUSELEAVE: return MouseLeaveMessage(m);
    case WM_CAPTURECHANGED: return CaptureChangedMessage(m);
    case WM_SETCURSOR: return SetCursorMessage(m);
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
        if (ReflectToChild(m)) return;
        break;
    case WM_SETFOCUS: return SetFocusMessage(m);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (KeyMessage(m)) return;
        break;
    case WM_CHAR:
        if (CharMessage(m)) return;
        break;
    case WM_SYSCHAR:
        if (SysCharMessage(m)) return;
        break;
    case CM_DIALOGCHAR: return Broadcast(m);
    case CM_FONTCHANGED:
    case CM_COLORCHANGED:
    case CM_SHOWHINTCHANGED:
    case CM_PARENTSHOWHINTCHANGED: return InheritedSettingMessage(m);
    case CM_ENABLEDCHANGED:
    case CM_TEXTCHANGED: return Invalidate();
    default:
        break;
    }
    // The library's own messages must not reach the system's procedure. The upper bound takes in
    // the reflected ones, since the system messages reflected lie below 0x400: WM_COMMAND, 0x111,
    // becomes CN_BASE + 0x111.
    if (m.Msg >= CM_BASE && m.Msg < CN_BASE + 0x400) return TControl::WndProc(m);
    DefaultHandler(m);
}

// A parent's notification that concerns one of its child windows goes to
// that child's object as the matching CN_ message. Colours count only when
// the child answers with a brush.
bool TWinControl::ReflectToChild(TMessage& m) {
    HWND from = reinterpret_cast<HWND>(m.LParam);
    UINT reflected = CN_BASE + m.Msg;
    // A zero LParam means a menu or an accelerator, not a child window.
    if (m.Msg == WM_COMMAND && !m.LParam) return false;
    if (m.Msg == WM_NOTIFY) {
        auto* hdr = reinterpret_cast<NMHDR*>(m.LParam);
        if (!hdr) return false;
        from = hdr->hwndFrom;
    }
    TWinControl* child = FindControl(from);
    if (!child || child == this) return false;
    m.Result = child->Perform(reflected, m.WParam, m.LParam);
    const bool isColour = m.Msg != WM_COMMAND && m.Msg != WM_NOTIFY;
    return !isColour || m.Result != 0;
}

void TWinControl::SetFocusMessage(TMessage& m) {
    // The system's own focus work, such as an edit's caret, is done before the form hears of it.
    DefaultHandler(m);
    if (TForm* f = ParentForm(); f && static_cast<TWinControl*>(f) != this) f->ControlGotFocus(this);
}

// OnKeyDown / OnKeyUp first: a key set to 0 is swallowed. Tab outside a
// control that wants it moves the focus.
bool TWinControl::KeyMessage(TMessage& m) {
    uint16_t key = static_cast<uint16_t>(m.WParam);
    const bool down = m.Msg == WM_KEYDOWN || m.Msg == WM_SYSKEYDOWN;
    if (down) KeyDown(key, KeyboardShiftState());
    else KeyUp(key, KeyboardShiftState());
    if (key == 0) return true;
    // Tests the key as OnKeyDown left it, so a key changed to VK_TAB moves the focus too.
    // GetKeyState is negative while a key is held: Tab with Ctrl or Alt passes on.
    if (down && key == VK_TAB && !WantsTab() && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0) {
        if (TForm* f = ParentForm(); f && f->Perform(CM_DIALOGKEY, VK_TAB, m.LParam) != 0) return true;
    }
    m.WParam = key;
    return false;
}

// OnKeyPress sees the character as a Windows-1251 byte and may change or
// swallow it.
bool TWinControl::CharMessage(TMessage& m) {
    const wchar_t typed = static_cast<wchar_t>(m.WParam);
    if (typed == L'\t' && !WantsTab()) return true;  // Tab moved the focus already
    const int b = WideCharToWin1251(typed);
    // A character outside the code page is shown to the event as '?', but WParam is rewritten only
    // if the event changed the key, so an untouched é still goes on as é.
    char key = b < 0 ? '?' : static_cast<char>(b);
    const char before = key;
    KeyPress(key);
    if (key == 0) return true;
    if (key != before) m.WParam = static_cast<WPARAM>(Win1251ToWideChar(static_cast<unsigned char>(key)));
    // A control that takes no characters offers them as accelerators.
    TMessage code{WM_GETDLGCODE, 0, 0, 0};
    // Asks the default procedure directly: an edit answers with DLGC_WANTCHARS and keeps its
    // characters, while a window on DefWindowProcW answers 0 and offers them.
    DefaultHandler(code);
    if (!(code.Result & DLGC_WANTCHARS)) {
        if (TForm* f = ParentForm(); f && f->Perform(CM_DIALOGCHAR, static_cast<unsigned char>(key), m.LParam) != 0)
            return true;
    }
    return false;
}

// Alt with a letter: the accelerators of the form.
bool TWinControl::SysCharMessage(TMessage& m) {
    const int b = WideCharToWin1251(static_cast<wchar_t>(m.WParam));
    // Leaves out unmappable characters (-1), null, and the space, so that Alt+Space still opens
    // the window menu.
    if (b <= 0 || b == ' ') return false;
    TForm* f = ParentForm();
    return f && f->Perform(CM_DIALOGCHAR, static_cast<unsigned>(b), m.LParam) != 0;
}

// Font, colour and hint showing that the children may take from this control.
void TWinControl::InheritedSettingMessage(TMessage& m) {
    std::vector<TControl*> children(graphicControls_);
    children.insert(children.end(), winControls_.begin(), winControls_.end());
    switch (m.Msg) {
    case CM_FONTCHANGED:
        ApplyFont();
        Invalidate();
        for (TControl* c : children) c->ParentFontChanged();
        return;
    case CM_COLORCHANGED:
        Invalidate();
        for (TControl* c : children) c->ParentColorChanged();
        return;
    case CM_SHOWHINTCHANGED:
        for (TControl* c : children) c->Perform(CM_PARENTSHOWHINTCHANGED);
        return;
    case CM_PARENTSHOWHINTCHANGED:
        // Only a control that follows its parent takes the value; the flag is set again afterwards
        // so that it keeps following.
        if (ParentShowHint() && Parent() && ShowHint() != Parent()->ShowHint()) {
            SetShowHint(Parent()->ShowHint());
            SetParentShowHint(true);
        }
        return;
    default:
        return;
    }
}

LRESULT CALLBACK TWinControl::StdWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TWinControl* c = FindControl(wnd);
    // A window of the library's own class gets its first message from within CreateWindowExW.
    // Entering it here gives handlers a valid handle_ during WM_CREATE; later messages find it in
    // the map.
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
        if (msg == WM_NCDESTROY) {
            // This is the window's last message. The default handling needs handle_, so it runs
            // before that is cleared; the system's procedure is then restored and the window
            // forgotten, after which Handle() can create a new one.
            c->DefaultHandler(m);
            WNDPROC def = c->defWndProc_;
            if (def && def != DefWindowProcW)
                SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(def));
            WindowMap().erase(wnd);
            if (c->handle_ == wnd) c->handle_ = nullptr;
            c->trackingLeave_ = false;
        } else {
            c->WndProc(m);
        }
    } catch (...) {
        // An exception must not pass through the system's code that called this procedure; the
        // result stays as the handler left it, 0 at first.
        Application->HandleException(c);
    }
    if (--gDispatchDepth == 0) FreeDeviceContexts();
    return m.Result;
}

// ---- Registration ----

namespace {

const TClassRegistration kWinControlClass{"TWinControl", "TControl", nullptr, nullptr};

}  // namespace
