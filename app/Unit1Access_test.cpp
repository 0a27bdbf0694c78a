// The main window as a screen reader reads it under Wine: the real form,
// asked through the platform's accessibility library (oleacc), driven with
// real mouse and key messages.
#include "Unit1Access.h"

#include <windows.h>
#include <oleacc.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "TestInput.h"
#include "Unit1.h"
#include "directory/Directory.h"
#include "vcl/FontSubst.h"
#include "vcl/Memo.h"
#include "vcl/Win1251.h"
#include "vcl/testdata/AccessibleArgs.h"

using ::testing::ElementsAre;
using ::testing::IsSupersetOf;
using testinput::PaneLines;
using testinput::Pump;

namespace {

// Expected texts are written wide and turned into Windows-1251 bytes, the form in which the
// controls' text is set and PaneLines is compared. Texts that come from the accessibility
// interface are wide, so comparisons with them go the other way, through Win1251ToWide.
std::string cp(const wchar_t* text) { return WideToWin1251(text); }

// The hits of the phone query "45" in testdata/tel.txt, in file order.
const std::string L1 = cp(L"23-45-67 К ЛЕНИНА 5-12 ИВАНОВ И.И.");
const std::string L3 = cp(L"45-00-01 К МИРА 2-3 СИДОРОВ С.С.");
const std::string L5 = cp(L"45-11-22 О МАГАЗИН ИВАНОВ 1 МИРА 2");

using testacc::Child;

using testacc::Take;

// A reference to an object, released at the end of its scope.
struct TAcc {
    // Owned: ObjectOf stores a reference here and the destructor gives it up. It stays null if the
    // object could not be obtained, which the destructor allows for; the other methods need it
    // set.
    IAccessible* p = nullptr;
    TAcc() = default;
    // A copy would release the same reference a second time.
    TAcc(const TAcc&) = delete;
    TAcc& operator=(const TAcc&) = delete;
    ~TAcc() {
        if (p) p->Release();
    }
    // The result code is not looked at. The string starts as null, so a call that leaves it alone
    // hands Take a null, not a stray pointer.
    std::wstring Name(LONG child = CHILDID_SELF) const {
        BSTR b = nullptr;
        p->get_accName(Child(child), &b);
        return Take(b);
    }
    std::wstring Shortcut(LONG child) const {
        BSTR b = nullptr;
        p->get_accKeyboardShortcut(Child(child), &b);
        return Take(b);
    }
    std::wstring Value() const {
        BSTR b = nullptr;
        p->get_accValue(Child(CHILDID_SELF), &b);
        return Take(b);
    }
    // The interface may also answer with a role in text form; that and a failed call both give -1,
    // which equals no ROLE_SYSTEM_ constant.
    LONG Role(LONG child = CHILDID_SELF) const {
        VARIANT v;
        VariantInit(&v);
        return SUCCEEDED(p->get_accRole(Child(child), &v)) && v.vt == VT_I4 ? v.lVal : -1;
    }
    LONG State(LONG child = CHILDID_SELF) const {
        VARIANT v;
        VariantInit(&v);
        return SUCCEEDED(p->get_accState(Child(child), &v)) && v.vt == VT_I4 ? v.lVal : -1;
    }
    // Left, top, width and height, with the corner in screen coordinates. Starting from -1 keeps a
    // call that fills nothing in from matching a real control's size.
    std::vector<LONG> Location(LONG child) const {
        LONG x = -1, y = -1, w = -1, h = -1;
        p->accLocation(&x, &y, &w, &h, Child(child));
        return {x, y, w, h};
    }
};

// Returns void and fills a parameter because the ASSERT macros can only leave a void function.
// They end this function alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as
// well.
void ObjectOf(HWND wnd, TAcc& out) {
    ASSERT_EQ(AccessibleObjectFromWindow(wnd, DWORD(OBJID_CLIENT), IID_IAccessible, reinterpret_cast<void**>(&out.p)),
              S_OK);
    ASSERT_NE(out.p, nullptr);
}

// The children of an object as AccessibleChildren gives them: the windows of
// the child objects and, by name, the simple elements' numbers.
struct TChildren {
    std::vector<HWND> windows;
    // Keyed by name, so two elements with the same name would count as one.
    std::map<std::wstring, LONG> elements;
};
TChildren ChildrenOf(const TAcc& a) {
    TChildren children;
    LONG count = 0;
    EXPECT_EQ(a.p->get_accChildCount(&count), S_OK);
    // At least one slot, so that the array has a real element to point at even when the object
    // reports no children.
    std::vector<VARIANT> kids(size_t(count > 0 ? count : 1));
    LONG got = 0;
    EXPECT_TRUE(SUCCEEDED(AccessibleChildren(a.p, 0, count, kids.data(), &got)));
    for (LONG i = 0; i < got; ++i) {
        VARIANT& v = kids[size_t(i)];
        // A child with an object of its own comes as a dispatch pointer. A simple element comes as
        // a number, and its properties are asked of the parent with that number.
        if (v.vt == VT_DISPATCH) {
            IAccessible* child = nullptr;
            HWND wnd = nullptr;
            if (SUCCEEDED(v.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&child)))) {
                WindowFromAccessibleObject(child, &wnd);
                // Gives up only the reference QueryInterface added; the one inside the variant
                // goes with VariantClear below.
                child->Release();
            }
            children.windows.push_back(wnd);
        } else if (v.vt == VT_I4) {
            children.elements[a.Name(v.lVal)] = v.lVal;
        }
        VariantClear(&v);
    }
    return children;
}

