#include "vcl/Memo.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include <windowsx.h>

#include "vcl/Win1251.h"

namespace {

constexpr LCID kRussianLocale = 0x0419;

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The font's metrics as the pane needs them, measured on the screen's context.
struct FontMetrics {
    bool fixed = false;
    int height = 13;
    int average = 7;
    std::array<int, 256> widths{};
};

FontMetrics Measure(HFONT font) {
    FontMetrics m;
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    if (GetTextMetricsW(dc, &tm)) {
        // The flag means "variable pitch" despite its name.
        m.fixed = (tm.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0;
        m.height = std::max<int>(1, tm.tmHeight);
        m.average = std::max<int>(1, tm.tmAveCharWidth);
    }
    for (int c = 0; c < 256; ++c) {
        wchar_t w = Win1251ToWideChar(static_cast<unsigned char>(c));
        INT width = 0;
        if (!GetCharWidth32W(dc, UINT(w), UINT(w), &width)) width = m.average;
        m.widths[size_t(c)] = std::max<int>(0, width);
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return m;
}

}  // namespace

TMemo::TMemo(TComponent* AOwner) : TWinControl(AOwner), Lines(new TMemoStrings(model_)) {
    Lines->OnChange = [this] { TextChanged(); };
    SetBounds(Left(), Top(), 185, 89);
    SetTabStop(true);
    SetCursor(crArrow);
    MakeFont();
}

TMemo::~TMemo() {
    // The window goes while this object is still whole, so the messages of
    // its destruction find everything they touch.
    DestroyHandle();
    FreeFont();
    delete Lines;
}

// --- font and layout -------------------------------------------------------

void TMemo::FreeFont() {
    if (font_) DeleteObject(font_);
    font_ = nullptr;
}

void TMemo::MakeFont() {
    LOGFONTW lf{};
    lf.lfHeight = Font()->Height();
    lf.lfWeight = Font()->Style().Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = Font()->Style().Contains(fsItalic);
    lf.lfUnderline = Font()->Style().Contains(fsUnderline);
    lf.lfStrikeOut = Font()->Style().Contains(fsStrikeOut);
    lf.lfCharSet = Font()->Charset();
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    // Without the fixed-pitch request a bitmap "Courier" may come back as a
    // proportional face; the layout works with any widths, but columns of a
    // directory line only line up in a fixed pitch.
    lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;

    const std::wstring asked = Win1251ToWide(Font()->Name());
    const wchar_t* faces[] = {asked.c_str(), L"Courier New", L""};
    HFONT chosen = nullptr;
    FontMetrics metrics;
    for (const wchar_t* face : faces) {
        std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
        lf.lfFaceName[LF_FACESIZE - 1] = 0;
        HFONT f = CreateFontIndirectW(&lf);
        if (!f) continue;
        FontMetrics m = Measure(f);
        if (!chosen || m.fixed) {
            if (chosen) DeleteObject(chosen);
            chosen = f;
            metrics = m;
        } else {
            DeleteObject(f);
        }
        if (metrics.fixed) break;
    }
    if (!chosen) return;  // keep the font we had
    FreeFont();
    font_ = chosen;
    fixedPitch_ = metrics.fixed;
    lineHeight_ = metrics.height;
    charWidth_ = metrics.average;
    model_.SetCharWidths(metrics.widths, 8 * charWidth_);
    Relayout();
}

void TMemo::Relayout() {
    // Keep the same text at the top when the lines flow anew.
    // (Not while updating: then nothing is laid out until the update ends.)
    size_t topChar = 0;
    if (!model_.Updating() && topLine_ > 0 && topLine_ < model_.LineCount()) topChar = model_.LineStart(topLine_);

    int width;
    if (HandleAllocated()) {
        RECT rc;
        GetClientRect(handle_, &rc);
        width = rc.right - rc.left;
        if (width <= 0) return;  // no room at all (hidden, minimised): keep the lines as they are
    } else {
        width = Width() - (scrollBars_ == ssVertical || scrollBars_ == ssBoth ? GetSystemMetrics(SM_CXVSCROLL) : 0) -
                (borderStyle_ == bsSingleBorder ? 2 * GetSystemMetrics(SM_CXEDGE) : 0);
    }
    width -= 2 * Margin;
    // A pane squeezed to nothing (minimised) keeps a sensible width rather
    // than one line per character.
    width = std::max(width, 4 * charWidth_);
    model_.SetWrapWidth(wordWrap_ ? width : TMemoModel::NoWrap);

    if (!model_.Updating()) {
        topLine_ = topChar ? model_.LineFromChar(topChar) : 0;
        SetTopLine(topLine_);
        UpdateScrollBar();
        UpdateCaret();
        Invalidate();
    }
}

void TMemo::BoundsChanged() {
    TWinControl::BoundsChanged();
    if (!HandleAllocated()) Relayout();
}

int TMemo::VisibleLines() const {
    int h = Height();
    if (HandleAllocated()) {
        RECT rc;
        GetClientRect(handle_, &rc);
        h = rc.bottom - rc.top;
    }
    return std::max(1, h / lineHeight_);
}

void TMemo::TextChanged() {
    preferredX_ = -1;
    atLineEnd_ = false;
    // The caret in view (after Add it stands behind the last line), worked
    // out first so that the scroll bar is set once.
    const int visible = VisibleLines(), line = CaretLine();
    int top = topLine_;
    if (line < top)
        top = line;
    else if (line >= top + visible)
        top = line - visible + 1;
    topLine_ = std::clamp(top, 0, std::max(0, model_.LineCount() - visible));
    UpdateScrollBar();
    UpdateCaret();
    Invalidate();
}

// --- scrolling ---------------------------------------------------------------

void TMemo::SetTopLine(int line) {
    const int maxTop = std::max(0, model_.LineCount() - VisibleLines());
    line = std::clamp(line, 0, maxTop);
    if (line == topLine_) return;
    topLine_ = line;
    UpdateScrollBar();
    UpdateCaret();
    Invalidate();
}

void TMemo::UpdateScrollBar() {
    if (!HandleAllocated() || !(scrollBars_ == ssVertical || scrollBars_ == ssBoth)) return;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    si.nMax = model_.LineCount() - 1;
    si.nPage = UINT(VisibleLines());
    si.nPos = topLine_;
    // Setting the bar redraws it at once: only when something changed.
    if (si.nMax == shownBar_.nMax && si.nPage == shownBar_.nPage && si.nPos == shownBar_.nPos) return;
    shownBar_ = si;
    SetScrollInfo(handle_, SB_VERT, &si, TRUE);
}

int TMemo::CaretLine() const {
    int line = model_.LineFromChar(model_.Caret());
    if (atLineEnd_ && line > 0 && model_.Caret() == model_.LineStart(line) && model_.WrapsAfter(line - 1))
        --line;
    return line;
}

void TMemo::ScrollCaretIntoView() {
    const int line = CaretLine();
    if (line < topLine_)
        SetTopLine(line);
    else if (line >= topLine_ + VisibleLines())
        SetTopLine(line - VisibleLines() + 1);
}

void TMemo::UpdateCaret() {
    if (!hasCaret_ || !HandleAllocated()) return;
    const int line = CaretLine();
    const int row = line - topLine_;
    if (row < 0 || row > VisibleLines()) {
        SetCaretPos(-100, -100);  // out of view
        return;
    }
    SetCaretPos(Margin + model_.XOf(line, model_.Caret()), row * lineHeight_);
}

// --- selection ---------------------------------------------------------------

void TMemo::MoveCaret(size_t pos, bool extend, bool atLineEnd) {
    const size_t anchor = extend ? model_.Anchor() : pos;
    model_.SetSel(anchor, pos);
    atLineEnd_ = atLineEnd;
    ScrollCaretIntoView();
    UpdateCaret();
    Invalidate();
}

void TMemo::SetSel(int anchor, int caret) {
    model_.SetSel(size_t(std::max(anchor, 0)), size_t(std::max(caret, 0)));
    atLineEnd_ = false;
    preferredX_ = -1;
    UpdateCaret();
    Invalidate();
}

void TMemo::SetSelStart(int start) { SetSel(start, start); }

void TMemo::SetSelLength(int length) {
    const int start = SelStart();
    SetSel(start, start + std::max(length, 0));
}

void TMemo::SelectAll() { SetSel(0, int(model_.Size())); }

int TMemo::LineFromChar(int index) const {
    return model_.LineFromChar(index < 0 ? model_.SelStart() : size_t(index));
}

void TMemo::CopyToClipboard() {
    if (model_.SelLength() == 0) return;
    const std::string text = model_.SelText();
    const std::wstring wide = Win1251ToWide(text);

    bool open = false;
    for (int i = 0; i < 10 && !(open = OpenClipboard(HandleAllocated() ? handle_ : nullptr)); ++i) Sleep(10);
    if (!open) throw Exception("Cannot open clipboard");
    EmptyClipboard();
    auto put = [](UINT format, const void* data, size_t bytes) {
        HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes);
        if (!mem) return;
        void* p = GlobalLock(mem);
        if (!p) {
            GlobalFree(mem);
            return;
        }
        std::memcpy(p, data, bytes);
        GlobalUnlock(mem);
        if (!SetClipboardData(format, mem)) GlobalFree(mem);
    };
    put(CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    // The single-byte copy is Windows-1251; the locale tells readers so.
    put(CF_TEXT, text.c_str(), text.size() + 1);
    put(CF_LOCALE, &kRussianLocale, sizeof kRussianLocale);
    CloseClipboard();
}

// --- properties ----------------------------------------------------------------

void TMemo::SetColor(TColor color) {
    TWinControl::SetColor(color);
    Invalidate();
}

void TMemo::SetWordWrap(bool v) {
    if (v == wordWrap_) return;
    wordWrap_ = v;
    Relayout();
}

void TMemo::SetScrollBars(TScrollStyle s) {
    if (s == scrollBars_) return;
    scrollBars_ = s;
    if (HandleAllocated()) {
        const bool vert = s == ssVertical || s == ssBoth;
        ShowScrollBar(handle_, SB_VERT, vert);
        shownBar_.nMax = -1;
        Relayout();
    }
}

void TMemo::SetBorderStyle(TBorderStyle s) {
    if (s == borderStyle_) return;
    borderStyle_ = s;
    if (HandleAllocated()) {
        LONG ex = GetWindowLongW(handle_, GWL_EXSTYLE);
        ex = s == bsSingleBorder ? (ex | WS_EX_CLIENTEDGE) : (ex & ~WS_EX_CLIENTEDGE);
        SetWindowLongW(handle_, GWL_EXSTYLE, ex);
        SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    Relayout();
}

// --- window ------------------------------------------------------------------

void TMemo::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    params.Style |= WS_TABSTOP;
    if (scrollBars_ == ssVertical || scrollBars_ == ssBoth) params.Style |= WS_VSCROLL;
    if (borderStyle_ == bsSingleBorder)
        params.ExStyle |= WS_EX_CLIENTEDGE;
    else
        params.ExStyle &= ~DWORD(WS_EX_CLIENTEDGE);
    params.WinClassName = L"KvarnisMemo";
    params.WindowClassStyle = CS_DBLCLKS;
    params.WindowClassBackground = nullptr;
}

void TMemo::CreateHandleDone() {
    TWinControl::CreateHandleDone();
    shownBar_ = SCROLLINFO{};
    shownBar_.nMax = -1;  // a new window's bar has not been set yet
    Relayout();
    UpdateScrollBar();
}

// The pane paints straight into the paint context: each line draws its own
// background with its text in one call, so nothing flickers, and a paint
// needs no off-screen bitmap of the whole pane.
void TMemo::PaintHandler(TMessage& m) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(handle_, &ps);
    if (dc) {
        try {
            PaintWindow(dc, ps.rcPaint);
        } catch (...) {
            EndPaint(handle_, &ps);
            throw;
        }
        EndPaint(handle_, &ps);
    }
    m.Result = 0;
}

void TMemo::PaintWindow(HDC dc, const RECT& area) {
    RECT client;
    GetClientRect(handle_, &client);
    const COLORREF paper = COLORREF(ColorToRGB(Color()));
    const int first = topLine_ + std::max(0, int(area.top)) / lineHeight_;
    const int last = font_ ? std::min(model_.LineCount() - 1, topLine_ + (int(area.bottom) - 1) / lineHeight_)
                           : first - 1;
    HGDIOBJ oldFont = font_ ? SelectObject(dc, font_) : nullptr;
    const COLORREF oldBk = SetBkColor(dc, paper);
    const COLORREF oldColor = SetTextColor(dc, COLORREF(ColorToRGB(Font()->Color())));
    for (int line = first; line <= last; ++line) DrawLine(dc, line, (line - topLine_) * lineHeight_, client);
    SetTextColor(dc, oldColor);
    SetBkColor(dc, oldBk);
    if (font_) SelectObject(dc, oldFont);
    // Below the last line.
    RECT rest{area.left, std::max<LONG>(area.top, (last + 1 - topLine_) * lineHeight_), area.right, area.bottom};
    if (rest.top < rest.bottom) {
        HBRUSH bg = CreateSolidBrush(paper);
        FillRect(dc, &rest, bg);
        DeleteObject(bg);
    }
}

void TMemo::DrawLine(HDC dc, int line, int y, const RECT& client) {
    const size_t s = model_.LineStart(line), e = model_.LineEnd(line);
    const std::string& text = model_.Text();
    // Glyphs and advances from the same table the layout used, so that what
    // is drawn stands where clicks and the caret expect it.
    wchar_t wide[512];
    INT dx[512];
    const size_t n = std::min<size_t>(e - s, 512);  // past that the line is far outside the pane
    int x = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[s + i]);
        const int w = model_.Advance(c, x);
        wide[i] = c == '\t' || c < 0x20 ? L' ' : Win1251ToWideChar(c);
        dx[i] = w;
        x += w;
    }
    const RECT row{client.left, y, client.right, y + lineHeight_};
    ExtTextOutW(dc, Margin, y, ETO_OPAQUE | ETO_CLIPPED, &row, wide, UINT(n), dx);

    // The selection shows while the pane has the focus, as in an edit control.
    if (!Focused() || model_.SelLength() == 0) return;
    const size_t a = std::max(model_.SelStart(), s);
    const size_t b = std::min(model_.SelEnd(), e);
    const bool breakSelected = model_.SelEnd() > e && model_.SelStart() <= e && !model_.WrapsAfter(line) &&
                               size_t(line) + 1 < size_t(model_.LineCount());
    if (a > b || (a == b && !breakSelected)) return;
    RECT r{Margin + model_.XOf(line, a), y, Margin + model_.XOf(line, b) + (breakSelected ? charWidth_ : 0),
           y + lineHeight_};
    r.right = std::min(r.right, client.right);
    const COLORREF oldBk = SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    const COLORREF old = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    ExtTextOutW(dc, Margin, y, ETO_OPAQUE | ETO_CLIPPED, &r, wide, UINT(n), dx);
    SetTextColor(dc, old);
    SetBkColor(dc, oldBk);
}

