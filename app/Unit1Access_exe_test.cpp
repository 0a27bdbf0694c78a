// kvarnis.exe read by another process, as a screen reader reads it: every
// object comes through the accessibility library and the platform's
// marshalling, the commands go through the objects' default actions.
#include <windows.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "vcl/Win1251.h"
#include "vcl/testdata/actions/TestProcess.h"
#include "vcl/testdata/AccessibleArgs.h"

namespace {

using testacc::Child;

using testacc::Take;

// Waits for `done`, taking this thread's messages (the events arrive as
// messages) meanwhile.
template <class F>
bool WaitFor(F&& done, DWORD timeoutMs) {
    // Tick counts are unsigned, so the difference taken below stays right when the counter wraps:
    // a start of 0xFFFFFFF0 and a present count of 0x10 give 32 ms.
    const DWORD start = GetTickCount();
    while (!done()) {
        // Looked at only after `done` has failed, so a condition that already holds succeeds even
        // with a timeout of 0.
        if (GetTickCount() - start > timeoutMs) return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(20);
    }
    return true;
}

// Travels through EnumWindows as its LPARAM: `pid` goes in, `found` comes out and stays null while
// no window matches.
struct TFind {
    DWORD pid;
    HWND found;
};
BOOL CALLBACK FindMainWindow(HWND wnd, LPARAM data) {
    auto* f = reinterpret_cast<TFind*>(data);
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    wchar_t title[64] = {};
    GetWindowTextW(wnd, title, 64);
    // Process, visibility and the whole title must all match, since a process may own other
    // top-level windows, hidden ones among them.
    if (pid == f->pid && IsWindowVisible(wnd) && std::wstring(title) == L"Кварнис 2001") {
        f->found = wnd;
        // Ends the enumeration at the first match. EnumWindows then returns FALSE itself, so its
        // result cannot tell success from failure and the caller looks at `found`.
        return FALSE;
    }
    return TRUE;
}

// Globals, because a WinEvent callback is handed no pointer of the caller's.
HWND gPane = nullptr;
int gPaneChanges = 0;
void CALLBACK OnValueChange(HWINEVENTHOOK, DWORD, HWND wnd, LONG object, LONG child, DWORD, DWORD) {
    // The hook covers the whole process, so changes in the query fields come here too; only the
    // pane's own client object counts.
    if (wnd == gPane && object == OBJID_CLIENT && child == CHILDID_SELF) ++gPaneChanges;
}

// Starts the program anew for each test, waits for its window and sorts the window's children into
// maps by accessible name. A fatal failure in SetUp skips the test body but not TearDown, which
// therefore copes with a start that got only part of the way.
class ReaderOfTheExe : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        const std::string exe = testproc::Env("KV_EXE");
        ASSERT_FALSE(exe.empty()) << "KV_EXE names no file";
        // Quoted, so that a path with spaces stays one argument. The string is not const because
        // CreateProcessW may write into the command line it is given.
        std::wstring command = L"\"" + (exe[0] == '/' ? testproc::WindowsPath(exe) : Win1251ToWide(exe)) + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        // Started in this test's folder, which holds the directory it reads.
        ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
        TFind find{pi.dwProcessId, nullptr};
        auto shown = [&] {
            // Each poll enumerates afresh, as the window may appear at any moment after the
            // process starts.
            EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&find));
            return find.found != nullptr;
        };
        ASSERT_TRUE(WaitFor(shown, 60000))
            << "the window did not appear";
        window = find.found;
        WaitForInputIdle(pi.hProcess, 10000);
        ASSERT_EQ(AccessibleObjectFromWindow(window, DWORD(OBJID_CLIENT), IID_IAccessible,
                                             reinterpret_cast<void**>(&client)),
                  S_OK);
        ReadChildren();
    }
    void TearDown() override {
        for (auto& [name, object] : windows) object->Release();
        if (client) client->Release();
        if (pi.hProcess) {
            // A program that has already closed by itself is left alone; one still running, after
            // a failed check for instance, is ended so that it doesn't outlive the test.
            if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
            testproc::WaitAndClose(pi, 10000, nullptr);
        }
        // Last, after every interface pointer has been released.
        CoUninitialize();
    }

    // The window's children by name: the windows' client objects and the
    // simple elements' numbers.
    void ReadChildren() {
        LONG count = 0;
        ASSERT_EQ(client->get_accChildCount(&count), S_OK);
        // At least one element, so that data() points at real storage even for a window without
        // children.
        std::vector<VARIANT> kids(size_t(count > 0 ? count : 1));
        LONG got = 0;
        ASSERT_TRUE(SUCCEEDED(AccessibleChildren(client, 0, count, kids.data(), &got)));
        for (LONG i = 0; i < got; ++i) {
            VARIANT& v = kids[size_t(i)];
            // A simple element has no object of its own: it is a number that means something only
            // together with `client`.
            if (v.vt == VT_I4) {
                BSTR name = nullptr;
                client->get_accName(v, &name);
                buttons[Take(name)] = v.lVal;
            } else if (v.vt == VT_DISPATCH) {
                IAccessible* frame = nullptr;
                HWND wnd = nullptr;
                if (SUCCEEDED(v.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&frame)))) {
                    // The child may stand for the whole window, frame included. Its handle is used
                    // to ask for the client object, which carries the name and value of the
                    // control itself.
                    WindowFromAccessibleObject(frame, &wnd);
                    frame->Release();
                }
                IAccessible* object = nullptr;
                if (wnd && SUCCEEDED(AccessibleObjectFromWindow(wnd, DWORD(OBJID_CLIENT), IID_IAccessible,
                                                                reinterpret_cast<void**>(&object)))) {
                    BSTR name = nullptr;
                    object->get_accName(Child(CHILDID_SELF), &name);
                    const std::wstring key = Take(name);
                    // A label reads as its caption too, which is also its field's name
                    // (Wine's objects of static windows tell no role, so the class says it).
                    wchar_t cls[32] = {};
                    GetClassNameW(wnd, cls, 32);
                    const bool label = _wcsicmp(cls, L"Static") == 0;
                    if (!key.empty() && !label && !windows.count(key)) {
                        // The map takes over the reference, which TearDown releases. The first
                        // object of a name wins; a later one is released at once.
                        windows[key] = object;
                        handles[key] = wnd;
                    } else {
                        object->Release();
                    }
                }
            }
            VariantClear(&v);
        }
    }

    LONG Button(const std::wstring& name) {
        auto it = buttons.find(name);
        EXPECT_NE(it, buttons.end()) << WideToWin1251(name) << " is not listed";
        // The failed expectation doesn't stop the test, so a missing name gives -1 instead of
        // dereferencing end().
        return it == buttons.end() ? -1 : it->second;
    }

    // Zeroed, so a null hProcess tells TearDown that no process was started.
    PROCESS_INFORMATION pi{};
    HWND window = nullptr;
    IAccessible* client = nullptr;
    std::map<std::wstring, LONG> buttons;
    std::map<std::wstring, IAccessible*> windows;
    std::map<std::wstring, HWND> handles;
};

}  // namespace