// A key as the keyboard driver delivers it to the focused window.
void Press(WORD vk) {
    // The scan code belongs in bits 16 to 23 of the message parameter and the repeat count, 1, in
    // the low word. For VK_DOWN, scan code 0x50, key down carries 0x00500001.
    const LPARAM scan = LPARAM(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16;
    // Read once, so both messages go to the same window even if the key press moves the focus.
    HWND focus = GetFocus();
    PostMessageW(focus, WM_KEYDOWN, vk, 1 | scan);
    // Bits 30 and 31 mark a key that was down and is now released: 0xC0500001 for VK_DOWN.
    PostMessageW(focus, WM_KEYUP, vk, 1 | scan | (LPARAM(3) << 30));
    Pump();
}

}  // namespace

class ScreenReader : public ::testing::Test {
protected:
    // The hook, the layout seam and the screen size are set before the form is made, so that its
    // creation already runs under them.
    void SetUp() override {
        InstallSymbolFontStandIn();
        Application->SetTitle(cp(L"Кварнис"));
        // No box is expected in these tests. Answering IDOK records the failure and lets the run
        // go on instead of waiting for someone to close a window.
        Application->MessageBoxHook = [](const std::string& text, const std::string&, UINT) {
            ADD_FAILURE() << "message box: " << text;
            return IDOK;
        };
        TForm1::Seams.LoadLayout = [](LPCSTR, UINT) { return HKL(nullptr); };
        Screen->SetSizeForTest(1024, 768);
        ResetDirectory();
        form = new TForm1(Application);
        form->DoCreate();
        form->ShowForm();
        SetForegroundWindow(form->Handle());
        Pump(20);
    }
    // The form goes first, while the hook is still in place to report a box raised during its
    // destruction. Application and Seams outlive the test, so both are put back for the next one.
    void TearDown() override {
        delete form;
        form = nullptr;
        Pump();
        Application->MessageBoxHook = nullptr;
        TForm1::Seams = TForm1::TSeams{};
    }

