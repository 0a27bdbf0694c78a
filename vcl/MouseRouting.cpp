// The mouse routing: which control holds the capture and which is under the
// pointer (the state the library keeps for all its windows), the routing of
// a window's mouse messages to the windowless child under the pointer or
// holding the capture, enter and leave, the cursor, and what a control does
// with the mouse messages it receives.
#include "MouseRouting.h"

#include <windowsx.h>

#include "Controls.h"
#include "Forms.h"

namespace {

TControl* gCaptureControl = nullptr;  // the control that holds the mouse capture
TControl* gMouseControl = nullptr;    // the control under the pointer

bool IsGraphic(const TControl* c) { return c && !dynamic_cast<const TWinControl*>(c); }

// The window a control draws in and receives mouse messages through.
TWinControl* HostOf(const TControl* c) {
    if (!c) return nullptr;
    if (auto* w = dynamic_cast<const TWinControl*>(c)) return const_cast<TWinControl*>(w);
    return c->Parent();
}

void SetMouseControl(TControl* c) {
    if (c == gMouseControl) return;
    TControl* old = gMouseControl;
    gMouseControl = c;
    if (old) old->Perform(CM_MOUSELEAVE);
    if (c && c == gMouseControl) c->Perform(CM_MOUSEENTER);
}

}  // namespace

void mouse_routing::ControlDestroyed(TControl* c) {
    if (gMouseControl == c) gMouseControl = nullptr;
    if (gCaptureControl == c) {
        gCaptureControl = nullptr;
        if (TWinControl* host = HostOf(c); host && host->HandleAllocated() && GetCapture() == host->Handle())
            ReleaseCapture();
    }
}

void mouse_routing::ControlRemoved(TControl* c) {
    if (gMouseControl == c) gMouseControl = nullptr;
    if (gCaptureControl == c) c->SetMouseCapture(false);
}

// ---- Capture ----

bool TControl::MouseCapture() const { return gCaptureControl == this; }

void TControl::SetMouseCapture(bool capture) {
    if (capture == MouseCapture()) return;
    TWinControl* host = HostOf(this);
    if (capture) {
        if (!host || !host->HandleAllocated()) return;
        SetCapture(host->Handle());  // may tell the previous holder it lost the capture
        gCaptureControl = this;
    } else {
        gCaptureControl = nullptr;  // our own release: not a lost capture
        ReleaseCapture();
    }
}

// ---- A control's own mouse messages (client coordinates) ----

void TControl::MouseMessage(TMessage& m) {
    const bool destroying = ComponentState().Contains(csDestroying);
    const int x = GET_X_LPARAM(m.LParam), y = GET_Y_LPARAM(m.LParam);
    switch (m.Msg) {
    case WM_MOUSEMOVE:
        if (!destroying) MouseMove(MouseShiftState(m.WParam), x, y);
        return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        LeftButtonDown(m, destroying);
        return;
    case WM_LBUTTONUP:
        LeftButtonUp(m, destroying);
        return;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: {
        TShiftState shift = MouseShiftState(m.WParam);
        if (m.Msg == WM_RBUTTONDBLCLK || m.Msg == WM_MBUTTONDBLCLK) shift << ssDouble;
        const TMouseButton b = (m.Msg == WM_RBUTTONDOWN || m.Msg == WM_RBUTTONDBLCLK) ? mbRight : mbMiddle;
        if (!destroying) MouseDown(b, shift, x, y);
        return;
    }
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        if (!destroying) MouseUp(m.Msg == WM_RBUTTONUP ? mbRight : mbMiddle, MouseShiftState(m.WParam), x, y);
        return;
    default:
        return;
    }
}

