// The native edit field and static text under Wine, driven by real messages.
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "vcl/Forms.h"
#include "vcl/Win1251.h"
#include "vcl/testdata/Clipboard.h"

namespace {

// All tests share one form, while each gets a fresh field and label, so a handler, MaxLength or
// colour set in one test can't reach the next.
class StdCtrlsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        form = new TForm(nullptr);
        form->SetBounds(20, 20, 400, 200);
        form->SetColor(clBlack);
        // The form must be on screen before a test runs, since PixelOf() and the ink count read
        // back pixels that were really painted.
        form->ShowForm();
        Application->ProcessMessages();
    }
    static void TearDownTestSuite() {
        delete form;
        form = nullptr;
    }
    void SetUp() override {
        edit = new TEdit(form);
        edit->SetName("Edit1");
        edit->SetBounds(10, 10, 185, 21);
        edit->SetParent(form);
        edit->SetCharCase(ecUpperCase);
        label = new TStaticText(form);
        label->SetName("StaticText1");
        label->SetBounds(10, 60, 26, 17);
        label->SetParent(form);
        Application->ProcessMessages();
    }
    // Deletes from the end until the form owns nothing. The loop ends only because a deleted
    // component takes itself off its owner's list.
    void TearDown() override {
        while (form->ComponentCount() > 0) delete form->Components(form->ComponentCount() - 1);
    }
    // SendMessageW returns once the field has handled the character, so a test can check the text
    // at once without pumping messages.
    void Type(const std::wstring& chars) {
        for (wchar_t c : chars) SendMessageW(edit->Handle(), WM_CHAR, c, 1);
    }
    // Erases and repaints the window synchronously before reading, so the pixel shows the colours
    // set last. x and y are client coordinates.
    static COLORREF PixelOf(HWND wnd, int x, int y) {
        InvalidateRect(wnd, nullptr, TRUE);
        UpdateWindow(wnd);
        HDC dc = GetDC(wnd);
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(wnd, dc);
        return c;
    }
    static inline TForm* form = nullptr;
    TEdit* edit = nullptr;
    TStaticText* label = nullptr;
};

TEST_F(StdCtrlsTest, TypedLettersArriveInUpperCaseAsWindows1251) {
    struct Case { std::wstring typed; std::string text; };
    // The letter ё stands apart from the rest of the alphabet in Windows-1251: ж goes from E6 to
    // C6, 20 hex lower, but ё from B8 to A8, only 10 lower. A rule that subtracts one fixed
    // distance would fail the third case.
    const Case cases[] = {
        {L"ivanov", "IVANOV"},
        {L"\x0438\x0432\x0430\x043D\x043E\x0432", "\xC8\xC2\xC0\xCD\xCE\xC2"},  // иванов
        {L"\x0451\x0436", "\xA8\xC6"},                                          // ёж
        {L"\x044F 12-34", "\xDF 12-34"},                                        // я
        {L"\x0410\x0411", "\xC0\xC1"},                                          // already capitals
    };
    for (const Case& c : cases) {
        edit->SetText("");
        Type(c.typed);
        EXPECT_EQ(edit->Text(), c.text);
    }
    // What the field shows is the matching UTF-16.
    wchar_t shown[16] = {};
    // Reads the window itself rather than Text(). The loop's last case has left its two capitals
    // there.
    GetWindowTextW(edit->Handle(), shown, 16);
    EXPECT_EQ(std::wstring(shown), L"\x0410\x0411");
}

TEST_F(StdCtrlsTest, NormalCaseKeepsTheLetters) {
    // SetUp() chose ecUpperCase, so the rule has to be switched off before typing.
    edit->SetCharCase(ecNormal);
    Type(L"a\x0431");
    EXPECT_EQ(edit->Text(), "a\xE1");
}