size_t TMemo::PosFromPoint(int x, int y, bool& atLineEnd) const {
    const int line = std::clamp(topLine_ + FloorDiv(y, lineHeight_), 0, model_.LineCount() - 1);
    const size_t pos = model_.PosAtX(line, x - Margin);
    atLineEnd = pos == model_.LineEnd(line) && model_.WrapsAfter(line);
    return pos;
}

namespace {
bool IsBreak(char c) { return c == '\r' || c == '\n'; }
bool IsBlankChar(char c) { return c == ' ' || c == '\t'; }
}  // namespace

// Ctrl+Left: to the start of this or the previous word.
size_t TMemo::WordLeft(size_t pos) const {
    const std::string& t = model_.Text();
    if (pos == 0) return 0;
    if (IsBreak(t[pos - 1])) return model_.PrevPos(pos);
    size_t p = model_.WordAt(pos - 1).first;
    if (IsBlankChar(t[p]) && p > 0 && !IsBreak(t[p - 1])) p = model_.WordAt(p - 1).first;
    return p;
}

// Ctrl+Right: to the start of the next word.
size_t TMemo::WordRight(size_t pos) const {
    const std::string& t = model_.Text();
    if (pos >= t.size()) return t.size();
    if (IsBreak(t[pos])) return model_.NextPos(pos);
    size_t p = model_.WordAt(pos).second;
    if (p < t.size() && IsBlankChar(t[pos]) == false && IsBlankChar(t[p])) p = model_.WordAt(p).second;
    return p;
}

