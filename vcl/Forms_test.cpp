// The form and the application object under Wine: error box, focus and tab
// order, activation, keyboard dispatch, the taskbar window, tool tips.
#include "vcl/Forms.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/Dialogs.h"
#include "vcl/FormReader.h"
#include "vcl/StdCtrls.h"
#include "vcl/Win1251.h"
#include "vcl/testdata/MessagePump.h"

namespace {

using testpump::PumpUntil;

using Log = std::vector<std::string>;

// One message box as the hook received it. The texts are Windows-1251 bytes, as the hook passes
// them, and flags holds buttons and icon in one number, so a test masks out the part it checks.
struct Box {
    std::string text, caption;
    UINT flags;
};

// Records message boxes for as long as it lives. The hook holds a pointer to this object, so the
// object has to stay where it was built, and the destructor takes the hook away before the pointer
// goes stale. It sets the hook to nullptr and does not bring back an earlier one, so two recorders
// must not overlap.
class RecordedBoxes {
public:
    RecordedBoxes() {
        Application->MessageBoxHook = [this](const std::string& t, const std::string& c, UINT f) {
            boxes.push_back({t, c, f});
            // Answers as if the user had pressed OK, so no modal box stands waiting for input.
            return IDOK;
        };
    }
    ~RecordedBoxes() { Application->MessageBoxHook = nullptr; }
    std::vector<Box> boxes;
};

// The limit is '.', 0x2E: a final '/' (0x2F) gets the full stop and a final '-' (0x2D) does not.
// The Cyrillic case ends in byte 0xF3, which has to count as 243; taken as a signed char it would
// be negative and sort before the full stop. An empty message has no last character and stays
// empty.
TEST(ErrorBox, AddsAFullStopOnlyWhenTheLastByteSortsAfterIt) {
    RecordedBoxes rec;
    Application->SetTitle("\xCA\xE2\xE0\xF0\xED\xE8\xF1");  // Кварнис
    struct Case { std::string message, shown; };
    const Case cases[] = {
        {"File not found", "File not found."},
        {"I/O error 5", "I/O error 5."},                              // digit
        {"\xCD\xE5 \xEC\xEE\xE3\xF3", "\xCD\xE5 \xEC\xEE\xE3\xF3."},  // Не могу: Cyrillic sorts high
        {"Done.", "Done."},
        {"\xCD\xE5 \xEC\xEE\xE3\xF3!", "\xCD\xE5 \xEC\xEE\xE3\xF3!"},  // '!' sorts before '.'
        {"(see log)", "(see log)"},                                    // ')'
        {"a, b,", "a, b,"},                                            // ','
        {"a-", "a-"},                                                  // '-' is 0x2D
        {"path/", "path/."},                                           // '/' is 0x2F
        {"", ""},
    };
    for (const Case& c : cases) {
        rec.boxes.clear();
        try {
            throw Exception(c.message);
        } catch (...) {
            // Only the sender is passed. The handler gets at the exception through the one being
            // handled, so the call has to stand inside the catch block.
            Application->HandleException(nullptr);
        }
        // An assertion that ends the test, since the lines below index the first box.
        ASSERT_EQ(rec.boxes.size(), 1u) << c.message;
        EXPECT_EQ(rec.boxes[0].text, c.shown);
        EXPECT_EQ(rec.boxes[0].caption, "\xCA\xE2\xE0\xF0\xED\xE8\xF1");
        EXPECT_EQ(rec.boxes[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
        // MB_OK is 0, so it has no bit to test for; the button part is masked out and compared as
        // a whole.
        EXPECT_EQ(rec.boxes[0].flags & MB_TYPEMASK, static_cast<UINT>(MB_OK));
    }
    // Other exception kinds are reported the same way.
    rec.boxes.clear();
    try {
        throw std::runtime_error("bad thing");
    } catch (...) {
        Application->HandleException(nullptr);
    }
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, "bad thing.");
}

TEST(ErrorBox, ShowMessageUsesTheTitleAndOneOkButton) {
    RecordedBoxes rec;
    Application->SetTitle("\xCA\xE2\xE0\xF0\xED\xE8\xF1");
    // No caption is passed, so the one recorded must come from the title set above.
    ShowMessage("\xCD\xE5 \xEC\xEE\xE3\xF3 \xF1\xE2\xFF\xE7\xE0\xF2\xFC\xF1\xFF \xF1 \xE0\xE1\xEE\xED\xE5\xED\xF2\xEE\xEC!");
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].caption, "\xCA\xE2\xE0\xF0\xED\xE8\xF1");
    EXPECT_EQ(rec.boxes[0].flags & MB_TYPEMASK, static_cast<UINT>(MB_OK));
}