TEST_F(StdCtrlsTest, OnKeyPressSeesTheWindows1251KeyBeforeTheFieldAppliesIt) {
    std::vector<std::string> seen;
    edit->OnKeyPress = [&](TObject*, char& key) {
        // Records the key together with the text at that moment, which shows that the handler runs
        // before the field changes.
        seen.push_back(std::string(1, key) + "|" + edit->Text());
        if (key == '#') key = 0;  // swallowed
    };
    Type(L"\x0431#x\b");
    // The handler gets the small б (E1) while the field is empty, though it then appears as the
    // capital (C1). The zeroed # leaves no trace, so x still finds one letter. Backspace passes
    // through the handler too and finds the X it is about to remove.
    EXPECT_EQ(seen, (std::vector<std::string>{"\xE1|", "#|\xC1", "x|\xC1", "\b|\xC1X"}));
    EXPECT_EQ(edit->Text(), "\xC1");
}

TEST_F(StdCtrlsTest, PastedTextIsUpperCasedToo) {
    ASSERT_TRUE(testclip::PutText(form->Handle(), L"\x043F\x0435\x0442\x0440\x043E\x0432 ab"));  // петров ab
    edit->SetText("");
    SendMessageW(edit->Handle(), WM_PASTE, 0, 0);
    EXPECT_EQ(edit->Text(), "\xCF\xC5\xD2\xD0\xCE\xC2 AB");
}

using testclip::Repeated;

// Builds the expected text in the field's own terms: first to Windows-1251, then to capitals by
// that code page's rule.
std::string Upper1251(const std::wstring& w) { return Win1251UpperString(WideToWin1251(w)); }

const size_t kMax = size_t(TEdit::MaxTextLength);

// Whatever is pasted, the field keeps the text before the first line break,
// at most as much as it has room for, in upper case; the caret ends behind
// what was put in.
TEST_F(StdCtrlsTest, APasteKeepsTheFirstLineAsFarAsTheFieldHasRoom) {
    const std::wstring word = L"\x0438\x0432\x0430\x043D\x043E\x0432 ";  // "иванов "
    const std::wstring line = L"12-34-56 \x041A \x043B\x0435\x043D\x0438\x043D\x0430 5 \x043F\x0435\x0442\x0440\x043E\x0432 \x0438.";
    struct Case {
        const char* what;
        std::wstring clipboard;
        std::string before;  // the field's text, all of it selected when `selectAll`
        bool selectAll;
        std::string text;
    };
    const std::wstring digits = Repeated(L"0123456789");
    // Room is counted after the selection is gone. Behind "12" only 1792 - 2 = 1790 digits fit,
    // but over the selected "12-34" all 1792 do. An empty first line still replaces the selection,
    // so "12" becomes an empty field.
    const Case cases[] = {
        {"9 MB of digits", digits, "", false, WideToWin1251(digits.substr(0, kMax))},
        {"9 MB of words", Repeated(word), "", false, Upper1251(Repeated(word).substr(0, kMax))},
        {"9 MB of lines, as the pane copies them", Repeated(line + L"\r\n"), "", false, Upper1251(line)},
        {"lines ended by LF", L"ab\ncd\n", "", false, "AB"},
        {"a lone CR", L"ab\rcd", "", false, "AB"},
        {"one line, no end", L"\x044F \x0451", "", false, "\xDF \xA8"},
        {"behind what the field holds", digits, "12", false, "12" + WideToWin1251(digits.substr(0, kMax - 2))},
        {"over a selection", digits, "12-34", true, WideToWin1251(digits.substr(0, kMax))},
        {"a first line that is empty", L"\r\nab", "12", true, ""},
    };
    for (const Case& c : cases) {
        edit->SetText(c.before);
        // Equal ends place a bare caret, different ends select: for "12" the message carries 2, 2
        // or, with selectAll, 0, 2.
        const int at = c.selectAll ? 0 : int(c.before.size());
        SendMessageW(edit->Handle(), EM_SETSEL, WPARAM(at), LPARAM(c.before.size()));
        // Stops the test if the clipboard can't be filled, as the paste would otherwise bring in
        // the text of the case before.
        ASSERT_TRUE(testclip::PutText(form->Handle(), c.clipboard));
        SendMessageW(edit->Handle(), WM_PASTE, 0, 0);
        EXPECT_EQ(edit->Text(), c.text) << c.what;
        // The paste goes in at the end or over everything, so the caret behind it equals the
        // length of the whole text.
        EXPECT_EQ(edit->SelStart(), int(c.text.size())) << c.what;
        EXPECT_EQ(edit->SelLength(), 0) << c.what;
    }
    // A field with a smaller MaxLength keeps as much as it allows.
    edit->SetMaxLength(8);
    edit->SetText("");
    ASSERT_TRUE(testclip::PutText(form->Handle(), digits));
    SendMessageW(edit->Handle(), WM_PASTE, 0, 0);
    // MaxLength 8 is above zero and below MaxTextLength, so TextLimit() gives 8 and the digits 8
    // and 9 are dropped.
    EXPECT_EQ(edit->Text(), "01234567");
    edit->SetMaxLength(0);
}