void TMemo::KeyDown(uint16_t& Key, TShiftState Shift) {
    TWinControl::KeyDown(Key, Shift);  // OnKeyDown first; it may take the key
    if (Key == 0 || Shift.Contains(ssAlt)) return;
    const bool shift = Shift.Contains(ssShift);
    const bool ctrl = Shift.Contains(ssCtrl);
    const size_t caret = model_.Caret();
    const int line = CaretLine();
    auto vertical = [&](int target) {
        target = std::clamp(target, 0, model_.LineCount() - 1);
        if (preferredX_ < 0) preferredX_ = model_.XOf(line, caret);
        const size_t pos = model_.PosAtX(target, preferredX_);
        const int keepX = preferredX_;
        MoveCaret(pos, shift, pos == model_.LineEnd(target) && model_.WrapsAfter(target));
        preferredX_ = keepX;
    };
    switch (Key) {
        case VK_LEFT:
            preferredX_ = -1;
            if (!shift && !ctrl && model_.SelLength())
                MoveCaret(model_.SelStart(), false);
            else
                MoveCaret(ctrl ? WordLeft(caret) : model_.PrevPos(caret), shift);
            break;
        case VK_RIGHT:
            preferredX_ = -1;
            if (!shift && !ctrl && model_.SelLength())
                MoveCaret(model_.SelEnd(), false);
            else
                MoveCaret(ctrl ? WordRight(caret) : model_.NextPos(caret), shift);
            break;
        case VK_UP: vertical(line - 1); break;
        case VK_DOWN: vertical(line + 1); break;
        case VK_PRIOR:
            SetTopLine(topLine_ - VisibleLines());
            vertical(line - VisibleLines());
            break;
        case VK_NEXT:
            SetTopLine(topLine_ + VisibleLines());
            vertical(line + VisibleLines());
            break;
        case VK_HOME:
            preferredX_ = -1;
            MoveCaret(ctrl ? 0 : model_.LineStart(line), shift);
            break;
        case VK_END:
            preferredX_ = -1;
            if (ctrl)
                MoveCaret(model_.Size(), shift);
            else
                MoveCaret(model_.LineEnd(line), shift, model_.WrapsAfter(line));
            break;
        case 'A':
            if (ctrl) SelectAll();
            break;
        case 'C':
        case VK_INSERT:
            if (ctrl) CopyToClipboard();
            break;
        default: break;
    }
}

