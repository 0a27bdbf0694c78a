#pragma once
// Controls: the common base TControl, windowed controls (TWinControl) and
// windowless ones (TGraphicControl) that their parent paints on its own
// surface and routes the mouse to. Defined in Control.cpp (the control),
// WinControl.cpp (the windowed control), MouseRouting.cpp (capture, hover,
// routing) and ControlCanvas.cpp (canvases and the paint cycle).
#include <windows.h>

#include <string>
#include <vector>

#include "Classes.h"
#include "Graphics.h"

// ---- Messages ----
struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

// Notifications between the controls of this library.
constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_DIALOGKEY = CM_BASE + 5;       // WParam: virtual key; Result 1 = handled
constexpr UINT CM_DIALOGCHAR = CM_BASE + 6;      // WParam: character (Windows-1251 byte); Result 1 = handled
constexpr UINT CM_VISIBLECHANGED = CM_BASE + 11;
constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 12;
constexpr UINT CM_COLORCHANGED = CM_BASE + 13;
constexpr UINT CM_FONTCHANGED = CM_BASE + 14;    // the control's font or one of its settings changed
constexpr UINT CM_CURSORCHANGED = CM_BASE + 15;
constexpr UINT CM_TEXTCHANGED = CM_BASE + 18;    // caption / text changed
constexpr UINT CM_MOUSEENTER = CM_BASE + 19;     // 0xB013, the pointer came onto the control
constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;     // 0xB014, the pointer left it
constexpr UINT CM_SHOWHINTCHANGED = CM_BASE + 34;
constexpr UINT CM_PARENTSHOWHINTCHANGED = CM_BASE + 35;
constexpr UINT CM_TABSTOPCHANGED = CM_BASE + 40;

// Messages a parent window reflects to the child control object they concern.
constexpr UINT CN_BASE = 0xBC00;
constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
constexpr UINT CN_NOTIFY = CN_BASE + WM_NOTIFY;
constexpr UINT CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT;
constexpr UINT CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC;
constexpr UINT CN_CTLCOLORLISTBOX = CN_BASE + WM_CTLCOLORLISTBOX;
constexpr UINT CN_CTLCOLORBTN = CN_BASE + WM_CTLCOLORBTN;

// ---- Enumerations and sets ----
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

using TCursor = int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;
HCURSOR CursorHandle(TCursor cursor);  // the system cursor of a TCursor (arrow for crDefault)
bool IdentToCursor(const std::string& ident, TCursor& cursor);

enum TControlStyleFlag {
    csCaptureMouse,   // the mouse is captured while the left button is held on the control
    csClickEvents,    // a left press released inside fires Click
    csOpaque,         // Paint covers the whole rectangle: nothing is painted beneath it
    csDoubleClicks,   // a fast second press fires DblClick
};
using TControlStyle = TSet<TControlStyleFlag>;

enum TControlStateFlag {
    csLButtonDown,  // the left button went down on the control and has not come up
    csClicked,      // a press armed a click
};
using TControlState = TSet<TControlStateFlag>;

class TWinControl;
class TForm;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
    void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
    virtual TRect ClientRect() const { return Rect(0, 0, width_, height_); }
    int ClientWidth() const { return ClientRect().Width(); }
    int ClientHeight() const { return ClientRect().Height(); }
    virtual void SetClientWidth(int v) { SetWidth(v); }
    virtual void SetClientHeight(int v) { SetHeight(v); }

    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);

    bool Visible() const { return visible_; }
    virtual void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible and all parents visible (and the form's window shown).
    bool Showing() const;
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled);  // sends CM_ENABLEDCHANGED

    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& hint);
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool show);
    bool ParentShowHint() const { return parentShowHint_; }
    void SetParentShowHint(bool v);

    // Any change of the font, its colour included, sends CM_FONTCHANGED.
    TFont* Font() const { return font_.get(); }
    void SetFont(const TFont* font);  // copies
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool v);
    TColor Color() const { return color_; }
    virtual void SetColor(TColor color);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool v);

    // Caption and Text are one string (Windows-1251); a change sends CM_TEXTCHANGED.
    std::string Caption() const { return Text(); }
    void SetCaption(const std::string& s) { SetText(s); }
    virtual std::string Text() const { return text_; }
    virtual void SetText(const std::string& text);

    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);

    TControlStyle& ControlStyle() { return controlStyle_; }
    const TControlStyle& ControlStyle() const { return controlStyle_; }
    void SetControlStyle(TControlStyle s) { controlStyle_ = s; }
    TControlState& ControlState() { return controlState_; }
    const TControlState& ControlState() const { return controlState_; }

    // Invalidate marks the control for the next paint (requests merge);
    // Repaint, Refresh and Update paint before they return.
    virtual void Invalidate();
    virtual void Repaint();
    void Refresh() { Repaint(); }
    virtual void Update();

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;

    virtual void Click();     // fires OnClick
    virtual void DblClick();  // fires OnDblClick
    // Called by the mouse handling with client coordinates; fire the events.
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);

    // The message hook: every message for the control passes through here,
    // the CM_ notifications included. Overrides handle what they want and
    // pass the rest to the inherited WndProc.
    virtual void WndProc(TMessage& Message);
    // What happens to a message nobody handled (the window's own procedure).
    virtual void DefaultHandler(TMessage& Message);
    LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

    TPoint ClientToScreen(TPoint p) const;
    TPoint ScreenToClient(TPoint p) const;
    // Offset of the client origin in its parent's client area.
    virtual TPoint ClientOrigin() const;

    bool MouseCapture() const;
    void SetMouseCapture(bool capture);

    // The form this control lies on (itself for a form), or nullptr.
    TForm* ParentForm() const;