TEST(ScreenObject, SizeComesFromTheDisplayUnlessATestSetsIt) {
    EXPECT_EQ(Screen->Width(), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(Screen->Height(), GetSystemMetrics(SM_CYSCREEN));
    Screen->SetSizeForTest(653, 480);
    EXPECT_EQ(Screen->Width(), 653);
    EXPECT_EQ(Screen->Height(), 480);
    // Zero for both hands the size back to the display. Screen is shared by the whole program, so
    // without this later tests would still see 653 by 480.
    Screen->SetSizeForTest(0, 0);
    EXPECT_EQ(Screen->Width(), GetSystemMetrics(SM_CXSCREEN));
}

TEST(ScreenObject, HourGlassShowsAtOnceAndDefaultGivesTheControlsBack) {
    Screen->SetCursor(crHourGlass);
    // Predefined cursors are shared, so loading one again gives the same handle and handles can be
    // compared. No messages are pumped in between: the hourglass has to be up when SetCursor
    // returns.
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
    Screen->SetCursor(crDefault);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    // This test does not place the pointer, so what lies under it is unknown; all that can be
    // checked is that the hourglass is gone.
    EXPECT_NE(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
}

// The pointer over a form that wants the cross and a label on it that wants
// the hand: after an application-wide cursor the pointer shows what the
// window under it wants, however the pointer moved meanwhile.
class ScreenCursor : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        form = new TForm(Application);
        form->SetBounds(700, 500, 300, 160);
        form->SetCursor(crCross);
        label = new TStaticText(form);
        // Turned off before the bounds are set, so that the caption set later does not change
        // them: the label has to cover exactly the form's right half, 150 to 300.
        label->SetAutoSize(false);
        label->SetBounds(150, 0, 150, 160);
        label->SetCaption("hand");
        label->SetCursor(crHandPoint);
        label->SetParent(form);
        form->ShowForm();
        Application->ProcessMessages();
    }
    static void TearDownTestSuite() {
        delete form;
        form = nullptr;
    }
    // Runs even after a failed assertion, so an application-wide cursor left up by one test does
    // not hide the controls' cursors from the next.
    void TearDown() override { Screen->SetCursor(crDefault); }
    static HCURSOR Cross() { return LoadCursorW(nullptr, IDC_CROSS); }
    static HCURSOR Hand() { return LoadCursorW(nullptr, IDC_HAND); }
    // Points at the form's left half (cross) or the label (hand), and waits
    // for the move to reach the window.
    static void PointAt(bool atLabel) {
        // The offsets are the centres of the two halves: 75 in 0 to 150, 225 in 150 to 300, and 80
        // in the height of 160. SetCursorPos takes screen coordinates; as the form has no frame,
        // its Left and Top plus the offset give them, so the label is pointed at near 925, 580
        // when the form stands at 700, 500.
        SetCursorPos(form->Left() + (atLabel ? 225 : 75), form->Top() + 80);
        const HCURSOR want = atLabel ? Hand() : Cross();
        // This works only while no application-wide cursor is up, since the window's own choice
        // would not show under one. The outcome of the wait is not reported, so a test that
        // depends on it checks the cursor itself.
        PumpUntil([&] { return GetCursor() == want; });
    }
    static inline TForm* form = nullptr;
    static inline TStaticText* label = nullptr;
};