void TMemo::MouseMsg(TMessage& m) {
    const int x = GET_X_LPARAM(m.LParam), y = GET_Y_LPARAM(m.LParam);
    bool atEnd = false;
    switch (m.Msg) {
        case WM_LBUTTONDOWN: {
            if (!Focused() && CanFocus()) SetFocus();
            const size_t pos = PosFromPoint(x, y, atEnd);
            preferredX_ = -1;
            MoveCaret(pos, (m.WParam & MK_SHIFT) != 0, atEnd);
            SetCapture(handle_);
            selecting_ = true;
            break;
        }
        case WM_LBUTTONDBLCLK: {
            const size_t pos = PosFromPoint(x, y, atEnd);
            auto w = model_.WordAt(pos);
            model_.SetSel(w.first, w.second);
            atLineEnd_ = false;
            UpdateCaret();
            Invalidate();
            break;
        }
        case WM_MOUSEMOVE:
            if (selecting_) {
                // Dragging past the top or bottom edge scrolls a line per move.
                if (y < 0)
                    SetTopLine(topLine_ - 1);
                else if (y >= VisibleLines() * lineHeight_)
                    SetTopLine(topLine_ + 1);
                const size_t pos = PosFromPoint(x, y, atEnd);
                if (pos != model_.Caret()) MoveCaret(pos, true, atEnd);
            }
            break;
        case WM_LBUTTONUP:
            if (selecting_) {
                selecting_ = false;
                if (GetCapture() == handle_) ReleaseCapture();
            }
            break;
        default: break;
    }
}

