// The main window under Wine: the real form created from the description
// compiled into this test, real windows, real keyboard and mouse messages.
#include "Unit1.h"

#include <windows.h>
#include <commctrl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "TestInput.h"
#include "directory/Directory.h"
#include "directory/FaultySource_test.h"
#include "vcl/FontSubst.h"
#include "vcl/FormReader.h"
#include "vcl/Memo.h"
#include "vcl/Win1251.h"
#include "vcl/testdata/actions/TestProcess.h"

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// Windows-1251 bytes of a text written here in UTF-16.
std::string cp(const wchar_t* text) { return WideToWin1251(text); }

const std::string kTitle = cp(L"Кварнис");

// The lines of testdata/tel.txt (the fourth line of the file is too short to
// be an entry).
const std::string L1 = cp(L"23-45-67 К ЛЕНИНА 5-12 ИВАНОВ И.И.");
const std::string L2 = cp(L"34-56-78 О ШКОЛА 5 СОВЕТСКАЯ 10");
const std::string L3 = cp(L"45-00-01 К МИРА 2-3 СИДОРОВ С.С.");
const std::string L5 = cp(L"45-11-22 О МАГАЗИН ИВАНОВ 1 МИРА 2");

struct TBox {
    std::string text, caption;
    UINT flags;
    bool windowVisible;  // whether the main window was on screen already
};

// The test starts in its run folder (testdata and the reference texts),
// before any test moves to its own folder.
const fs::path kSourceDir = fs::current_path();
fs::path SourceDir() { return kSourceDir; }

using testinput::Pump;

// Keyboard input as the keyboard driver delivers it to this thread: key
// messages posted to the focused window and taken through the message loop
// (which translates them into characters). Posted rather than injected, so
// that windows of other test processes on the same display cannot take them.
LPARAM KeyData(WORD vk, bool up) {
    UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    return 1 | (LPARAM(scan) << 16) | (up ? (LPARAM(3) << 30) : 0);
}

void Press(WORD vk) {
    HWND focus = GetFocus();
    PostMessageW(focus, WM_KEYDOWN, vk, KeyData(vk, false));
    PostMessageW(focus, WM_KEYUP, vk, KeyData(vk, true));
    Pump();
}

// `vk` with a modifier held: `modifier` and its left-hand key (VK_LSHIFT,
// VK_LCONTROL).
void PressHolding(WORD modifier, WORD left, WORD vk) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[modifier] = keys[left] = 0x80;
    SetKeyboardState(keys);
    Press(vk);
    keys[modifier] = keys[left] = 0;
    SetKeyboardState(keys);
}

void PressShifted(WORD vk) { PressHolding(VK_SHIFT, VK_LSHIFT, vk); }

// Characters as a layout of any language produces them.
void Type(const std::wstring& text) {
    for (wchar_t ch : text) {
        PostMessageW(GetFocus(), WM_CHAR, ch, 1);
        Pump(1);
    }
    Pump();
}

// Which visible pixels of a window differ from its background, and the
// colour of the others: the shape of its text. A later sibling lying over the
// window hides part of it.
struct TInk {
    std::vector<bool> mask;
    std::vector<COLORREF> colours;
};
TInk InkOf(HWND wnd, COLORREF background) {
    RECT r;
    GetClientRect(wnd, &r);
    HDC dc = GetDC(wnd);
    TInk ink;
    for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x) {
            if (!PtVisible(dc, x, y)) continue;
            COLORREF c = GetPixel(dc, x, y) & 0xFFFFFF;
            ink.mask.push_back(c != background);
            if (c != background) ink.colours.push_back(c);
        }
    ReleaseDC(wnd, dc);
    return ink;
}

using testinput::PaneLines;

}  // namespace

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // As the program starts: the symbol font is settled before any form.
        InstallSymbolFontStandIn();
        Application->SetTitle(kTitle);
        Application->MessageBoxHook = [this](const std::string& text, const std::string& caption, UINT flags) {
            boxes.push_back({text, caption, flags, form && form->HandleAllocated() && IsWindowVisible(form->Handle())});
            return IDOK;
        };
        TForm1::Seams.LoadLayout = [this](LPCSTR name, UINT flags) {
            layouts.emplace_back(name, flags);
            return HKL(nullptr);
        };
        Screen->SetSizeForTest(1024, 768);
        work = fs::temp_directory_path() / ("kvarnis-unit1-" + std::to_string(GetCurrentProcessId()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(work);
        fs::create_directories(work);
        fs::current_path(work);
        ResetDirectory();
    }

    void TearDown() override {
        delete form;
        form = nullptr;
        Pump();
        fs::current_path(SourceDir());
        fs::remove_all(work);
        Application->MessageBoxHook = nullptr;
        TForm1::Seams = TForm1::TSeams{};
        kvdir::OpenSource = kvdir::OpenFile;
    }

    void WithDirectory() { fs::copy_file(SourceDir() / "testdata" / "tel.txt", work / "tel.txt"); }

    // As the application's CreateForm does: the layout is read, then OnCreate.
    void Create() {
        form = new TForm1(Application);
        form->DoCreate();
    }

    void CreateAndShow() {
        Create();
        form->ShowForm();
        SetForegroundWindow(form->Handle());
        Pump(20);
    }

    void Search(const std::string& phone, const std::string& name, const std::string& address,
                const std::string& org) {
        form->Edit1->SetText(phone);
        form->Edit2->SetText(name);
        form->Edit3->SetText(address);
        form->Edit4->SetText(org);
        form->BitBtn1Click(nullptr);
    }

    std::vector<std::string> Fields() const {
        return {form->Edit1->Text(), form->Edit2->Text(), form->Edit3->Text(), form->Edit4->Text()};
    }

    // What a failed load leaves: one box, `text` with the title, the error
    // icon and OK alone, shown before the window; the placement and the
    // history cursor were set before the loader failed.
    void ExpectTheLoadErrorBoxBeforeTheWindow(const std::string& text) {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, text);
        EXPECT_EQ(boxes[0].caption, kTitle);
        EXPECT_EQ(boxes[0].flags & MB_ICONMASK, UINT(MB_ICONERROR));
        EXPECT_EQ(boxes[0].flags & MB_TYPEMASK, UINT(MB_OK));
        EXPECT_FALSE(boxes[0].windowVisible);
        EXPECT_EQ(form->Left(), 186);
        EXPECT_EQ(form->HistoryPos, 10);
    }

    TForm1* form = nullptr;
    fs::path work;
    std::vector<TBox> boxes;
    std::vector<std::pair<std::string, UINT>> layouts;
};

// ---- Start-up ----

TEST_F(MainWindow, IsCentredOnTheFullDisplayOrPutAtOne) {
    WithDirectory();
    struct Case { int screenW, screenH, left, top; };
    const Case cases[] = {
        {800, 600, 74, 93},   {1024, 768, 186, 177}, {640, 480, 1, 33},   {652, 413, 1, 1},
        {653, 414, 0, 0},     {600, 900, 1, 243},    {1280, 300, 314, 1}, {1920, 1080, 634, 333},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screenW) + "x" + std::to_string(c.screenH));
        Screen->SetSizeForTest(c.screenW, c.screenH);
        Create();
        EXPECT_EQ(form->Left(), c.left);
        EXPECT_EQ(form->Top(), c.top);
        RECT r;
        GetWindowRect(form->Handle(), &r);
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.top, c.top);
        EXPECT_EQ(r.right - r.left, 652);
        EXPECT_EQ(r.bottom - r.top, 413);
        EXPECT_EQ(form->HistoryPos, 10);
        delete form;
        form = nullptr;
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindow, MissingDirectoryIsReportedBeforeTheWindowWhichStillOpens) {
    Create();
    ASSERT_NO_FATAL_FAILURE(ExpectTheLoadErrorBoxBeforeTheWindow("File not found."));
    EXPECT_EQ(form->Top(), 177);

    form->ShowForm();
    Pump();
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    EXPECT_EQ(DirLineCount, 0);
    Search("45", "", "", "");
    EXPECT_EQ(form->Memo1->Lines->Count(), 0);
    EXPECT_EQ(boxes.size(), 1u);  // an empty directory reports nothing more
}

