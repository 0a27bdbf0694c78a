// The result pane in a real window under Wine: real messages in, what the
// user would see out (caret, selection, clipboard, scroll position, pixels).
#include "vcl/Memo.h"

#include <gtest/gtest.h>

#include <windowsx.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "vcl/Forms.h"
#include "vcl/Win1251.h"
#include "vcl/testdata/MessagePump.h"

namespace {

constexpr TColor kPaneColor = 7311231;  // red 127, green 143, blue 111

using testpump::Pump;

// Keys with Shift and Ctrl held as GetKeyState sees them.
void Key(HWND wnd, WPARAM vk, bool shift = false, bool ctrl = false) {
    BYTE state[256];
    GetKeyboardState(state);
    state[VK_SHIFT] = shift ? 0x80 : 0;
    state[VK_CONTROL] = ctrl ? 0x80 : 0;
    SetKeyboardState(state);
    SendMessageW(wnd, WM_KEYDOWN, vk, 1);
    SendMessageW(wnd, WM_KEYUP, vk, 0xC0000001);
    state[VK_SHIFT] = state[VK_CONTROL] = 0;
    SetKeyboardState(state);
}

void Mouse(HWND wnd, UINT msg, int x, int y, WPARAM keys = 0) { SendMessageW(wnd, msg, keys, MAKELPARAM(x, y)); }

std::wstring ClipboardUnicode() {
    std::wstring out;
    if (!OpenClipboard(nullptr)) return L"<clipboard busy>";
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        out = static_cast<const wchar_t*>(GlobalLock(h));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return out;
}

std::string ClipboardBytes() {
    std::string out;
    if (!OpenClipboard(nullptr)) return "<clipboard busy>";
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        out = static_cast<const char*>(GlobalLock(h));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return out;
}

// Pixels of the window-text colour on the first display line in view.
int InkOnFirstLine(HWND wnd, int lineHeight) {
    RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = GetDC(wnd);
    int inked = 0;
    for (int y = 0; y < lineHeight; ++y)
        for (int x = 0; x < 200; ++x)
            if (GetPixel(dc, x, y) == GetSysColor(COLOR_WINDOWTEXT)) ++inked;
    ReleaseDC(wnd, dc);
    return inked;
}

class MemoWindow : public ::testing::Test {
protected:
    // One window for the whole suite: under Wine without a window manager,
    // hiding a shown top-level window waits two seconds for the X server.
    static void SetUpTestSuite() {
        form = new TForm(nullptr);
        form->SetBounds(40, 40, 652, 413);
        form->ShowForm();
        Pump();
    }
    static void TearDownTestSuite() {
        delete form;
        form = nullptr;
    }
    void SetUp() override {
        memo = new TMemo(form);
        memo->SetParent(form);
        // The result pane as the main window lays it out.
        memo->SetBounds(64, 40, 548, 260);
        memo->SetBorderStyle(bsNoBorder);
        memo->SetColor(kPaneColor);
        memo->SetParentFont(false);
        memo->Font()->SetName("Courier");
        memo->Font()->SetCharset(RUSSIAN_CHARSET);
        memo->Font()->SetHeight(-11);
        memo->SetTabOrder(0);
        wnd = memo->Handle();
        SetForegroundWindow(form->Handle());
        memo->SetFocus();
        Pump();
    }
    void TearDown() override {
        delete memo;
        Pump();
    }

    // Client point of column `col` on visible row `row`.
    int X(int col) const { return TMemo::Margin + col * memo->Model().CharWidths()['0'] + 1; }
    int Y(int row) const { return row * memo->LineHeight() + memo->LineHeight() / 2; }

    void Fill(int n, const char* prefix = "line") {
        memo->Lines->BeginUpdate();
        memo->Lines->Clear();
        for (int i = 0; i < n; ++i) memo->Lines->Add(prefix + std::to_string(i) + " alpha beta");
        memo->Lines->EndUpdate();
    }