void TMemo::ScrollMsg(TMessage& m) {
    const int visible = VisibleLines();
    switch (LOWORD(m.WParam)) {
        case SB_LINEUP: SetTopLine(topLine_ - 1); break;
        case SB_LINEDOWN: SetTopLine(topLine_ + 1); break;
        case SB_PAGEUP: SetTopLine(topLine_ - visible); break;
        case SB_PAGEDOWN: SetTopLine(topLine_ + visible); break;
        case SB_TOP: SetTopLine(0); break;
        case SB_BOTTOM: SetTopLine(INT_MAX); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            // The 16-bit position of the message runs out at 65,535 lines;
            // the scroll bar's own 32-bit tracking position does not.
            SCROLLINFO si{};
            si.cbSize = sizeof si;
            si.fMask = SIF_TRACKPOS;
            if (GetScrollInfo(handle_, SB_VERT, &si)) SetTopLine(si.nTrackPos);
            break;
        }
        default: break;
    }
}

void TMemo::WheelMsg(TMessage& m) {
    UINT perNotch = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &perNotch, 0);
    if (perNotch == 0) return;
    const int step = perNotch == WHEEL_PAGESCROLL ? VisibleLines() : int(perNotch);
    wheelRest_ += GET_WHEEL_DELTA_WPARAM(m.WParam);
    const int lines = wheelRest_ * step / WHEEL_DELTA;
    if (lines == 0) return;
    wheelRest_ -= lines * WHEEL_DELTA / step;
    SetTopLine(topLine_ - lines);
}