TEST_F(ScreenCursor, DefaultGivesBackTheCursorOfTheWindowUnderThePointer) {
    // Going back to the form in the third round shows up a cursor remembered from the round
    // before.
    for (bool atLabel : {false, true, false}) {
        SCOPED_TRACE(atLabel ? "over the label" : "over the form");
        const HCURSOR want = atLabel ? Hand() : Cross();
        PointAt(atLabel);
        ASSERT_EQ(GetCursor(), want);
        Screen->SetCursor(crHourGlass);
        EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
        Screen->SetCursor(crDefault);
        // Read without pumping messages, so the cursor has to be back when SetCursor returns, not
        // at the next mouse move.
        EXPECT_EQ(GetCursor(), want);
        // Not the application-wide cursor that stood before the hourglass.
        Screen->SetCursor(crSizeAll);
        // One application-wide cursor follows another with no crDefault between them, so what was
        // remembered of the controls' choice must survive the second change.
        Screen->SetCursor(crHourGlass);
        Screen->SetCursor(crDefault);
        EXPECT_EQ(Screen->Cursor(), crDefault);
        EXPECT_EQ(GetCursor(), want);
    }
}

TEST_F(ScreenCursor, APointerMovedUnderTheHourglassShowsItsNewWindowsCursor) {
    // Moved, the move still waiting in the queue.
    PointAt(false);
    Screen->SetCursor(crHourGlass);
    SetCursorPos(form->Left() + 225, form->Top() + 80);
    Screen->SetCursor(crDefault);
    // The move is still queued when the hourglass is taken down, so the hand may appear only after
    // the messages are pumped.
    PumpUntil([] { return GetCursor() == Hand(); });
    EXPECT_EQ(GetCursor(), Hand());

    // Moved, and the move handled while the hourglass stood (a message loop
    // inside the busy work): nothing more comes to set the cursor.
    Screen->SetCursor(crHourGlass);
    // GetMessagePos gives the pointer position of the last message this thread took, so a change
    // in it shows that the move was handled. The cursor cannot serve as the sign here, because the
    // hourglass has to stay up.
    const DWORD before = GetMessagePos();
    SetCursorPos(form->Left() + 75, form->Top() + 80);
    PumpUntil([&] { return GetMessagePos() != before; });
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
    Screen->SetCursor(crDefault);
    EXPECT_EQ(GetCursor(), Cross());
}

TEST_F(ScreenCursor, ACursorSetMeanwhileByOtherCodeGivesWayToTheWindowsChoice) {
    PointAt(true);
    Screen->SetCursor(crHourGlass);
    ::SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
    // The cursor was changed by a direct system call, so Screen still holds crHourGlass as its
    // own. Going to crDefault must ask the window under the pointer rather than keep whatever
    // cursor is showing.
    Screen->SetCursor(crDefault);
    EXPECT_EQ(GetCursor(), Hand());
}

