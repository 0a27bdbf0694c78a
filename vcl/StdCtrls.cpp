/*
 * Wraps the native EDIT and STATIC window classes as two windowed controls and publishes their
 * properties and events by name. A setter stores its value in a field and, where that needs it,
 * also alters the live window; CreateParams and CreateHandleDone apply the stored values to a
 * window made later, so the two paths must agree. Messages come in through each WndProc, which
 * answers colour questions with a cached brush, takes over pasting and text setting for the edit
 * field and passes the rest to the base class. The static text measures itself again whenever its
 * text, font, border or auto-size setting changes.
 */
#include "StdCtrls.h"

#include <algorithm>
#include <cwchar>
#include <utility>

#include "Forms.h"
#include "Win1251.h"

namespace {

// The colour counts only while `brush` is null; an existing brush is returned whatever colour is
// asked for. So a colour change has to go through FreeBrush first.
HBRUSH EnsureBrush(HBRUSH& brush, TColor color) {
    if (!brush) brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(color)));
    return brush;
}

// A byte under a field's case rule.
char ApplyCharCase(char c, TEditCharCase rule) {
    return rule == ecUpperCase ? Win1251Upper(c) : rule == ecLowerCase ? Win1251Lower(c) : c;
}

// Nulling the handle makes a second call harmless and tells EnsureBrush to make a new brush.
void FreeBrush(HBRUSH& brush) {
    if (brush) {
        DeleteObject(brush);
        brush = nullptr;
    }
}

// The answer to the parent's colour question for a native control: its
// font colour and colour in the context, and the brush of its colour (made
// once, kept in `brush` until the colour changes).
LRESULT ControlColors(HDC dc, TColor text, TColor back, HBRUSH& brush) {
    // The background colour fills the cells behind the letters and the brush fills the rest of the
    // control, so both must come from the same colour. The brush stays the control's own: Windows
    // does not delete the one returned here.
    SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(text)));
    SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(back)));
    return reinterpret_cast<LRESULT>(EnsureBrush(brush, back));
}