void TMemo::ContextMenu(TMessage& m) {
    int x = GET_X_LPARAM(m.LParam), y = GET_Y_LPARAM(m.LParam);
    if (x == -1 && y == -1) {  // from the keyboard: at the caret
        POINT p{Margin + model_.XOf(CaretLine(), model_.Caret()), (CaretLine() - topLine_ + 1) * lineHeight_};
        ::ClientToScreen(handle_, &p);
        x = p.x;
        y = p.y;
    }
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    AppendMenuW(menu, MF_STRING | (model_.SelLength() ? 0 : MF_GRAYED), CmdCopy, L"Копировать");
    AppendMenuW(menu, MF_STRING, CmdSelectAll, L"Выделить всё");
    const UINT cmd = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, x, y, 0, handle_, nullptr));
    DestroyMenu(menu);
    if (cmd) PostMessageW(handle_, WM_COMMAND, cmd, 0);
}

// The edit-control messages, answered as an edit control answers them, so
// that code speaking to the pane as to an edit control works.
bool TMemo::EditMessage(TMessage& m) {
    switch (m.Msg) {
        case EM_GETSEL: {
            const DWORD s = DWORD(model_.SelStart()), e = DWORD(model_.SelEnd());
            if (m.WParam) *reinterpret_cast<DWORD*>(m.WParam) = s;
            if (m.LParam) *reinterpret_cast<DWORD*>(m.LParam) = e;
            m.Result = (s > 0xFFFF || e > 0xFFFF) ? -1 : LRESULT(MAKELONG(s, e));
            return true;
        }
        case EM_SETSEL: {
            const int start = int(m.WParam), end = int(m.LParam);
            if (start == -1)
                SetSel(int(model_.Caret()), int(model_.Caret()));
            else
                SetSel(start, end < 0 ? int(model_.Size()) : end);
            m.Result = 0;
            return true;
        }
        case EM_LINEFROMCHAR:
            m.Result = LineFromChar(int(m.WParam));
            return true;
        case EM_LINEINDEX: {
            const int line = int(m.WParam) == -1 ? CaretLine() : int(m.WParam);
            m.Result = (line < 0 || line >= model_.LineCount()) ? -1 : LRESULT(model_.LineStart(line));
            return true;
        }
        case EM_LINELENGTH: {
            const int index = int(m.WParam);
            if (index == -1) {
                // Unselected characters on the lines that hold the selection.
                const int l1 = model_.LineFromChar(model_.SelStart()), l2 = model_.LineFromChar(model_.SelEnd());
                m.Result = LRESULT((model_.SelStart() - model_.LineStart(l1)) +
                                   (model_.LineEnd(l2) - std::min(model_.SelEnd(), model_.LineEnd(l2))));
            } else if (size_t(index) > model_.Size()) {
                m.Result = 0;
            } else {
                const int line = model_.LineFromChar(size_t(index));
                m.Result = LRESULT(model_.LineEnd(line) - model_.LineStart(line));
            }
            return true;
        }
        case EM_GETLINE: {
            const int line = int(m.WParam);
            auto* buf = reinterpret_cast<wchar_t*>(m.LParam);
            if (!buf || line < 0 || line >= model_.LineCount()) {
                m.Result = 0;
                return true;
            }
            const size_t room = *reinterpret_cast<const WORD*>(buf);
            const std::wstring text = Win1251ToWide(model_.Line(line));
            const size_t n = std::min(room, text.size());
            std::memcpy(buf, text.data(), n * sizeof(wchar_t));
            if (n < room) buf[n] = 0;
            m.Result = LRESULT(n);
            return true;
        }
        case EM_GETLINECOUNT: m.Result = model_.LineCount(); return true;
        case EM_GETFIRSTVISIBLELINE: m.Result = topLine_; return true;
        case EM_SCROLLCARET: ScrollCaretIntoView(); m.Result = TRUE; return true;
        case EM_LINESCROLL: SetTopLine(topLine_ + int(m.LParam)); m.Result = TRUE; return true;
        case EM_SETREADONLY: m.Result = TRUE; return true;
        case EM_GETMODIFY:
        case EM_CANUNDO: m.Result = 0; return true;
        case WM_GETTEXTLENGTH: m.Result = LRESULT(model_.Size()); return true;
        case WM_GETTEXT: {
            auto* buf = reinterpret_cast<wchar_t*>(m.LParam);
            const size_t room = m.WParam;
            if (!buf || room == 0) {
                m.Result = 0;
                return true;
            }
            const std::string& t = model_.Text();
            const size_t n = std::min(room - 1, t.size());
            for (size_t i = 0; i < n; ++i) buf[i] = Win1251ToWideChar(static_cast<unsigned char>(t[i]));
            buf[n] = 0;
            m.Result = LRESULT(n);
            return true;
        }
        case WM_SETTEXT: {
            const auto* s = reinterpret_cast<const wchar_t*>(m.LParam);
            Lines->SetText(s ? WideToWin1251(s) : std::string());
            m.Result = TRUE;
            return true;
        }
        case WM_COPY: CopyToClipboard(); m.Result = 0; return true;
        default: return false;
    }
}