protected:
    // The parent's font or colour changed (for ParentFont / ParentColor).
    virtual void ParentFontChanged();
    virtual void ParentColorChanged();
    // Called after the bounds changed.
    virtual void BoundsChanged() {}
    // Part of the control's tool tip or visibility changed.
    void HintsChanged();

    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;

private:
    void FontChanged();
    // The mouse messages of WndProc (MouseRouting.cpp).
    void MouseMessage(TMessage& Message);
    void LeftButtonDown(TMessage& Message, bool destroying);
    void LeftButtonUp(TMessage& Message, bool destroying);
    friend class TWinControl;
    TWinControl* parent_ = nullptr;
    TAlign align_ = alNone;
    bool visible_ = true;
    bool enabled_ = true;
    std::string hint_;
    bool showHint_ = false;
    bool parentShowHint_ = true;
    std::unique_ptr<TFont> font_;
    bool parentFont_ = true;
    TColor color_ = clWindow;
    bool parentColor_ = false;
    std::string text_;
    TCursor cursor_ = crDefault;
    TControlStyle controlStyle_;
    TControlState controlState_;
    bool applyingParentFont_ = false;
};

struct TCreateParams {
    std::wstring Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
    HWND WndParent = nullptr;
    // A system class to wrap ("EDIT", "STATIC"): the window is subclassed and
    // unhandled messages go to the class's own procedure. Empty: a window
    // class of this library named WinClassName, with WindowClassStyle.
    std::wstring SysClassName;
    std::wstring WinClassName = L"KvarnisWindow";
    UINT WindowClassStyle = CS_DBLCLKS;
    HBRUSH WindowClassBackground = nullptr;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    // The window, created on first use (its parent's first).
    HWND Handle();
    bool HandleAllocated() const { return handle_ != nullptr; }
    void HandleNeeded() { Handle(); }
    virtual void DestroyHandle();
    // The control object of one of this library's windows, or nullptr.
    static TWinControl* FindControl(HWND wnd);

    // Children: the windowless first, then the windowed, each in the order
    // they were parented.
    int ControlCount() const;
    TControl* Controls(int index) const;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    bool ContainsControl(const TControl* control) const;  // a child or a child's child

    // The topmost windowless child under the point (client coordinates).
    TControl* ControlAtPos(TPoint p, bool allowDisabled) const;
    // Places the aligned children (alTop, alBottom, alLeft, alRight, then alClient).
    void AlignControls();

    int TabOrder() const;
    void SetTabOrder(int order);
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool v);
    bool Focused() const;
    virtual bool CanFocus() const;
    virtual void SetFocus();
    // Windowed children in tab order.
    std::vector<TWinControl*> TabList() const;

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;

    // Fires OnKeyPress; a handler may change the key or set it to 0 (swallowed).
    virtual void KeyPress(char& Key);
    virtual void KeyDown(uint16_t& Key, TShiftState Shift);
    virtual void KeyUp(uint16_t& Key, TShiftState Shift);
    virtual void DoEnter();  // fires OnEnter
    virtual void DoExit();   // fires OnExit
    // Whether the control wants Tab for itself instead of moving the focus.
    virtual bool WantsTab() const { return false; }

    void SetBounds(int left, int top, int width, int height) override;
    void SetVisible(bool visible) override;
    void SetEnabled(bool enabled) override;
    void SetText(const std::string& text) override;
    std::string Text() const override;
    void Invalidate() override;
    void Repaint() override;
    void Update() override;
    void WndProc(TMessage& Message) override;
    void DefaultHandler(TMessage& Message) override;
    TPoint ClientOrigin() const override;
    TRect ClientRect() const override;

    // Sends a message to every child in turn until one sets Result non-zero.
    void Broadcast(TMessage& Message);

    // Paints the windowless children into `dc` (client coordinates of this
    // window), in creation order, each clipped to its rectangle.
    void PaintControls(HDC dc, const RECT& area);

    // The window procedure of every window of this library.
    static LRESULT CALLBACK StdWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);

