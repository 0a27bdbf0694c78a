// The main window's commands from the keyboard under Wine: the real form
// from its description, keys posted to the focused window and taken through
// the application's message loop, compared with what a click on the button
// gives. Call runs with the stand-in call service, Print against a private
// print server, each in a child process of its own.
#include "Unit1.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "TestInput.h"
#include "directory/Directory.h"
#include "keyboard/RussianKeys.h"
#include "vcl/FontSubst.h"
#include "vcl/Memo.h"
#include "vcl/Win1251.h"
#include "vcl/testdata/actions/Spooler.h"
#include "vcl/testdata/actions/TestCases.h"
#include "vcl/testdata/actions/TestProcess.h"

namespace {

std::string cp(const wchar_t* text) { return WideToWin1251(text); }

// The lines of testdata/tel.txt that the cases use.
const std::string L1 = cp(L"23-45-67 К ЛЕНИНА 5-12 ИВАНОВ И.И.");
const std::string L2 = cp(L"34-56-78 О ШКОЛА 5 СОВЕТСКАЯ 10");
const std::string L3 = cp(L"45-00-01 К МИРА 2-3 СИДОРОВ С.С.");
const std::string L5 = cp(L"45-11-22 О МАГАЗИН ИВАНОВ 1 МИРА 2");

using testinput::PressKey;
using testinput::Pump;

constexpr std::initializer_list<WORD> kCtrl{VK_CONTROL, VK_LCONTROL};
constexpr std::initializer_list<WORD> kLeftAlt{VK_MENU, VK_LMENU};
constexpr std::initializer_list<WORD> kRightAlt{VK_MENU, VK_RMENU};
constexpr std::initializer_list<WORD> kAltGr{VK_CONTROL, VK_LCONTROL, VK_MENU, VK_RMENU};  // as Windows reports it
constexpr std::initializer_list<WORD> kShift{VK_SHIFT, VK_LSHIFT};

std::wstring WindowText(HWND wnd) {
    wchar_t text[256] = {};
    GetWindowTextW(wnd, text, 256);
    return text;
}

// What the user sees after a command: the fields, the pane with its caret,
// the history's place, the dialog that opened (then cancelled), the boxes,
// whether the window was minimised or closed, the call requests, and where
// the focus is.
struct TOutcome {
    std::vector<std::string> fields;
    std::string pane;
    int selStart = 0, selLength = 0;
    int historyPos = 0;
    std::wstring dialog;
    std::vector<std::string> boxes;
    std::vector<std::string> chrome;  // "minimise", "terminate"
    std::vector<std::string> calls;
    HWND focus = nullptr;
    bool operator==(const TOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TOutcome& o) {
    os << "fields";
    for (const auto& f : o.fields) os << " [" << f << "]";
    os << ", pane [" << o.pane << "] caret " << o.selStart << "+" << o.selLength << ", history " << o.historyPos
       << ", dialog [" << WideToWin1251(o.dialog) << "], boxes";
    for (const auto& b : o.boxes) os << " [" << b << "]";
    os << ", chrome";
    for (const auto& c : o.chrome) os << " " << c;
    os << ", calls";
    for (const auto& c : o.calls) os << " [" << c << "]";
    return os << ", focus " << o.focus;
}

// What each case needs beside the window.
enum class TNeeds { Window, CallService, PrintServer };

// A command's key and the button whose click it must equal.
struct TKeyRow {
    const char* name;  // the case's name
    WORD vk;
    std::initializer_list<WORD> held;
    const char* button;
    TNeeds needs;
};

const TKeyRow kKeys[] = {
    {"CtrlF_Find", 'F', kCtrl, "FindBtn", TNeeds::Window},
    {"CtrlEnter_Call", VK_RETURN, kCtrl, "CallBtn", TNeeds::CallService},
    {"F2_CityCodes", VK_F2, {}, "CityCodeBtn", TNeeds::Window},
    {"F3_FidoZones", VK_F3, {}, "FIDOZonebtn", TNeeds::Window},
    {"F1_Help", VK_F1, {}, "HelpBtn", TNeeds::Window},
    {"CtrlS_SaveAs", 'S', kCtrl, "DravoltGradientButton1", TNeeds::Window},
    {"CtrlP_Print", 'P', kCtrl, "DravoltGradientButton2", TNeeds::PrintServer},
    {"AltLeft_Back", VK_LEFT, kLeftAlt, "BackBtn", TNeeds::Window},
    {"RightAltRight_Next", VK_RIGHT, kRightAlt, "NextBtn", TNeeds::Window},
    {"Esc_Minimise", VK_ESCAPE, {}, "MinimizeBtn", TNeeds::Window},
    {"AltF4_Close", VK_F4, kLeftAlt, "CloseBtn", TNeeds::Window},
};

class WindowKeys : public testing::Test {
protected:
    void SetUp() override {
        InstallSymbolFontStandIn();
        Application->SetTitle(cp(L"Кварнис"));
        Application->MessageBoxHook = [this](const std::string& text, const std::string&, UINT) {
            boxes.push_back(text);
            return IDOK;
        };
        TForm1::Seams.LoadLayout = [](LPCSTR, UINT) { return HKL(nullptr); };
        TForm1::Seams.Minimize = [this] { chrome.push_back("minimise"); };
        TForm1::Seams.Terminate = [this] { chrome.push_back("terminate"); };
        Screen->SetSizeForTest(1024, 768);
        ResetDirectory();
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        callLog = std::wstring(temp) + Win1251ToWide(testproc::UniqueName("kv-keys-tapi")) + L".log";
        SetEnvironmentVariableW(L"KV_TAPI_LOG", callLog.c_str());
        SetEnvironmentVariableW(L"KV_TAPI_RESULT", nullptr);
        form = new TForm1(Application);
        form->DoCreate();
        form->ShowForm();
        SetForegroundWindow(form->Handle());
        Pump(20);
        ASSERT_TRUE(boxes.empty()) << boxes.front();
        // Every field's characters, as its key-press handler gets them.
        for (TEdit* e : {form->Edit1, form->Edit2, form->Edit3, form->Edit4}) {
            TKeyPressEvent handler = e->OnKeyPress;
            e->OnKeyPress = [this, handler](TObject* sender, char& key) {
                typed.push_back(key);
                handler(sender, key);
            };
        }
    }