void TMemo::WndProc(TMessage& m) {
    if (EditMessage(m)) return;
    switch (m.Msg) {
        case WM_GETDLGCODE:
            // Arrows and keys for the pane; Tab and Enter stay with the form.
            m.Result = DLGC_WANTARROWS;
            return;
        case WM_SETFOCUS:
            TWinControl::WndProc(m);
            if (HandleAllocated() && CreateCaret(handle_, nullptr, 1, lineHeight_)) {
                hasCaret_ = true;
                UpdateCaret();
                ShowCaret(handle_);
            }
            Invalidate();  // the selection shows while focused
            return;
        case WM_KILLFOCUS:
            if (hasCaret_) {
                DestroyCaret();
                hasCaret_ = false;
            }
            selecting_ = false;
            Invalidate();
            TWinControl::WndProc(m);
            return;
        case WM_SIZE:
            TWinControl::WndProc(m);
            Relayout();
            return;
        case WM_PAINT:
            if (model_.Updating()) {
                // Suspended: nothing is drawn until the update ends.
                PAINTSTRUCT ps;
                BeginPaint(handle_, &ps);
                EndPaint(handle_, &ps);
                m.Result = 0;
                return;
            }
            break;
        case WM_CHAR:
            break;  // no typing; the base still reports it (OnKeyPress)
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_LBUTTONUP:
        case WM_MOUSEMOVE:
            MouseMsg(m);
            break;  // the base fires the mouse events
        case WM_CAPTURECHANGED:
            if (reinterpret_cast<HWND>(m.LParam) != handle_) selecting_ = false;
            break;
        case WM_VSCROLL:
            ScrollMsg(m);
            m.Result = 0;
            return;
        case WM_MOUSEWHEEL:
            WheelMsg(m);
            m.Result = 0;
            return;
        case WM_CONTEXTMENU:
            ContextMenu(m);
            m.Result = 0;
            return;
        case WM_COMMAND:
            if (m.LParam == 0 && LOWORD(m.WParam) == CmdCopy) {
                CopyToClipboard();
                return;
            }
            if (m.LParam == 0 && LOWORD(m.WParam) == CmdSelectAll) {
                SelectAll();
                return;
            }
            break;
        case CM_FONTCHANGED:
            TWinControl::WndProc(m);
            MakeFont();
            if (hasCaret_) {  // the caret follows the line height
                DestroyCaret();
                CreateCaret(handle_, nullptr, 1, lineHeight_);
                UpdateCaret();
                ShowCaret(handle_);
            }
            return;
        default: break;
    }
    TWinControl::WndProc(m);
}