void TControl::LeftButtonDown(TMessage& m, bool destroying) {
    const int x = GET_X_LPARAM(m.LParam), y = GET_Y_LPARAM(m.LParam);
    TShiftState shift = MouseShiftState(m.WParam);
    const bool dbl = m.Msg == WM_LBUTTONDBLCLK && controlStyle_.Contains(csDoubleClicks);
    if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(true);
    controlState_ << csLButtonDown;
    if (dbl) {
        // The second press of a double click arms no click.
        controlState_ >> csClicked;
        shift << ssDouble;
        if (!destroying) DblClick();
    } else if (controlStyle_.Contains(csClickEvents)) {
        controlState_ << csClicked;
    }
    if (!destroying) MouseDown(mbLeft, shift, x, y);
}

void TControl::LeftButtonUp(TMessage& m, bool destroying) {
    const int x = GET_X_LPARAM(m.LParam), y = GET_Y_LPARAM(m.LParam);
    const bool clicked = controlState_.Contains(csClicked);
    controlState_ >> csClicked >> csLButtonDown;
    if (MouseCapture()) SetMouseCapture(false);
    if (destroying) return;
    // The click comes before the mouse-up handling.
    if (clicked && ClientRect().Contains(Point(x, y))) Click();
    MouseUp(mbLeft, MouseShiftState(m.WParam), x, y);
}

// ---- A window's mouse messages ----

bool TWinControl::RouteMouse(TMessage& m) {
    const TPoint p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
    if (m.Msg == WM_MOUSEMOVE) {
        if (!trackingLeave_) {
            TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, handle_, 0};
            trackingLeave_ = TrackMouseEvent(&t) != FALSE;
        }
        if (TForm* f = ParentForm()) f->MouseMoved();
        const bool inside = ClientRect().Contains(p);
        TControl* hover = inside ? ControlAtPos(p, true) : nullptr;
        if (!hover && inside) hover = this;
        SetMouseControl(hover);
    }
    TControl* target = nullptr;
    if (gCaptureControl && (gCaptureControl == this || gCaptureControl->Parent() == this) && IsGraphic(gCaptureControl))
        target = gCaptureControl;
    else if (!(gCaptureControl == this))
        target = ControlAtPos(p, false);
    if (!target) return false;
    const LPARAM local = MAKELPARAM(static_cast<WORD>(p.X - target->Left()), static_cast<WORD>(p.Y - target->Top()));
    TMessage tm{m.Msg, m.WParam, local, 0};
    target->WndProc(tm);
    m.Result = tm.Result;
    return true;
}


void TWinControl::WindowMouseMessage(TMessage& m) {
    if (RouteMouse(m)) return;
    if (!OwnWindowClass()) DefaultHandler(m);  // the native control first
    TControl::WndProc(m);
}

void TWinControl::MouseLeaveMessage(TMessage& m) {
    trackingLeave_ = false;
    if (gMouseControl && (gMouseControl == this || gMouseControl->Parent() == this)) SetMouseControl(nullptr);
    DefaultHandler(m);
}

void TWinControl::CaptureChangedMessage(TMessage& m) {
    if (gCaptureControl && (gCaptureControl == this || (IsGraphic(gCaptureControl) && gCaptureControl->Parent() == this))) {
        // Someone else took the capture (the system move loop, another window).
        TControl* lost = gCaptureControl;
        gCaptureControl = nullptr;
        lost->ControlState() >> csClicked >> csLButtonDown;
    }
    DefaultHandler(m);
}

void TWinControl::SetCursorMessage(TMessage& m) {
    HWND over = reinterpret_cast<HWND>(m.WParam);
    if (Screen->Cursor() != crDefault) {
        ::SetCursor(CursorHandle(Screen->Cursor()));
        m.Result = TRUE;
        return;
    }
    if (over == handle_ && LOWORD(m.LParam) == HTCLIENT) {
        POINT sp;
        GetCursorPos(&sp);
        ::ScreenToClient(handle_, &sp);
        TControl* c = ControlAtPos(TPoint{sp.x, sp.y}, true);
        TCursor cur = c && c->Cursor() != crDefault ? c->Cursor() : Cursor();
        if (cur != crDefault || OwnWindowClass()) {
            ::SetCursor(CursorHandle(cur));
            m.Result = TRUE;
            return;
        }
    }
    DefaultHandler(m);
}