    void TearDown() override {
        delete form;
        form = nullptr;
        Pump();
        DeleteFileW(callLog.c_str());
        Application->MessageBoxHook = nullptr;
        TForm1::Seams = TForm1::TSeams{};
    }

    // The same state before every try: three queries in the history with
    // the cursor on the middle one, fields that a key press in them would
    // empty, hits in the pane with the caret on the second, the focus in
    // `place`.
    void Prepare(TWinControl* place) {
        form->History = THistory{};
        for (const char* phone : {"23", "34", "45"}) form->History.Push({phone, "", "", ""});
        form->HistoryPos = 9;
        form->Edit1->SetText("34");
        form->Edit2->SetText(cp(L"ИВАНОВ"));
        form->Edit3->SetText("");
        form->Edit4->SetText(cp(L"ШКОЛА"));
        form->Memo1->Lines->SetText(L1 + "\r\n" + L3 + "\r\n" + L5 + "\r\n");
        const int inSecond = int(form->Memo1->Model().LineStart(1)) + 3;
        form->Memo1->SetSel(inSecond, inSecond);
        place->SetFocus();
        Pump();
        DeleteFileW(callLog.c_str());
        boxes.clear();
        chrome.clear();
        typed.clear();
    }

    // Runs `action`, cancelling the dialog it opens, and tells what it left.
    TOutcome Run(const std::function<void()>& action) {
        std::wstring dialog;
        {
            testcase::TDialogDriver driver(GetCurrentThreadId(), [&dialog](HWND dlg) {
                Sleep(100);
                dialog = WindowText(dlg);
                PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
            });
            action();
            Pump();
            driver.Finish();
        }
        Pump();
        TOutcome o;
        o.fields = {form->Edit1->Text(), form->Edit2->Text(), form->Edit3->Text(), form->Edit4->Text()};
        o.pane = form->Memo1->Text();
        o.selStart = form->Memo1->SelStart();
        o.selLength = form->Memo1->SelLength();
        o.historyPos = form->HistoryPos;
        o.dialog = dialog;
        o.boxes = boxes;
        o.chrome = chrome;
        o.calls = testinput::CallRequests(testproc::ReadFile(callLog));
        o.focus = GetFocus();
        return o;
    }