// --- registration ----------------------------------------------------------------

namespace {

void PublishMemo(TClassInfo& info) {
    for (const char* name : {"Align", "Color", "Enabled", "Font", "ParentColor", "ParentFont", "ShowHint",
                             "ParentShowHint", "TabOrder", "TabStop", "Visible"})
        PublishProperty(info, name);
    info.Properties.push_back(EnumProperty<TMemo, TBorderStyle>(
        "BorderStyle", &TMemo::BorderStyle, &TMemo::SetBorderStyle,
        {{"bsNone", bsNoBorder}, {"bsSingle", bsSingleBorder}}, bsSingleBorder));
    {
        TPropInfo lines;
        lines.Name = "Lines.Strings";
        lines.Set = [](TComponent* c, const TPropValue& v) {
            if (v.kind != TPropValue::Kind::List) throw Exception("Invalid property value for Lines.Strings");
            auto* memo = static_cast<TMemo*>(c);
            memo->Lines->BeginUpdate();
            memo->Lines->Clear();
            for (const auto& s : v.items) memo->Lines->Add(s);
            memo->Lines->EndUpdate();
        };
        info.Properties.push_back(std::move(lines));
    }
    info.Properties.push_back(
        BoolProperty<TMemo>("ReadOnly", &TMemo::ReadOnly, &TMemo::SetReadOnly, true));
    info.Properties.push_back(EnumProperty<TMemo, TScrollStyle>(
        "ScrollBars", &TMemo::ScrollBars, &TMemo::SetScrollBars,
        {{"ssNone", ssNone}, {"ssHorizontal", ssHorizontal}, {"ssVertical", ssVertical}, {"ssBoth", ssBoth}},
        ssVertical));
    info.Properties.push_back(BoolProperty<TMemo>("WordWrap", &TMemo::WordWrap, &TMemo::SetWordWrap, true));
    for (const char* name : {"OnClick", "OnDblClick", "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp",
                             "OnMouseDown", "OnMouseMove", "OnMouseUp"})
        PublishEvent(info, name);
}

const TClassRegistration kMemoClass{"TMemo", "TWinControl", CreateComponent<TMemo>, PublishMemo};

}  // namespace