// Redraws the frame after a change of the window's style bits.
void FrameChanged(HWND wnd) {
    // Windows caches frame metrics, so new border bits show only after SWP_FRAMECHANGED. The other
    // flags make it ignore the zero position and size.
    SetWindowPos(wnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// The edit control's selection, as start and end.
std::pair<DWORD, DWORD> EditSelection(HWND edit) {
    DWORD start = 0, end = 0;
    // The positions are taken through pointers because the message's return value packs them into
    // 16 bits each, too few for positions above 65535.
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

}  // namespace

// ---- TEdit ----

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {
    // The native field captures the mouse itself while selecting.
    SetControlStyle({csClickEvents, csDoubleClicks});
    SetBounds(0, 0, 121, 21);
    // PublishEdit gives these same constants as the published defaults; the two places must stay
    // in step.
    SetColor(kDefaultColor);
    SetTabStop(kDefaultTabStop);
}

// The window is destroyed here, while the object is still a TEdit and its own WndProc can take the
// last messages. The brush goes last, since the window may ask for it until it is gone.
TEdit::~TEdit() {
    Destroying();
    DestroyHandle();
    FreeBrush(brush_);
}

void TEdit::CreateParams(TCreateParams& p) {
    TWinControl::CreateParams(p);
    p.SysClassName = L"EDIT";
    // Without ES_AUTOHSCROLL the field would accept only as much typing as fits its width.
    p.Style = (p.Style & ~WS_CLIPCHILDREN) | ES_AUTOHSCROLL | ES_LEFT;
    if (readOnly_) p.Style |= ES_READONLY;
    if (borderStyle_ == bsSingleBorder) p.ExStyle |= WS_EX_CLIENTEDGE;
}

void TEdit::CreateHandleDone() {
    // Each new native field starts with its own default limit, so ours is sent again for every
    // window made.
    SendMessageW(handle_, EM_LIMITTEXT, static_cast<WPARAM>(TextLimit()), 0);
}

void TEdit::SetText(const std::string& text) {
    // The native limit holds back only what the user enters, not text set by program, hence this
    // cut. Text is one byte per character, so it cannot split one.
    TWinControl::SetText(text.size() > size_t(MaxTextLength) ? text.substr(0, MaxTextLength) : text);
}

void TEdit::SetCharCase(TEditCharCase c) {
    if (c == charCase_) return;
    charCase_ = c;
    // Text already present is converted at once, and set only if that changed something. Going
    // back to ecNormal leaves it as it stands, because the earlier case is not kept.
    if (c != ecNormal) {
        std::string t = Text();
        for (char& ch : t) ch = ApplyCharCase(ch, c);
        if (t != Text()) SetText(t);
    }
}

void TEdit::SetBorderStyle(TBorderStyle s) {
    if (s == borderStyle_) return;
    borderStyle_ = s;
    if (handle_) {
        LONG_PTR ex = GetWindowLongPtrW(handle_, GWL_EXSTYLE);
        SetWindowLongPtrW(handle_, GWL_EXSTYLE, s == bsSingleBorder ? (ex | WS_EX_CLIENTEDGE) : (ex & ~WS_EX_CLIENTEDGE));
        FrameChanged(handle_);
    }
}

void TEdit::SetMaxLength(int n) {
    // A negative length counts as 0. Text already in the field is not shortened; the message
    // restrains later input only.
    maxLength_ = n < 0 ? 0 : n;
    if (handle_) SendMessageW(handle_, EM_LIMITTEXT, static_cast<WPARAM>(TextLimit()), 0);
}

void TEdit::SetReadOnly(bool v) {
    readOnly_ = v;
    if (handle_) SendMessageW(handle_, EM_SETREADONLY, v, 0);
}

int TEdit::SelStart() { return static_cast<int>(EditSelection(Handle()).first); }

int TEdit::SelLength() {
    const auto [start, end] = EditSelection(Handle());
    return static_cast<int>(end - start);
}

// Start and end are equal, so this drops any selection and just places the caret. Set the start
// first, then the length: 3 and then 4 selects positions 3 up to 7.
void TEdit::SetSelStart(int start) { SendMessageW(Handle(), EM_SETSEL, static_cast<WPARAM>(start), start); }

void TEdit::SetSelLength(int length) {
    int start = SelStart();
    SendMessageW(Handle(), EM_SETSEL, static_cast<WPARAM>(start), start + length);
}

void TEdit::SelectAll() { SendMessageW(Handle(), EM_SETSEL, 0, -1); }

void TEdit::ReplaceSelection1251(const std::string& text) {
    std::wstring w = Win1251ToWide(text);
    // TRUE lets the user undo the replacement. With nothing selected the text goes in at the
    // caret.
    SendMessageW(handle_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(w.c_str()));
}

// What a single-line field pastes: the clipboard's text before its first
// line break, as much of it as the field has room for, under the case rule.
// Only what is kept is read, however long the clipboard's text is.
void TEdit::PasteFromClipboard() {
    const auto [start, end] = EditSelection(handle_);
    // The selected characters will be replaced, so they do not use up room: with a limit of 10, 8
    // characters and 3 of them selected, 5 others remain and 5 may come in.
    const int others = GetWindowTextLengthW(handle_) - int(end - start);
    // Text can already be longer than the limit; without the max the negative difference would
    // become a huge size_t.
    const size_t room = size_t(std::max(TextLimit() - others, 0));
    std::wstring kept;
    bool found = false;
    if (OpenClipboard(handle_)) {
        if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
            if (auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
                // The block's size bounds the scan in case the text has no terminating null.
                const size_t size = GlobalSize(h) / sizeof(wchar_t);
                size_t n = 0;
                while (n < room && n < size && p[n] && p[n] != L'\r' && p[n] != L'\n') ++n;
                kept.assign(p, n);
                found = true;
                GlobalUnlock(h);
            }
        }
        CloseClipboard();
    }
    // A clipboard without text leaves the selection alone. Text that starts with a line break
    // counts as found, and replaces the selection with nothing.
    if (!found) return;
    std::string text = WideToWin1251(kept);
    for (char& ch : text) ch = ApplyCharCase(ch, charCase_);
    ReplaceSelection1251(text);
}

// A text set from anywhere (SetText, another program, a screen reader's
// value) is cut to MaxTextLength before the edit control sees it.
void TEdit::SetTextMessage(TMessage& m) {
    const auto* text = reinterpret_cast<const wchar_t*>(m.LParam);
    // Looking one character past the maximum is enough to tell whether a cut is needed, without
    // walking a very long text to its end.
    if (!text || wcsnlen(text, size_t(MaxTextLength) + 1) <= size_t(MaxTextLength)) return TWinControl::WndProc(m);
    const std::wstring kept(text, size_t(MaxTextLength));
    m.LParam = reinterpret_cast<LPARAM>(kept.c_str());
    TWinControl::WndProc(m);
}

void TEdit::KeyPress(char& Key) {
    // The base runs first, so a character it changes still comes under the case rule.
    TWinControl::KeyPress(Key);
    Key = ApplyCharCase(Key, charCase_);
}

void TEdit::WndProc(TMessage& m) {
    switch (m.Msg) {
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORSTATIC: {
        // A read-only or disabled edit control asks with the static message instead of the edit
        // one; answering both alike keeps the chosen colours in those states.
        m.Result = ControlColors(reinterpret_cast<HDC>(m.WParam), Font()->Color(), Color(), brush_);
        return;
    }
    case CN_COMMAND:
        // The high word holds the notification code. The handler is not called once destruction
        // has begun.
        if (HIWORD(m.WParam) == EN_CHANGE && OnChange && !ComponentState().Contains(csDestroying)) OnChange(this);
        return;
    case WM_PASTE:
        if (!readOnly_) {
            PasteFromClipboard();
            return;
        }
        break;
    case WM_SETTEXT:
        return SetTextMessage(m);
    case CM_COLORCHANGED:
        FreeBrush(brush_);
        Invalidate();
        return;
    default:
        break;
    }
    TWinControl::WndProc(m);
}

// ---- TStaticText ----

TStaticText::TStaticText(TComponent* AOwner) : TWinControl(AOwner) {
    SetControlStyle({csCaptureMouse, csClickEvents});
    SetBounds(0, 0, 65, 17);
    SetColor(kDefaultColor);
}

TStaticText::~TStaticText() {
    Destroying();
    DestroyHandle();
    FreeBrush(brush_);
}

void TStaticText::CreateParams(TCreateParams& p) {
    TWinControl::CreateParams(p);
    p.SysClassName = L"STATIC";
    // Without SS_NOTIFY a static control lets the mouse through to its parent, and the click
    // events would not come.
    p.Style = (p.Style & ~WS_CLIPCHILDREN) | SS_NOTIFY;
    switch (alignment_) {
    case taLeftJustify: p.Style |= SS_LEFT; break;
    case taRightJustify: p.Style |= SS_RIGHT; break;
    case taCenter: p.Style |= SS_CENTER; break;
    }
    if (borderStyle_ == sbsSingle) p.Style |= WS_BORDER;
    if (borderStyle_ == sbsSunken) p.Style |= SS_SUNKEN;
}

void TStaticText::SetAutoSize(bool v) {
    if (v == autoSize_) return;
    autoSize_ = v;
    AdjustBounds();
}

void TStaticText::SetAlignment(TAlignment a) {
    if (a == alignment_) return;
    alignment_ = a;
    if (handle_) {
        // All three alignment bits are cleared before one is set. SS_LEFT is zero, so left
        // alignment is simply the absence of the other two.
        LONG_PTR s = GetWindowLongPtrW(handle_, GWL_STYLE) & ~(SS_LEFT | SS_RIGHT | SS_CENTER);
        s |= a == taRightJustify ? SS_RIGHT : a == taCenter ? SS_CENTER : SS_LEFT;
        SetWindowLongPtrW(handle_, GWL_STYLE, s);
        Invalidate();
    }
}

void TStaticText::SetBorderStyle(TStaticBorderStyle s) {
    if (s == borderStyle_) return;
    borderStyle_ = s;
    if (handle_) {
        LONG_PTR st = GetWindowLongPtrW(handle_, GWL_STYLE) & ~(WS_BORDER | SS_SUNKEN);
        if (s == sbsSingle) st |= WS_BORDER;
        if (s == sbsSunken) st |= SS_SUNKEN;
        SetWindowLongPtrW(handle_, GWL_STYLE, st);
        FrameChanged(handle_);
    }
    // Runs even without a window, since the room added around the text depends on the border.
    AdjustBounds();
}

void TStaticText::Loaded() {
    // The base call comes first because AdjustBounds does nothing while csLoading is set.
    TWinControl::Loaded();
    AdjustBounds();
}

void TStaticText::AdjustBounds() {
    if (!autoSize_ || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
    // The screen's context is used, so the text can be measured before the control has a window.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Font()->Handle());
    std::wstring w = Win1251ToWide(Caption());
    RECT r{0, 0, 0, 0};
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // Empty text would measure as no height at all; the font's height keeps the control one line
    // high.
    if (w.empty()) r.bottom = tm.tmHeight;
    else DrawTextW(dc, w.c_str(), static_cast<int>(w.size()), &r, DT_CALCRECT | DT_EXPANDTABS);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // Room for the frame the control may draw around its text.
    int extra = borderStyle_ == sbsNone ? 4 : 6;
    // A text of 50 by 13 gives 54 by 17 without a border and 56 by 19 with one. The top left
    // corner stays put.
    SetBounds(Left(), Top(), r.right + extra, r.bottom + extra);
}

void TStaticText::WndProc(TMessage& m) {
    switch (m.Msg) {
    case CN_CTLCOLORSTATIC: {
        m.Result = ControlColors(reinterpret_cast<HDC>(m.WParam), Font()->Color(), Color(), brush_);
        return;
    }
    case CN_COMMAND:
        return;  // clicks come from the mouse handling
    case CM_COLORCHANGED:
        FreeBrush(brush_);
        if (handle_) InvalidateRect(handle_, nullptr, TRUE);
        return;
    case CM_FONTCHANGED:
        TWinControl::WndProc(m);
        if (handle_) InvalidateRect(handle_, nullptr, TRUE);
        AdjustBounds();
        return;
    case CM_TEXTCHANGED:
        // The base handles the change before the text is measured again.
        TWinControl::WndProc(m);
        AdjustBounds();
        return;
    default:
        break;
    }
    TWinControl::WndProc(m);
}

// ---- Registration ----

namespace {

void PublishEdit(TClassInfo& info) {
    // The published names are not always the code's: "bsNone" stands for bsNoBorder and "bsSingle"
    // for bsSingleBorder.
    info.Properties.push_back(EnumProperty<TEdit, TBorderStyle>("BorderStyle", &TEdit::BorderStyle, &TEdit::SetBorderStyle,
                                                                {{"bsNone", bsNoBorder}, {"bsSingle", bsSingleBorder}},
                                                                bsSingleBorder));
    info.Properties.push_back(EnumProperty<TEdit, TEditCharCase>(
        "CharCase", &TEdit::CharCase, &TEdit::SetCharCase,
        {{"ecNormal", ecNormal}, {"ecUpperCase", ecUpperCase}, {"ecLowerCase", ecLowerCase}}, ecNormal));
    PublishProperty(info, "Color");
    // Changes the entry just appended, so it must directly follow its own PublishProperty call; a
    // line put between them would give another property this default.
    info.Properties.back().Default = ColorValue(TEdit::kDefaultColor);
    PublishProperty(info, "Enabled");
    PublishProperty(info, "Font");
    info.Properties.push_back(IntProperty<TEdit>("MaxLength", &TEdit::MaxLength, &TEdit::SetMaxLength, 0));
    PublishProperty(info, "ParentColor");
    info.Properties.back().Default = BoolValue(false);
    PublishProperty(info, "ParentFont");
    PublishProperty(info, "ParentShowHint");
    info.Properties.push_back(BoolProperty<TEdit>("ReadOnly", &TEdit::ReadOnly, &TEdit::SetReadOnly, false));
    PublishProperty(info, "ShowHint");
    PublishProperty(info, "TabOrder");
    PublishProperty(info, "TabStop");
    info.Properties.back().Default = BoolValue(TEdit::kDefaultTabStop);
    PublishProperty(info, "Text");
    PublishProperty(info, "Visible");
    info.Events.push_back(EventProperty("OnChange", &TEdit::OnChange));
    for (const char* e : {"OnClick", "OnDblClick", "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp",
                          "OnMouseDown", "OnMouseMove", "OnMouseUp"})
        PublishEvent(info, e);
}

void PublishStaticText(TClassInfo& info) {
    info.Properties.push_back(EnumProperty<TStaticText, TAlignment>(
        "Alignment", &TStaticText::Alignment, &TStaticText::SetAlignment,
        {{"taLeftJustify", taLeftJustify}, {"taRightJustify", taRightJustify}, {"taCenter", taCenter}}, taLeftJustify));
    info.Properties.push_back(BoolProperty<TStaticText>("AutoSize", &TStaticText::AutoSize, &TStaticText::SetAutoSize, true));
    info.Properties.push_back(EnumProperty<TStaticText, TStaticBorderStyle>(
        "BorderStyle", &TStaticText::BorderStyle, &TStaticText::SetBorderStyle,
        {{"sbsNone", sbsNone}, {"sbsSingle", sbsSingle}, {"sbsSunken", sbsSunken}}, sbsNone));
    PublishProperty(info, "Caption");
    PublishProperty(info, "Color");
    PublishProperty(info, "Enabled");
    PublishProperty(info, "Font");
    PublishProperty(info, "ParentColor");
    PublishProperty(info, "ParentFont");
    PublishProperty(info, "ParentShowHint");
    PublishProperty(info, "ShowHint");
    PublishProperty(info, "TabOrder");
    PublishProperty(info, "TabStop");
    info.Properties.back().Default = BoolValue(false);  // as every windowed control
    PublishProperty(info, "Visible");
    for (const char* e : {"OnClick", "OnDblClick", "OnMouseDown", "OnMouseMove", "OnMouseUp"}) PublishEvent(info, e);
}

// Nothing here reads these two objects: constructing them at program start hands over each class's
// name, parent name, factory and publishing function.
const TClassRegistration kEditClass{"TEdit", "TWinControl", CreateComponent<TEdit>, PublishEdit};
const TClassRegistration kStaticTextClass{"TStaticText", "TWinControl", CreateComponent<TStaticText>, PublishStaticText};

}  // namespace
