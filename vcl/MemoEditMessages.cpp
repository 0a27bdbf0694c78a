// TMemo's edit-control messages, answered as an edit control answers them,
// so that code speaking to the pane as to an edit control works.
#include <algorithm>
#include <cstring>

#include "vcl/Memo.h"
#include "vcl/Win1251.h"

// Answers messages from the model's state or passes them to the pane's own methods; true means
// m.Result holds the answer, false hands the message back to the caller. Positions are byte
// indexes into the Windows-1251 text, a line break taking two, and line numbers count display
// lines after wrapping. Text goes out and comes in as wide characters.
bool TMemo::EditMessage(TMessage& m) {
    switch (m.Msg) {
        case EM_GETSEL: EMGetSel(m); return true;
        case EM_SETSEL: EMSetSel(m); return true;
        case EM_LINEFROMCHAR: m.Result = LineFromChar(int(m.WParam)); return true;
        case EM_LINEINDEX: EMLineIndex(m); return true;
        case EM_LINELENGTH: EMLineLength(m); return true;
        case EM_GETLINE: EMGetLine(m); return true;
        case EM_GETLINECOUNT: m.Result = model_.LineCount(); return true;
        case EM_GETFIRSTVISIBLELINE: m.Result = topLine_; return true;
        case EM_SCROLLCARET: ScrollCaretIntoView(); m.Result = TRUE; return true;
        case EM_LINESCROLL: SetTopLine(topLine_ + int(m.LParam)); m.Result = TRUE; return true;
        case EM_SETREADONLY: m.Result = TRUE; return true;
        case EM_GETMODIFY:
        case EM_CANUNDO: m.Result = 0; return true;
        case WM_GETTEXTLENGTH: m.Result = LRESULT(model_.Size()); return true;
        case WM_GETTEXT: WMGetText(m); return true;
        case WM_SETTEXT: WMSetText(m); return true;
        case WM_COPY: CopyToClipboard(); m.Result = 0; return true;
        default: return false;
    }
}

void TMemo::EMGetSel(TMessage& m) {
    const DWORD s = DWORD(model_.SelStart()), e = DWORD(model_.SelEnd());
    if (m.WParam) *reinterpret_cast<DWORD*>(m.WParam) = s;
    if (m.LParam) *reinterpret_cast<DWORD*>(m.LParam) = e;
    // The packed result has 16 bits for each end: a selection from 10 to 20 gives 0x0014000A, and
    // an end beyond 65535 gives -1. The pointers get full values.
    m.Result = (s > 0xFFFF || e > 0xFFFF) ? -1 : LRESULT(MAKELONG(s, e));
}

void TMemo::EMSetSel(TMessage& m) {
    const int start = int(m.WParam), end = int(m.LParam);
    // A start of -1 drops the selection at the caret; a negative end means the end of the text, so
    // 0 and -1 select everything.
    if (start == -1)
        SetSel(int(model_.Caret()), int(model_.Caret()));
    else
        SetSel(start, end < 0 ? int(model_.Size()) : end);
    m.Result = 0;
}

void TMemo::EMLineIndex(TMessage& m) {
    const int line = int(m.WParam) == -1 ? CaretLine() : int(m.WParam);
    m.Result = (line < 0 || line >= model_.LineCount()) ? -1 : LRESULT(model_.LineStart(line));
}

void TMemo::EMLineLength(TMessage& m) {
    const int index = int(m.WParam);
    if (index == -1) {
        // Unselected characters on the lines that hold the selection.
        const int l1 = model_.LineFromChar(model_.SelStart()), l2 = model_.LineFromChar(model_.SelEnd());
        // With 5 to 8 selected in a 20-character line this is 5 + 12 = 17. The min keeps the
        // unsigned difference from wrapping.
        m.Result = LRESULT((model_.SelStart() - model_.LineStart(l1)) +
                           (model_.LineEnd(l2) - std::min(model_.SelEnd(), model_.LineEnd(l2))));
    } else if (size_t(index) > model_.Size()) {
        m.Result = 0;
    } else {
        const int line = model_.LineFromChar(size_t(index));
        m.Result = LRESULT(model_.LineEnd(line) - model_.LineStart(line));
    }
}

void TMemo::EMGetLine(TMessage& m) {
    const int line = int(m.WParam);
    auto* buf = reinterpret_cast<wchar_t*>(m.LParam);
    if (!buf || line < 0 || line >= model_.LineCount()) {
        m.Result = 0;
        return;
    }
    // The sender puts the buffer's size in its first WORD, which the copy below overwrites, so it
    // is read first.
    const size_t room = *reinterpret_cast<const WORD*>(buf);
    const std::wstring text = Win1251ToWide(model_.Line(line));
    const size_t n = std::min(room, text.size());
    std::memcpy(buf, text.data(), n * sizeof(wchar_t));
    // A line that fills the buffer gets no terminator, so the sender must go by the returned
    // count.
    if (n < room) buf[n] = 0;
    m.Result = LRESULT(n);
}

void TMemo::WMGetText(TMessage& m) {
    auto* buf = reinterpret_cast<wchar_t*>(m.LParam);
    const size_t room = m.WParam;
    if (!buf || room == 0) {
        m.Result = 0;
        return;
    }
    const std::string& t = model_.Text();
    // Room counts the terminator: 6 takes five characters and the null. Zero was turned away above
    // because room - 1 would wrap around.
    const size_t n = std::min(room - 1, t.size());
    for (size_t i = 0; i < n; ++i) buf[i] = Win1251ToWideChar(static_cast<unsigned char>(t[i]));
    buf[n] = 0;
    m.Result = LRESULT(n);
}

void TMemo::WMSetText(TMessage& m) {
    const auto* s = reinterpret_cast<const wchar_t*>(m.LParam);
    // Going through Lines rather than the model raises OnChange, or holds it back until the update
    // ends. A null pointer empties the text.
    Lines->SetText(s ? WideToWin1251(s) : std::string());
    m.Result = TRUE;
}