// A tel.txt that is not a plain file: a link to a device would be read for
// ever (no window, a processor busy), a pipe would give an empty directory
// without a word. Each is refused before it is read.
TEST_F(MainWindow, ADirectoryThatIsNotAPlainFileIsRefusedAndTheWindowOpensEmpty) {
    const std::string unixDir = "/tmp/" + testproc::UniqueName("kvarnis-unit1-special");
    struct Case {
        const char* name;
        const char* make;  // run in the folder
    };
    const Case cases[] = {{"a named pipe", "mkfifo tel.txt"},
                          {"a folder", "mkdir tel.txt"},
                          {"a link to /dev/zero", "ln -s /dev/zero tel.txt"}};  // last: unchecked it never ends
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(testproc::RunUnix("rm -rf " + unixDir + " && mkdir " + unixDir + " && cd " + unixDir + " && " + c.make), 0);
        fs::current_path(testproc::WindowsPath(unixDir));
        boxes.clear();
        Create();
        ASSERT_NO_FATAL_FAILURE(ExpectTheLoadErrorBoxBeforeTheWindow("File access denied."));
        form->ShowForm();
        Pump();
        EXPECT_TRUE(IsWindowVisible(form->Handle()));
        EXPECT_EQ(DirLineCount, 0);
        Search("45", "", "", "");
        EXPECT_EQ(form->Memo1->Lines->Count(), 0);
        delete form;
        form = nullptr;
        fs::current_path(work);
    }
    testproc::RunUnix("rm -rf " + unixDir);
}

TEST_F(MainWindow, LoadsTheDirectoryOfTheCurrentFolder) {
    WithDirectory();
    Create();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(DirLineCount, 5);  // four entries; the short line is dropped
}

// ---- Layout from the description ----

TEST_F(MainWindow, WindowPropertiesComeFromTheDescription) {
    WithDirectory();
    CreateAndShow();
    HWND wnd = form->Handle();
    wchar_t caption[64] = {};
    GetWindowTextW(wnd, caption, 64);
    EXPECT_STREQ(caption, L"Кварнис 2001");
    RECT client;
    GetClientRect(wnd, &client);
    EXPECT_EQ(client.right, 652);
    EXPECT_EQ(client.bottom, 413);
    LONG style = GetWindowLongW(wnd, GWL_STYLE);
    EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU), 0);
    EXPECT_EQ(form->Color(), clBlack);
    EXPECT_EQ(form->Font()->Name(), "MS Sans Serif");
    EXPECT_EQ(form->Font()->Height(), -11);
    // Cyrillic rather than the system's default set: the Russian texts must
    // show whatever the system's code page is.
    EXPECT_EQ(form->Font()->Charset(), RUSSIAN_CHARSET);
    EXPECT_EQ(form->Font()->Color(), clWindowText);
    // The query fields write in it.
    for (TEdit* edit : {form->Edit1, form->Edit2, form->Edit3, form->Edit4}) {
        LOGFONTW lf{};
        ASSERT_NE(GetObjectW(reinterpret_cast<HFONT>(SendMessageW(edit->Handle(), WM_GETFONT, 0, 0)), sizeof lf, &lf), 0);
        EXPECT_EQ(lf.lfCharSet, RUSSIAN_CHARSET) << edit->Name();
        EXPECT_STREQ(lf.lfFaceName, L"MS Sans Serif") << edit->Name();
        EXPECT_EQ(lf.lfHeight, -11) << edit->Name();
    }
    EXPECT_TRUE(form->ShowHint());
    EXPECT_EQ(form->BoundEvents().at("OnCreate"), "FormCreate");
    EXPECT_EQ(form->BoundEvents().at("OnActivate"), "FormActivate");
    EXPECT_EQ(form->BoundEvents().at("OnMouseMove"), "FormMouseMove");
}