// A full field takes no more typing, and gives room back as it is emptied.
TEST_F(StdCtrlsTest, AFullFieldTakesNoMoreCharacters) {
    const std::wstring digits = Repeated(L"0123456789");
    ASSERT_TRUE(testclip::PutText(form->Handle(), digits));
    edit->SetText("");
    SendMessageW(edit->Handle(), WM_PASTE, 0, 0);
    const std::string full = WideToWin1251(digits.substr(0, kMax));
    ASSERT_EQ(edit->Text(), full);
    Type(L"\x0430");
    EXPECT_EQ(edit->Text(), full);
    EXPECT_EQ(edit->SelStart(), int(kMax));
    // Backspace brings the field to 1791 characters, which leaves room for exactly one more; the
    // letter arrives as a capital (C0).
    Type(L"\b\x0430");
    EXPECT_EQ(edit->Text(), full.substr(0, kMax - 1) + "\xC0");
    EXPECT_EQ(edit->SelStart(), int(kMax));
    SendMessageW(edit->Handle(), WM_PASTE, 0, 0);  // no room left
    EXPECT_EQ(edit->Text(), full.substr(0, kMax - 1) + "\xC0");
}

// However a long text is set, the field holds its beginning.
TEST_F(StdCtrlsTest, ALongTextSetKeepsItsBeginning) {
    // The words are capitals already, so the expected text doesn't depend on whether setting a
    // text applies the case rule.
    const std::wstring words = Repeated(L"\x0418\x0412\x0410\x041D\x041E\x0412 12-34 ");
    const std::string kept = WideToWin1251(words.substr(0, kMax));
    edit->SetText(WideToWin1251(words));
    EXPECT_EQ(edit->Text(), kept);
    edit->SetText("");
    // This reaches the field as WM_SETTEXT without passing through SetText(). A native edit
    // control's text limit binds typing and pasting but not this message, so the field has to cut
    // the text itself.
    SetWindowTextW(edit->Handle(), words.c_str());  // from outside
    EXPECT_EQ(edit->Text(), kept);
    edit->SetText(kept.substr(0, 10));
    EXPECT_EQ(edit->Text(), kept.substr(0, 10));
    // A window made anew holds the same.
    edit->SetText(WideToWin1251(words));
    edit->SetParent(nullptr);
    edit->SetParent(form);
    EXPECT_EQ(edit->Text(), kept);
}

TEST_F(StdCtrlsTest, TextRoundTripsAndChangesAreReported) {
    int changes = 0;
    edit->OnChange = [&](TObject*) { ++changes; };
    const std::string name = "\xCA\xC2\xC0\xD0\xCD\xC8\xD1 \xB9 1";  // КВАРНИС № 1
    edit->SetText(name);
    EXPECT_EQ(edit->Text(), name);
    // One set may be reported more than once, so only the lower bound is checked.
    EXPECT_GE(changes, 1);
    wchar_t shown[32] = {};
    GetWindowTextW(edit->Handle(), shown, 32);
    EXPECT_EQ(std::wstring(shown), L"\x041A\x0412\x0410\x0420\x041D\x0418\x0421 \x2116 1");
}

