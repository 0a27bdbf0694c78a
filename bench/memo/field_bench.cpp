// What a user can paste, type, copy and bring back in the main window, with
// a text of 9 MB on the clipboard: each action from its message to the last
// pixel of the window, as medians against the 100 ms target. First Wine's
// edit control alone, set to a run of digits of growing length: the time
// that bounds what a field holds (TEdit::MaxTextLength).
//
//   field_bench <directory file> <form description>
// The directory file must be named tel.txt, as for memo_bench.
#include <windows.h>
#include <oleacc.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "app/Unit1.h"
#include "directory/Directory.h"
#include "vcl/Forms.h"
#include "vcl/Memo.h"
#include "vcl/StdCtrls.h"
#include "vcl/Win1251.h"
#include "vcl/testdata/Clipboard.h"
#include "vcl/testdata/MessagePump.h"

namespace {

using testpump::Pump;

constexpr double kTarget = 100;  // ms
constexpr int kRuns = 15;

using benchclock::Now;
using testclip::Repeated;

double Median(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// Drawing done: reading a pixel back waits for every drawing call before it.
void Drawn(HWND wnd) {
    RedrawWindow(wnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    HDC dc = GetDC(wnd);
    (void)GetPixel(dc, 0, 0);
    ReleaseDC(wnd, dc);
}

void PutOnClipboard(HWND owner, const std::wstring& text) { (void)testclip::PutText(owner, text); }

int failed = 0;

// `prepare` runs untimed before each run, `action` is timed to the last pixel.
void Measure(const char* what, HWND top, const std::function<void()>& prepare, const std::function<void()>& action,
             double target = kTarget) {
    std::vector<double> t;
    for (int i = 0; i < kRuns; ++i) {
        prepare();
        Pump();
        Drawn(top);
        const double t0 = Now();
        action();
        Drawn(top);
        t.push_back(Now() - t0);
    }
    const double m = Median(t);
    const bool ok = target <= 0 || m <= target;
    failed += !ok;
    std::printf("%-58s median %8.2f ms", what, m);
    if (target > 0) std::printf("  target %3.0f ms  %s", target, ok ? "ok" : "MISSED");
    std::printf("\n");
    std::fflush(stdout);
}

// Wine's edit control alone, in the fields' font: set to n digits.
void EditAlone(HFONT font) {
    std::printf("Wine's edit control alone, set to a run of n digits (median of 5):\n");
    HWND top = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 20, 20, 652, 413, nullptr, nullptr, nullptr,
                               nullptr);
    for (int n : {512, 1024, 1536, 1792, 2048, 3072, 4096}) {
        const std::wstring digits = Repeated(L"0123456789", size_t(n)).substr(0, size_t(n));
        std::vector<double> t;
        for (int i = 0; i < 5; ++i) {
            HWND e = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 168, 360,
                                     185, 21, top, nullptr, nullptr, nullptr);
            SendMessageW(e, WM_SETFONT, WPARAM(font), 0);
            Drawn(top);
            const double t0 = Now();
            SendMessageW(e, WM_SETTEXT, 0, LPARAM(digits.c_str()));
            Drawn(top);
            t.push_back(Now() - t0);
            DestroyWindow(e);
        }
        std::printf("    n = %5d%s  %7.2f ms\n", n, n == TEdit::MaxTextLength ? " (MaxTextLength)" : "", Median(t));
    }
    DestroyWindow(top);
}

std::wstring FieldText(TEdit* e) { return Win1251ToWide(e->Text()); }

const size_t kNine = size_t(9) << 20;
const std::wstring kDigits = Repeated(L"0123456789", kNine);

// The four fields of the window, emptied and filled as the actions need.
struct Fields {
    TForm1* form;
    HWND top;
    TEdit* all[4];

