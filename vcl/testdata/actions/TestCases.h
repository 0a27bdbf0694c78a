#pragma once
// Pieces shared by the result actions' tests under Wine: cases registered
// by hand (which of them a process runs depends on its environment), the
// dialogs a case waits for, the stand-in call service, and printed text as
// the print server gives it back.
#include <windows.h>
#include <commdlg.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <string>
#include <thread>

#include "../../Win1251.h"
#include "TestProcess.h"

namespace testcase {

// Registers the case T under suite.name.
template <class T>
void Register(const char* suite, const char* name) {
    testing::RegisterTest(suite, name, nullptr, nullptr, __FILE__, __LINE__, []() -> testing::Test* { return new T; });
}

inline BOOL CALLBACK FindDialog(HWND w, LPARAM p) {
    wchar_t cls[16] = {};
    GetClassNameW(w, cls, 16);
    if (wcscmp(cls, L"#32770") == 0 && IsWindowVisible(w)) {
        *reinterpret_cast<HWND*>(p) = w;
        return FALSE;
    }
    return TRUE;
}

// A visible dialog of the given thread, waited for up to `ms` (or until
// `stop` is set).
inline HWND WaitForDialog(DWORD thread, int ms, const std::atomic<bool>* stop = nullptr) {
    for (int waited = 0; waited < ms && !(stop && *stop); waited += 20) {
        HWND found = nullptr;
        EnumThreadWindows(thread, FindDialog, reinterpret_cast<LPARAM>(&found));
        if (found) return found;
        Sleep(20);
    }
    return nullptr;
}

// Ends this test program when a wait of the test reached its limit: says
// what it waited for, writes what the program is doing (the stacks of its
// threads, its windows, the Wine session's processes: hangdump.exe of the
// build) to the output and to the hang log beside ctest's log, and stops
// the program with a failure. For a wait that the test's own thread cannot
// end, as when a modal call does not return.
[[noreturn]] inline void DumpAndFail(const std::string& what) {
    std::printf("\n%s: the test fails\n", what.c_str());
    std::fflush(stdout);
    const std::string dumper = testproc::Env("KV_BINARY_DIR") + "/tools/hangdump.exe";
    const std::string log = testproc::Env("KV_HANG_LOG");
    if (!log.empty()) {
        if (FILE* f = _wfopen(testproc::WindowsPath(log).c_str(), L"a")) {
            std::fprintf(f, "==== %s\n", what.c_str());
            std::fclose(f);
        }
    }
    std::wstring line = L"\"" + testproc::WindowsPath(dumper) + L"\"";
    if (!log.empty()) line += L" --out \"" + std::wstring(log.begin(), log.end()) + L"\"";
    line += L" " + std::to_wstring(GetCurrentProcessId());
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        // The dump is bounded too: a dumper that hangs ends the wait for it.
        if (!testproc::WaitAndClose(pi, 60000, nullptr)) std::printf("hangdump.exe had not ended after 60 s\n");
    } else {
        std::printf("cannot run %s (error %lu): no stacks\n", dumper.c_str(), GetLastError());
    }
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 3);
    for (;;) Sleep(INFINITE);
}

// Drives the dialogs that a modal call on `thread` shows, from a thread of
// its own: `act` gets the first one if it shows within `ms`. A first dialog
// can take many seconds on a busy machine (the shell reads the folders it
// offers), so the wait is long; and any dialog still open after that (one
// that came too late, or one still up 20 s after `act`) is cancelled, so
// that the modal call returns and the test fails on what it saw. A modal
// call that has still not returned `limitMs` after the driver started
// (a call that waits for something other than its dialog) ends the test
// program through DumpAndFail. Finish() once the modal call has returned.
//
// The calling thread makes a window call before the driver's thread starts.
// Under Wine the first window call of a process registers the system's
// window classes and loads their cursors through a call back into user32
// while win32u holds its lock, and that call back needs the loader lock; the
// first dialog call loads comdlg32, whose comctl32 registers its classes
// from DllMain, under the loader lock, and needs win32u's lock. Had the
// driver's first call been the process's first while the dialog's libraries
// loaded, each thread would wait for the other's lock for ever (seen: the
// save dialog's test hanging in comctl32's DllMain while the driver waited
// for the loader lock in User32LoadImage).
class TDialogDriver {
public:
    explicit TDialogDriver(DWORD thread, std::function<void(HWND)> act, int ms = 60000, int limitMs = 180000)
        : firstCall_(GetDesktopWindow()),
          worker_([this, thread, act = std::move(act), ms, limitMs] { Run(thread, act, ms, limitMs); }) {}
    ~TDialogDriver() { Finish(); }
    TDialogDriver(const TDialogDriver&) = delete;
    TDialogDriver& operator=(const TDialogDriver&) = delete;