// A form shaped like the program's: labels that are no tab stops and fields
// created in the stored order with the stored tab orders.
class FocusTest : public ::testing::Test {
protected:
    // One form serves the whole suite, so the focus, the log and the activation count carry over
    // from test to test. A test that depends on the focus sets it first, and one that compares the
    // log clears it after that.
    static void SetUpTestSuite() {
        Application->SetTitle("\xCA\xE2\xE0\xF0\xED\xE8\xF1");
        form = new TForm(Application);
        form->SetCaption("\xCA\xE2\xE0\xF0\xED\xE8\xF1 2001");
        form->SetBounds(30, 30, 400, 200);
        form->OnActivate = [](TObject*) { ++activations; };
        struct Def { const char* name; bool edit; int tabOrder; };
        // Sorted by tab order, the edits run Edit2 (2), Edit3 (4), Edit4 (5), Memo1 (6), Edit1
        // (7), which differs from the order of creation. The static texts hold the numbers between
        // and around them, so a walk that fails to skip them lands on the wrong control. Memo1 is
        // a plain TEdit here.
        const Def defs[] = {{"Memo1", true, 6}, {"Edit1", true, 7}, {"StaticText1", false, 0},
                            {"StaticText2", false, 1}, {"Edit2", true, 2}, {"StaticText3", false, 3},
                            {"Edit3", true, 4}, {"Edit4", true, 5}, {"StaticText4", false, 8}};
        int y = 0;
        for (const Def& d : defs) {
            TWinControl* c = d.edit ? static_cast<TWinControl*>(new TEdit(form)) : new TStaticText(form);
            c->SetName(d.name);
            c->SetBounds(10, y, 100, 18);
            y += 20;
            c->SetParent(form);
            // Memo1 is given 6 while it is still the form's only child, and the tab tests need the
            // final order to follow these numbers once all nine controls are there.
            c->SetTabOrder(d.tabOrder);
            c->OnEnter = [c](TObject*) { log.push_back("enter " + c->Name()); };
            c->OnExit = [c](TObject*) { log.push_back("exit " + c->Name()); };
        }
        form->ShowForm();
        // Lets the first activation and its focus change finish before a test looks at them.
        Application->ProcessMessages();
    }
    static void TearDownTestSuite() {
        delete form;
        form = nullptr;
    }
    // The cast is unchecked, so the name must be that of a windowed control on the form.
    static TWinControl* Get(const char* name) { return static_cast<TWinControl*>(form->FindComponent(name)); }
    static std::string Focused() {
        TWinControl* c = TWinControl::FindControl(GetFocus());
        return c ? c->Name() : "(none)";
    }
    // Sent messages do not change the thread's key state, so Shift is put into it by hand (0x80
    // means down) for code that asks whether it is held. The old value goes back afterwards, or
    // later keys would seem shifted.
    static void PressTab(bool shift) {
        BYTE keys[256];
        GetKeyboardState(keys);
        BYTE saved = keys[VK_SHIFT];
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(keys);
        SendMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 0);
        // The focus is asked for again, because the key-down may have moved it: after a Tab from
        // Edit2 the character arrives at Edit3, as it would from a real keyboard.
        SendMessageW(GetFocus(), WM_CHAR, L'\t', 0);
        keys[VK_SHIFT] = saved;
        SetKeyboardState(keys);
    }
    static inline TForm* form = nullptr;
    static inline int activations = 0;
    static inline Log log;
};

// Has to run before the tests that clear the log, since it looks at the very first entry.
// StaticText1 and StaticText2 come earlier in the tab order but are no tab stops, so Edit2 gets
// the focus.
TEST_F(FocusTest, FirstActivationFocusesTheFirstTabStopAndFiresOnActivateOnce) {
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(Focused(), "Edit2");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "enter Edit2");
    EXPECT_EQ(form->ActiveControl(), Get("Edit2"));
}

TEST_F(FocusTest, TabCyclesTheTabStopsInTabOrderAndShiftTabGoesBack) {
    Get("Edit2")->SetFocus();
    // There are five tab stops and six steps, so the walk wraps from Edit1 (7) to Edit2 (2) and
    // goes one further. It ends on Edit3, where the backward walk starts and wraps the other way,
    // from Edit2 to Edit1.
    const std::vector<std::string> forward = {"Edit3", "Edit4", "Memo1", "Edit1", "Edit2", "Edit3"};
    for (const std::string& expected : forward) {
        PressTab(false);
        EXPECT_EQ(Focused(), expected);
    }
    const std::vector<std::string> backward = {"Edit2", "Edit1", "Memo1"};
    for (const std::string& expected : backward) {
        PressTab(true);
        EXPECT_EQ(Focused(), expected);
    }
    EXPECT_EQ(Get("Edit3")->Text(), "");  // the Tab character went nowhere
}