TEST_F(ReaderOfTheExe, FindsTheFieldSearchesWithFindHearsTheResultsAndClosesTheProgram) {
    // Each button with the key a screen reader says beside its name.
    const std::pair<const wchar_t*, const wchar_t*> named[] = {
        {L"Найти", L"Ctrl+F"},   {L"Звонить", L"Ctrl+Enter"}, {L"Коды городов", L"F2"},
        {L"Зоны FIDO", L"F3"},   {L"Помощь", L"F1"},          {L"Сохранить как...", L"Ctrl+S"},
        {L"Печать...", L"Ctrl+P"}, {L"Закрыть", L"Alt+F4"},    {L"Свернуть", L"Esc"},
        {L"Назад", L"Alt+Left"}, {L"Вперёд", L"Alt+Right"},
    };
    for (const auto& [name, key] : named) {
        BSTR shortcut = nullptr;
        EXPECT_EQ(client->get_accKeyboardShortcut(Child(Button(name)), &shortcut), S_OK) << WideToWin1251(name);
        EXPECT_EQ(Take(shortcut), key) << WideToWin1251(name);
    }
    // Checked before operator[] is used: for a missing name it would insert a null object, which
    // TearDown would then call Release on.
    ASSERT_TRUE(windows.count(L"Тел."));
    ASSERT_TRUE(windows.count(L"Результаты поиска"));
    IAccessible* pane = windows[L"Результаты поиска"];
    VARIANT role;
    VariantInit(&role);
    ASSERT_EQ(pane->get_accRole(Child(CHILDID_SELF), &role), S_OK);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_TEXT);

    // The pane is set and the count cleared before the hook exists, so that no event is compared
    // with an old handle or counted from earlier.
    gPane = handles[L"Результаты поиска"];
    gPaneChanges = 0;
    // Out of context, the callback runs in this thread and only while it takes messages, which
    // WaitFor does between its checks.
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr, OnValueChange,
                                         pi.dwProcessId, 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);

    SendMessageW(handles[L"Тел."], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"45"));
    ASSERT_EQ(client->accDoDefaultAction(Child(Button(L"Найти"))), S_OK);
    EXPECT_TRUE(WaitFor([] { return gPaneChanges > 0; }, 10000)) << "no word that the results changed";
    UnhookWinEvent(hook);

    SendMessageW(gPane, EM_SETSEL, 0, 0);  // the caret on the first hit
    BSTR value = nullptr;
    ASSERT_EQ(pane->get_accValue(Child(CHILDID_SELF), &value), S_OK);
    // The value is compared with a single line, the one holding the caret; the 45 typed above is
    // the middle pair of 23-45-67.
    EXPECT_EQ(Take(value), L"23-45-67 К ЛЕНИНА 5-12 ИВАНОВ И.И.");

    ASSERT_EQ(client->accDoDefaultAction(Child(Button(L"Закрыть"))), S_OK);
    // Starts at 1, so that a failed query can't pass for a clean exit; a process still running
    // would report STILL_ACTIVE (259) and fail as well.
    DWORD exitCode = 1;
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0) << "the program did not close";
    GetExitCodeProcess(pi.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 0u);
}