TEST_F(MainWindow, ControlsAreCreatedInOrderWithTheirGeometryTagsAndTabOrder) {
    WithDirectory();
    CreateAndShow();
    std::vector<std::string> order;
    for (int i = 0; i < form->ComponentCount(); ++i) order.push_back(form->Components(i)->Name());
    EXPECT_THAT(order, ElementsAre("DravoltWallpaper1", "MinimizeBtn", "CloseBtn", "BackBtn", "NextBtn", "FindBtn",
                                   "HelpBtn", "CallBtn", "CityCodeBtn", "FIDOZonebtn", "DravoltGradientButton1",
                                   "DravoltGradientButton2", "Memo1", "Edit1", "StaticText1", "StaticText2", "Edit2",
                                   "StaticText3", "Edit3", "Edit4", "StaticText4", "SaveDialog1", "PrintDialog1"));

    struct Control { TWinControl* control; int left, top, width, height, tag, tabOrder; };
    const Control controls[] = {
        {form->Memo1, 64, 40, 548, 260, 0, 6},
        {form->Edit1, 48, 360, 81, 21, 1, 7},
        {form->Edit2, 168, 360, 185, 21, 2, 2},
        {form->Edit3, 392, 360, 185, 21, 3, 4},
        {form->Edit4, 168, 384, 409, 21, 4, 5},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.control->Name());
        EXPECT_EQ(c.control->BoundsRect(), Bounds(c.left, c.top, c.width, c.height));
        EXPECT_EQ(c.control->Tag(), c.tag);
        EXPECT_EQ(c.control->TabOrder(), c.tabOrder);
        EXPECT_EQ(c.control->Color(), TColor(7311231));
        EXPECT_EQ(c.control->Parent(), form);
    }
    for (TEdit* edit : {form->Edit1, form->Edit2, form->Edit3, form->Edit4}) {
        SCOPED_TRACE(edit->Name());
        EXPECT_EQ(edit->CharCase(), ecUpperCase);
        EXPECT_TRUE(edit->ParentFont());
        EXPECT_NE(GetWindowLongW(edit->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
        EXPECT_EQ(edit->BoundEvents().at("OnEnter"), "SelectEdit");
        EXPECT_EQ(edit->BoundEvents().at("OnExit"), "UnSelectEdit");
        EXPECT_EQ(edit->BoundEvents().at("OnKeyPress"), "Edit1KeyPress");
    }

    // Sized to their texts: the sizes the stored layout holds.
    struct Label { TStaticText* label; const wchar_t* caption; int left, top, width, height, tag, tabOrder; };
    const Label labels[] = {
        {form->StaticText1, L"Тел.", 16, 368, 26, 17, 1, 0},
        {form->StaticText2, L"ФИО", 136, 368, 31, 17, 2, 1},
        {form->StaticText3, L"Адр.", 360, 368, 26, 17, 3, 3},
        {form->StaticText4, L"Организация", 88, 392, 71, 17, 4, 8},
    };
    for (const Label& l : labels) {
        SCOPED_TRACE(l.label->Name());
        EXPECT_EQ(l.label->Caption(), cp(l.caption));
        EXPECT_EQ(l.label->Left(), l.left);
        EXPECT_EQ(l.label->Top(), l.top);
        EXPECT_EQ(l.label->Width(), l.width);
        EXPECT_EQ(l.label->Height(), l.height);
        RECT r;
        GetWindowRect(l.label->Handle(), &r);
        EXPECT_EQ(r.right - r.left, l.width);
        EXPECT_EQ(r.bottom - r.top, l.height);
        EXPECT_TRUE(l.label->AutoSize());
        EXPECT_EQ(l.label->Tag(), l.tag);
        EXPECT_EQ(l.label->TabOrder(), l.tabOrder);
        EXPECT_FALSE(l.label->TabStop());
        EXPECT_EQ(l.label->Color(), clBlack);
        EXPECT_EQ(l.label->Font()->Name(), "MS Sans Serif");
        EXPECT_EQ(l.label->Font()->Height(), -11);
        EXPECT_EQ(l.label->Font()->Charset(), RUSSIAN_CHARSET);
        EXPECT_EQ(l.label->BoundEvents().at("OnClick"), "SelectEdit");
    }

    TMemo* memo = form->Memo1;
    EXPECT_TRUE(memo->ReadOnly());
    EXPECT_TRUE(memo->WordWrap());
    EXPECT_EQ(memo->ScrollBars(), ssVertical);
    EXPECT_EQ(memo->Cursor(), crArrow);
    EXPECT_EQ(memo->Font()->Name(), "Courier");
    EXPECT_EQ(memo->Font()->Height(), -11);
    EXPECT_EQ(memo->Font()->Charset(), RUSSIAN_CHARSET);

    EXPECT_EQ(form->SaveDialog1->DefaultExt(), "txt");
    EXPECT_EQ(form->SaveDialog1->Filter(), cp(L"Текстовые документы|*.txt"));
    EXPECT_EQ(form->SaveDialog1->Title(), cp(L"Сохранение результатов поиска в файл..."));
}

TEST_F(MainWindow, DescriptionWrittenBackReadsToTheSameForm) {
    // Components do not know their registered class; these are all there are.
    auto classOf = [](TComponent* c) -> std::string {
        if (dynamic_cast<TMemo*>(c)) return "TMemo";
        if (dynamic_cast<TEdit*>(c)) return "TEdit";
        if (dynamic_cast<TStaticText*>(c)) return "TStaticText";
        if (dynamic_cast<TSaveDialog*>(c)) return "TSaveDialog";
        if (dynamic_cast<TPrintDialog*>(c)) return "TPrintDialog";
        if (dynamic_cast<TDravoltWallpaper*>(c)) return "TDravoltWallpaper";
        if (dynamic_cast<TDravoltButton*>(c)) return "TDravoltButton";
        if (dynamic_cast<TDravoltGradientButton*>(c)) return "TDravoltGradientButton";
        return "";
    };
    form = new TForm1(Application);  // as stored: no placement yet
    const std::string written = WriteFormDescription(form, "TForm1", classOf);
    TForm1* again = new TForm1(Application, written);
    EXPECT_EQ(WriteFormDescription(again, "TForm1", classOf), written);
    ASSERT_EQ(again->ComponentCount(), form->ComponentCount());
    for (int i = 0; i < form->ComponentCount(); ++i) {
        TComponent* a = form->Components(i);
        TComponent* b = again->Components(i);
        SCOPED_TRACE(a->Name());
        EXPECT_EQ(b->Name(), a->Name());
        EXPECT_EQ(b->Tag(), a->Tag());
        EXPECT_EQ(b->BoundEvents(), a->BoundEvents());
        if (auto* ca = dynamic_cast<TControl*>(a)) {
            auto* cb = dynamic_cast<TControl*>(b);
            ASSERT_NE(cb, nullptr);
            EXPECT_EQ(cb->BoundsRect(), ca->BoundsRect());
            EXPECT_EQ(cb->Caption(), ca->Caption());
            EXPECT_EQ(cb->Color(), ca->Color());
            EXPECT_EQ(cb->Font()->Name(), ca->Font()->Name());
            EXPECT_EQ(cb->Font()->Color(), ca->Font()->Color());
        }
    }
    EXPECT_EQ(again->Caption(), form->Caption());
    EXPECT_EQ(again->ClientWidth(), 652);
    EXPECT_EQ(again->ClientHeight(), 413);
    // Defaults are left out: nothing says the pane's tag is 0.
    EXPECT_EQ(written.find("Tag = 0"), std::string::npos) << written;
    delete again;
}

// ---- The search through the form ----

TEST_F(MainWindow, SearchFillsThePaneWithTheHitsInFileOrder) {
    WithDirectory();
    CreateAndShow();
    struct Case {
        const wchar_t *phone, *name, *address, *org;
        std::vector<std::string> hits;
    };
    const Case cases[] = {
        {L"45", L"", L"", L"", {L1, L3, L5}},               // phone: columns 1 to 9, both kinds
        {L"12", L"", L"", L"", {}},                          // 12 first begins at column 21
        {L"", L"ИВАНОВ", L"", L"", {L1}},                    // not the organisation holding it
        {L"", L"", L"ЛЕНИНА 5", L"", {L1}},
        {L"", L"ЛЕНИНА", L"", L"", {}},                      // a name only in the address
        {L"", L"", L"ИВАНОВ", L"", {}},                      // an address only in the name
        {L"", L"", L"", L"ШКОЛА", {L2}},
        {L"10", L"ИВАНОВ", L"", L"ШКОЛА", {L2}},             // organisation: name not used
        {L"99", L"", L"", L"ШКОЛА", {}},
        {L"", L"", L"", L"ИВАНОВ", {L5}},
        {L"45", L" ", L"", L"", {L1, L3}},                   // a blank name: subscribers only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(cp(c.phone) + "|" + cp(c.name) + "|" + cp(c.address) + "|" + cp(c.org));
        form->Memo1->Lines->SetText("old\r\nresults\r\n");
        // Another cursor before: the search ends on the default one, not on
        // whatever was there.
        Screen->SetCursor(crHandPoint);
        Search(cp(c.phone), cp(c.name), cp(c.address), cp(c.org));
        EXPECT_EQ(PaneLines(form->Memo1), c.hits);
        EXPECT_FALSE(form->Memo1->Lines->Updating());
        EXPECT_EQ(Screen->Cursor(), crDefault);
    }
    EXPECT_EQ(form->HistoryPos, 10);  // searching never moves the cursor
    EXPECT_EQ(form->History[10], (THistoryRec{"45", " ", "", ""}));  // as typed, not blank-filled
    EXPECT_EQ(form->History[9], (THistoryRec{"", "", "", cp(L"ИВАНОВ")}));
}

TEST_F(MainWindow, EmptyQueryClearsThePaneRecordsItAndLeavesTheCursor) {
    WithDirectory();
    CreateAndShow();
    for (const char* blank : {"", " "}) {
        SCOPED_TRACE(std::string("fields: '") + blank + "'");
        form->Memo1->Lines->SetText("previous hit\r\n");
        Screen->SetCursor(crArrow);
        Search(blank, blank, blank, blank);
        EXPECT_EQ(form->Memo1->Lines->Count(), 0);
        EXPECT_EQ(form->History[10], (THistoryRec{blank, blank, blank, blank}));
        EXPECT_EQ(Screen->Cursor(), crArrow);
        EXPECT_EQ(form->HistoryPos, 10);
    }
    Screen->SetCursor(crDefault);

    // The empty query is a slot like any other: stepping onto it empties
    // whatever was typed since.
    Search("45", "", "", "");
    Search("", "", "", "");
    for (TEdit* e : {form->Edit1, form->Edit2, form->Edit3, form->Edit4}) e->SetText("TYPED");
    form->BackBtnClick(nullptr);
    EXPECT_EQ(Fields(), (std::vector<std::string>{"45", "", "", ""}));
    for (TEdit* e : {form->Edit1, form->Edit2, form->Edit3, form->Edit4}) e->SetText("TYPED");
    form->NextBtnClick(nullptr);
    EXPECT_EQ(form->HistoryPos, 10);
    EXPECT_EQ(Fields(), (std::vector<std::string>{"", "", "", ""}));
}

// ---- History navigation ----

TEST_F(MainWindow, BackAndNextStepThroughTheLastQueries) {
    WithDirectory();
    CreateAndShow();
    const std::vector<std::string> empty{"", "", "", ""};
    // Before any search: Back goes to 9 and empties the fields.
    form->Edit2->SetText("TYPED");
    form->BackBtnClick(nullptr);
    EXPECT_EQ(form->HistoryPos, 9);
    EXPECT_EQ(Fields(), empty);
    form->NextBtnClick(nullptr);
    EXPECT_EQ(form->HistoryPos, 10);

    Search("45", "", "", "");                       // q1
    Search("", cp(L"ИВАНОВ"), "", "");              // q2
    Search("", "", "", cp(L"ШКОЛА"));               // q3
    const std::vector<std::string> q1{"45", "", "", ""}, q2{"", cp(L"ИВАНОВ"), "", ""},
        q3{"", "", "", cp(L"ШКОЛА")}, q4{"10", "", "", cp(L"ШКОЛА")};
    const std::string pane = form->Memo1->Lines->Text();

    struct Step { bool back; int pos; std::vector<std::string> fields; };
    const Step walk[] = {
        {true, 9, q2}, {true, 8, q1}, {true, 7, empty}, {false, 8, q1}, {false, 9, q2}, {false, 10, q3},
        {false, 10, q3},  // Next at 10 refills from the newest
    };
    for (const Step& s : walk) {
        SCOPED_TRACE(std::to_string(s.pos));
        form->Edit1->SetText("TYPED SINCE");
        s.back ? form->BackBtnClick(nullptr) : form->NextBtnClick(nullptr);
        EXPECT_EQ(form->HistoryPos, s.pos);
        EXPECT_EQ(Fields(), s.fields);
    }
    EXPECT_EQ(form->Memo1->Lines->Text(), pane);  // navigation never touches the pane

    // A search with the cursor at 9 shifts the records under it.
    form->BackBtnClick(nullptr);
    ASSERT_EQ(form->HistoryPos, 9);
    Search("10", "", "", cp(L"ШКОЛА"));  // q4
    EXPECT_EQ(form->HistoryPos, 9);
    form->NextBtnClick(nullptr);
    EXPECT_EQ(Fields(), q4);
    form->BackBtnClick(nullptr);
    form->BackBtnClick(nullptr);
    EXPECT_EQ(Fields(), q2);

    // Back stops at slot 1.
    for (int i = 0; i < 12; ++i) form->BackBtnClick(nullptr);
    EXPECT_EQ(form->HistoryPos, 1);
    EXPECT_EQ(Fields(), empty);
}

TEST_F(MainWindow, BackAtTheOldestSlotRefillsTheFieldsFromIt) {
    WithDirectory();
    CreateAndShow();
    // Ten searches: slot 1 holds the first of them.
    for (int i = 0; i < 10; ++i) Search(std::to_string(10 + i), "", "", "");
    for (int i = 0; i < 9; ++i) form->BackBtnClick(nullptr);
    ASSERT_EQ(form->HistoryPos, 1);
    ASSERT_EQ(Fields(), (std::vector<std::string>{"10", "", "", ""}));
    // Typed over, then Back where the cursor cannot go further back.
    form->Edit1->SetFocus();
    Pump();
    form->Edit1->SetSelStart(int(form->Edit1->Text().size()));
    Type(L"99");
    for (TEdit* e : {form->Edit2, form->Edit3, form->Edit4}) e->SetText("TYPED");
    ASSERT_EQ(form->Edit1->Text(), "1099");
    form->BackBtnClick(nullptr);
    EXPECT_EQ(form->HistoryPos, 1);
    EXPECT_EQ(Fields(), (std::vector<std::string>{"10", "", "", ""}));
}

// A directory with more accepted entries than the table holds: the first
// 200,000 are kept, the window reports the rest left out before it shows,
// and then opens and searches them.
TEST_F(MainWindow, ADirectoryLargerThanTheTableIsReportedAtTheWindowWhichStillOpens) {
    {
        std::ofstream out(work / "tel.txt", std::ios::binary);
        std::string bytes;
        char line[40];
        // Accepted entries only (each longer than 10 characters), three of
        // them beyond the last slot.
        for (int i = 1; i <= 200'003; ++i) {
            std::snprintf(line, sizeof line, "%08d \xCA \xCC\xC8\xD0\xC0 1 \xC8\xC2\xC0\xCD\xCE\xC2 \xC8.\xC8.\r\n", i);
            bytes += line;
        }
        out << bytes;
    }
    Create();
    ASSERT_NO_FATAL_FAILURE(
        ExpectTheLoadErrorBoxBeforeTheWindow(cp(L"Загружены только первые 200 000 записей справочника.")));

    form->ShowForm();
    Pump();
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    // The last entry kept is found, those beyond it are not.
    Search("00200000", "", "", "");
    EXPECT_EQ(PaneLines(form->Memo1), std::vector<std::string>{cp(L"00200000 К МИРА 1 ИВАНОВ И.И.")});
    Search("00200001", "", "", "");
    EXPECT_EQ(form->Memo1->Lines->Count(), 0);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(MainWindow, AReadErrorInTheMiddleOfTheDirectoryIsReportedAndLeavesItEmpty) {
    WithDirectory();
    // tel.txt fails to read after its first line and part of the second.
    kvdir::OpenSource = [](const std::string& name) -> std::unique_ptr<kvdir::TByteSource> {
        return std::make_unique<TFaultyFile>(name, 60);
    };
    Create();
    kvdir::OpenSource = kvdir::OpenFile;
    ASSERT_NO_FATAL_FAILURE(ExpectTheLoadErrorBoxBeforeTheWindow("I/O error " + std::to_string(ReadFaultCode) + "."));
    EXPECT_EQ(DirLineCount, 0);

    form->ShowForm();
    Pump();
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    // Not even the line read before the error is found, in any mode.
    struct Case { const char* mode; std::string phone, name, address, org; };
    const Case cases[] = {
        {"phone", "23", "", "", ""},
        {"subscriber, name", "", cp(L"ИВАНОВ"), "", ""},
        {"subscriber, address", "", "", cp(L"ЛЕНИНА"), ""},
        {"organisation", "", "", "", cp(L"ШКОЛА")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        form->Memo1->Lines->Add("stale");
        Search(c.phone, c.name, c.address, c.org);
        EXPECT_EQ(form->Memo1->Lines->Count(), 0);
    }
    // The window still works: a reference text fills the pane.
    form->CityCodeBtnClick(nullptr);
    Pump();
    EXPECT_EQ(PaneLines(form->Memo1), (std::vector<std::string>{"CODE FIXTURE", "second line"}));
    EXPECT_EQ(boxes.size(), 1u);
}

// ---- The query fields, with real keyboard input ----

TEST_F(MainWindow, FocusStartsInTheNameFieldWithItsLabelLit) {
    WithDirectory();
    CreateAndShow();
    EXPECT_EQ(GetFocus(), form->Edit2->Handle());
    EXPECT_EQ(form->StaticText2->Font()->Color(), clYellow);
    for (TStaticText* l : {form->StaticText1, form->StaticText3, form->StaticText4}) EXPECT_EQ(l->Font()->Color(), clLime);
    ASSERT_EQ(layouts.size(), 1u);
    EXPECT_EQ(layouts[0].first, "00000419");
    EXPECT_EQ(layouts[0].second, UINT(KLF_ACTIVATE));
}

TEST_F(MainWindow, TypedLettersArriveInUpperCaseAndEnterSearches) {
    WithDirectory();
    CreateAndShow();
    ASSERT_EQ(GetFocus(), form->Edit2->Handle());
    Type(L"иванов");
    EXPECT_EQ(form->Edit2->Text(), cp(L"ИВАНОВ"));
    Press(VK_RETURN);
    EXPECT_EQ(PaneLines(form->Memo1), std::vector<std::string>{L1});
    EXPECT_EQ(form->History[10].FullName, cp(L"ИВАНОВ"));
    EXPECT_EQ(form->Edit2->Text(), cp(L"ИВАНОВ"));  // Enter changes nothing in the field
}

TEST_F(MainWindow, TypingInOneGroupOfFieldsEmptiesTheOther) {
    WithDirectory();
    CreateAndShow();
    struct Case { TEdit* TForm1::*field; WORD vk; std::vector<std::string> after; };
    const std::vector<std::string> full{"1", "NAME", "ADDR", "ORG"};
    const Case cases[] = {
        // A digit: the letter keys give Russian letters where the Russian layout is emulated.
        {&TForm1::Edit4, '5', {"1", "", "", "ORG5"}},
        {&TForm1::Edit4, VK_BACK, {"1", "", "", "OR"}},
        {&TForm1::Edit2, '5', {"1", "NAME5", "ADDR", ""}},
        {&TForm1::Edit3, VK_BACK, {"1", "NAME", "ADD", ""}},
        {&TForm1::Edit1, '5', {"15", "NAME", "ADDR", "ORG"}},
    };
    for (const Case& c : cases) {
        TEdit* field = form->*c.field;
        SCOPED_TRACE(field->Name());
        form->Edit1->SetText(full[0]);
        form->Edit2->SetText(full[1]);
        form->Edit3->SetText(full[2]);
        form->Edit4->SetText(full[3]);
        field->SetFocus();
        Pump();
        field->SetSelStart(int(field->Text().size()));
        Press(c.vk);
        EXPECT_EQ(Fields(), c.after);
    }
    // Backspace in an empty organisation field empties name and address too.
    form->Edit1->SetText("1");
    form->Edit4->SetText("");
    form->Edit2->SetText("NAME");
    form->Edit4->SetFocus();
    Pump();
    Press(VK_BACK);
    EXPECT_EQ(Fields(), (std::vector<std::string>{"1", "", "", ""}));
}

TEST_F(MainWindow, EnterSearchesWithTheFieldsAsTheyWereThenEmptiesTheOthers) {
    WithDirectory();
    CreateAndShow();
    // Enter in an empty organisation field: the name search runs first.
    form->Edit2->SetText(cp(L"ИВАНОВ"));
    form->Edit4->SetFocus();
    Pump();
    Press(VK_RETURN);
    EXPECT_EQ(PaneLines(form->Memo1), std::vector<std::string>{L1});
    EXPECT_EQ(form->Edit2->Text(), "");

    // A history fill is no key press and empties nothing; Enter in the name
    // field then runs the organisation search and only then empties Edit4.
    form->SetEdit();  // slot 10: the search above
    form->Edit4->SetText(cp(L"ШКОЛА"));
    form->Edit2->SetText(cp(L"ИВАНОВ"));
    EXPECT_EQ(form->Edit4->Text(), cp(L"ШКОЛА"));
    form->Edit2->SetFocus();
    Pump();
    Press(VK_RETURN);
    EXPECT_EQ(PaneLines(form->Memo1), std::vector<std::string>{L2});
    EXPECT_EQ(form->Edit4->Text(), "");
    EXPECT_EQ(form->Edit2->Text(), cp(L"ИВАНОВ"));
}

void PressWithCtrl(WORD vk) { PressHolding(VK_CONTROL, VK_LCONTROL, vk); }

// A 9 MB text copied from the pane (all selected) and pasted into a field:
// the field keeps the text before the first line break, or the first
// TEdit::MaxTextLength characters of one long line, in upper case; Enter
// finds nothing and records that text; Back brings it back, Next the query
// after it.
TEST_F(MainWindow, NineMegabytesCopiedFromThePaneAndPastedAreCutFoundNowhereAndComeBack) {
    WithDirectory();
    CreateAndShow();
    const size_t nine = size_t(9) << 20;
    std::string lines, run;
    while (lines.size() < nine) lines += cp(L"23-45-67 к ленина 5-12 иванов и.и.\r\n");
    while (run.size() < nine) run += cp(L"иванов12-34");
    struct Case {
        const char* what;
        std::string pane;
        std::string kept;
    };
    const Case cases[] = {
        {"lines", lines, cp(L"23-45-67 К ЛЕНИНА 5-12 ИВАНОВ И.И.")},
        {"one line", run, Win1251UpperString(run.substr(0, size_t(TEdit::MaxTextLength)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form->Memo1->Lines->SetText(c.pane);
        form->Memo1->SetFocus();
        Pump();
        PressWithCtrl('A');
        PressWithCtrl('C');
        form->Edit2->SetText("");
        form->Edit4->SetText(cp(L"ШКОЛА"));
        form->Edit2->SetFocus();
        Pump();
        PressWithCtrl('V');
        EXPECT_EQ(form->Edit2->Text(), c.kept);
        EXPECT_EQ(form->Edit2->SelStart(), int(c.kept.size()));
        EXPECT_EQ(form->Edit4->Text(), "");  // a key press in the name field
        Press(VK_RETURN);
        EXPECT_EQ(form->Memo1->Lines->Count(), 0);
        EXPECT_EQ(form->History[10], (THistoryRec{"", c.kept, "", ""}));
        Type(L"\x0438");  // one more: the long line has no room for it
        const std::string typed = c.kept.size() < size_t(TEdit::MaxTextLength) ? c.kept + "\xc8" : c.kept;
        EXPECT_EQ(form->Edit2->Text(), typed);
        form->Edit2->SetText(cp(L"ИВАНОВ"));
        Press(VK_RETURN);
        form->BackBtnClick(nullptr);
        EXPECT_EQ(Fields(), (std::vector<std::string>{"", c.kept, "", ""}));
        form->NextBtnClick(nullptr);
        EXPECT_EQ(Fields(), (std::vector<std::string>{"", cp(L"ИВАНОВ"), "", ""}));
    }
}

TEST_F(MainWindow, ClickingALabelFocusesItsFieldAndLightsOnlyThatLabel) {
    WithDirectory();
    CreateAndShow();
    HWND label = form->StaticText3->Handle();
    PostMessageW(label, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    PostMessageW(label, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    Pump(10);
    EXPECT_EQ(GetFocus(), form->Edit3->Handle());
    EXPECT_EQ(form->StaticText3->Font()->Color(), clYellow);
    EXPECT_EQ(form->StaticText2->Font()->Color(), clLime);

    // Lighting changes the colour of the letters, nothing else.
    form->Memo1->SetFocus();
    Pump();
    for (TStaticText* l : {form->StaticText1, form->StaticText3}) {
        SCOPED_TRACE(l->Name());
        l->Repaint();
        TInk lime = InkOf(l->Handle(), RGB(0, 0, 0));
        form->SelectEdit(l);
        Pump();
        l->Repaint();
        TInk yellow = InkOf(l->Handle(), RGB(0, 0, 0));
        ASSERT_FALSE(lime.colours.empty());
        EXPECT_EQ(yellow.mask, lime.mask);
        ASSERT_EQ(yellow.colours.size(), lime.colours.size());
        // Where the font is smoothed an edge pixel is the colour blended with
        // the black ground: pure green when lime, the same amount of red and
        // green when yellow.
        int full = 0;
        for (size_t i = 0; i < lime.colours.size(); ++i) {
            const COLORREF g = lime.colours[i], y = yellow.colours[i];
            EXPECT_EQ(g & 0xFF00FF, 0u) << std::hex << g;
            EXPECT_EQ(y, RGB(GetGValue(g), GetGValue(g), 0)) << std::hex << y << " against " << g;
            full += g == RGB(0, 255, 0);
        }
        EXPECT_GT(full, 0);
    }

    // With the focus in the pane no label is lit.
    form->Memo1->SetFocus();
    Pump();
    for (TStaticText* l : {form->StaticText1, form->StaticText2, form->StaticText3, form->StaticText4})
        EXPECT_EQ(l->Font()->Color(), clLime) << l->Name();
}

TEST_F(MainWindow, TabCyclesTheFieldsAndThePane) {
    WithDirectory();
    CreateAndShow();
    ASSERT_EQ(GetFocus(), form->Edit2->Handle());
    TWinControl* const forward[] = {form->Edit3, form->Edit4, form->Memo1, form->Edit1, form->Edit2};
    for (TWinControl* next : forward) {
        Press(VK_TAB);
        EXPECT_EQ(GetFocus(), next->Handle()) << "expected " << next->Name();
    }
    PressShifted(VK_TAB);
    EXPECT_EQ(GetFocus(), form->Edit1->Handle());
    // The lit label follows the focus.
    EXPECT_EQ(form->StaticText1->Font()->Color(), clYellow);
    EXPECT_EQ(form->StaticText2->Font()->Color(), clLime);
}

TEST_F(MainWindow, KeyboardLayoutIsSelectedOnceAtStart) {
    WithDirectory();
    CreateAndShow();
    ASSERT_EQ(layouts.size(), 1u);
    // Another window of the process takes the focus and gives it back: the
    // form was the focused form all along, so no second switch.
    HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    SetForegroundWindow(other);
    SetFocus(other);
    Pump(10);
    SetForegroundWindow(form->Handle());
    form->Edit2->SetFocus();
    Pump(10);
    DestroyWindow(other);
    EXPECT_EQ(layouts.size(), 1u);
}

// ---- Dragging the background ----

TEST_F(MainWindow, DraggingTheBackgroundStartsTheSystemMove) {
    WithDirectory();
    CreateAndShow();
    int released = 0;
    std::vector<std::tuple<HWND, UINT, WPARAM, LPARAM>> sent;
    TForm1::Seams.ReleaseMouse = [&] { ++released; return TRUE; };
    TForm1::Seams.Send = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) {
        sent.emplace_back(w, m, wp, lp);
        return LRESULT(0);
    };
    HWND wnd = form->Handle();
    SendMessageW(wnd, WM_MOUSEMOVE, 0, MAKELPARAM(30, 320));
    EXPECT_EQ(released, 0);
    EXPECT_TRUE(sent.empty());

    SendMessageW(wnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(31, 321));
    EXPECT_EQ(released, 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], std::make_tuple(wnd, UINT(WM_SYSCOMMAND), WPARAM(0xF012), LPARAM(0)));

    // The same drag on the pane is the pane's own (selection), not a move.
    SendMessageW(form->Memo1->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 20));
    EXPECT_EQ(sent.size(), 1u);

    // Nor one that starts on a command button or on Back or Next, also when
    // the pointer leaves it with the button held (and then it is no click).
    int clicks = 0;
    TForm1::Seams.Terminate = [&] { ++clicks; };
    const int historyBefore = form->HistoryPos;
    form->Edit1->SetText("45");  // what a search, had one run, would record
    const THistoryRec newest = form->History[10];
    for (TControl* button : std::initializer_list<TControl*>{form->FindBtn, form->CloseBtn, form->BackBtn, form->NextBtn}) {
        SCOPED_TRACE(button->Name());
        const int x = button->Left() + 5, y = button->Top() + 5;
        SendMessageW(wnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        SendMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageW(wnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 3, y + 2));
        SendMessageW(wnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 60, y + 40));
        SendMessageW(wnd, WM_LBUTTONUP, 0, MAKELPARAM(x + 60, y + 40));
        Pump();
        EXPECT_EQ(sent.size(), 1u);
    }
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(form->HistoryPos, historyBefore);
    EXPECT_EQ(form->History[10], newest);  // no search ran
    // The wallpaper between the buttons and the pane is background.
    SendMessageW(wnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 300));
    EXPECT_EQ(sent.size(), 2u);
}

// ---- The chrome: wallpaper, command buttons, Back and Next ----

namespace {

// The window's pixel at a client point, as the screen shows it.
COLORREF ScreenPixel(HWND wnd, int x, int y) {
    HDC dc = GetDC(wnd);
    COLORREF c = GetPixel(dc, x, y) & 0xFFFFFF;
    ReleaseDC(wnd, dc);
    return c;
}

// How many pixels of a control's rectangle on screen have exactly `colour`.
int PixelsOfColour(HWND wnd, const TRect& r, COLORREF colour) {
    HDC dc = GetDC(wnd);
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) n += (GetPixel(dc, x, y) & 0xFFFFFF) == colour;
    ReleaseDC(wnd, dc);
    return n;
}

std::vector<uint8_t> Pixels(TBitmap* b) {
    std::vector<uint8_t> out;
    for (int y = 0; y < b->Height(); ++y)
        for (int x = 0; x < b->Width(); ++x) {
            TColor c = b->PixelColor(x, y);
            out.insert(out.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
        }
    return out;
}

constexpr COLORREF kScreenGreen = RGB(127, 143, 111);  // 6F8F7F, the pane's colour

}  // namespace

TEST_F(MainWindow, CommandButtonsHaveTheSharedSettingsAndTheirOwnPlaceCaptionFontHintAndHandler) {
    WithDirectory();
    Create();
    struct Button {
        TDravoltGradientButton* button;
        int left, top;
        const char* caption;
        const char* font;
        TFontCharset charset;
        int height;
        bool bold;
        const wchar_t* hint;
        const char* onClick;
    };
    const Button buttons[] = {
        {form->FindBtn, 12, 32, "$", "Wingdings", SYMBOL_CHARSET, -16, false, L"Найти", "BitBtn1Click"},
        {form->CallBtn, 12, 64, "(", "Wingdings", SYMBOL_CHARSET, -19, false, L"Звонить", "CallBtnClick"},
        {form->CityCodeBtn, 12, 96, ")", "Wingdings", SYMBOL_CHARSET, -19, false, L"Коды городов", "CityCodeBtnClick"},
        {form->FIDOZonebtn, 12, 128, "J", "Wingdings", SYMBOL_CHARSET, -19, false, L"Зоны FIDO", "FIDOZonebtnClick"},
        {form->HelpBtn, 12, 160, "2", "Wingdings", SYMBOL_CHARSET, -19, false, L"Помощь", "HelpBtnClick"},
        {form->DravoltGradientButton1, 12, 192, "=", "Wingdings", SYMBOL_CHARSET, -19, false, L"Сохранить как...",
         "DravoltGradientButton1Click"},
        {form->DravoltGradientButton2, 12, 224, "!", "Wingdings", SYMBOL_CHARSET, -19, false, L"Печать...",
         "DravoltGradientButton2Click"},
        {form->CloseBtn, 620, 32, "X", "Arial", ANSI_CHARSET, -16, true, L"Закрыть", "CloseBtnClick"},
        {form->MinimizeBtn, 620, 64, "_", "Arial", ANSI_CHARSET, -16, true, L"Свернуть", "MinimizeBtnClick"},
    };
    for (const Button& b : buttons) {
        ASSERT_NE(b.button, nullptr);
        SCOPED_TRACE(b.button->Name());
        TDravoltGradientButton* g = b.button;
        EXPECT_EQ(g->BoundsRect(), Bounds(b.left, b.top, 25, 25));
        EXPECT_EQ(g->Parent(), form);
        EXPECT_EQ(g->Caption(), b.caption);
        EXPECT_EQ(g->Font()->Name(), b.font);
        EXPECT_EQ(g->Font()->Charset(), b.charset);
        EXPECT_EQ(g->Font()->Height(), b.height);
        EXPECT_EQ(g->Font()->Style().Contains(fsBold), b.bold);
        EXPECT_EQ(g->Font()->Color(), clWindowText);
        EXPECT_FALSE(g->ParentFont());
        EXPECT_EQ(g->Hint(), cp(b.hint));
        EXPECT_TRUE(g->ShowHint());
        EXPECT_EQ(g->LightColor(), clBtnHighlight);
        EXPECT_EQ(g->ShadowColor(), clBlack);
        EXPECT_TRUE(g->Vertical());
        EXPECT_EQ(g->Layout(), blGlyphTop);
        EXPECT_EQ(g->GroupIndex(), 0);
        EXPECT_FALSE(g->WindowCaption());
        EXPECT_TRUE(g->GrayedInactive());
        EXPECT_FALSE(g->Flat());
        EXPECT_EQ(g->Glyph()->Height(), 0);
        EXPECT_EQ(g->DropDownMenu(), nullptr);
        EXPECT_FALSE(g->Down());
        const auto& events = g->BoundEvents();
        EXPECT_EQ(events.at("OnClick"), b.onClick);
        EXPECT_EQ(events.at("OnMouseEnter"), "MinimizeBtnMouseEnter");
        EXPECT_EQ(events.at("OnMouseLeave"), "MinimizeBtnMouseLeave");
        EXPECT_EQ(events.size(), 3u);
    }
}

TEST_F(MainWindow, WallpaperCoversTheWindowWithTheScreenAreaInThePaneColour) {
    WithDirectory();
    CreateAndShow();
    TDravoltWallpaper* w = form->DravoltWallpaper1;
    EXPECT_EQ(w->Align(), alClient);
    EXPECT_EQ(w->BoundsRect(), Bounds(0, 0, 652, 413));
    EXPECT_EQ(w->TransColor(), TColor(0x02000000));
    EXPECT_EQ(w->BoundEvents().at("OnMouseMove"), "FormMouseMove");
    EXPECT_EQ(w->BoundEvents().size(), 1u);
    TBitmap* pic = w->Image();
    ASSERT_EQ(pic->Width(), 643);
    ASSERT_EQ(pic->Height(), 402);
    EXPECT_EQ(pic->PixelFormat(), pf8bit);
    // The screen area: 549 x 264 at (63, 39), exactly the pane's colour, and
    // the frame just outside it is not.
    for (int y = 39; y < 39 + 264; ++y)
        for (int x = 63; x < 63 + 549; ++x)
            if (pic->PixelColor(x, y) != TColor(kScreenGreen)) FAIL() << "picture pixel " << x << "," << y;
    for (auto [x, y] : {std::pair{62, 100}, {612, 100}, {300, 38}, {300, 303}})
        EXPECT_NE(pic->PixelColor(x, y), TColor(kScreenGreen)) << x << "," << y;

    // On screen: the pane merges into the picture, and the strips at the
    // right and the bottom repeat the picture's left and top edges.
    HWND wnd = form->Handle();
    EXPECT_EQ(ScreenPixel(wnd, 63, 150), kScreenGreen);   // picture, left of the pane
    EXPECT_EQ(ScreenPixel(wnd, 300, 301), kScreenGreen);  // picture, below the pane
    EXPECT_EQ(ScreenPixel(wnd, 300, 150), kScreenGreen);  // the empty pane itself
    struct Probe { int x, y, px, py; };
    const Probe probes[] = {
        {30, 330, 30, 330}, {600, 20, 600, 20}, {645, 10, 2, 10}, {651, 200, 8, 200},
        {10, 405, 10, 3}, {300, 412, 300, 10}, {648, 408, 5, 6}, {230, 337, 230, 337},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(ScreenPixel(wnd, p.x, p.y), COLORREF(pic->PixelColor(p.px, p.py))) << p.x << "," << p.y;
}

TEST_F(MainWindow, BackAndNextCarryFourPicturesAndStepTheHistoryWhenClicked) {
    WithDirectory();
    CreateAndShow();
    struct Pictured { TDravoltButton* button; int left; const char* onClick; };
    for (const Pictured& p : {Pictured{form->BackBtn, 248, "BackBtnClick"}, Pictured{form->NextBtn, 344, "NextBtnClick"}}) {
        SCOPED_TRACE(p.button->Name());
        TDravoltButton* b = p.button;
        EXPECT_EQ(b->BoundsRect(), Bounds(p.left, 328, 60, 18));
        EXPECT_TRUE(b->Stretch());
        EXPECT_FALSE(b->Transparent());
        EXPECT_EQ(b->TransparentColor(), clWhite);
        EXPECT_TRUE(b->Hint().empty());
        EXPECT_EQ(b->BoundEvents().at("OnClick"), p.onClick);
        for (TBitmap* pic : {b->UpImage(), b->DownImage(), b->MouseOverImage(), b->DisabledImage()}) {
            EXPECT_EQ(pic->Width(), 31);
            EXPECT_EQ(pic->Height(), 23);
            EXPECT_EQ(pic->PixelFormat(), pf24bit);
        }
        EXPECT_EQ(Pixels(b->DisabledImage()), Pixels(b->UpImage()));
        EXPECT_NE(Pixels(b->DownImage()), Pixels(b->UpImage()));
        EXPECT_NE(Pixels(b->MouseOverImage()), Pixels(b->UpImage()));
    }
    // Clicked with the mouse: the history cursor moves and the fields follow.
    Search("45", "", "", "");
    Search("", "", "", cp(L"ШКОЛА"));
    HWND wnd = form->Handle();
    auto click = [&](int x, int y) {
        SendMessageW(wnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        SendMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageW(wnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        Pump();
    };
    click(278, 337);
    EXPECT_EQ(form->HistoryPos, 9);
    EXPECT_EQ(Fields(), (std::vector<std::string>{"45", "", "", ""}));
    click(374, 337);
    EXPECT_EQ(form->HistoryPos, 10);
    EXPECT_EQ(Fields(), (std::vector<std::string>{"", "", "", cp(L"ШКОЛА")}));
}

TEST_F(MainWindow, HoverTurnsACommandButtonsSymbolYellowAndLeavingTurnsItBlack) {
    WithDirectory();
    CreateAndShow();
    HWND wnd = form->Handle();
    const COLORREF yellow = RGB(255, 255, 0);
    auto move = [&](int x, int y) {
        SendMessageW(wnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        Pump();
        UpdateWindow(wnd);
    };
    TDravoltGradientButton *find = form->FindBtn, *call = form->CallBtn, *close = form->CloseBtn;
    move(30, 330);  // the wallpaper
    EXPECT_EQ(PixelsOfColour(wnd, find->BoundsRect(), yellow), 0);

    move(24, 44);  // onto FindBtn
    EXPECT_EQ(find->Font()->Color(), clYellow);
    EXPECT_GT(PixelsOfColour(wnd, find->BoundsRect(), yellow), 5);

    move(24, 76);  // straight onto CallBtn
    EXPECT_EQ(find->Font()->Color(), clBlack);
    EXPECT_EQ(PixelsOfColour(wnd, find->BoundsRect(), yellow), 0);
    EXPECT_EQ(call->Font()->Color(), clYellow);
    EXPECT_GT(PixelsOfColour(wnd, call->BoundsRect(), yellow), 5);

    move(632, 44);  // across the window onto CloseBtn
    EXPECT_EQ(call->Font()->Color(), clBlack);
    EXPECT_EQ(close->Font()->Color(), clYellow);
    EXPECT_GT(PixelsOfColour(wnd, close->BoundsRect(), yellow), 5);
    move(600, 200);
    // Black, not the window-text colour it had before.
    EXPECT_EQ(close->Font()->Color(), clBlack);
    EXPECT_NE(close->Font()->Color(), clWindowText);
    EXPECT_EQ(form->HelpBtn->Font()->Color(), clWindowText);  // never pointed at
}

TEST_F(MainWindow, CommandButtonsRunTheirHandlersWhenClicked) {
    WithDirectory();
    CreateAndShow();
    std::vector<std::pair<std::string, bool>> calls;  // seam, pressed look while it ran
    TForm1::Seams.Minimize = [&] { calls.emplace_back("minimise", form->MinimizeBtn->PressedLook()); };
    TForm1::Seams.Terminate = [&] {
        calls.emplace_back("terminate", form->CloseBtn->PressedLook());
        EXPECT_EQ(form->CloseBtn->Font()->Color(), clYellow);  // still under the pointer
    };
    auto click = [&](TControl* c) { testinput::Click(form, c); };
    struct Text { TControl* button; const char* first; };
    // The reference texts of the folder the test started in (its testdata
    // fixtures), each told apart by its first line.
    for (const Text& t : {Text{form->HelpBtn, "HELP FIXTURE"}, Text{form->CityCodeBtn, "CODE FIXTURE"},
                          Text{form->FIDOZonebtn, "FIDO FIXTURE"}}) {
        SCOPED_TRACE(t.button->Name());
        click(t.button);
        EXPECT_THAT(PaneLines(form->Memo1), ElementsAre(t.first, "second line"));
    }
    form->Edit1->SetText("45");
    click(form->FindBtn);
    EXPECT_THAT(PaneLines(form->Memo1), ElementsAre(L1, L3, L5));
    EXPECT_EQ(form->History[10], (THistoryRec{"45", "", "", ""}));
    EXPECT_TRUE(calls.empty());

    click(form->MinimizeBtn);
    click(form->CloseBtn);
    EXPECT_THAT(calls, ElementsAre(std::pair<std::string, bool>{"minimise", true},
                                   std::pair<std::string, bool>{"terminate", true}));
    // None of them took the focus from the field, nor reported an error.
    EXPECT_EQ(GetFocus(), form->Edit2->Handle());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindow, CommandButtonsShowTheirHintsAndBackAndNextNone) {
    WithDirectory();
    CreateAndShow();
    HWND wnd = form->Handle();
    SendMessageW(wnd, WM_MOUSEMOVE, 0, MAKELPARAM(30, 330));
    Pump();
    HWND tip = form->ToolTipHandle();
    ASSERT_NE(tip, nullptr);
    // Each tool: the rectangle it answers to and its text.
    std::vector<std::pair<TRect, std::string>> tools;
    const int n = static_cast<int>(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        wchar_t text[80] = {};
        TTTOOLINFOW ti{};
        ti.cbSize = sizeof(ti);
        ti.lpszText = text;
        ASSERT_TRUE(SendMessageW(tip, TTM_ENUMTOOLSW, i, reinterpret_cast<LPARAM>(&ti)));
        tools.emplace_back(TRect{ti.rect.left, ti.rect.top, ti.rect.right, ti.rect.bottom}, WideToWin1251(text));
    }
    std::vector<std::pair<TRect, std::string>> expected;
    for (TDravoltGradientButton* b : {form->MinimizeBtn, form->CloseBtn, form->FindBtn, form->HelpBtn, form->CallBtn,
                                      form->CityCodeBtn, form->FIDOZonebtn, form->DravoltGradientButton1,
                                      form->DravoltGradientButton2})
        expected.emplace_back(b->BoundsRect(), b->Hint());
    EXPECT_THAT(tools, ::testing::UnorderedElementsAreArray(expected));
}

TEST_F(MainWindow, BeforeAnyHoverTheSymbolHasTheWindowTextColourAndAfterItBlack) {
    // A scheme whose window-text colour is not black, for this test only.
    const int element = COLOR_WINDOWTEXT;
    const COLORREF saved = GetSysColor(element), blue = RGB(0, 0, 200);
    struct TRestoreColour {
        COLORREF colour;
        ~TRestoreColour() {
            const int e = COLOR_WINDOWTEXT;
            SetSysColors(1, &e, &colour);
        }
    } restore{saved};
    ASSERT_TRUE(SetSysColors(1, &element, &blue));
    WithDirectory();
    CreateAndShow();
    HWND wnd = form->Handle();
    auto move = [&](int x, int y) {
        SendMessageW(wnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        Pump();
        UpdateWindow(wnd);
    };
    // Inside the edge: the gradient has no pure blue nor pure black there.
    auto face = [](TControl* b) { return Rect(b->Left() + 2, b->Top() + 2, b->Left() + 23, b->Top() + 23); };
    move(30, 330);
    for (TDravoltGradientButton* b : {form->FindBtn, form->CloseBtn}) {
        SCOPED_TRACE(b->Name());
        EXPECT_GT(PixelsOfColour(wnd, face(b), blue), 5);
        EXPECT_EQ(PixelsOfColour(wnd, face(b), RGB(0, 0, 0)), 0);
    }
    move(24, 44);
    move(30, 330);
    EXPECT_EQ(PixelsOfColour(wnd, face(form->FindBtn), blue), 0);
    EXPECT_GT(PixelsOfColour(wnd, face(form->FindBtn), RGB(0, 0, 0)), 5);
    EXPECT_GT(PixelsOfColour(wnd, face(form->CloseBtn), blue), 5);  // never pointed at
}

TEST_F(MainWindow, AComponentOrHandlerMissingFromTheDescriptionIsReportedByNameAtStart) {
    const std::string stored = LoadFormResource(L"TFORM1");
    struct Case {
        std::string from, to, named;
    };
    const Case cases[] = {
        {"    OnClick = CallBtnClick\r\n", "", "CallBtnClick"},                // the window's, bound nowhere
        {"OnClick = BitBtn1Click", "OnClick = BitBtn1Clik", "BitBtn1Clik"},  // the description's, no such handler
        {"object Memo1: TMemo", "object Memo2: TMemo", "Memo1"},
    };
    for (const Case& c : cases) {
        std::string text = stored;
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, c.from.size(), c.to);
        try {
            delete new TForm1(Application, text);
            ADD_FAILURE() << "no error for " << c.named;
        } catch (const EFormError& e) {
            EXPECT_NE(e.Message().find(c.named), std::string::npos) << e.Message();
        }
    }
}

TEST_F(MainWindow, AFieldCreatedAfterALabelLiesAboveIt) {
    // The label «Адр.» (360, 368, 26 x 17) reaches one row into the
    // organisation field below it (168, 384): that row is the field's top
    // edge, as it is left and right of the label.
    CreateAndShow();
    ASSERT_EQ(form->StaticText3->BoundsRect(), Bounds(360, 368, 26, 17));
    ASSERT_EQ(form->Edit4->Top(), 384);
    HDC screen = GetDC(nullptr);
    auto pixel = [&](int x, int y) {
        POINT p{x, y};
        ClientToScreen(form->Handle(), &p);
        return GetPixel(screen, p.x, p.y) & 0xFFFFFF;
    };
    const COLORREF edge = pixel(350, 384);
    EXPECT_EQ(pixel(390, 384), edge);
    EXPECT_NE(pixel(372, 376), edge);  // the label itself, above the field
    for (int x = 360; x < 386; ++x) EXPECT_EQ(pixel(x, 384), edge) << "x " << x;
    ReleaseDC(nullptr, screen);
}