    explicit Fields(TForm1* f) : form(f), top(f->Handle()), all{f->Edit1, f->Edit2, f->Edit3, f->Edit4} {}
    void Empty() {
        for (TEdit* e : all) e->SetText("");
    }
    // Four full fields: pasted one by one (each paste empties others by the
    // key rule only when typed, so all four stay full).
    void Fill() {
        PutOnClipboard(top, kDigits);
        for (TEdit* e : all) {
            e->SetText("");
            SendMessageW(e->Handle(), WM_PASTE, 0, 0);
        }
    }
};

void Pastes(Fields& f) {
    const std::wstring words = Repeated(L"\x0438\x0432\x0430\x043d\x043e\x0432 12-34 ", kNine);
    auto empty = [&] { f.Empty(); };
    std::printf("9 MB on the clipboard (MaxTextLength %d):\n", TEdit::MaxTextLength);
    for (TEdit* e : f.all) {
        const std::string what = "paste of 9 MB of digits into " + e->Name();
        PutOnClipboard(f.top, kDigits);
        Measure(what.c_str(), f.top, empty, [&] { SendMessageW(e->Handle(), WM_PASTE, 0, 0); });
    }
    PutOnClipboard(f.top, words);
    Measure("paste of 9 MB of words into Edit2", f.top, empty,
            [&] { SendMessageW(f.form->Edit2->Handle(), WM_PASTE, 0, 0); });
}

void TypingAndEnter(Fields& f) {
    TForm1* form = f.form;
    f.Fill();
    Measure("typing one more character into a full Edit1", f.top,
            [&] {
                form->Edit1->SetText(form->Edit1->Text().substr(1));
                form->Edit1->SetSelStart(int(form->Edit1->Text().size()));
            },
            [&] { SendMessageW(form->Edit1->Handle(), WM_CHAR, L'5', 1); });
    Measure("typing one more character into the full Edit1 (refused)", f.top, [] {},
            [&] { SendMessageW(form->Edit1->Handle(), WM_CHAR, L'5', 1); });
    Measure("Enter in Edit1 with four full fields (the search included)", f.top, [&] { f.Fill(); },
            [&] { SendMessageW(form->Edit1->Handle(), WM_CHAR, L'\r', 1); });
    std::printf("    (history slot 10 holds %zu, %zu, %zu and %zu characters; the pane %d lines)\n",
                form->History[10].Phone.size(), form->History[10].FullName.size(), form->History[10].Address.size(),
                form->History[10].Organization.size(), form->Memo1->Lines->Count());
}

// A slot of four full fields behind a short query: Back onto it, Next off it
// again.
void BackAndNext(Fields& f) {
    TForm1* form = f.form;
    f.Fill();
    form->FindData();
    f.Empty();
    form->Edit1->SetText("45-67-8");
    form->FindData();
    Measure("Back onto a slot of four full fields", f.top, [&] { form->NextBtnClick(nullptr); },
            [&] { form->BackBtnClick(nullptr); });
    Measure("Next off it onto a short query", f.top, [&] { form->BackBtnClick(nullptr); },
            [&] { form->NextBtnClick(nullptr); });
}

// The pane full: a search of every line, all selected and copied.
void PaneCopy(Fields& f) {
    TForm1* form = f.form;
    f.Empty();
    form->Edit1->SetText("-");
    form->FindData();
    Pump();
    TMemo* pane = form->Memo1;
    std::printf("the pane: %d display lines, %.1f MB\n", pane->Model().LineCount(), pane->Model().Size() / 1e6);
    Measure("  select all alone", f.top, [&] { pane->SetSel(0, 0); }, [&] { pane->SelectAll(); }, 0);
    Measure("  copy alone, all selected", f.top, [] {}, [&] { SendMessageW(pane->Handle(), WM_COPY, 0, 0); }, 0);
    Measure("select all and copy in the pane", f.top, [] {},
            [&] {
                pane->SelectAll();
                SendMessageW(pane->Handle(), WM_COPY, 0, 0);
            });
    Measure("paste of that copy into Edit2", f.top, [&] { f.Empty(); },
            [&] { SendMessageW(form->Edit2->Handle(), WM_PASTE, 0, 0); });
}

// The length of a window's value as a screen reader reads it; 0 when none.
size_t AccessibleValueLength(HWND wnd) {
    IAccessible* acc = nullptr;
    if (AccessibleObjectFromWindow(wnd, DWORD(OBJID_CLIENT), IID_IAccessible, reinterpret_cast<void**>(&acc)) != S_OK)
        return 0;
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR value = nullptr;
    size_t length = 0;
    if (acc->get_accValue(self, &value) == S_OK && value) {
        length = SysStringLen(value);
        SysFreeString(value);
    }
    acc->Release();
    return length;
}

// A full field's value as a screen reader reads it (COM initialised).
void ScreenReaderValue(Fields& f) {
    f.Fill();
    Pump();
    size_t valueLength = 0;
    Measure("a full field's value through its accessibility object", f.top, [] {},
            [&] { valueLength = AccessibleValueLength(f.form->Edit2->Handle()); });
    std::printf("    (the value read: %zu characters, the field %zu)\n", valueLength, FieldText(f.form->Edit2).size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: field_bench <directory file> <form description>\n");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    const std::string description((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto* form = new TForm1(Application, description);
    form->DoCreate();  // loads tel.txt
    form->ShowForm();
    Pump();
    if (DirLineCount < 100001) {
        std::fprintf(stderr, "field_bench: the window loaded %d lines\n", int(DirLineCount) - 1);
        return 2;
    }
    EditAlone(form->Edit2->Font()->Handle());
    Fields fields(form);
    Pastes(fields);
    TypingAndEnter(fields);
    BackAndNext(fields);
    PaneCopy(fields);
    CoInitialize(nullptr);
    ScreenReaderValue(fields);
    delete form;
    Pump();
    CoUninitialize();
    return failed ? 1 : 0;
}