    void Finish() {
        done_ = true;
        if (worker_.joinable()) worker_.join();
    }
    // Whether the dialog came in time and `act` ran on it.
    bool Seen() const { return seen_; }

private:
    void Run(DWORD thread, const std::function<void(HWND)>& act, int ms, int limitMs) {
        const ULONGLONG start = GetTickCount64();
        if (HWND dlg = WaitForDialog(thread, ms, &done_)) {
            seen_ = true;
            act(dlg);
        }
        const ULONGLONG since = GetTickCount64();
        int cancelled = 0;
        while (!done_) {
            HWND left = nullptr;
            if (GetTickCount64() - since > 20000 || !seen_) left = WaitForDialog(thread, 20, &done_);
            if (left) {
                PostMessageW(left, WM_COMMAND, IDCANCEL, 0);
                PostMessageW(left, WM_CLOSE, 0, 0);
                ++cancelled;
            }
            if (!done_ && GetTickCount64() - start > static_cast<ULONGLONG>(limitMs))
                DumpAndFail("the dialog driver: the modal call on thread " + std::to_string(thread) +
                            " had not returned " + std::to_string(limitMs / 1000) + " s after it began (" +
                            (seen_ ? "its dialog showed and was handled" : "no dialog showed in time") + ", " +
                            std::to_string(cancelled) + " dialog(s) cancelled since)");
            Sleep(50);
        }
    }

    std::atomic<bool> done_{false}, seen_{false};
    HWND firstCall_;  // before the worker: see above
    std::thread worker_;  // last: it starts once the flags exist
};

// The file name a save dialog offers.
inline std::wstring OfferedName(HWND dlg) {
    wchar_t name[MAX_PATH] = {};
    SendMessageW(dlg, CDM_GETSPEC, MAX_PATH, reinterpret_cast<LPARAM>(name));
    return name;
}

// Types `name` into a save dialog (its combo cmb13 and edit edt1) and presses Save.
inline void SaveAs(HWND dlg, const std::wstring& name) {
    SendMessageW(dlg, CDM_SETCONTROLTEXT, 0x047c /* cmb13 */, reinterpret_cast<LPARAM>(name.c_str()));
    SendMessageW(dlg, CDM_SETCONTROLTEXT, 0x0480 /* edt1 */, reinterpret_cast<LPARAM>(name.c_str()));
    PostMessageW(dlg, WM_COMMAND, IDOK, 0);
}

// The folder a file dialog shows.
inline std::wstring ShownFolder(HWND dlg) {
    wchar_t folder[MAX_PATH] = {};
    SendMessageW(dlg, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder));
    return folder;
}

// A message box as the user sees it on screen.
struct TShownBox {
    bool seen = false, visible = false, centred = false, okOnly = false;
    std::wstring text, caption;
};

struct TDialogSearch {
    HWND skip, found;
};

inline BOOL CALLBACK FindOtherDialog(HWND w, LPARAM p) {
    auto* s = reinterpret_cast<TDialogSearch*>(p);
    HWND found = nullptr;
    FindDialog(w, reinterpret_cast<LPARAM>(&found));
    if (found && found != s->skip) {
        s->found = found;
        return FALSE;
    }
    return TRUE;
}

// Waits up to `ms` for a message box of `thread` (a visible dialog other
// than `notThis`), reads it and presses its OK button.
inline TShownBox ReadAndCloseMessageBox(DWORD thread, int ms = 60000, HWND notThis = nullptr) {
    TDialogSearch search{notThis, nullptr};
    for (int waited = 0; waited < ms && !search.found; waited += 20) {
        EnumThreadWindows(thread, FindOtherDialog, reinterpret_cast<LPARAM>(&search));
        if (!search.found) Sleep(20);
    }
    TShownBox box;
    HWND dlg = search.found;
    if (!dlg) return box;
    box.seen = true;
    Sleep(200);
    box.visible = IsWindowVisible(dlg) != 0;
    wchar_t buffer[1024] = {};
    GetDlgItemTextW(dlg, 0xFFFF, buffer, 1024);  // the box's text
    box.text = buffer;
    GetWindowTextW(dlg, buffer, 1024);
    box.caption = buffer;
    box.okOnly = GetDlgItem(dlg, IDOK) && !GetDlgItem(dlg, IDCANCEL) && !GetDlgItem(dlg, IDYES);
    RECT r;
    GetWindowRect(dlg, &r);
    const int dx = (r.left + r.right) / 2 - GetSystemMetrics(SM_CXSCREEN) / 2;
    const int dy = (r.top + r.bottom) / 2 - GetSystemMetrics(SM_CYSCREEN) / 2;
    box.centred = dx * dx + dy * dy <= 2 * 40 * 40;
    PostMessageW(dlg, WM_COMMAND, IDOK, 0);
    return box;
}

// Whether the stand-in tapi32.dll lies beside the test program.
inline bool StandInTapiBesideTheTest() {
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring dll = exe;
    dll = dll.substr(0, dll.find_last_of(L"\\/") + 1) + L"tapi32.dll";
    return GetFileAttributesW(dll.c_str()) != INVALID_FILE_ATTRIBUTES;
}

constexpr const char* kNoStandInTapi =
    "the stand-in tapi32.dll is not beside the test (app/CMakeLists.txt builds it there)";

// Runs the cases of `filter` in a child process that loads the stand-in
// tapi32.dll in place of the system's; returns its exit code.
inline int RunWithStandInTapi(const std::string& filter) {
    return testproc::RunSelf(filter, {{"WINEDLLOVERRIDES", "mscoree,mshtml=;tapi32=n"}, {"KV_TAPI_CHILD", "1"}});
}

// Windows-1251 text as UTF-8, the form the print server's text comes in.
inline std::string Utf8(const std::string& win1251) {
    const std::wstring w = Win1251ToWide(win1251);
    std::string out(w.size() * 3 + 1, '\0');
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), out.data(),
                                      static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

}  // namespace testcase