    std::vector<TWinControl*> Places() const { return {form->Edit1, form->Edit2, form->Edit3, form->Edit4, form->Memo1}; }

    TForm1* form = nullptr;
    std::vector<std::string> boxes, chrome;
    std::string typed;
    std::wstring callLog;
};

// From each field and from the pane, the key gives what the click gives, and
// its character reaches no field.
class KeyDoesWhatTheClickDoes : public WindowKeys {
public:
    explicit KeyDoesWhatTheClickDoes(const TKeyRow& row) : row_(row) {}

    void TestBody() override {
        // Both layouts alike: under Wine the fields give the Russian layout's letters.
        EXPECT_TRUE(russian_keys::Emulating());
        auto* button = dynamic_cast<TControl*>(form->FindComponent(row_.button));
        ASSERT_NE(button, nullptr);
        for (TWinControl* place : Places()) {
            SCOPED_TRACE("from " + place->Name());
            Prepare(place);
            const TOutcome untouched = Run([] {});
            Prepare(place);
            const TOutcome clicked = Run([&] { testinput::Click(form, button); });
            ASSERT_NE(clicked, untouched) << "the click did nothing";
            Prepare(place);
            const TOutcome keyed = Run([&] { PressKey(row_.vk, row_.held); });
            EXPECT_EQ(keyed, clicked);
            EXPECT_EQ(typed, "") << "the key typed a character";
        }
    }

private:
    TKeyRow row_;
};

// A key held down runs its command once; AltGr is not Alt; Alt+Shift with
// the key is no command.
TEST_F(WindowKeys, AHeldKeyRunsOnceAndOnlyAltWithNeitherCtrlNorShiftIsAlt) {
    struct Case {
        const char* what;
        std::initializer_list<WORD> held;
        int repeats;
        int historyPos;
    };
    const Case cases[] = {
        {"Left Alt", kLeftAlt, 0, 8},
        {"Right Alt", kRightAlt, 0, 8},
        {"Left Alt held down", kLeftAlt, 5, 8},
        {"AltGr", kAltGr, 0, 9},
        {"Alt+Shift", {VK_MENU, VK_LMENU, VK_SHIFT, VK_LSHIFT}, 0, 9},
        {"Ctrl", kCtrl, 0, 9},
    };
    for (TWinControl* place : Places())
        for (const Case& c : cases) {
            SCOPED_TRACE(place->Name() + ", " + c.what);
            Prepare(place);
            const TOutcome o = Run([&] { PressKey(VK_LEFT, c.held, c.repeats); });
            EXPECT_EQ(o.historyPos, c.historyPos);
            EXPECT_EQ(o.focus, place->Handle());
        }
    // The function keys likewise: F1 held down shows the help once, and a
    // repeat that comes after the pane changed does not show it again.
    Prepare(form->Edit2);
    PressKey(VK_F1, {}, 3);
    EXPECT_EQ(testinput::PaneLines(form->Memo1), (std::vector<std::string>{"HELP FIXTURE", "second line"}));
    EXPECT_TRUE(boxes.empty());
}

// While a dialog or a message box of the program is up, the keys the user
// presses there run no command of the window.
TEST_F(WindowKeys, NoCommandKeyActsWhileADialogOrAMessageBoxIsUp) {
    struct Case {
        const char* what;
        TControl* opener;  // clicked, so that no modifier is held while it is up
        const wchar_t* title;
    };
    const Case cases[] = {
        {"the save dialog", form->DravoltGradientButton1, L"Сохранение результатов поиска в файл..."},
        // Wine's own call service refuses every call.
        {"the box of a refused call", form->CallBtn, L"Кварнис"},
    };
    Application->MessageBoxHook = nullptr;  // the real box
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare(form->Edit2);
        const std::string pane = form->Memo1->Text();
        std::wstring title;
        {
            // F1, F3 and then Esc, which ends the dialog, in its focused control.
            testcase::TDialogDriver driver(GetCurrentThreadId(), [&title](HWND dlg) {
                Sleep(100);
                title = WindowText(dlg);
                GUITHREADINFO info{};
                info.cbSize = sizeof info;
                GetGUIThreadInfo(GetWindowThreadProcessId(dlg, nullptr), &info);
                HWND target = info.hwndFocus ? info.hwndFocus : dlg;
                for (WORD vk : {VK_F1, VK_F3, VK_ESCAPE}) {
                    const LPARAM data = 1 | (LPARAM(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16);
                    PostMessageW(target, WM_KEYDOWN, vk, data);
                    PostMessageW(target, WM_KEYUP, vk, data | (LPARAM(3) << 30));
                    Sleep(100);
                }
                Sleep(300);
                if (IsWindow(dlg)) PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
            });
            testinput::Click(form, c.opener);
            driver.Finish();
        }
        Pump();
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(form->Memo1->Text(), pane);
        EXPECT_TRUE(chrome.empty()) << "minimised";
        EXPECT_EQ(GetFocus(), form->Edit2->Handle());
    }
}

// Left Alt+Shift as the keyboard gives it: Alt goes down, then Shift.
void LeftAltShift() {
    BYTE keys[256];
    GetKeyboardState(keys);
    const LPARAM alt = LPARAM(1) << 29;
    HWND focus = GetFocus();
    keys[VK_MENU] = keys[VK_LMENU] = 0x80;
    SetKeyboardState(keys);
    PostMessageW(focus, WM_SYSKEYDOWN, VK_MENU, 1 | (LPARAM(0x38) << 16) | alt);
    Pump();
    keys[VK_SHIFT] = keys[VK_LSHIFT] = 0x80;
    SetKeyboardState(keys);
    PostMessageW(focus, WM_SYSKEYDOWN, VK_SHIFT, 1 | (LPARAM(0x2A) << 16) | alt);
    PostMessageW(focus, WM_SYSKEYUP, VK_SHIFT, 1 | (LPARAM(0x2A) << 16) | alt | (LPARAM(3) << 30));
    Pump();
    keys[VK_SHIFT] = keys[VK_LSHIFT] = keys[VK_MENU] = keys[VK_LMENU] = 0;
    SetKeyboardState(keys);
    PostMessageW(focus, WM_KEYUP, VK_MENU, 1 | (LPARAM(0x38) << 16) | (LPARAM(3) << 30));
    Pump();
}

// A key of a case: one with the keys held, or Left Alt+Shift (vk 0).
struct TPress {
    WORD vk;
    std::initializer_list<WORD> held;
};
void PressAll(const std::vector<TPress>& keys) {
    for (const TPress& k : keys) {
        if (k.vk) PressKey(k.vk, k.held);
        else LeftAltShift();
    }
}

// The keys the fields use keep their meaning: each case starts in the name
// field holding "1234" with the caret after "12", presses its keys and
// leaves the text, the selection and the focus it says.
TEST_F(WindowKeys, TheKeysOfTheFieldsKeepTheirMeaning) {
    struct Case {
        const char* what;
        std::vector<TPress> keys;
        std::string text;
        int selStart, selLength;
        const char* focus;
    };
    const std::string ef = cp(L"Ф");  // the key A in the Russian layout
    const TPress altShift{0, {}};
    const Case cases[] = {
        {"a digit", {{'5', {}}}, "12534", 3, 0, "Edit2"},
        {"a letter, the Russian one", {{'A', {}}}, "12" + ef + "34", 3, 0, "Edit2"},
        {"a letter after Left Alt+Shift, and after it again", {altShift, {'A', {}}, altShift, {'A', {}}},
         "12A" + ef + "34", 4, 0, "Edit2"},
        {"Shift with a digit", {{'5', kShift}}, "12%34", 3, 0, "Edit2"},
        {"Backspace", {{VK_BACK, {}}}, "134", 1, 0, "Edit2"},
        {"Delete", {{VK_DELETE, {}}}, "124", 2, 0, "Edit2"},
        {"Left", {{VK_LEFT, {}}}, "1234", 1, 0, "Edit2"},
        {"Right", {{VK_RIGHT, {}}}, "1234", 3, 0, "Edit2"},
        {"Home", {{VK_HOME, {}}}, "1234", 0, 0, "Edit2"},
        {"End", {{VK_END, {}}}, "1234", 4, 0, "Edit2"},
        {"Up", {{VK_UP, {}}}, "1234", 1, 0, "Edit2"},
        {"Down", {{VK_DOWN, {}}}, "1234", 3, 0, "Edit2"},
        {"Shift+Right", {{VK_RIGHT, kShift}}, "1234", 2, 1, "Edit2"},
        // What the field itself makes of Ctrl+A is the platform's (Wine's
        // fields select nothing); it stays the field's.
        {"Ctrl+A", {{'A', kCtrl}}, "1234", -1, 0, "Edit2"},
        {"Shift+Home from the end, Ctrl+X, Ctrl+V twice",
         {{VK_END, {}}, {VK_HOME, kShift}, {'X', kCtrl}, {'V', kCtrl}, {'V', kCtrl}}, "12341234", 8, 0, "Edit2"},
        {"Shift+End from the start, Ctrl+C, End, Ctrl+V",
         {{VK_HOME, {}}, {VK_END, kShift}, {'C', kCtrl}, {VK_END, {}}, {'V', kCtrl}}, "12341234", 8, 0, "Edit2"},
        {"Shift+End from the start, Ctrl+Insert, End, Shift+Insert",
         {{VK_HOME, {}}, {VK_END, kShift}, {VK_INSERT, kCtrl}, {VK_END, {}}, {VK_INSERT, kShift}}, "12341234", 8, 0,
         "Edit2"},
        {"Shift+End from the start, Shift+Delete, Shift+Insert twice",
         {{VK_HOME, {}}, {VK_END, kShift}, {VK_DELETE, kShift}, {VK_INSERT, kShift}, {VK_INSERT, kShift}}, "12341234",
         8, 0, "Edit2"},
        // Wine's undo selects what it put back.
        {"Backspace, Ctrl+Z", {{VK_BACK, {}}, {'Z', kCtrl}}, "1234", 1, 1, "Edit2"},
        {"Tab", {{VK_TAB, {}}}, "1234", 2, 0, "Edit3"},
        {"Shift+Tab", {{VK_TAB, kShift}}, "1234", 2, 0, "Edit1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare(form->Edit2);
        form->Edit2->SetText("1234");
        form->Edit2->SetSelStart(2);
        const std::string pane = form->Memo1->Text();
        const TOutcome o = Run([&] { PressAll(c.keys); });
        EXPECT_EQ(form->Edit2->Text(), c.text);
        if (c.selStart >= 0) {
            DWORD from = 0, to = 0;
            SendMessageW(form->Edit2->Handle(), EM_GETSEL, WPARAM(&from), LPARAM(&to));
            EXPECT_EQ(int(from), c.selStart);
            EXPECT_EQ(int(to - from), c.selLength);
        }
        EXPECT_EQ(o.focus, dynamic_cast<TWinControl*>(form->FindComponent(c.focus))->Handle());
        // No command ran.
        EXPECT_EQ(o.pane, pane);
        EXPECT_EQ(o.historyPos, 9);
        EXPECT_EQ(o.dialog, L"");
        EXPECT_TRUE(o.chrome.empty());
        EXPECT_TRUE(o.boxes.empty());
    }
    // Enter searches (and goes on to the field, which changes nothing there).
    Prepare(form->Edit1);
    form->Edit1->SetText("45");
    form->Edit2->SetText("");
    form->Edit4->SetText("");
    PressKey(VK_RETURN);
    EXPECT_EQ(testinput::PaneLines(form->Memo1), (std::vector<std::string>{L1, L3, L5}));
    EXPECT_EQ(form->History[10], (THistoryRec{"45", "", "", ""}));
}

// The pane's keys likewise: it holds three hits with the caret inside the
// second (line 1, column 3); each case leaves the caret at the display line
// and column it says, or the whole text selected.
TEST_F(WindowKeys, TheKeysOfThePaneKeepTheirMeaning) {
    struct Case {
        const char* what;
        std::vector<TPress> keys;
        int line, column;  // -1: everything selected
    };
    const Case cases[] = {
        {"Down", {{VK_DOWN, {}}}, 2, 3},
        {"Up", {{VK_UP, {}}}, 0, 3},
        {"Home", {{VK_HOME, {}}}, 1, 0},
        {"End", {{VK_END, {}}}, 1, int(L3.size())},
        {"Ctrl+Home", {{VK_HOME, kCtrl}}, 0, 0},
        {"Ctrl+End", {{VK_END, kCtrl}}, 3, 0},
        {"Page Down", {{VK_NEXT, {}}}, 3, 0},
        {"Page Down, Page Up", {{VK_NEXT, {}}, {VK_PRIOR, {}}}, 0, 3},
        {"Right", {{VK_RIGHT, {}}}, 1, 4},
        {"Left", {{VK_LEFT, {}}}, 1, 2},
        {"Ctrl+A", {{'A', kCtrl}}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare(form->Memo1);
        const TOutcome o = Run([&] { PressAll(c.keys); });
        const TMemoModel& pane = form->Memo1->Model();
        if (c.line < 0) {
            EXPECT_EQ(form->Memo1->SelStart(), 0);
            EXPECT_EQ(form->Memo1->SelLength(), int(form->Memo1->Text().size()));
        } else {
            EXPECT_EQ(form->Memo1->SelStart(), int(pane.LineStart(c.line)) + c.column);
            EXPECT_EQ(form->Memo1->SelLength(), 0);
        }
        EXPECT_EQ(o.focus, form->Memo1->Handle());
        EXPECT_EQ(o.pane, L1 + "\r\n" + L3 + "\r\n" + L5 + "\r\n");
        EXPECT_EQ(o.historyPos, 9);
        EXPECT_EQ(o.dialog, L"");
        EXPECT_TRUE(o.chrome.empty());
    }
    // Ctrl+C and Ctrl+Insert copy the selection.
    for (WORD copy : {WORD('C'), WORD(VK_INSERT)}) {
        Prepare(form->Memo1);
        form->Memo1->SetSel(0, 8);
        PressKey(copy, kCtrl);
        form->Edit3->SetText("");
        form->Edit3->SetFocus();
        Pump();
        PressKey('V', kCtrl);
        EXPECT_EQ(form->Edit3->Text(), L1.substr(0, 8)) << (copy == 'C' ? "Ctrl+C" : "Ctrl+Insert");
    }
}

// Registered by hand: which cases a process runs depends on what its
// environment brings.
class RunsWithTheStandIn : public testing::Test {
    void TestBody() override {
        ASSERT_TRUE(testcase::StandInTapiBesideTheTest()) << testcase::kNoStandInTapi;
        EXPECT_EQ(testcase::RunWithStandInTapi("CommandKeysCall.*"), 0) << "the call key failed (its output is above)";
    }
};

class PrintsThroughAPrivateServer : public testing::Test {
    void TestBody() override {
        const std::string failed = spooler::RunWithPrintServer("CommandKeysPrint.*");
        EXPECT_TRUE(failed.empty()) << failed;
    }
};

void RegisterKeys(const char* suite, TNeeds needs) {
    for (const TKeyRow& row : kKeys)
        if (row.needs == needs)
            testing::RegisterTest(suite, row.name, nullptr, nullptr, __FILE__, __LINE__,
                                  [&row]() -> testing::Test* { return new KeyDoesWhatTheClickDoes(row); });
}

const bool kRegistered = [] {
    if (!testproc::Env("KV_CUPS_DIR").empty()) {
        RegisterKeys("CommandKeysPrint", TNeeds::PrintServer);
    } else if (!testproc::Env("KV_TAPI_CHILD").empty()) {
        RegisterKeys("CommandKeysCall", TNeeds::CallService);
    } else {
        RegisterKeys("CommandKeys", TNeeds::Window);
        testcase::Register<RunsWithTheStandIn>("WindowKeysRun", "WithTheStandInCallService");
        testcase::Register<PrintsThroughAPrivateServer>("WindowKeysRun", "ThroughAPrivatePrintServer");
    }
    return true;
}();

}  // namespace