    static TForm* form;
    TMemo* memo = nullptr;
    HWND wnd = nullptr;
};

TForm* MemoWindow::form = nullptr;

TEST_F(MemoWindow, LooksLikeTheResultPane) {
    EXPECT_TRUE(memo->FixedPitch());
    const LONG style = GetWindowLongW(wnd, GWL_STYLE), ex = GetWindowLongW(wnd, GWL_EXSTYLE);
    EXPECT_TRUE(style & WS_VSCROLL);
    EXPECT_FALSE(style & WS_HSCROLL);
    EXPECT_FALSE(ex & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
    EXPECT_TRUE(style & WS_TABSTOP);

    memo->Lines->Add("12-34-56 \xCA \xCB\xC5\xCD\xC8\xCD\xC0 5 \xC8\xC2\xC0\xCD\xCE\xC2 \xC8.\xC8.");
    RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = GetDC(wnd);
    RECT rc;
    GetClientRect(wnd, &rc);
    EXPECT_EQ(GetPixel(dc, rc.right - 3, rc.bottom - 3), RGB(127, 143, 111));
    EXPECT_EQ(GetPixel(dc, 0, memo->LineHeight() * 3), RGB(127, 143, 111));
    ReleaseDC(wnd, dc);
    // The first line shows text in the window-text colour.
    EXPECT_GT(InkOnFirstLine(wnd, memo->LineHeight()), 20);

    // The arrow over the pane, not the I-beam.
    SendMessageW(wnd, WM_SETCURSOR, WPARAM(wnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
}

TEST_F(MemoWindow, NothingIsDrawnWhileTheUpdateIsSuspended) {
    EXPECT_EQ(InkOnFirstLine(wnd, memo->LineHeight()), 0);
    memo->Lines->BeginUpdate();
    for (int i = 0; i < 50; ++i) memo->Lines->Add("12-34-56 \xCA \xCF\xD0. \xCC\xC8\xD0\xC0 101-7");
    EXPECT_EQ(InkOnFirstLine(wnd, memo->LineHeight()), 0);
    memo->Lines->EndUpdate();
    memo->SetTopLine(0);
    EXPECT_GT(InkOnFirstLine(wnd, memo->LineHeight()), 20);
}

TEST_F(MemoWindow, RepaintsAndFontChangesLeaveNoGdiObjectsBehind) {
    Fill(100);
    memo->SetSel(10, 400);  // the selection is drawn too
    for (int i = 0; i < 3; ++i) RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const int before = GdiObjectCount();
    for (int i = 0; i < 100; ++i) {
        RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        SendMessageW(wnd, WM_VSCROLL, i % 2 ? SB_PAGEDOWN : SB_PAGEUP, 0);
    }
    for (int h : {-12, -13, -11}) memo->Font()->SetHeight(h);
    RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(GdiObjectCount(), before);
    EXPECT_TRUE(memo->FixedPitch());
}

TEST_F(MemoWindow, WrapsAtThePaneWidth) {
    // A directory line of 130 characters is wider than the pane.
    std::string line = "23-45-67 \xCE ";
    while (line.size() < 130) line += "\xD1\xD2\xD0\xCE\xC9\xD2\xC5\xCB\xDC ";
    line.resize(130);
    memo->Lines->Add(line);
    // How many display lines depends on the font's width; each is broken at
    // a blank and fits the pane.
    const int count = memo->Lines->Count();
    ASSERT_GE(count, 2);
    RECT rc;
    GetClientRect(wnd, &rc);
    std::string joined;
    for (int i = 0; i < count; ++i) {
        const std::string part = (*memo->Lines)[i];
        ASSERT_FALSE(part.empty());
        if (i + 1 < count) EXPECT_EQ(part.back(), ' ') << i;
        EXPECT_LE(memo->Model().XOf(i, memo->Model().LineStart(i) + part.size() - 1), rc.right - 2 * TMemo::Margin) << i;
        joined += part;
    }
    EXPECT_EQ(joined, line);

    memo->SetWidth(300);
    Pump();
    EXPECT_GT(memo->Lines->Count(), count);
    memo->SetWordWrap(false);
    EXPECT_EQ(memo->Lines->Count(), 1);
    EXPECT_EQ(memo->Lines->Text(), line + "\r\n");
}

TEST_F(MemoWindow, ClicksPlaceTheCaretAndDragsSelect) {
    Fill(10);
    memo->SetTopLine(0);
    const size_t line2 = memo->Model().LineStart(2), line4 = memo->Model().LineStart(4);

    Mouse(wnd, WM_LBUTTONDOWN, X(3), Y(2), MK_LBUTTON);
    Mouse(wnd, WM_LBUTTONUP, X(3), Y(2));
    EXPECT_EQ(memo->SelStart(), int(line2 + 3));
    EXPECT_EQ(memo->SelLength(), 0);
    EXPECT_TRUE(memo->Focused());
    EXPECT_EQ(memo->LineFromChar(memo->SelStart()), 2);

    // Shift-click extends from the caret.
    Mouse(wnd, WM_LBUTTONDOWN, X(1), Y(4), MK_LBUTTON | MK_SHIFT);
    Mouse(wnd, WM_LBUTTONUP, X(1), Y(4));
    EXPECT_EQ(memo->SelStart(), int(line2 + 3));
    EXPECT_EQ(memo->SelLength(), int(line4 + 1 - (line2 + 3)));

    // A drag upwards selects backwards; the selection still starts at the top.
    Mouse(wnd, WM_LBUTTONDOWN, X(2), Y(4), MK_LBUTTON);
    Mouse(wnd, WM_MOUSEMOVE, X(5), Y(3), MK_LBUTTON);
    Mouse(wnd, WM_MOUSEMOVE, X(0), Y(1), MK_LBUTTON);
    Mouse(wnd, WM_LBUTTONUP, X(0), Y(1));
    EXPECT_EQ(memo->SelStart(), int(memo->Model().LineStart(1)));
    EXPECT_EQ(memo->SelText(), "line1 alpha beta\r\nline2 alpha beta\r\nline3 alpha beta\r\nli");
    EXPECT_EQ(memo->Model().Caret(), memo->Model().LineStart(1));

    // A double click selects the word under the pointer.
    Mouse(wnd, WM_LBUTTONDOWN, X(8), Y(5), MK_LBUTTON);
    Mouse(wnd, WM_LBUTTONUP, X(8), Y(5));
    Mouse(wnd, WM_LBUTTONDBLCLK, X(8), Y(5), MK_LBUTTON);
    Mouse(wnd, WM_LBUTTONUP, X(8), Y(5));
    EXPECT_EQ(memo->SelText(), "alpha");

    // Below the last line: the empty line after it.
    Mouse(wnd, WM_LBUTTONDOWN, X(4), Y(15), MK_LBUTTON);
    Mouse(wnd, WM_LBUTTONUP, X(4), Y(15));
    EXPECT_EQ(memo->SelStart(), int(memo->Text().size()));
}

TEST_F(MemoWindow, KeysMoveTheCaretAndShiftSelects) {
    memo->Lines->SetText("abc def\r\nghi\r\njklmnop");
    memo->SetFocus();
    struct Step {
        WPARAM vk;
        bool shift, ctrl;
        int selStart, selLength;
    } steps[] = {
        {VK_RIGHT, true, false, 0, 1},
        {VK_RIGHT, true, false, 0, 2},
        {VK_DOWN, true, false, 0, 11},   // to the same column on the next line
        {VK_LEFT, false, false, 0, 0},   // a selection collapses to its start
        {VK_END, false, false, 7, 0},
        {VK_RIGHT, false, false, 9, 0},  // over CR LF in one step
        {VK_DOWN, true, false, 9, 5},
        {VK_HOME, false, false, 14, 0},
        {VK_END, true, false, 14, 7},
        {VK_HOME, false, true, 0, 0},
        {VK_RIGHT, false, true, 4, 0},   // to the next word
        {VK_END, true, true, 4, 17},
        {VK_UP, false, false, 12, 0},    // shorter line: at its end
        {VK_UP, false, false, 7, 0},     // the column is kept across it
        {VK_RIGHT, false, true, 9, 0},
        {VK_RIGHT, false, true, 12, 0},
        {VK_LEFT, false, true, 9, 0},
    };
    int i = 0;
    for (const auto& s : steps) {
        Key(wnd, s.vk, s.shift, s.ctrl);
        EXPECT_EQ(memo->SelStart(), s.selStart) << "step " << i;
        EXPECT_EQ(memo->SelLength(), s.selLength) << "step " << i;
        ++i;
    }
}

TEST_F(MemoWindow, PageKeysAndCtrlEndKeepTheCaretInView) {
    Fill(500);
    memo->SetFocus();
    Key(wnd, VK_HOME, false, true);
    EXPECT_EQ(memo->TopLine(), 0);
    const int page = memo->VisibleLines();
    Key(wnd, VK_NEXT);
    EXPECT_EQ(memo->LineFromChar(memo->SelStart()), page);
    EXPECT_LE(memo->TopLine(), page);
    EXPECT_GT(memo->TopLine() + page, page);
    Key(wnd, VK_END, false, true);
    const int caretLine = memo->LineFromChar(memo->SelStart());
    EXPECT_EQ(caretLine, 500);
    EXPECT_GE(caretLine, memo->TopLine());
    EXPECT_LT(caretLine, memo->TopLine() + page);
    POINT p;
    GetCaretPos(&p);
    EXPECT_EQ(p.y, (caretLine - memo->TopLine()) * memo->LineHeight());
}

TEST_F(MemoWindow, SelectAllAndCopyPutTheTextOnTheClipboard) {
    const std::string text = "\xC8\xE2\xE0\xED\xEE\xE2 \xC8.\xC8. \xB8\xA8\r\n12-34-56\r\n";
    memo->Lines->SetText(text);
    memo->SetFocus();
    Key(wnd, 'A', false, true);
    EXPECT_EQ(memo->SelLength(), int(text.size()));
    Key(wnd, 'C', false, true);
    EXPECT_EQ(ClipboardUnicode(), L"\u0418\u0432\u0430\u043D\u043E\u0432 \u0418.\u0418. \u0451\u0401\r\n12-34-56\r\n");
    EXPECT_EQ(ClipboardBytes(), text);

    // Ctrl+Insert copies a part.
    memo->SetSel(0, 6);
    Key(wnd, VK_INSERT, false, true);
    EXPECT_EQ(ClipboardUnicode(), L"\u0418\u0432\u0430\u043D\u043E\u0432");
    // With nothing selected the clipboard keeps what it had.
    memo->SetSelStart(3);
    Key(wnd, 'C', false, true);
    EXPECT_EQ(ClipboardUnicode(), L"\u0418\u0432\u0430\u043D\u043E\u0432");
}

TEST_F(MemoWindow, ScrollBarAndWheelWorkPastSixtyFiveThousandLines) {
    const int n = 70000;
    Fill(n);
    ASSERT_EQ(memo->Lines->Count(), n);
    const int page = memo->VisibleLines();
    // After adding, the caret (behind the last line) is in view.
    EXPECT_EQ(memo->TopLine(), n + 1 - page);

    auto info = [&] {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_ALL;
        GetScrollInfo(wnd, SB_VERT, &si);
        return si;
    };
    EXPECT_EQ(info().nMax, n);
    EXPECT_EQ(info().nPos, n + 1 - page);

    SendMessageW(wnd, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(memo->TopLine(), 0);
    SendMessageW(wnd, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(memo->TopLine(), 1);
    SendMessageW(wnd, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(memo->TopLine(), 1 + page);
    SendMessageW(wnd, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(memo->TopLine(), n + 1 - page);
    EXPECT_EQ(info().nPos, n + 1 - page);
    EXPECT_EQ(SendMessageW(wnd, EM_GETFIRSTVISIBLELINE, 0, 0), n + 1 - page);

    UINT perNotch = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &perNotch, 0);
    SendMessageW(wnd, WM_VSCROLL, SB_TOP, 0);
    SendMessageW(wnd, EM_LINESCROLL, 0, 66000);
    EXPECT_EQ(memo->TopLine(), 66000);
    SendMessageW(wnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(memo->TopLine(), 66000 - int(perNotch));
    SendMessageW(wnd, WM_MOUSEWHEEL, MAKEWPARAM(0, -2 * WHEEL_DELTA), 0);
    EXPECT_EQ(memo->TopLine(), 66000 + int(perNotch));
    // Half a notch twice makes one notch.
    SendMessageW(wnd, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA / 2), 0);
    SendMessageW(wnd, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA / 2), 0);
    EXPECT_EQ(memo->TopLine(), 66000 + 2 * int(perNotch));

    // Dragging the thumb with the real mouse: the 32-bit tracking position
    // carries the pane past line 65,535.
    SendMessageW(wnd, WM_VSCROLL, SB_TOP, 0);
    SetForegroundWindow(form->Handle());
    Pump();
    SCROLLBARINFO sb{};
    sb.cbSize = sizeof sb;
    ASSERT_TRUE(GetScrollBarInfo(wnd, OBJID_VSCROLL, &sb));
    const int x = (sb.rcScrollBar.left + sb.rcScrollBar.right) / 2;
    const int y0 = sb.rcScrollBar.top + (sb.xyThumbTop + sb.xyThumbBottom) / 2;
    const int y1 = sb.rcScrollBar.bottom - GetSystemMetrics(SM_CYVSCROLL) - 1;
    // The input comes from another thread: while the thumb is held, this
    // thread sits in the scroll bar's own tracking loop.
    std::atomic<bool> done{false};
    std::thread mouse([&] {
        auto send = [](int x, int y, DWORD flags) {
            INPUT in{};
            in.type = INPUT_MOUSE;
            in.mi.dx = x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
            in.mi.dy = y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
            in.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
            SendInput(1, &in, sizeof in);
            Sleep(40);
        };
        send(x, y0, 0);
        send(x, y0, MOUSEEVENTF_LEFTDOWN);
        for (int y = y0; y <= y1; y += (y1 - y0) / 8 + 1) send(x, y, 0);
        send(x, y1 + 40, 0);
        send(x, y1 + 40, MOUSEEVENTF_LEFTUP);
        Sleep(100);
        done = true;
    });
    while (!done) {
        Pump();
        Sleep(5);
    }
    mouse.join();
    Pump();
    EXPECT_GT(memo->TopLine(), 65535);
    EXPECT_EQ(memo->TopLine(), n + 1 - page);
}

// The bar's pixels of the pane's non-client area, as they stand.
std::vector<uint32_t> BarPixels(HWND wnd) {
    SCROLLBARINFO sb{};
    sb.cbSize = sizeof sb;
    if (!GetScrollBarInfo(wnd, OBJID_VSCROLL, &sb)) return {};
    RECT win;
    GetWindowRect(wnd, &win);
    const int w = sb.rcScrollBar.right - sb.rcScrollBar.left, h = sb.rcScrollBar.bottom - sb.rcScrollBar.top;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = GetWindowDC(wnd), mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, dc, sb.rcScrollBar.left - win.left, sb.rcScrollBar.top - win.top, SRCCOPY);
    GdiFlush();
    std::vector<uint32_t> px(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + w * h);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(wnd, dc);
    return px;
}

// However the numbers change, the bar tells them exactly when asked and shows
// on screen what drawing it anew would show.
TEST_F(MemoWindow, ScrollBarShowsEveryChangeOfLinesAndPosition) {
    SetCursorPos(0, 0);  // no part of the bar under the pointer
    Pump();
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"4 lines", [&] { Fill(4); }},
        {"4,288 lines", [&] { Fill(4288); }},
        {"5,000 lines", [&] { Fill(5000); }},
        {"5,000 lines again", [&] { Fill(5000, "other"); }},
        {"200 lines", [&] { Fill(200); }},
        {"to the top", [&] { SendMessageW(wnd, WM_VSCROLL, SB_TOP, 0); }},
        {"a line down", [&] { SendMessageW(wnd, WM_VSCROLL, SB_LINEDOWN, 0); }},
        {"a page down", [&] { SendMessageW(wnd, WM_VSCROLL, SB_PAGEDOWN, 0); }},
        {"one line more than a page", [&] { Fill(memo->VisibleLines()); }},
        {"10 lines", [&] { Fill(10); }},
        {"70,000 lines", [&] { Fill(70000); }},
        {"half way", [&] { memo->SetTopLine(35000); }},
        {"empty", [&] { memo->Lines->Clear(); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_ALL;
        ASSERT_TRUE(GetScrollInfo(wnd, SB_VERT, &si));
        EXPECT_EQ(si.nMin, 0);
        EXPECT_EQ(si.nMax, memo->Model().LineCount() - 1);
        // A page larger than the range is cut to the range.
        EXPECT_EQ(si.nPage, UINT(std::min(memo->VisibleLines(), memo->Model().LineCount())));
        EXPECT_EQ(si.nPos, memo->TopLine());
        RedrawWindow(wnd, nullptr, nullptr, RDW_UPDATENOW);
        const std::vector<uint32_t> shown = BarPixels(wnd);
        RedrawWindow(wnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
        const std::vector<uint32_t> drawnAnew = BarPixels(wnd);
        ASSERT_FALSE(shown.empty());
        EXPECT_TRUE(shown == drawnAnew);
    }
}

TEST_F(MemoWindow, AnswersTheEditControlMessages) {
    memo->Lines->Add("12-34-56 \xC8\xE2\xE0\xED\xEE\xE2");
    std::string wide(100, 'x');
    wide[50] = ' ';
    memo->Lines->Add(wide);  // wraps
    const int count = memo->Lines->Count();
    ASSERT_EQ(count, 3);
    const int size = int(memo->Text().size());

    // Behind the last line break, as after a search: the empty line.
    EXPECT_EQ(SendMessageW(wnd, EM_LINEFROMCHAR, WPARAM(-1), 0), count);
    EXPECT_EQ(SendMessageW(wnd, EM_LINEFROMCHAR, WPARAM(size), 0), count);
    EXPECT_EQ(SendMessageW(wnd, EM_GETLINECOUNT, 0, 0), count + 1);
    DWORD s = 0, e = 0;
    EXPECT_EQ(SendMessageW(wnd, EM_GETSEL, WPARAM(&s), LPARAM(&e)), MAKELONG(size, size));
    EXPECT_EQ(s, DWORD(size));
    EXPECT_EQ(SendMessageW(wnd, WM_GETTEXTLENGTH, 0, 0), size);

    struct {
        int line;
        std::wstring text;
    } lines[] = {{0, L"12-34-56 \u0418\u0432\u0430\u043D\u043E\u0432"},
                 {1, Win1251ToWide(memo->Lines->Strings(1))},
                 {3, L""}};
    for (const auto& l : lines) {
        wchar_t buf[200] = {};
        *reinterpret_cast<WORD*>(buf) = 199;
        LRESULT n = SendMessageW(wnd, EM_GETLINE, l.line, LPARAM(buf));
        EXPECT_EQ(std::wstring(buf, size_t(n)), l.text) << "line " << l.line;
        const LRESULT start = SendMessageW(wnd, EM_LINEINDEX, l.line, 0);
        EXPECT_EQ(start, LRESULT(memo->Model().LineStart(l.line)));
        EXPECT_EQ(SendMessageW(wnd, EM_LINELENGTH, start, 0), LRESULT(l.text.size()));
    }
    EXPECT_EQ(SendMessageW(wnd, EM_LINEINDEX, 4, 0), -1);
    EXPECT_EQ(SendMessageW(wnd, EM_LINEFROMCHAR, 17 + 10, 0), 1);  // inside the wide line

    // A buffer too small takes what fits.
    wchar_t small[4] = {};
    *reinterpret_cast<WORD*>(small) = 2;
    EXPECT_EQ(SendMessageW(wnd, EM_GETLINE, 0, LPARAM(small)), 2);
    EXPECT_EQ(std::wstring(small, 2), L"12");

    SendMessageW(wnd, EM_SETSEL, 20, 5);  // backwards
    EXPECT_EQ(memo->SelStart(), 5);
    EXPECT_EQ(memo->SelLength(), 15);
    EXPECT_EQ(SendMessageW(wnd, EM_LINEFROMCHAR, WPARAM(-1), 0), 0);  // where the selection starts
    SendMessageW(wnd, EM_SETSEL, 0, -1);
    EXPECT_EQ(memo->SelLength(), size);
    SendMessageW(wnd, EM_SETSEL, WPARAM(-1), 0);
    EXPECT_EQ(memo->SelLength(), 0);

    std::wstring all(size_t(size) + 1, L'?');
    EXPECT_EQ(SendMessageW(wnd, WM_GETTEXT, all.size(), LPARAM(all.data())), size);
    EXPECT_EQ(all.substr(0, 15), L"12-34-56 \u0418\u0432\u0430\u043D\u043E\u0432");
    SendMessageW(wnd, WM_SETTEXT, 0, LPARAM(L"\u0430\nb"));
    EXPECT_EQ(memo->Text(), "\xE0\r\nb");
    EXPECT_EQ(memo->SelStart(), 0);
}

TEST_F(MemoWindow, FocusShowsTheCaretAndFiresEnterAndExit) {
    auto* other = new TMemo(form);
    other->SetParent(form);
    other->SetBounds(64, 320, 100, 30);
    other->SetTabOrder(1);
    Pump();
    Fill(3);
    other->SetFocus();
    Pump();
    int enter = 0, exit = 0;
    memo->OnEnter = [&](TObject*) { ++enter; };
    memo->OnExit = [&](TObject*) { ++exit; };
    memo->SetFocus();
    Pump();
    EXPECT_EQ(enter, 1);
    EXPECT_EQ(GetFocus(), wnd);
    POINT p{};
    ASSERT_TRUE(GetCaretPos(&p));
    EXPECT_EQ(p.x, TMemo::Margin);
    EXPECT_EQ(p.y, 3 * memo->LineHeight());  // behind the last line break
    other->SetFocus();
    Pump();
    EXPECT_EQ(exit, 1);
    EXPECT_NE(GetFocus(), wnd);
    // A click into the pane takes the focus back.
    Mouse(wnd, WM_LBUTTONDOWN, X(0), Y(0), MK_LBUTTON);
    Mouse(wnd, WM_LBUTTONUP, X(0), Y(0));
    Pump();
    EXPECT_EQ(enter, 2);
    EXPECT_EQ(GetFocus(), wnd);
    delete other;
}

// The pop-up menu, read while it is open (its loop runs our timer).
std::vector<std::wstring> g_menuItems;
std::vector<bool> g_menuEnabled;
void CALLBACK ReadMenu(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    HWND menuWnd = FindWindowW(L"#32768", nullptr);
    HMENU menu = menuWnd ? HMENU(SendMessageW(menuWnd, MN_GETHMENU, 0, 0)) : nullptr;
    for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
        wchar_t text[64] = {};
        GetMenuStringW(menu, UINT(i), text, 63, MF_BYPOSITION);
        g_menuItems.push_back(text);
        g_menuEnabled.push_back(!(GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_GRAYED));
    }
    EndMenu();
}

TEST_F(MemoWindow, RightClickOffersCopyAndSelectAll) {
    memo->Lines->SetText("abc def");
    memo->SetFocus();
    g_menuItems.clear();
    g_menuEnabled.clear();
    SetTimer(nullptr, 0, 200, ReadMenu);
    POINT p{X(1), Y(0)};
    ClientToScreen(wnd, &p);
    SendMessageW(wnd, WM_CONTEXTMENU, WPARAM(wnd), MAKELPARAM(p.x, p.y));
    ASSERT_EQ(g_menuItems.size(), 2u);
    EXPECT_EQ(g_menuItems[0], L"\u041A\u043E\u043F\u0438\u0440\u043E\u0432\u0430\u0442\u044C");
    EXPECT_EQ(g_menuItems[1], L"\u0412\u044B\u0434\u0435\u043B\u0438\u0442\u044C \u0432\u0441\u0451");
    EXPECT_FALSE(g_menuEnabled[0]);  // nothing selected to copy
    EXPECT_TRUE(g_menuEnabled[1]);

    SendMessageW(wnd, WM_COMMAND, TMemo::CmdSelectAll, 0);
    EXPECT_EQ(memo->SelLength(), 7);
    SendMessageW(wnd, WM_COMMAND, TMemo::CmdCopy, 0);
    EXPECT_EQ(ClipboardUnicode(), L"abc def");
}

TEST_F(MemoWindow, TextReplacedWholePutsTheCaretAtTheTop) {
    Fill(300);
    EXPECT_GT(memo->TopLine(), 0);
    memo->Lines->SetText("one\ntwo\rthree");
    EXPECT_EQ(memo->Text(), "one\r\ntwo\r\nthree");
    EXPECT_EQ(memo->SelStart(), 0);
    EXPECT_EQ(memo->TopLine(), 0);
    EXPECT_EQ(memo->Lines->Count(), 3);
    // Too large a text is refused and the pane keeps what it showed.
    try {
        memo->Lines->SetText(std::string(TMemoModel::Capacity + 1, 'x'));
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Text exceeds memo capacity");
    }
    EXPECT_EQ(memo->Text(), "one\r\ntwo\r\nthree");
}

TEST(MemoClass, TakesItsPropertiesFromTheFormDescription) {
    TForm form(nullptr);
    auto& reg = TClassRegistry::Instance();
    TComponent* c = reg.Create("TMemo", &form);
    auto* memo = dynamic_cast<TMemo*>(c);
    ASSERT_NE(memo, nullptr);
    memo->SetParent(&form);
    const struct {
        const char* prop;
        TPropValue value;
    } props[] = {
        {"Left", TPropValue::Int(64)},
        {"Top", TPropValue::Int(40)},
        {"Width", TPropValue::Int(548)},
        {"Height", TPropValue::Int(260)},
        {"Cursor", TPropValue::Id("crArrow")},
        {"BorderStyle", TPropValue::Id("bsNone")},
        {"Color", TPropValue::Int(7311231)},
        {"Font.Charset", TPropValue::Id("RUSSIAN_CHARSET")},
        {"Font.Color", TPropValue::Id("clWindowText")},
        {"Font.Height", TPropValue::Int(-11)},
        {"Font.Name", TPropValue::Str("Courier")},
        {"ParentFont", TPropValue::Id("False")},
        {"ReadOnly", TPropValue::Id("True")},
        {"ScrollBars", TPropValue::Id("ssVertical")},
        {"TabOrder", TPropValue::Int(0)},
        {"WordWrap", TPropValue::Id("True")},
    };
    for (const auto& p : props) EXPECT_NO_THROW(reg.SetProperty(memo, "TMemo", p.prop, p.value)) << p.prop;
    EXPECT_EQ(memo->BoundsRect(), Bounds(64, 40, 548, 260));
    EXPECT_EQ(memo->BorderStyle(), bsNoBorder);
    EXPECT_EQ(memo->Color(), kPaneColor);
    EXPECT_EQ(memo->Cursor(), crArrow);
    EXPECT_EQ(memo->Font()->Name(), "Courier");
    EXPECT_EQ(memo->ScrollBars(), ssVertical);
    EXPECT_TRUE(memo->WordWrap());
    EXPECT_THROW(reg.SetProperty(memo, "TMemo", "ScrollBars", TPropValue::Id("ssDiagonal")), Exception);
}

}  // namespace

// The selection as an edit control shows it: the highlight behind the
// selected characters and the line break of a fully selected line, the
// highlight text colour on them, the pane's own colours around them.
TEST_F(MemoWindow, PaintsTheSelectionInTheHighlightColours) {
    Fill(4);  // "line0 alpha beta" ...
    memo->SetSel(int(memo->Model().LineStart(0)) + 2, int(memo->Model().LineStart(2)) + 5);
    RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const COLORREF paper = RGB(127, 143, 111), high = GetSysColor(COLOR_HIGHLIGHT);
    const int cw = memo->Model().CharWidths()['0'], lh = memo->LineHeight();
    // The background at the top row of a cell, where no glyph has ink.
    auto back = [&](int col, int row) {
        HDC dc = GetDC(wnd);
        const COLORREF c = GetPixel(dc, TMemo::Margin + col * cw + cw / 2, row * lh);
        ReleaseDC(wnd, dc);
        return c;
    };
    struct Cell { int col, row; bool selected; } cells[] = {
        {0, 0, false}, {1, 0, false}, {2, 0, true}, {15, 0, true}, {16, 0, true},  // 16: the break
        {0, 1, true}, {10, 1, true}, {16, 1, true},
        {0, 2, true}, {4, 2, true}, {5, 2, false}, {12, 2, false}, {16, 2, false},
        {3, 3, false},
    };
    for (const Cell& c : cells)
        EXPECT_EQ(back(c.col, c.row), c.selected ? high : paper) << "column " << c.col << " row " << c.row;
    // The selected glyphs in the highlight text colour, none in the pane's.
    HDC dc = GetDC(wnd);
    int highInk = 0, plainInk = 0;
    for (int y = lh; y < 2 * lh; ++y)
        for (int x = TMemo::Margin; x < TMemo::Margin + 16 * cw; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            highInk += c == GetSysColor(COLOR_HIGHLIGHTTEXT);
            plainInk += c == GetSysColor(COLOR_WINDOWTEXT);
        }
    ReleaseDC(wnd, dc);
    EXPECT_GT(highInk, 20);
    EXPECT_EQ(plainInk, 0);

    // As in an edit control, the highlight shows only while the pane has the
    // focus; the selection itself stays and shows again with the focus.
    auto* other = new TMemo(form);
    other->SetParent(form);
    other->SetBounds(64, 320, 100, 30);
    other->SetFocus();
    RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    for (const Cell& c : cells)
        EXPECT_EQ(back(c.col, c.row), paper) << "unfocused: column " << c.col << " row " << c.row;
    memo->SetFocus();
    RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    for (const Cell& c : cells)
        EXPECT_EQ(back(c.col, c.row), c.selected ? high : paper) << "focused again: column " << c.col << " row " << c.row;
    delete other;
}

// A tab reaches the next tab stop, eight character cells on: the glyph after
// it is drawn there, and nothing between.
TEST_F(MemoWindow, DrawsTheCharacterAfterATabAtTheTabStop) {
    memo->Lines->Add("\tW");
    RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const int cw = memo->Model().CharWidths()['0'], lh = memo->LineHeight();
    auto ink = [&](int fromCol, int toCol) {
        HDC dc = GetDC(wnd);
        int n = 0;
        for (int y = 0; y < lh; ++y)
            for (int x = TMemo::Margin + fromCol * cw; x < TMemo::Margin + toCol * cw; ++x)
                n += GetPixel(dc, x, y) != COLORREF(ColorToRGB(kPaneColor));  // ink, smoothed or not
        ReleaseDC(wnd, dc);
        return n;
    };
    EXPECT_EQ(ink(0, 8), 0);
    EXPECT_GT(ink(8, 9), 3);
}

// A lone LF in a hit is one of its characters: the entry stays one line,
// the LF drawn as a blank cell, and the text keeps the byte.
TEST_F(MemoWindow, LoneLfIsABlankInsideItsLine) {
    memo->Lines->Add("W\nW");
    EXPECT_EQ(memo->Lines->Count(), 1);
    EXPECT_EQ(memo->Text(), "W\nW\r\n");
    memo->SetSel(0, 0);  // the caret off the second line, where it would look like ink
    RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const int cw = memo->Model().CharWidths()['0'], lh = memo->LineHeight();
    auto ink = [&](int col, int row) {
        HDC dc = GetDC(wnd);
        int n = 0;
        for (int y = row * lh; y < (row + 1) * lh; ++y)
            for (int x = TMemo::Margin + col * cw; x < TMemo::Margin + (col + 1) * cw; ++x)
                n += GetPixel(dc, x, y) != COLORREF(ColorToRGB(kPaneColor));  // ink, smoothed or not
        ReleaseDC(wnd, dc);
        return n;
    };
    EXPECT_GT(ink(0, 0), 3);
    EXPECT_EQ(ink(1, 0), 0);
    EXPECT_GT(ink(2, 0), 3);
    EXPECT_EQ(ink(0, 1), 0);  // nothing on a second line
}
