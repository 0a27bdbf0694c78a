// TMemo's input: the keys that move the caret and select, the mouse, the
// scroll bar, the wheel and the context menu.
#include <algorithm>
#include <climits>

#include <windowsx.h>

#include "vcl/Memo.h"

namespace {

// Turns input into a character position for MoveCaret or a first visible line for SetTopLine.
// MoveCaret also gets a flag to extend the selection and one that says on which side of a wrap the
// caret stands. preferredX_ links the handlers: sideways keys and a mouse press reset it to -1,
// and vertical moves fill it and keep it. A drag lives in selecting_ from press to release, and
// the menu posts its command instead of running it.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

size_t TMemo::PosFromPoint(int x, int y, bool& atLineEnd) const {
    // Rounding down matters above the pane: with 13-pixel lines, y = -1 gives row -1, where plain
    // division would give row 0. The clamp then sends points beyond the text to its first or last
    // line.
    const int line = std::clamp(topLine_ + FloorDiv(y, lineHeight_), 0, model_.LineCount() - 1);
    const size_t pos = model_.PosAtX(line, x - Margin);
    atLineEnd = pos == model_.LineEnd(line) && model_.WrapsAfter(line);
    return pos;
}

namespace {
bool IsBlankChar(char c) { return c == ' ' || c == '\t'; }
}  // namespace

// Ctrl+Left: to the start of this or the previous word.
size_t TMemo::WordLeft(size_t pos) const {
    const std::string& t = model_.Text();
    if (pos == 0) return 0;
    if (model_.IsBreakAt(pos - 1)) return model_.PrevPos(pos);
    size_t p = model_.WordAt(pos - 1).first;
    // From a run of blanks it goes on to the word before, unless a line break lies between. In
    // "one two", position 4 leads over the blank at 3 to 0.
    if (IsBlankChar(t[p]) && p > 0 && !model_.IsBreakAt(p - 1)) p = model_.WordAt(p - 1).first;
    return p;
}

// Ctrl+Right: to the start of the next word.
size_t TMemo::WordRight(size_t pos) const {
    const std::string& t = model_.Text();
    if (pos >= t.size()) return t.size();
    if (model_.IsBreakAt(pos)) return model_.NextPos(pos);
    size_t p = model_.WordAt(pos).second;
    // A word's end still has blanks behind it, so they are skipped too: in "one  two", position 1
    // gives 3, then 5. Starting on a blank, the first step already reached the next word.
    if (p < t.size() && IsBlankChar(t[pos]) == false && IsBlankChar(t[p])) p = model_.WordAt(p).second;
    return p;
}

void TMemo::KeyDown(uint16_t& Key, TShiftState Shift) {
    TWinControl::KeyDown(Key, Shift);  // OnKeyDown first; it may take the key
    if (Key == 0 || Shift.Contains(ssAlt)) return;
    const bool shift = Shift.Contains(ssShift);
    const bool ctrl = Shift.Contains(ssCtrl);
    switch (Key) {
        case VK_LEFT:
        case VK_RIGHT:
        case VK_HOME:
        case VK_END: HorizontalKey(Key, shift, ctrl); break;
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT: VerticalKey(Key, shift); break;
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

// Left, Right, Home, End: along the line; Ctrl by words and to the ends of
// the text.
void TMemo::HorizontalKey(uint16_t key, bool shift, bool ctrl) {
    const size_t caret = model_.Caret();
    preferredX_ = -1;
    switch (key) {
        case VK_LEFT:
            // A plain arrow key collapses the selection to its own side, whichever end holds the
            // caret: with 5 to 9 selected, Left goes to 5 and Right to 9.
            if (!shift && !ctrl && model_.SelLength())
                MoveCaret(model_.SelStart(), false);
            else
                MoveCaret(ctrl ? WordLeft(caret) : model_.PrevPos(caret), shift);
            break;
        case VK_RIGHT:
            if (!shift && !ctrl && model_.SelLength())
                MoveCaret(model_.SelEnd(), false);
            else
                MoveCaret(ctrl ? WordRight(caret) : model_.NextPos(caret), shift);
            break;
        case VK_HOME: MoveCaret(ctrl ? 0 : model_.LineStart(CaretLine()), shift); break;
        case VK_END: {
            const int line = CaretLine();
            if (ctrl)
                MoveCaret(model_.Size(), shift);
            else
                MoveCaret(model_.LineEnd(line), shift, model_.WrapsAfter(line));
            break;
        }
        default: break;
    }
}

// Up, Down, Page Up, Page Down: to another display line, keeping the column
// the caret had before the first of such moves.
void TMemo::VerticalKey(uint16_t key, bool shift) {
    const int line = CaretLine();
    auto vertical = [&](int target) {
        target = std::clamp(target, 0, model_.LineCount() - 1);
        // Measured on the first vertical move only, and put back after MoveCaret. A caret at x =
        // 210 that passes through a 70-pixel line thus returns to 210 on the next long one.
        if (preferredX_ < 0) preferredX_ = model_.XOf(line, model_.Caret());
        const size_t pos = model_.PosAtX(target, preferredX_);
        const int keepX = preferredX_;
        MoveCaret(pos, shift, pos == model_.LineEnd(target) && model_.WrapsAfter(target));
        preferredX_ = keepX;
    };
    switch (key) {
        case VK_UP: vertical(line - 1); break;
        case VK_DOWN: vertical(line + 1); break;
        case VK_PRIOR:
            // View and caret move by the same number of lines, so a visible caret keeps its row
            // unless an end of the text is reached.
            SetTopLine(topLine_ - VisibleLines());
            vertical(line - VisibleLines());
            break;
        case VK_NEXT:
            SetTopLine(topLine_ + VisibleLines());
            vertical(line + VisibleLines());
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
            // Capture keeps moves and the release coming while the pointer is outside the pane,
            // which drag scrolling depends on.
            SetCapture(handle_);
            selecting_ = true;
            break;
        }
        // This message replaces the second press, so selecting_ stays false and a small move
        // before the release leaves the word selected.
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
    // Zero means the user has turned wheel scrolling off.
    if (perNotch == 0) return;
    const int step = perNotch == WHEEL_PAGESCROLL ? VisibleLines() : int(perNotch);
    wheelRest_ += GET_WHEEL_DELTA_WPARAM(m.WParam);
    // Fine wheels send less than 120 at a time, so the unused part is carried over. With 3 lines
    // per notch, a delta of 50 gives 150 / 120 = 1 line, uses 40 and keeps 10.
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
    // With TPM_RETURNCMD the call returns the chosen id, and 0 when nothing was chosen, so command
    // ids must not be 0.
    const UINT cmd = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, x, y, 0, handle_, nullptr));
    DestroyMenu(menu);
    // Posted, so the command runs from the message loop after this handler has returned.
    if (cmd) PostMessageW(handle_, WM_COMMAND, cmd, 0);
}