// The text read back is what the field holds, however it got there: the
// field's own window text after each kind of change.
TEST_F(StdCtrlsTest, TextFollowsEveryWayTheFieldChanges) {
    // With the case rule off, the typed а stays E0, so each expected text shows just the change
    // made.
    edit->SetCharCase(ecNormal);
    const HWND w = edit->Handle();
    // Asks for the handle on each call, so it still reads the right window after the field's
    // window has been made anew.
    auto shown = [this] {
        wchar_t buf[64] = {};
        GetWindowTextW(edit->Handle(), buf, 64);
        return WideToWin1251(buf);
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        std::string text;
    };
    // The cases build on one another and must stay in this order: undo takes back the letter typed
    // just before, and clearing two letters needs the six it restores. In the NUL case the literal
    // is split so that \0 isn't read together with 34 as one octal escape.
    const Case cases[] = {
        {"set", [&] { edit->SetText("\xC8\xC2\xC0\xCD\xCE\xC2"); }, "\xC8\xC2\xC0\xCD\xCE\xC2"},  // ИВАНОВ
        {"typed at the end",
         [&] {
             SendMessageW(w, EM_SETSEL, 6, 6);
             SendMessageW(w, WM_CHAR, L'\x0430', 1);
         },
         "\xC8\xC2\xC0\xCD\xCE\xC2\xE0"},
        {"undone", [&] { SendMessageW(w, EM_UNDO, 0, 0); }, "\xC8\xC2\xC0\xCD\xCE\xC2"},
        {"selection cleared",
         [&] {
             SendMessageW(w, EM_SETSEL, 0, 2);
             SendMessageW(w, WM_CLEAR, 0, 0);
         },
         "\xC0\xCD\xCE\xC2"},
        {"selection replaced",
         [&] {
             // The range 0 to -1 selects the whole text, so the replacement leaves nothing of the
             // old one.
             SendMessageW(w, EM_SETSEL, 0, -1);
             SendMessageW(w, EM_REPLACESEL, TRUE, LPARAM(L"45-67"));
         },
         "45-67"},
        {"window text set from outside", [&] { SetWindowTextW(w, L"\x2116 7"); }, "\xB9 7"},  // № 7
        {"set with a NUL inside", [&] { edit->SetText(std::string("12\0" "34", 5)); }, "12"},
        {"emptied", [&] { edit->Clear(); }, ""},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(shown(), c.text) << c.what;
        EXPECT_EQ(edit->Text(), c.text) << c.what;
    }
    // A window made anew is read anew.
    edit->SetText("12-34");
    // A typed character makes the window's text differ from the one last set, so the new window
    // must receive "12-345" and not "12-34".
    SendMessageW(w, EM_SETSEL, 5, 5);
    SendMessageW(w, WM_CHAR, L'5', 1);
    ASSERT_EQ(edit->Text(), "12-345");
    edit->SetParent(nullptr);
    edit->SetParent(form);
    EXPECT_EQ(edit->Text(), shown());
    // The handle is fetched again because w still names the window that was destroyed.
    SendMessageW(edit->Handle(), WM_SETTEXT, 0, LPARAM(L"56"));
    EXPECT_EQ(edit->Text(), "56");
}