protected:
    virtual void CreateParams(TCreateParams& params);
    virtual void CreateWnd();
    // After the window exists: font, text, children's windows.
    virtual void CreateHandleDone() {}
    // WM_PAINT of a window of this library's own class: the default paints
    // PaintWindow and the windowless children into a memory context and
    // copies it to the screen in one block.
    virtual void PaintHandler(TMessage& Message);
    // Paints the window's own surface (the default: filled with Color).
    virtual void PaintWindow(HDC dc, const RECT& area);
    // The window receives its font (WM_SETFONT) when it changes.
    void ApplyFont();
    // Handles the mouse messages of this window: routes them to the windowless
    // child under the pointer or holding the capture, tracks enter and leave.
    bool RouteMouse(TMessage& Message);

    HWND handle_ = nullptr;

private:
    // The handlers WndProc dispatches to. Those returning bool return true
    // when the message is done; false lets it go on to the window.
    bool OwnWindowClass() const { return defWndProc_ == DefWindowProcW; }
    void WindowMouseMessage(TMessage& Message);
    void MouseLeaveMessage(TMessage& Message);
    void CaptureChangedMessage(TMessage& Message);
    void SetCursorMessage(TMessage& Message);
    bool ReflectToChild(TMessage& Message);
    void SetFocusMessage(TMessage& Message);
    bool KeyMessage(TMessage& Message);
    bool CharMessage(TMessage& Message);
    bool SysCharMessage(TMessage& Message);
    void InheritedSettingMessage(TMessage& Message);
    void TakeStackingPlace();
    friend class TControl;
    friend class TForm;
    WNDPROC defWndProc_ = nullptr;  // the system class's procedure for a wrapped class
    std::vector<TControl*> graphicControls_;
    std::vector<TControl*> winControls_;
    std::vector<TWinControl*> tabList_;
    bool tabStop_ = false;
    bool trackingLeave_ = false;
    bool aligning_ = false;
};

// A canvas on the parent's surface at the control's place: the device
// context is the parent's, moved to the control's origin and clipped to it.
class TControlCanvas : public TCanvas {
public:
    explicit TControlCanvas(TControl* control) : control_(control) {}
    ~TControlCanvas() override;
    void SetHandle(HDC dc) override;
    // Releases a context this canvas took from the window itself.
    void FreeHandle();

protected:
    void CreateHandle() override;

private:
    TControl* control_;
    HWND ownedFrom_ = nullptr;  // the window whose DC this canvas holds
};

// Releases the device contexts that control canvases took outside a paint
// cycle; done after every message.
void FreeDeviceContexts();

// A windowless control painted by its parent.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* AOwner);
    ~TGraphicControl() override;

    // Bound to the parent's context while painting; outside painting the
    // context is taken from the parent's window on first use.
    TCanvas* Canvas() { return canvas_.get(); }

    // Paints the control on its canvas, at its origin.
    virtual void Paint() {}

private:
    std::unique_ptr<TControlCanvas> canvas_;
};

// The shift state of WM_ mouse message flags and the keyboard.
TShiftState MouseShiftState(WPARAM keys);
TShiftState KeyboardShiftState();

// Standard published properties and events of the control classes, for
// registering a class: adds the descriptor(s) of `name` ("Visible",
// "Font" adds Font.Charset, Font.Color, Font.Height, Font.Name, Font.Style,
// Font.Pitch). Names: Align, Caption, Color, Cursor, Enabled, Font, Height,
// Hint, Left, ParentColor, ParentFont, ParentShowHint, ShowHint, TabOrder,
// TabStop, Text, Top, Visible, Width; events OnClick, OnDblClick,
// OnMouseDown, OnMouseMove, OnMouseUp, OnEnter, OnExit, OnKeyPress,
// OnKeyDown, OnKeyUp. Unknown names raise an Exception.
void PublishProperty(TClassInfo& info, const std::string& name);
void PublishEvent(TClassInfo& info, const std::string& name);
// A property a description may hold that nothing reads (OldCreateOrder).
TPropInfo IgnoredProperty(const std::string& name);
// The designer's position of a non-visual component (Left, Top), ignored.
void PublishDesignPosition(TClassInfo& info);