    // A click on display line `line` of the pane, as the mouse gives it.
    void ClickPaneLine(int line) {
        HWND pane = form->Memo1->Handle();
        const LPARAM at = MAKELPARAM(8, line * form->Memo1->LineHeight() + form->Memo1->LineHeight() / 2);
        SendMessageW(pane, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(pane, WM_LBUTTONUP, 0, at);
        Pump();
    }

    TForm1* form = nullptr;
};

TEST_F(ScreenReader, PaneIsReadOnlyTextNamedForTheResults) {
    TAcc pane;
    ASSERT_NO_FATAL_FAILURE(ObjectOf(form->Memo1->Handle(), pane));
    EXPECT_EQ(pane.Role(), ROLE_SYSTEM_TEXT);
    EXPECT_EQ(pane.State() & STATE_SYSTEM_READONLY, STATE_SYSTEM_READONLY);
    EXPECT_EQ(pane.Name(), L"Результаты поиска");
}

TEST_F(ScreenReader, PaneReadsTheHitUnderTheCaretAndFollowsTheArrowKeys) {
    form->Edit1->SetText("45");
    form->BitBtn1Click(nullptr);
    ASSERT_THAT(PaneLines(form->Memo1), ElementsAre(L1, L3, L5));
    TAcc pane;
    ASSERT_NO_FATAL_FAILURE(ObjectOf(form->Memo1->Handle(), pane));

    ClickPaneLine(1);
    EXPECT_EQ(GetFocus(), form->Memo1->Handle());
    EXPECT_EQ(pane.State() & STATE_SYSTEM_FOCUSED, STATE_SYSTEM_FOCUSED);
    EXPECT_EQ(pane.Value(), Win1251ToWide(L3));
    Press(VK_DOWN);
    EXPECT_EQ(pane.Value(), Win1251ToWide(L5));
    Press(VK_UP);
    Press(VK_UP);
    EXPECT_EQ(pane.Value(), Win1251ToWide(L1));
}

TEST_F(ScreenReader, MainWindowListsTheElevenButtonsByNameWithTheirKeysWhereTheyAre) {
    TAcc client;
    ASSERT_NO_FATAL_FAILURE(ObjectOf(form->Handle(), client));
    const TChildren children = ChildrenOf(client);
    struct Button { const wchar_t* name; TControl* control; const wchar_t* key; };
    const Button buttons[] = {
        {L"Найти", form->FindBtn, L"Ctrl+F"},
        {L"Звонить", form->CallBtn, L"Ctrl+Enter"},
        {L"Коды городов", form->CityCodeBtn, L"F2"},
        {L"Зоны FIDO", form->FIDOZonebtn, L"F3"},
        {L"Помощь", form->HelpBtn, L"F1"},
        {L"Сохранить как...", form->DravoltGradientButton1, L"Ctrl+S"},
        {L"Печать...", form->DravoltGradientButton2, L"Ctrl+P"},
        {L"Закрыть", form->CloseBtn, L"Alt+F4"},
        {L"Свернуть", form->MinimizeBtn, L"Esc"},
        {L"Назад", form->BackBtn, L"Alt+Left"},
        {L"Вперёд", form->NextBtn, L"Alt+Right"},
    };
    // An exact count, so a further named element fails here even though the loop below would not
    // look for it.
    EXPECT_EQ(children.elements.size(), std::size(buttons)) << "the wallpaper is not a button";
    for (const Button& b : buttons) {
        SCOPED_TRACE(WideToWin1251(b.name));
        auto it = children.elements.find(b.name);
        ASSERT_NE(it, children.elements.end());
        EXPECT_EQ(client.Role(it->second), ROLE_SYSTEM_PUSHBUTTON);
        EXPECT_EQ(client.Shortcut(it->second), b.key);
        EXPECT_EQ(client.State(it->second) & STATE_SYSTEM_UNAVAILABLE, 0);
        // Left and Top are relative to the form's client area while accLocation answers in screen
        // coordinates. With the client area at (100, 50), a button at (10, 20) is expected at
        // (110, 70).
        POINT origin{b.control->Left(), b.control->Top()};
        ClientToScreen(form->Handle(), &origin);
        EXPECT_THAT(client.Location(it->second),
                    ElementsAre(origin.x, origin.y, b.control->Width(), b.control->Height()));
    }
    // The pane, the fields and the labels are listed as before.
    EXPECT_THAT(children.windows,
                IsSupersetOf({form->Memo1->Handle(), form->Edit1->Handle(), form->Edit2->Handle(),
                              form->Edit3->Handle(), form->Edit4->Handle(), form->StaticText1->Handle(),
                              form->StaticText2->Handle(), form->StaticText3->Handle(), form->StaticText4->Handle()}));
}

TEST_F(ScreenReader, FieldsAreNamedByTheirLabels) {
    struct Field { TEdit* edit; const wchar_t* name; };
    for (const Field& f : {Field{form->Edit1, L"Тел."}, Field{form->Edit2, L"ФИО"}, Field{form->Edit3, L"Адр."},
                           Field{form->Edit4, L"Организация"}}) {
        SCOPED_TRACE(f.edit->Name());
        // Declared inside the loop so that each field's object is released before the next is
        // fetched.
        TAcc field;
        ASSERT_NO_FATAL_FAILURE(ObjectOf(f.edit->Handle(), field));
        EXPECT_EQ(field.Name(), f.name);
        EXPECT_EQ(field.Role(), ROLE_SYSTEM_TEXT);
    }
}

// Runs the search through the accessibility interface alone, with no mouse message or direct call
// of the handler.
TEST_F(ScreenReader, DefaultActionOfFindRunsTheSearch) {
    form->Edit1->SetText("45");
    TAcc client;
    ASSERT_NO_FATAL_FAILURE(ObjectOf(form->Handle(), client));
    const TChildren children = ChildrenOf(client);
    auto find = children.elements.find(L"Найти");
    ASSERT_NE(find, children.elements.end());
    BSTR action = nullptr;
    EXPECT_EQ(client.p->get_accDefaultAction(Child(find->second), &action), S_OK);
    // The wording of the action is left open; it only has to be there.
    EXPECT_FALSE(Take(action).empty());
    EXPECT_EQ(client.p->accDoDefaultAction(Child(find->second)), S_OK);
    // Lets messages still queued by the action be handled before the pane is read.
    Pump();
    EXPECT_THAT(PaneLines(form->Memo1), ElementsAre(L1, L3, L5));
    // Slot 10 holds the newest query, so the search was also entered in the history.
    EXPECT_EQ(form->History[10].Phone, "45");
}