TEST_F(FocusTest, MovingTheFocusFiresExitOfTheOldThenEnterOfTheNew) {
    Get("Edit2")->SetFocus();
    log.clear();
    Get("Edit3")->SetFocus();
    PressTab(false);
    EXPECT_EQ(log, (Log{"exit Edit2", "enter Edit3", "exit Edit3", "enter Edit4"}));
    log.clear();
    Get("Edit4")->SetFocus();  // already there
    EXPECT_EQ(log, Log{});
}

TEST_F(FocusTest, FocusLeavingTheFormAndComingBackFiresNothing) {
    Get("Edit3")->SetFocus();
    log.clear();
    SetFocus(nullptr);  // as when another program takes the keyboard
    // The form's own window gets the focus and must pass it on to the control that had it last.
    // Edit3 is still the one OnEnter last fired for, so no events follow, and as no other form had
    // the focus in between, OnActivate stays quiet too.
    SetFocus(form->Handle());
    EXPECT_EQ(Focused(), "Edit3");
    EXPECT_EQ(log, Log{});
    EXPECT_EQ(activations, 1);
}

// A command key pressed in a field clicks its control and types nothing; a
// disabled control's key is taken but does nothing; once the control is
// gone its key is an ordinary key again.
TEST_F(FocusTest, ACommandKeyClicksItsControlAndTypesNothingTillTheControlIsGone) {
    // A graphic control has no window and cannot take the focus, so a key can reach it only
    // through the form's command keys.
    struct TButton : TGraphicControl {
        explicit TButton(TComponent* owner) : TGraphicControl(owner) { OnClick = [this](TObject*) { ++clicks; }; }
        int clicks = 0;
    };
    auto* button = new TButton(form);
    button->SetParent(form);
    form->SetCommandKeys({{scCtrl | 'S', button}});
    auto* edit = static_cast<TEdit*>(Get("Edit3"));
    edit->SetFocus();
    std::vector<int> typed;
    edit->OnKeyPress = [&](TObject*, char& key) { typed.push_back(static_cast<unsigned char>(key)); };
    // The key is posted, not sent: command keys are picked out in the message loop before
    // translation, and a sent message would go straight to the window procedure. The last
    // argument, 1, means one press with the key up before, so it does not count as a repeat. Ctrl
    // stays down in the key state until the messages are processed, since both the command check
    // and the translation into a character depend on it.
    auto ctrlS = [&] {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_CONTROL] = 0x80;
        SetKeyboardState(keys);
        PostMessageW(edit->Handle(), WM_KEYDOWN, 'S', 1);
        Application->ProcessMessages();
        keys[VK_CONTROL] = 0;
        SetKeyboardState(keys);
    };
    ctrlS();
    EXPECT_EQ(button->clicks, 1);
    EXPECT_EQ(typed, std::vector<int>{});
    button->SetEnabled(false);
    ctrlS();
    EXPECT_EQ(button->clicks, 1);
    EXPECT_EQ(typed, std::vector<int>{});
    // Disabling the control does not take its key away; the form still reports it.
    EXPECT_EQ(form->CommandKeyOf(*button), TShortCut(scCtrl | 'S'));
    // The key list is not set again after this, so the form itself has to drop the entry of the
    // deleted control.
    delete button;
    ctrlS();
    // Ctrl keeps the low five bits of the letter: 'S' is 0x53, which gives 0x13. That the
    // character arrives shows that the key went through translation again.
    EXPECT_EQ(typed, std::vector<int>{0x13});  // Ctrl+S's character
    // The handler refers to a local of this test while the edit lives on for the suite, so it must
    // be removed before the test ends.
    edit->OnKeyPress = nullptr;
    EXPECT_EQ(Focused(), "Edit3");
}

