// What a screen reader learns of this library's controls, asked through the
// platform's accessibility library (oleacc) as a screen reader asks: a real
// form under Wine with a text pane, a field and windowless buttons.
#include "vcl/Accessible.h"

#include <windows.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "vcl/Forms.h"
#include "vcl/Memo.h"
#include "vcl/StdCtrls.h"
#include "vcl/Win1251.h"
#include "vcl/testdata/MessagePump.h"
#include "vcl/testdata/AccessibleArgs.h"

// Rectangles compared and printed as a reader of the failure wants them.
bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Stays in the global namespace beside operator==, because RECT is a global type: googletest finds
// both by argument-dependent lookup, which does not look into the unnamed namespace below.
void PrintTo(const RECT& r, std::ostream* os) {
    *os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

namespace {

using testpump::Pump;

// One reference to a COM object, released at the end of its scope.
template <class T>
class TRef {
public:
    TRef() = default;
    // A copy would hold the same pointer without a reference of its own, and the two destructors
    // would release it twice.
    TRef(const TRef&) = delete;
    TRef& operator=(const TRef&) = delete;
    ~TRef() { Reset(); }
    void Reset() {
        if (p_) p_->Release();
        p_ = nullptr;
    }
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    // For calls that store an already counted reference through a void**. What was held is
    // released first, so one TRef can be filled repeatedly without leaking.
    void** out() {
        Reset();
        return reinterpret_cast<void**>(&p_);
    }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

using testacc::Child;

// The object of a window, from the accessibility library.
void ObjectOf(HWND wnd, LONG objectId, TRef<IAccessible>& out) {
    // ASSERT macros return only from this function, which is why it is void and hands the object
    // back through a parameter; callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well. The
    // cast is there because the OBJID_ constants are negative as LONG while the library takes a
    // DWORD.
    ASSERT_EQ(AccessibleObjectFromWindow(wnd, DWORD(objectId), IID_IAccessible, out.out()), S_OK);
    ASSERT_TRUE(out);
}

using testacc::Take;

// The result code is dropped, so a failed call is not told apart from one without a name; tests
// that care about the code call the method themselves. Starting from null gives Take a defined
// pointer even when the call stores nothing.
std::wstring NameOf(IAccessible* a, LONG child = CHILDID_SELF) {
    BSTR b = nullptr;
    a->get_accName(Child(child), &b);
    return Take(b);
}

std::wstring ValueOf(IAccessible* a, LONG child = CHILDID_SELF) {
    BSTR b = nullptr;
    a->get_accValue(Child(child), &b);
    return Take(b);
}

// Active Accessibility also allows a role given as a string; that and a failed call both yield -1,
// which is none of the ROLE_SYSTEM_ values.
LONG RoleOf(IAccessible* a, LONG child = CHILDID_SELF) {
    VARIANT v;
    VariantInit(&v);
    if (FAILED(a->get_accRole(Child(child), &v)) || v.vt != VT_I4) return -1;
    return v.lVal;
}

// The state is a set of bits, so most tests mask out the flags they are about; comparing the whole
// value with 0 demands that no flag is set.
LONG StateOf(IAccessible* a, LONG child = CHILDID_SELF) {
    VARIANT v;
    VariantInit(&v);
    if (FAILED(a->get_accState(Child(child), &v)) || v.vt != VT_I4) return -1;
    return v.lVal;
}

// accLocation reports an origin and a size, turned here into edges: x 10, y 20, w 30, h 40 becomes
// (10,20)-(40,60). A failed call gives a rectangle of -1s, which has no area and so matches no
// control.
RECT LocationOf(IAccessible* a, LONG child = CHILDID_SELF) {
    LONG x = 0, y = 0, w = 0, h = 0;
    if (FAILED(a->accLocation(&x, &y, &w, &h, Child(child)))) return RECT{-1, -1, -1, -1};
    return RECT{x, y, x + w, y + h};
}

// The expected counterpart of LocationOf. Only the corner is converted; the size is the same in
// client and screen coordinates.
RECT ScreenRect(HWND parent, int left, int top, int width, int height) {
    POINT p{left, top};
    ClientToScreen(parent, &p);
    return RECT{p.x, p.y, p.x + width, p.y + height};
}

// The children as a screen reader lists them: a window for each child that
// is an object, or a simple element's number with its name.
struct TListed {
    // In the order the object lists them, which the navigation test relies on. An entry is null
    // when no window could be found for a child object.
    std::vector<HWND> windows;
    // The number is the child id to pass back to the same IAccessible; the element has no object
    // of its own.
    std::vector<std::pair<LONG, std::wstring>> elements;
};
TListed ChildrenOf(IAccessible* a) {
    TListed listed;
    LONG count = 0;
    EXPECT_EQ(a->get_accChildCount(&count), S_OK);
    // At least one entry, so that data() is a real address even when the object reports no
    // children. The fresh entries are zeroed, which makes them VT_EMPTY.
    std::vector<VARIANT> kids(size_t(count > 0 ? count : 1));
    LONG got = 0;
    // SUCCEEDED also lets S_FALSE through, the answer when fewer children were delivered than
    // asked for; the comparison of got with count catches that case.
    EXPECT_TRUE(SUCCEEDED(AccessibleChildren(a, 0, count, kids.data(), &got)));
    EXPECT_EQ(got, count);
    for (LONG i = 0; i < got; ++i) {
        VARIANT& v = kids[size_t(i)];
        if (v.vt == VT_DISPATCH) {
            TRef<IAccessible> child;
            HWND wnd = nullptr;
            // QueryInterface adds a reference that child releases at the end of this block; the
            // one inside the VARIANT is separate and goes with VariantClear below.
            if (SUCCEEDED(v.pdispVal->QueryInterface(IID_IAccessible, child.out())))
                WindowFromAccessibleObject(child.get(), &wnd);
            // Pushed even when still null, so the number of windows stays right and a failed
            // lookup shows up in the caller's comparison.
            listed.windows.push_back(wnd);
        } else if (v.vt == VT_I4) {
            listed.elements.emplace_back(v.lVal, NameOf(a, v.lVal));
        }
        VariantClear(&v);
    }
    return listed;
}

// The window of an object handed back in a VARIANT (and the VARIANT cleared).
HWND WindowIn(VARIANT& v) {
    // Stays null for a simple element's number or an empty VARIANT, so comparing with a real
    // window also checks that an object was returned.
    HWND wnd = nullptr;
    if (v.vt == VT_DISPATCH) {
        TRef<IAccessible> a;
        if (SUCCEEDED(v.pdispVal->QueryInterface(IID_IAccessible, a.out()))) WindowFromAccessibleObject(a.get(), &wnd);
    }
    // Leaves v as VT_EMPTY, so the caller can pass the same variable to its next request without
    // leaking the object.
    VariantClear(&v);
    return wnd;
}

// A windowless button that counts its clicks.
class TTestButton : public TGraphicControl {
public:
    TTestButton(TComponent* owner, const std::string& name, int left) : TGraphicControl(owner) {
        SetName(name);
        // With the lefts 8, 40 and 72 used in SetUp, the buttons span 8-33, 40-65 and 72-97, so
        // none overlap, and they end at y 33, above the pane that starts at y 40.
        SetBounds(left, 8, 25, 25);
        OnClick = [this](TObject*) { ++clicks; };
    }
    int clicks = 0;
};

// The value-change events of this process.
std::vector<std::pair<HWND, LONG>>* gEvents = nullptr;
// A hook callback has no parameter for user data, so it reports through gEvents; while that is
// null, events are dropped. Being out of context, it runs only when the thread that set the hook
// handles messages, hence the Pump before a test looks at the events.
void CALLBACK OnWinEvent(HWINEVENTHOOK, DWORD event, HWND wnd, LONG object, LONG child, DWORD, DWORD) {
    if (gEvents && event == EVENT_OBJECT_VALUECHANGE && child == CHILDID_SELF) gEvents->emplace_back(wnd, object);
}

// The form is shared, but its controls are made anew in SetUp and deleted in TearDown. Whatever a
// test changes on the form itself it must put back, or the next test inherits it.
class Accessibility : public ::testing::Test {
protected:
    // One shown form for the whole suite: under Wine without a window
    // manager every deactivation of a shown window waits two seconds.
    static void SetUpTestSuite() {
        form = new TForm(nullptr);
        form->SetBounds(40, 40, 320, 240);
        form->ShowForm();
        Application->ProcessMessages();
    }
    static void TearDownTestSuite() {
        delete form;
        form = nullptr;
    }

    void SetUp() override {
        // Turns an error box into a test failure and answers it at once, instead of leaving the
        // run waiting for someone to press OK.
        Application->MessageBoxHook = [](const std::string& text, const std::string&, UINT) {
            ADD_FAILURE() << "error box: " << text;
            return IDOK;
        };
        memo = new TMemo(form);
        memo->SetName("Pane");
        memo->SetBounds(40, 40, 200, 100);
        memo->SetParent(form);
        // Field and pane are the only child windows of the form; the tests count on exactly two.
        edit = new TEdit(form);
        edit->SetName("Field");
        edit->SetBounds(40, 160, 100, 21);
        edit->SetParent(form);
        find = new TTestButton(form, "FindButton", 8);
        wallpaper = new TTestButton(form, "Wallpaper", 40);
        help = new TTestButton(form, "HelpButton", 72);
        // Tests expect the named buttons listed as find, then help. The casts give the braced list
        // one common element type.
        for (TControl* c : {static_cast<TControl*>(find), static_cast<TControl*>(wallpaper),
                            static_cast<TControl*>(help)})
            c->SetParent(form);
        // Answers in Windows-1251, as TAccessibleNames requires, while the tests compare the wide
        // text that comes out. The empty answer for Wallpaper is deliberate: it is the case of a
        // windowless control that must not be listed.
        SetAccessibleNames([](const TControl& c) -> std::string {
            if (c.Name() == "Pane") return WideToWin1251(L"Результаты");
            if (c.Name() == "Field") return WideToWin1251(L"Тел.");
            if (c.Name() == "FindButton") return WideToWin1251(L"Найти");
            if (c.Name() == "HelpButton") return WideToWin1251(L"Помощь");
            return "";
        });
        Pump();
    }
    void TearDown() override {
        SetAccessibleNames(nullptr);
        while (form->ComponentCount() > 0) delete form->Components(form->ComponentCount() - 1);
        // Works off messages still queued for the shared form, such as a posted press, so that
        // they do not reach the next test.
        Pump();
        // Removed last, so that an error box raised while the controls are being deleted still
        // fails the test.
        Application->MessageBoxHook = nullptr;
    }

    // Any failure inside is fatal only here, so callers need ASSERT_NO_FATAL_FAILURE before they
    // use the pane.
    void PaneObject(TRef<IAccessible>& pane) { ObjectOf(memo->Handle(), OBJID_CLIENT, pane); }

    static TForm* form;
    // The form owns the controls these pointers name. A test may delete one early and null its
    // pointer, because TearDown goes through the form's component list and not through these
    // members.
    TMemo* memo = nullptr;
    TEdit* edit = nullptr;
    TTestButton* find = nullptr;
    TTestButton* wallpaper = nullptr;
    TTestButton* help = nullptr;
};
TForm* Accessibility::form = nullptr;

// ---- The text pane ----

TEST_F(Accessibility, PaneIsReadOnlyEditableTextUnderItsNameAndSaysWhenItHasTheFocus) {
    TRef<IAccessible> pane;
    ASSERT_NO_FATAL_FAILURE(PaneObject(pane));
    EXPECT_EQ(RoleOf(pane.get()), ROLE_SYSTEM_TEXT);
    EXPECT_EQ(NameOf(pane.get()), L"Результаты");
    const LONG unfocused = StateOf(pane.get());
    // The mask includes the focus bit but the expected value does not, so this also proves that
    // the pane has no focus yet. Other state bits are ignored.
    EXPECT_EQ(unfocused & (STATE_SYSTEM_READONLY | STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED),
              STATE_SYSTEM_READONLY | STATE_SYSTEM_FOCUSABLE);
    memo->SetFocus();
    Pump();
    // Asks the object obtained before the focus moved, so the state has to be read at each request
    // and not kept from creation.
    EXPECT_EQ(StateOf(pane.get()) & STATE_SYSTEM_FOCUSED, STATE_SYSTEM_FOCUSED);
    EXPECT_EQ(LocationOf(pane.get()), ScreenRect(memo->Handle(), 0, 0, memo->ClientWidth(), memo->ClientHeight()));
    LONG children = -1;
    EXPECT_EQ(pane->get_accChildCount(&children), S_OK);
    EXPECT_EQ(children, 0);
    // Read-only: a screen reader cannot write into it either.
    BSTR text = SysAllocString(L"x");
    // Any failure code will do; the unchanged text below is the other half of the check.
    EXPECT_FALSE(SUCCEEDED(pane->put_accValue(Child(CHILDID_SELF), text)));
    // The string was only an input argument, so it still belongs to this test.
    SysFreeString(text);
    EXPECT_EQ(memo->Text(), "");
}

TEST_F(Accessibility, PaneValueIsTheDisplayLineUnderTheCaret) {
    TRef<IAccessible> pane;
    ASSERT_NO_FATAL_FAILURE(PaneObject(pane));
    EXPECT_EQ(ValueOf(pane.get()), L"");  // nothing in it

    // Windows-1251 has one byte per character, so size() gives caret positions. The first line has
    // 13 characters and its \r\n two more, so the second starts at 15; the third starts at 23, and
    // the last case, 13 + 6 + 5 = 24, is one character into it.
    const std::string first = WideToWin1251(L"Первая строка"), second = WideToWin1251(L"Вторая"),
                      third = WideToWin1251(L"Третья");
    memo->Lines->SetText(first + "\r\n" + second + "\r\n" + third + "\r\n");
    struct Case { int caret; const wchar_t* line; };
    const Case cases[] = {
        {0, L"Первая строка"},
        {int(first.size()), L"Первая строка"},      // at the end of its line
        {int(first.size()) + 2, L"Вторая"},          // the start of the next
        {int(first.size() + second.size()) + 5, L"Третья"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caret);
        memo->SetSel(c.caret, c.caret);
        EXPECT_EQ(ValueOf(pane.get()), c.line);
    }
    // A selection made backwards leaves the caret at its start.
    memo->SetSel(int(first.size()) + 4, 1);
    // The call was SetSel(17, 1): position 17 is on the second line and 1 on the first. Taking the
    // larger end of the selection for the caret would answer with the second line.
    EXPECT_EQ(ValueOf(pane.get()), L"Первая строка");
}

TEST_F(Accessibility, PaneValueOfAWrappedLineIsThePartOnScreen) {
    TRef<IAccessible> pane;
    ASSERT_NO_FATAL_FAILURE(PaneObject(pane));
    std::string words;
    for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i) + " ";
    memo->Lines->SetText(words + "\r\n");
    // Makes sure the text really wrapped; Count and Strings go by display lines here, and the text
    // has only one line break, at its end.
    ASSERT_GT(memo->Lines->Count(), 2);
    const std::string second = memo->Lines->Strings(1);
    // A wrapped line has no \r\n after it, so one past the first line's length already falls on
    // the second display line, not between the two.
    memo->SetSel(int(memo->Lines->Strings(0).size()) + 1, int(memo->Lines->Strings(0).size()) + 1);
    EXPECT_EQ(ValueOf(pane.get()), Win1251ToWide(second));
    // The value must be a continuous piece of the original text, with nothing added at the wrap.
    EXPECT_NE(Win1251ToWide(words).find(ValueOf(pane.get())), std::wstring::npos);
}

TEST_F(Accessibility, PaneFollowsTheCaretMovedWithTheArrowKeys) {
    TRef<IAccessible> pane;
    ASSERT_NO_FATAL_FAILURE(PaneObject(pane));
    memo->Lines->SetText("one\r\ntwo\r\nthree\r\n");
    memo->SetFocus();
    memo->SetSel(0, 0);
    Pump();
    // SendMessageW returns after the window procedure has handled the key, so the value can be
    // read without a Pump. The 1 is the repeat count.
    SendMessageW(memo->Handle(), WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(ValueOf(pane.get()), L"two");
    SendMessageW(memo->Handle(), WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(ValueOf(pane.get()), L"three");
    SendMessageW(memo->Handle(), WM_KEYDOWN, VK_UP, 1);
    EXPECT_EQ(ValueOf(pane.get()), L"two");
}

TEST_F(Accessibility, PaneTellsThatItsTextChanged) {
    std::vector<std::pair<HWND, LONG>> events;
    gEvents = &events;
    // Limited to this process but to all its threads (the 0). Out of context means that events are
    // queued and delivered by the message loop.
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr, OnWinEvent,
                                         GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    HWND wnd = memo->Handle();
    memo->SetSel(0, 0);
    Pump();
    EXPECT_TRUE(events.empty()) << "the caret moved, the text did not";

    memo->Lines->SetText("reference text\r\n");
    Pump();
    ASSERT_FALSE(events.empty());
    // Checks the last event only, since one change of text may be told more than once.
    EXPECT_EQ(events.back(), std::make_pair(wnd, LONG(OBJID_CLIENT)));

    // Hits added inside one update: told when the update ends.
    events.clear();
    memo->Lines->BeginUpdate();
    memo->Lines->Clear();
    memo->Lines->Add("hit 1");
    memo->Lines->Add("hit 2");
    Pump();
    // The Pump before this would have delivered anything sent so far, so an empty list means the
    // changes were held back until EndUpdate.
    EXPECT_TRUE(events.empty());
    memo->Lines->EndUpdate();
    Pump();
    EXPECT_FALSE(events.empty());
    UnhookWinEvent(hook);
    gEvents = nullptr;
}

TEST_F(Accessibility, PaneCaretIsWhereTheCaretIsDrawn) {
    memo->Lines->SetText("one\r\ntwo\r\nthree\r\n");
    memo->SetFocus();
    // "one" and its \r\n take up positions 0 to 4, so 5 lies on the second line.
    memo->SetSel(5, 5);  // "t|wo"
    Pump();
    TRef<IAccessible> caret;
    ASSERT_NO_FATAL_FAILURE(ObjectOf(memo->Handle(), OBJID_CARET, caret));
    EXPECT_EQ(RoleOf(caret.get()), ROLE_SYSTEM_CARET);
    EXPECT_EQ(StateOf(caret.get()) & STATE_SYSTEM_INVISIBLE, 0);
    POINT drawn;
    // GetCaretPos answers in client coordinates, accLocation in screen coordinates, hence the
    // conversion before they are compared.
    ASSERT_TRUE(GetCaretPos(&drawn));
    ClientToScreen(memo->Handle(), &drawn);
    const RECT at = LocationOf(caret.get());
    EXPECT_EQ(at.left, drawn.x);
    EXPECT_EQ(at.top, drawn.y);
    EXPECT_EQ(at.bottom - at.top, memo->LineHeight());
    // Checks the place independently of GetCaretPos: the second line begins one line height below
    // the top of the client area.
    EXPECT_EQ(at.top, ScreenRect(memo->Handle(), 0, memo->LineHeight(), 1, 1).top);  // the second line

    edit->SetFocus();  // the caret leaves the pane
    Pump();
    EXPECT_EQ(StateOf(caret.get()) & STATE_SYSTEM_INVISIBLE, STATE_SYSTEM_INVISIBLE);
}

TEST_F(Accessibility, PaneObjectOutlivingThePaneAnswersThatItIsGone) {
    TRef<IAccessible> pane;
    ASSERT_NO_FATAL_FAILURE(PaneObject(pane));
    delete memo;
    memo = nullptr;
    Pump();
    VARIANT role;
    VariantInit(&role);
    // The reference held here keeps the object alive after its control is gone, so its methods
    // have to notice that and fail without touching the control.
    EXPECT_FALSE(SUCCEEDED(pane->get_accRole(Child(CHILDID_SELF), &role)));
    BSTR value = nullptr;
    EXPECT_FALSE(SUCCEEDED(pane->get_accValue(Child(CHILDID_SELF), &value)));
    EXPECT_EQ(value, nullptr);
}

// ---- The windowless buttons ----

TEST_F(Accessibility, FormListsItsWindowsThenItsNamedButtonsWithNamesRolesAndPlaces) {
    TRef<IAccessible> client;
    ASSERT_NO_FATAL_FAILURE(ObjectOf(form->Handle(), OBJID_CLIENT, client));
    const TListed listed = ChildrenOf(client.get());
    // Only membership is checked for the windows; their order is left to the platform.
    ASSERT_EQ(listed.windows.size(), 2u);
    EXPECT_NE(std::find(listed.windows.begin(), listed.windows.end(), memo->Handle()), listed.windows.end());
    EXPECT_NE(std::find(listed.windows.begin(), listed.windows.end(), edit->Handle()), listed.windows.end());
    ASSERT_EQ(listed.elements.size(), 2u) << "the unnamed windowless control is not listed";
    EXPECT_EQ(listed.elements[0].second, L"Найти");
    EXPECT_EQ(listed.elements[1].second, L"Помощь");
    struct Case { LONG id; TControl* button; };
    for (const Case& c : {Case{listed.elements[0].first, find}, Case{listed.elements[1].first, help}}) {
        SCOPED_TRACE(c.button->Name());
        EXPECT_EQ(RoleOf(client.get(), c.id), ROLE_SYSTEM_PUSHBUTTON);
        EXPECT_EQ(StateOf(client.get(), c.id), 0);
        EXPECT_EQ(LocationOf(client.get(), c.id),
                  ScreenRect(form->Handle(), c.button->Left(), c.button->Top(), c.button->Width(), c.button->Height()));
        BSTR action = nullptr;
        EXPECT_EQ(client->get_accDefaultAction(Child(c.id), &action), S_OK);
        EXPECT_EQ(Take(action), L"Нажать");
    }
    // The form itself stays as the platform describes it.
    EXPECT_EQ(RoleOf(client.get()), ROLE_SYSTEM_CLIENT);
}

TEST_F(Accessibility, AButtonTellsTheCommandKeyItsFormGivesIt) {
    form->SetCommandKeys({{scCtrl | 'F', find}});
    TRef<IAccessible> client;
    ASSERT_NO_FATAL_FAILURE(ObjectOf(form->Handle(), OBJID_CLIENT, client));
    const TListed listed = ChildrenOf(client.get());
    ASSERT_EQ(listed.elements.size(), 2u);
    BSTR key = nullptr;
    EXPECT_EQ(client->get_accKeyboardShortcut(Child(listed.elements[0].first), &key), S_OK);
    EXPECT_EQ(Take(key), L"Ctrl+F");
    // S_FALSE is a success code that says there is no such value, so a button without a key is not
    // an error.
    EXPECT_EQ(client->get_accKeyboardShortcut(Child(listed.elements[1].first), &key), S_FALSE);  // no key
    EXPECT_EQ(Take(key), L"");
    // The form outlives this test but find does not, so the table must not go on naming it.
    form->SetCommandKeys({});
}

TEST_F(Accessibility, DefaultActionPressesTheButtonFromTheMessageLoop) {
    TRef<IAccessible> client;
    ASSERT_NO_FATAL_FAILURE(ObjectOf(form->Handle(), OBJID_CLIENT, client));
    const TListed listed = ChildrenOf(client.get());
    ASSERT_EQ(listed.elements.size(), 2u);
    EXPECT_EQ(client->accDoDefaultAction(Child(listed.elements[1].first)), S_OK);
    // The request only posts the press; a click handler run inside it could keep the screen reader
    // waiting until it returned.
    EXPECT_EQ(help->clicks, 0) << "not inside the caller's request";
    Pump();
    EXPECT_EQ(help->clicks, 1);
    EXPECT_EQ(find->clicks, 0);
}

TEST_F(Accessibility, DisabledButtonIsUnavailableAndCannotBePressed) {
    TRef<IAccessible> client;
    ASSERT_NO_FATAL_FAILURE(ObjectOf(form->Handle(), OBJID_CLIENT, client));
    const TListed listed = ChildrenOf(client.get());
    ASSERT_EQ(listed.elements.size(), 2u);
    const LONG id = listed.elements[0].first;
    find->SetEnabled(false);
    // The id was listed before the button was disabled and still means the same button.
    EXPECT_EQ(StateOf(client.get(), id) & STATE_SYSTEM_UNAVAILABLE, STATE_SYSTEM_UNAVAILABLE);
    EXPECT_FALSE(SUCCEEDED(client->accDoDefaultAction(Child(id))));
    Pump();
    EXPECT_EQ(find->clicks, 0);

    // Pressed while enabled, disabled before the press arrives: no click.
    find->SetEnabled(true);
    EXPECT_EQ(client->accDoDefaultAction(Child(id)), S_OK);
    find->SetEnabled(false);
    Pump();
    // The button's state is therefore checked twice, at the request and again when the posted
    // press arrives.
    EXPECT_EQ(find->clicks, 0);
}

TEST_F(Accessibility, ButtonFreedBeforeItsPressArrivesIsNotPressed) {
    TRef<IAccessible> client;
    ASSERT_NO_FATAL_FAILURE(ObjectOf(form->Handle(), OBJID_CLIENT, client));
    const TListed listed = ChildrenOf(client.get());
    ASSERT_EQ(listed.elements.size(), 2u);
    EXPECT_EQ(client->accDoDefaultAction(Child(listed.elements[1].first)), S_OK);
    delete help;
    help = nullptr;
    Pump();  // no crash, nothing pressed
    // The pending press must not pass to another button either; find is the only listed one left.
    EXPECT_EQ(find->clicks, 0);
    // The same client object is asked again, so its list has to follow the controls that exist
    // now.
    EXPECT_EQ(ChildrenOf(client.get()).elements.size(), 1u);
}

TEST_F(Accessibility, HitTestFindsTheButtonOrTheWindowUnderAPoint) {
    TRef<IAccessible> client;
    ASSERT_NO_FATAL_FAILURE(ObjectOf(form->Handle(), OBJID_CLIENT, client));
    const TListed listed = ChildrenOf(client.get());
    ASSERT_EQ(listed.elements.size(), 2u);
    // accHitTest takes screen coordinates, so points are given relative to the form's client area
    // and converted here.
    auto at = [&](int x, int y) {
        POINT p{x, y};
        ClientToScreen(form->Handle(), &p);
        VARIANT v;
        VariantInit(&v);
        client->accHitTest(p.x, p.y, &v);
        return v;
    };
    VARIANT onHelp = at(help->Left() + 5, help->Top() + 5);
    EXPECT_EQ(onHelp.vt, VT_I4);
    EXPECT_EQ(onHelp.lVal, listed.elements[1].first);
    VARIANT onWallpaper = at(wallpaper->Left() + 5, wallpaper->Top() + 5);  // not listed: the form itself
    EXPECT_EQ(onWallpaper.vt, VT_I4);
    EXPECT_EQ(onWallpaper.lVal, CHILDID_SELF);
    VARIANT onPane = at(memo->Left() + 5, memo->Top() + 5);
    // Fatal, because pdispVal is used next and is a valid pointer only for VT_DISPATCH.
    ASSERT_EQ(onPane.vt, VT_DISPATCH);
    TRef<IAccessible> pane;
    HWND wnd = nullptr;
    ASSERT_EQ(onPane.pdispVal->QueryInterface(IID_IAccessible, pane.out()), S_OK);
    WindowFromAccessibleObject(pane.get(), &wnd);
    EXPECT_EQ(wnd, memo->Handle());
    // Releases the object reference; the two earlier results hold plain numbers and need no
    // clearing.
    VariantClear(&onPane);
}

TEST_F(Accessibility, NavigationGoesThroughTheWindowsThenTheButtons) {
    TRef<IAccessible> client;
    ASSERT_NO_FATAL_FAILURE(ObjectOf(form->Handle(), OBJID_CLIENT, client));
    const TListed listed = ChildrenOf(client.get());
    ASSERT_EQ(listed.windows.size(), 2u);
    ASSERT_EQ(listed.elements.size(), 2u);
    const LONG firstButton = listed.elements[0].first, lastButton = listed.elements[1].first;
    VARIANT v;
    EXPECT_EQ(client->accNavigate(NAVDIR_FIRSTCHILD, Child(CHILDID_SELF), &v), S_OK);
    EXPECT_EQ(WindowIn(v), listed.windows[0]);
    // Windows are numbered from 1 in list order, so with two of them 2 is the last, and the next
    // step crosses over to the buttons.
    EXPECT_EQ(client->accNavigate(NAVDIR_NEXT, Child(2), &v), S_OK);  // from the last window
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, firstButton);
    EXPECT_EQ(client->accNavigate(NAVDIR_PREVIOUS, Child(firstButton), &v), S_OK);
    EXPECT_EQ(WindowIn(v), listed.windows[1]);
    EXPECT_EQ(client->accNavigate(NAVDIR_LASTCHILD, Child(CHILDID_SELF), &v), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, lastButton);
    // Navigation does not wrap around: past the last button comes S_FALSE with an empty VARIANT.
    EXPECT_EQ(client->accNavigate(NAVDIR_NEXT, Child(lastButton), &v), S_FALSE);
    EXPECT_EQ(v.vt, VT_EMPTY);
}

TEST_F(Accessibility, FocusOfTheFormIsItsFocusedChildWindow) {
    TRef<IAccessible> client;
    ASSERT_NO_FATAL_FAILURE(ObjectOf(form->Handle(), OBJID_CLIENT, client));
    for (TWinControl* c : {static_cast<TWinControl*>(edit), static_cast<TWinControl*>(memo)}) {
        SCOPED_TRACE(c->Name());
        c->SetFocus();
        Pump();
        VARIANT v;
        EXPECT_EQ(client->get_accFocus(&v), S_OK);
        // WindowIn also clears v, so the focused child's object is released on each pass.
        EXPECT_EQ(WindowIn(v), c->Handle());
    }
}

TEST_F(Accessibility, WithoutNamesTheFormAndTheFieldAreThePlatformsOwn) {
    // Undoes what SetUp installed; the objects are requested only afterwards.
    SetAccessibleNames(nullptr);
    TRef<IAccessible> client;
    ASSERT_NO_FATAL_FAILURE(ObjectOf(form->Handle(), OBJID_CLIENT, client));
    const TListed listed = ChildrenOf(client.get());
    EXPECT_EQ(listed.windows.size(), 2u);
    EXPECT_TRUE(listed.elements.empty());
    TRef<IAccessible> field;
    ASSERT_NO_FATAL_FAILURE(ObjectOf(edit->Handle(), OBJID_CLIENT, field));
    EXPECT_NE(NameOf(field.get()), L"Тел.");
    EXPECT_EQ(RoleOf(field.get()), ROLE_SYSTEM_TEXT);  // the platform's edit control
}

// ---- Fields ----

TEST_F(Accessibility, FieldKeepsThePlatformsObjectUnderTheGivenName) {
    edit->SetText("23-45");
    TRef<IAccessible> field;
    ASSERT_NO_FATAL_FAILURE(ObjectOf(edit->Handle(), OBJID_CLIENT, field));
    EXPECT_EQ(NameOf(field.get()), L"Тел.");
    EXPECT_EQ(RoleOf(field.get()), ROLE_SYSTEM_TEXT);
    EXPECT_EQ(ValueOf(field.get()), L"23-45");
    HWND wnd = nullptr;
    // The renamed object must still lead back to its window, as the platform's own does.
    EXPECT_EQ(WindowFromAccessibleObject(field.get(), &wnd), S_OK);
    EXPECT_EQ(wnd, edit->Handle());
}

// A screen reader may go through IDispatch instead of the vtable.
TEST_F(Accessibility, NameIsReadThroughIDispatchToo) {
    TRef<IAccessible> pane;
    ASSERT_NO_FATAL_FAILURE(PaneObject(pane));
    // A writable array, because GetIDsOfNames takes non-const strings.
    OLECHAR name[] = L"accName";
    LPOLESTR names[] = {name};
    DISPID id = 0;
    ASSERT_EQ(pane->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
    VARIANT arg = Child(CHILDID_SELF), result;
    VariantInit(&result);
    // One positional argument, the child id, and no named ones.
    DISPPARAMS params{&arg, nullptr, 1, 0};
    ASSERT_EQ(pane->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &params, &result, nullptr, nullptr),
              S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(std::wstring(result.bstrVal), L"Результаты");
    // The result owns its string and must be cleared; arg holds only a number.
    VariantClear(&result);
}

}  // namespace
