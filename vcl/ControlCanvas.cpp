// The control canvases and the paint cycle: a windowless control paints on
// its parent's surface through a canvas moved to its place; a window of the
// library's own class paints itself and its windowless children into a
// memory context and copies it to the screen in one block.
#include "Controls.h"
#include "Forms.h"

namespace {

// A canvas is listed from CreateHandle until FreeHandle. One that paints on a DC lent through
// SetHandle is not listed.
std::vector<TControlCanvas*> gCanvasList;  // canvases holding a window's DC

}  // namespace

void TWinControl::PaintWindow(HDC dc, const RECT& area) {
    // Opaque windowless children cover their rectangles: no background there.
    int saved = SaveDC(dc);
    for (TControl* c : graphicControls_)
        if (c->Visible() && c->ControlStyle().Contains(csOpaque))
            ExcludeClipRect(dc, c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height());
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(Color())));
    FillRect(dc, &area, brush);
    DeleteObject(brush);
    // Lifts the exclusions again, so that PaintControls can draw inside those very rectangles.
    RestoreDC(dc, saved);
}

void TWinControl::PaintControls(HDC dc, const RECT& area) {
    // Walks a copy, because a Paint handler may add or remove children.
    for (TControl* c : std::vector<TControl*>(graphicControls_)) {
        auto* g = dynamic_cast<TGraphicControl*>(c);
        if (!g || !g->Visible() || g->ComponentState().Contains(csDestroying)) continue;
        RECT r{g->Left(), g->Top(), g->Left() + g->Width(), g->Top() + g->Height()};
        RECT hit;
        if (!IntersectRect(&hit, &r, &area)) continue;
        int saved = SaveDC(dc);
        POINT org{};
        GetViewportOrgEx(dc, &org);
        // Adds to the origin already set instead of replacing it: with the update area starting at
        // x 40 and a child at 50, the origin becomes -40 + 50 = 10.
        SetViewportOrgEx(dc, org.x + g->Left(), org.y + g->Top(), nullptr);
        IntersectClipRect(dc, 0, 0, g->Width(), g->Height());
        g->Canvas()->SetHandle(dc);
        GuardedCall(g, [g] { g->Paint(); });
        // Takes the DC back before it is restored, so the canvas does not keep a handle that ends
        // with this paint.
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
        HDC mem = CreateCompatibleDC(dc);
        HBITMAP bmp = CreateCompatibleBitmap(dc, w, h);
        HGDIOBJ old = SelectObject(mem, bmp);
        // The bitmap is just as large as the update area; the shift lets the painting code go on
        // using client coordinates.
        SetViewportOrgEx(mem, -rc.left, -rc.top, nullptr);
        GuardedCall(this, [&] {
            PaintWindow(mem, rc);
            PaintControls(mem, rc);
        });
        // Back to 0, so that the copy reads the bitmap from its top left corner.
        SetViewportOrgEx(mem, 0, 0, nullptr);
        BitBlt(dc, rc.left, rc.top, w, h, mem, 0, 0, SRCCOPY);
        // The bitmap has to leave the DC before it can be deleted.
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);
    }
    EndPaint(handle_, &ps);
    m.Result = 0;
}

// ---- Canvases ----

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::SetHandle(HDC dc) {
    if (ownedFrom_) FreeHandle();
    TCanvas::SetHandle(dc);
}

// Borrows a DC from the control's own window or, for a windowless control, from the parent's,
// moved and clipped to the control's rectangle. Asking for the host's handle creates its window if
// need be.
void TControlCanvas::CreateHandle() {
    auto* win = dynamic_cast<TWinControl*>(control_);
    TWinControl* host = win ? win : control_->Parent();
    if (!host) throw Exception("Control '" + control_->Name() + "' has no parent window");
    HWND wnd = host->Handle();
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
    // Tested first, so that releasing does not ask for a handle that is not there.
    HDC dc = HandleAllocated() ? Handle() : nullptr;
    HWND from = ownedFrom_;
    ownedFrom_ = nullptr;
    TCanvas::SetHandle(nullptr);
    if (dc) ReleaseDC(from, dc);
    std::erase(gCanvasList, this);
}

// Ends because FreeHandle takes its canvas out of the list.
void FreeDeviceContexts() {
    while (!gCanvasList.empty()) gCanvasList.back()->FreeHandle();
}

// ---- TGraphicControl ----

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner), canvas_(std::make_unique<TControlCanvas>(this)) {}

TGraphicControl::~TGraphicControl() { canvas_->FreeHandle(); }