TEST_F(FocusTest, EnterInAnEditReachesOnKeyPressAsCarriageReturn) {
    auto* edit = static_cast<TEdit*>(Get("Edit2"));
    std::vector<int> keys;
    edit->OnKeyPress = [&](TObject* sender, char& key) {
        EXPECT_EQ(sender, edit);
        keys.push_back(static_cast<unsigned char>(key));
    };
    edit->SetText("ABC");
    SendMessageW(edit->Handle(), WM_CHAR, VK_RETURN, 0);
    edit->OnKeyPress = nullptr;
    EXPECT_EQ(keys, std::vector<int>{13});
    // The handler leaves the key as it is, and the edit still must not put a carriage return into
    // its text.
    EXPECT_EQ(edit->Text(), "ABC");
}

TEST_F(FocusTest, ApplicationWindowCarriesTheTitleAndOwnsTheForm) {
    HWND app = Application->Handle();
    // An owned window gets no taskbar button by default, so the entry is left to the application's
    // window.
    EXPECT_EQ(GetWindow(form->Handle(), GW_OWNER), app);
    wchar_t text[64] = {};
    GetWindowTextW(app, text, 64);
    EXPECT_EQ(WideToWin1251(text), "\xCA\xE2\xE0\xF0\xED\xE8\xF1");
    GetWindowTextW(form->Handle(), text, 64);
    EXPECT_EQ(WideToWin1251(text), "\xCA\xE2\xE0\xF0\xED\xE8\xF1 2001");
    // Borderless: the client area is the outer size.
    RECT wr, cr;
    GetWindowRect(form->Handle(), &wr);
    GetClientRect(form->Handle(), &cr);
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
    EXPECT_EQ(wr.right - wr.left, cr.right);
    EXPECT_EQ(wr.bottom - wr.top, cr.bottom);
    EXPECT_EQ(GetWindowLongW(form->Handle(), GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0);
}

TEST_F(FocusTest, ControlsWithAHintGetAToolTip) {
    form->SetShowHint(true);
    Get("Edit1")->SetHint("\xD2\xE5\xEB\xE5\xF4\xEE\xED");  // Телефон
    Get("Edit1")->SetShowHint(true);
    Get("StaticText4")->SetHint("x|long text");
    Get("StaticText4")->SetShowHint(true);
    Get("Edit3")->SetHint("not shown");
    Get("Edit3")->SetShowHint(false);
    // Called directly, so the test needs neither a paint nor a mouse move to have the tools set
    // up.
    form->UpdateHintTools();
    ASSERT_NE(form->ToolTipHandle(), nullptr);
    // Edit1 and StaticText4 make two; Edit3 has a hint text but its showing is off, so it must not
    // be counted.
    EXPECT_EQ(SendMessageW(form->ToolTipHandle(), TTM_GETTOOLCOUNT, 0, 0), 2);
    wchar_t text[80] = {};
    TTTOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    ti.hwnd = form->Handle();
    // With this flag a tool is identified by its window handle in uId together with the form's
    // handle in hwnd; both must match those it was added with, or no text is found. The 80 passed
    // below is the buffer's size in characters.
    ti.uFlags = TTF_IDISHWND;
    ti.uId = reinterpret_cast<UINT_PTR>(Get("Edit1")->Handle());
    ti.lpszText = text;
    SendMessageW(form->ToolTipHandle(), TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(WideToWin1251(text), "\xD2\xE5\xEB\xE5\xF4\xEE\xED");
    // Turning hints off on the form outweighs the controls' own settings: the count falls from 2
    // to 0 though two controls still have theirs on.
    form->SetShowHint(false);
    form->UpdateHintTools();
    EXPECT_EQ(SendMessageW(form->ToolTipHandle(), TTM_GETTOOLCOUNT, 0, 0), 0);
}

TEST(ShortCuts, ReadAsTheirKeysAreWritten) {
    struct Case { TShortCut key; const char* text; };
    const Case cases[] = {
        {scCtrl | 'S', "Ctrl+S"},      {VK_F1, "F1"},           {VK_F12, "F12"},
        {scAlt | VK_LEFT, "Alt+Left"}, {scAlt | VK_RIGHT, "Alt+Right"}, {scAlt | VK_F4, "Alt+F4"},
        {scCtrl | VK_RETURN, "Ctrl+Enter"}, {VK_ESCAPE, "Esc"},  {scShift | VK_INSERT, "Shift+Ins"},
        {scCtrl | scAlt | scShift | '7', "Ctrl+Alt+Shift+7"}, {VK_NEXT, "PgDn"},
        {0, ""},                       {scCtrl | VK_SHIFT, ""},  // no key of its own
    };
    // The key is printed in hex on failure, which keeps the parts readable: Ctrl+S is 0x4053,
    // modifier above and virtual key in the low byte.
    for (const Case& c : cases) EXPECT_EQ(ShortCutToText(c.key), c.text) << std::hex << c.key;
    EXPECT_EQ(ShortCut('S', TShiftState{ssCtrl}), TShortCut(scCtrl | 'S'));
    // The modifiers are separate bits, so they add up in whatever order they are given: 0x8000,
    // 0x2000 and 0x25 make 0xA025.
    EXPECT_EQ(ShortCut(VK_LEFT, TShiftState{ssAlt, ssShift}), TShortCut(scAlt | scShift | VK_LEFT));
}

TEST(Hints, ToolTipWaitsForTheFirstPaint) {
    auto* form = new TForm(Application);
    form->SetBounds(40, 40, 200, 100);
    auto* edit = new TEdit(form);
    edit->SetBounds(10, 10, 100, 18);
    edit->SetParent(form);
    edit->SetHint("x");
    edit->SetShowHint(true);
    form->SetShowHint(true);
    // Makes the windows without showing them, so there are handles to send mouse moves to while
    // nothing has been painted.
    form->HandleNeeded();
    // A mouse move before the form has painted leaves the tool tip unmade.
    SendMessageW(form->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    // The move is tried on the form and on the edit, because both lead to the same check for a
    // first paint.
    SendMessageW(edit->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(form->ToolTipHandle(), nullptr);
    form->ShowForm();
    // Has a pending paint done at once, so the next mouse move surely comes after it.
    UpdateWindow(form->Handle());
    SendMessageW(edit->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    ASSERT_NE(form->ToolTipHandle(), nullptr);
    EXPECT_EQ(SendMessageW(form->ToolTipHandle(), TTM_GETTOOLCOUNT, 0, 0), 1);
    delete form;
}

TEST(Activation, AnotherFormInBetweenMakesItFireAgain) {
    int first = 0, second = 0;
    TForm a(nullptr), b(nullptr);
    a.SetBounds(10, 10, 100, 100);
    b.SetBounds(200, 10, 100, 100);
    a.OnActivate = [&](TObject*) { ++first; };
    b.OnActivate = [&](TObject*) { ++second; };
    // The window manager may hand the activation back and forth while a
    // window is being shown; each step waits until it has settled.
    auto settle = [&](TForm& active) {
        PumpUntil([&] { return GetActiveWindow() == active.Handle(); });
        PumpUntil([] { return false; }, 200);
        ASSERT_EQ(GetActiveWindow(), active.Handle());
    };
    a.ShowForm();
    settle(a);
    EXPECT_GE(first, 1);
    b.ShowForm();
    settle(b);
    EXPECT_GE(second, 1);
    // The activation may have bounced while the windows were shown, so exact counts cannot be
    // relied on; the test compares with the count taken just before the switch back.
    const int before = first;
    SetActiveWindow(a.Handle());
    settle(a);
    EXPECT_GT(first, before);
}

}  // namespace

namespace {

// A form class binding its fields and handlers from one table, as the
// program's main window does.
class TBoundForm : public TForm {
public:
    // The reader ties events to handlers by name, so the handlers have to be on offer before it
    // runs, while the component fields can be filled only once it has created the components. An
    // exception from any step leaves the constructor, and no form comes into being.
    TBoundForm(std::string_view description, const TFormBindings<TBoundForm>& bindings) : TForm(nullptr) {
        bindings.OfferHandlers(*this);
        ReadFormDescription(this, "TBoundForm", description);
        bindings.BindComponents(*this);
    }
    TEdit* Edit1 = nullptr;
    TStaticText* Label1 = nullptr;
    std::vector<std::string> log;
    void LabelClick(TObject*) { log.push_back("click"); }
    void EditKeyPress(TObject*, char& key) {
        log.push_back(std::string("key ") + key);
        // The key is passed by reference, so the zero must get back to the caller through the
        // wrapper that FormHandler builds.
        key = 0;
    }
};

const TClassRegistration kBoundFormClass{"TBoundForm", "TForm", nullptr, nullptr};

const TFormBindings<TBoundForm> kBoundFormBindings{
    FormComponent("Edit1", &TBoundForm::Edit1),
    FormComponent("Label1", &TBoundForm::Label1),
    FormHandler("LabelClick", &TBoundForm::LabelClick),
    FormHandler("EditKeyPress", &TBoundForm::EditKeyPress),
};

// Builds a small form description. An empty handler name leaves the whole event line out, so with
// an empty keyPress Edit1 has just its object and end lines, and nothing uses EditKeyPress.
std::string BoundFormText(const std::string& editClass, const std::string& labelClick, const std::string& keyPress) {
    std::string text = "object BoundForm: TBoundForm\n"
                       "  object Edit1: " + editClass + "\n";
    if (!keyPress.empty()) text += "    OnKeyPress = " + keyPress + "\n";
    text += "  end\n"
            "  object Label1: TStaticText\n";
    if (!labelClick.empty()) text += "    OnClick = " + labelClick + "\n";
    return text + "  end\nend\n";
}

TEST(FormBindings, FieldsAndHandlersComeFromTheTableByName) {
    TBoundForm form(BoundFormText("TEdit", "LabelClick", "EditKeyPress"), kBoundFormBindings);
    ASSERT_NE(form.Edit1, nullptr);
    ASSERT_NE(form.Label1, nullptr);
    EXPECT_EQ(form.Edit1->Name(), "Edit1");
    EXPECT_EQ(form.Label1->Name(), "Label1");
    ASSERT_TRUE(form.Label1->OnClick);
    form.Label1->OnClick(form.Label1);
    char key = 'a';
    ASSERT_TRUE(form.Edit1->OnKeyPress);
    form.Edit1->OnKeyPress(form.Edit1, key);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(form.log, (std::vector<std::string>{"click", "key a"}));
}

TEST(FormBindings, AMissingComponentOrHandlerIsReportedByName) {
    struct Case {
        std::string text, named;
    };
    // The first case lacks a key handler too, yet Edit1 is named: components are bound before
    // handlers are checked, and its static text fails the cast to TEdit. In the second both
    // components bind and LabelClick is in use, which leaves EditKeyPress. The third already fails
    // while the description is read.
    const Case cases[] = {
        {BoundFormText("TStaticText", "LabelClick", ""), "Edit1"},  // of another class
        {BoundFormText("TEdit", "LabelClick", ""), "EditKeyPress"},  // the table's, bound nowhere
        {BoundFormText("TEdit", "LabelClik", "EditKeyPress"), "LabelClik"},  // the description's, not in the table
        {"object BoundForm: TBoundForm\n  object Label1: TStaticText\n    OnClick = LabelClick\n  end\nend\n",
         "Edit1"},
    };
    for (const Case& c : cases) {
        try {
            TBoundForm form(c.text, kBoundFormBindings);
            // Reached only when the constructor returns, that is, when the faulty description was
            // accepted.
            ADD_FAILURE() << "no error for " << c.named;
        } catch (const EFormError& e) {
            EXPECT_NE(e.Message().find(c.named), std::string::npos) << e.Message();
        }
    }
}

}  // namespace