TEST_F(StdCtrlsTest, FieldBackgroundIsItsColourWithASunkenBorder) {
    edit->SetColor(7311231);  // 0x6F8F7F
    // With no text, no glyph can cover the point that is read.
    edit->SetText("");
    // A COLORREF holds blue, green and red from the high byte down, so 6F8F7F means red 127, green
    // 143, blue 111.
    EXPECT_EQ(PixelOf(edit->Handle(), 100, 8), static_cast<COLORREF>(7311231));
    EXPECT_TRUE(GetWindowLongW(edit->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    edit->SetColor(clWhite);
    EXPECT_EQ(PixelOf(edit->Handle(), 100, 8), RGB(255, 255, 255));
}

TEST_F(StdCtrlsTest, StaticTextReportsClicksAndDrawsInItsColours) {
    int clicks = 0;
    label->OnClick = [&](TObject* s) {
        EXPECT_EQ(s, label);
        ++clicks;
    };
    HWND h = label->Handle();
    SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(clicks, 1);
    SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    // x = 300 lies far beyond the label's width, so press and release don't fall on the same
    // control and no click counts.
    SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(300, 3));  // released elsewhere
    EXPECT_EQ(clicks, 1);
    // Background colour; the text colour follows its font.
    label->SetColor(clBlack);
    label->SetCaption("\xDE\xDE\xDE\xDE");  // ЮЮЮЮ: plenty of ink
    label->Font()->SetColor(clLime);
    // Counts exact matches only. Smoothed edge pixels have mixed colours and drop out, which is
    // why the checks ask for more than 10 and not for a set number.
    auto countInk = [&](COLORREF ink) {
        InvalidateRect(h, nullptr, TRUE);
        UpdateWindow(h);
        HDC dc = GetDC(h);
        int n = 0;
        for (int y = 0; y < label->Height(); ++y)
            for (int x = 0; x < label->Width(); ++x) n += GetPixel(dc, x, y) == ink;
        ReleaseDC(h, dc);
        return n;
    };
    EXPECT_GT(countInk(RGB(0, 255, 0)), 10);
    EXPECT_EQ(PixelOf(h, label->Width() - 1, label->Height() - 1), RGB(0, 0, 0));
    const HGDIOBJ limeFont = reinterpret_cast<HGDIOBJ>(SendMessageW(h, WM_GETFONT, 0, 0));
    label->Font()->SetColor(clYellow);
    // The window holds a live font, not the one the change freed.
    const HGDIOBJ yellowFont = reinterpret_cast<HGDIOBJ>(SendMessageW(h, WM_GETFONT, 0, 0));
    EXPECT_NE(yellowFont, limeFont);
    // GetObjectType returns 0 for a handle that no longer names a GDI object, so a freed font
    // would show here.
    EXPECT_EQ(GetObjectType(yellowFont), static_cast<DWORD>(OBJ_FONT));
    EXPECT_GT(countInk(RGB(255, 255, 0)), 10);
    // No lime pixel may remain: the repaint has to erase the old letters before drawing the yellow
    // ones.
    EXPECT_EQ(countInk(RGB(0, 255, 0)), 0);
}

TEST_F(StdCtrlsTest, StaticTextSizesItselfToItsText) {
    label->SetCaption("\xD2\xE5\xEB.");  // Тел.
    const int shortWidth = label->Width();
    label->SetCaption("\xCE\xF0\xE3\xE0\xED\xE8\xE7\xE0\xF6\xE8\xFF");  // Организация
    EXPECT_GT(label->Width(), shortWidth);
    HDC dc = GetDC(nullptr);
    // Measures with the label's own font, since a new DC starts with the system font. The old font
    // goes back in before the DC is released.
    HGDIOBJ old = SelectObject(dc, label->Font()->Handle());
    SIZE s{};
    GetTextExtentPoint32W(dc, L"\x041E\x0440\x0433\x0430\x043D\x0438\x0437\x0430\x0446\x0438\x044F", 11, &s);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    EXPECT_GE(label->Width(), s.cx);
    // Up to 8 pixels beyond the measured text are allowed as margin.
    EXPECT_LE(label->Width(), s.cx + 8);
    EXPECT_GE(label->Height(), s.cy);
    label->SetAutoSize(false);
    label->SetCaption("x");
    // A single x would need far less width, so still having at least s.cx shows that the size no
    // longer follows the caption.
    EXPECT_GT(label->Width(), s.cx - 1);  // kept
}

// SetUp() leaves TabStop alone, so these are the values the constructors give.
TEST_F(StdCtrlsTest, StaticTextIsNoTabStopAndEditIs) {
    EXPECT_FALSE(label->TabStop());
    EXPECT_TRUE(edit->TabStop());
}

}  // namespace
