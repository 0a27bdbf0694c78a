// TMemo: font and layout, scrolling, selection, the clipboard, painting and
// the window messages. The keys and the mouse are in MemoInput.cpp, the
// edit-control messages in MemoEditMessages.cpp.
#include "vcl/Memo.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <string_view>

#include <windowsx.h>

#include "vcl/Accessible.h"
#include "vcl/Win1251.h"

namespace {

constexpr LCID kRussianLocale = 0x0419;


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
        // Control bytes are drawn as blanks, so they measure as one.
        wchar_t w = c < 0x20 ? L' ' : Win1251ToWideChar(static_cast<unsigned char>(c));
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
    // Its paint covers every pixel: no background is erased first (one sent
    // message less per paint, 0.08 ms under Wine).
    ControlStyle() << csOpaque;
    // Read from a form description, the pane makes its font once the reading
    // is done: every font property read on the way would make and measure a
    // face (about 5 ms of the start under Wine).
    if (AOwner && AOwner->ComponentState().Contains(csLoading)) {
        fontPending_ = true;
    } else {
        MakeFont();
    }
}

void TMemo::Loaded() {
    TWinControl::Loaded();
    MakePendingFont();
}

void TMemo::MakePendingFont() {
    if (!fontPending_) return;
    fontPending_ = false;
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
    AccessibleValueChanged(*this);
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

namespace {

// Whether two states of a scroll bar draw the same pixels: the same place,
// thumb and state of each part.
bool SameLook(const SCROLLBARINFO& a, const SCROLLBARINFO& b) {
    return EqualRect(&a.rcScrollBar, &b.rcScrollBar) && a.dxyLineButton == b.dxyLineButton &&
           a.xyThumbTop == b.xyThumbTop && a.xyThumbBottom == b.xyThumbBottom &&
           std::equal(std::begin(a.rgstate), std::end(a.rgstate), std::begin(b.rgstate));
}

// Whether the bar has anything to scroll, which enables it.
bool Scrollable(const SCROLLINFO& si) { return si.nMax - si.nMin + 1 > int(si.nPage); }

}  // namespace

void TMemo::UpdateScrollBar() {
    if (!HandleAllocated() || !(scrollBars_ == ssVertical || scrollBars_ == ssBoth)) return;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    si.nMax = model_.LineCount() - 1;
    si.nPage = UINT(VisibleLines());
    si.nPos = topLine_;
    if (si.nMax == shownBar_.nMax && si.nPage == shownBar_.nPage && si.nPos == shownBar_.nPos) return;
    const bool enabling = shownBar_.nMax < 0 || Scrollable(si) != Scrollable(shownBar_);
    shownBar_ = si;
    // Drawing the bar is the dearest step of a search under Wine (3 to 5 ms
    // for its themed parts), so it is drawn only when its pixels change:
    // new numbers often leave the thumb where it was, as in a long result
    // after another. Enabling or disabling it redraws it in any case.
    if (enabling) {
        SetScrollInfo(handle_, SB_VERT, &si, TRUE);
        return;
    }
    SCROLLBARINFO before{}, after{};
    before.cbSize = after.cbSize = sizeof before;
    const bool known = GetScrollBarInfo(handle_, OBJID_VSCROLL, &before);
    SetScrollInfo(handle_, SB_VERT, &si, FALSE);
    if (known && GetScrollBarInfo(handle_, OBJID_VSCROLL, &after) && SameLook(before, after)) return;
    // Drawn with the pane's next paint, in the same frame as the text.
    RedrawWindow(handle_, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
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
    // Up to 26 MB: each format is written once, straight into the memory the
    // clipboard takes over, not first into copies of our own.
    const std::string_view text = std::string_view(model_.Text()).substr(model_.SelStart(), model_.SelLength());
    static const std::array<wchar_t, 256> wide = [] {
        std::array<wchar_t, 256> t{};
        for (int c = 0; c < 256; ++c) t[size_t(c)] = Win1251ToWideChar(static_cast<unsigned char>(c));
        return t;
    }();

    bool open = false;
    for (int i = 0; i < 10 && !(open = OpenClipboard(HandleAllocated() ? handle_ : nullptr)); ++i) Sleep(10);
    if (!open) throw Exception("Cannot open clipboard");
    EmptyClipboard();
    auto put = [](UINT format, size_t bytes, auto&& fill) {
        HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes);
        if (!mem) return;
        void* p = GlobalLock(mem);
        if (!p) {
            GlobalFree(mem);
            return;
        }
        fill(p);
        GlobalUnlock(mem);
        if (!SetClipboardData(format, mem)) GlobalFree(mem);
    };
    put(CF_UNICODETEXT, (text.size() + 1) * sizeof(wchar_t), [&](void* p) {
        auto* w = static_cast<wchar_t*>(p);
        for (size_t i = 0; i < text.size(); ++i) w[i] = wide[static_cast<unsigned char>(text[i])];
        w[text.size()] = L'\0';
    });
    // The single-byte copy is made by the system from the locale's code page
    // (Windows-1251), when a reader asks for it: the clipboard takes 26 MB
    // of text no faster than 40 ms.
    put(CF_LOCALE, sizeof kRussianLocale, [](void* p) { std::memcpy(p, &kRussianLocale, sizeof kRussianLocale); });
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
    MakePendingFont();  // one made by an owner still reading, never loaded itself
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

// The visible lines go out in one text call, and their selected parts in a
// second one: each piece fills its own background, so nothing flickers.
void TMemo::PaintWindow(HDC dc, const RECT& area) {
    RECT client;
    GetClientRect(handle_, &client);
    const COLORREF paper = COLORREF(ColorToRGB(Color()));
    const int first = topLine_ + std::max(0, int(area.top)) / lineHeight_;
    const int last = font_ ? std::min(model_.LineCount() - 1, topLine_ + (int(area.bottom) - 1) / lineHeight_)
                           : first - 1;
    // The selection shows while the pane has the focus, as in an edit
    // control. Asked once: under Wine each question of the focus is a call
    // to its server.
    const bool showSelection = model_.SelLength() != 0 && Focused();
    TVisibleText shown;
    for (int line = first; line <= last; ++line)
        AddVisibleLine(shown, line, (line - topLine_) * lineHeight_, client, showSelection);
    HGDIOBJ oldFont = font_ ? SelectObject(dc, font_) : nullptr;
    const COLORREF oldBk = SetBkColor(dc, paper);
    const COLORREF oldColor = SetTextColor(dc, COLORREF(ColorToRGB(Font()->Color())));
    shown.Fix();
    if (!shown.lines.empty()) PolyTextOutW(dc, shown.lines.data(), int(shown.lines.size()));
    if (!shown.selected.empty()) {
        SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        PolyTextOutW(dc, shown.selected.data(), int(shown.selected.size()));
    }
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

// The pointers of the pieces into the glyph and advance buffers, set once
// the buffers have stopped growing.
void TMemo::TVisibleText::Fix() {
    for (auto* pieces : {&lines, &selected})
        for (POLYTEXTW& p : *pieces) {
            const size_t at = reinterpret_cast<size_t>(p.lpstr);
            p.lpstr = glyphs.data() + at;
            if (p.pdx) p.pdx = advances.data() + at;
        }
}

void TMemo::AddVisibleLine(TVisibleText& shown, int line, int y, const RECT& client, bool showSelection) {
    const size_t s = model_.LineStart(line), e = model_.LineEnd(line);
    const std::string& text = model_.Text();
    // Glyphs and advances from the same table the layout used, so that what
    // is drawn stands where clicks and the caret expect it.
    const size_t n = std::min<size_t>(e - s, 512);  // past that the line is far outside the pane
    const size_t at = shown.glyphs.size();
    int x = 0;
    bool tab = false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[s + i]);
        const int w = model_.Advance(c, x);
        tab |= c == '\t';
        shown.glyphs.push_back(c == '\t' || c < 0x20 ? L' ' : Win1251ToWideChar(c));
        shown.advances.push_back(w);
        x += w;
    }
    POLYTEXTW piece{};
    piece.x = Margin;
    piece.y = y;
    piece.n = UINT(n);
    piece.lpstr = reinterpret_cast<LPCWSTR>(at);  // an offset until Fix
    // In a fixed pitch the font's own advances are the table's, except at
    // a tab: only then are they given (they cost the text call three times
    // its time under Wine).
    piece.pdx = tab || !model_.FixedPitch() ? reinterpret_cast<INT*>(1) : nullptr;  // set by Fix
    piece.uiFlags = ETO_OPAQUE | ETO_CLIPPED;
    piece.rcl = RECT{client.left, y, client.right, y + lineHeight_};
    shown.lines.push_back(piece);

    if (!showSelection) return;
    const size_t a = std::max(model_.SelStart(), s);
    const size_t b = std::min(model_.SelEnd(), e);
    const bool breakSelected = model_.SelEnd() > e && model_.SelStart() <= e && !model_.WrapsAfter(line) &&
                               size_t(line) + 1 < size_t(model_.LineCount());
    if (a > b || (a == b && !breakSelected)) return;
    piece.rcl = RECT{Margin + model_.XOf(line, a), y,
                     Margin + model_.XOf(line, b) + (breakSelected ? charWidth_ : 0), y + lineHeight_};
    piece.rcl.right = std::min(piece.rcl.right, client.right);
    shown.selected.push_back(piece);
}

void TMemo::WndProc(TMessage& m) {
    if (EditMessage(m)) return;
    switch (m.Msg) {
        case WM_GETDLGCODE: m.Result = DLGC_WANTARROWS; return;  // Tab and Enter stay with the form
        case WM_SETFOCUS: WMSetFocus(m); return;
        case WM_KILLFOCUS: WMKillFocus(m); return;
        case WM_SIZE:
            TWinControl::WndProc(m);
            Relayout();
            return;
        case WM_PAINT:
            if (SkipSuspendedPaint(m)) return;
            break;
        case WM_CHAR: break;  // no typing; the base still reports it (OnKeyPress)
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_LBUTTONUP:
        case WM_MOUSEMOVE: MouseMsg(m); break;  // the base fires the mouse events
        case WM_CAPTURECHANGED:
            if (reinterpret_cast<HWND>(m.LParam) != handle_) selecting_ = false;
            break;
        case WM_VSCROLL: ScrollMsg(m); m.Result = 0; return;
        case WM_MOUSEWHEEL: WheelMsg(m); m.Result = 0; return;
        case WM_CONTEXTMENU: ContextMenu(m); m.Result = 0; return;
        case WM_COMMAND:
            if (MenuCommand(m)) return;
            break;
        case CM_FONTCHANGED: CMFontChanged(m); return;
        default: break;
    }
    TWinControl::WndProc(m);
}

void TMemo::WMSetFocus(TMessage& m) {
    TWinControl::WndProc(m);
    if (HandleAllocated() && CreateCaret(handle_, nullptr, 1, lineHeight_)) {
        hasCaret_ = true;
        UpdateCaret();
        ShowCaret(handle_);
    }
    Invalidate();  // the selection shows while focused
}

void TMemo::WMKillFocus(TMessage& m) {
    if (hasCaret_) {
        DestroyCaret();
        hasCaret_ = false;
    }
    selecting_ = false;
    Invalidate();
    TWinControl::WndProc(m);
}

// While the update is suspended nothing is drawn until it ends.
bool TMemo::SkipSuspendedPaint(TMessage& m) {
    if (!model_.Updating()) return false;
    PAINTSTRUCT ps;
    BeginPaint(handle_, &ps);
    EndPaint(handle_, &ps);
    m.Result = 0;
    return true;
}

// The context menu's commands.
bool TMemo::MenuCommand(TMessage& m) {
    if (m.LParam != 0) return false;
    switch (LOWORD(m.WParam)) {
        case CmdCopy: CopyToClipboard(); return true;
        case CmdSelectAll: SelectAll(); return true;
        default: return false;
    }
}

void TMemo::CMFontChanged(TMessage& m) {
    TWinControl::WndProc(m);
    if (fontPending_ || ComponentState().Contains(csLoading)) {
        fontPending_ = true;
        return;
    }
    MakeFont();
    if (hasCaret_) {  // the caret follows the line height
        DestroyCaret();
        CreateCaret(handle_, nullptr, 1, lineHeight_);
        UpdateCaret();
        ShowCaret(handle_);
    }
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
