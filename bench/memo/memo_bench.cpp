// The result pane at full size, in a real window: the hits of a search are
// appended with the update suspended, laid out and painted, as the search
// does it. Then the whole search from the main window (FindData: the search
// and the pane) on the same directory, and the search alone, in this 32-bit
// build. Prints each figure beside its target; exits 1 when one is missed.
//
//   memo_bench <directory file> <form description>
// The directory file must be named tel.txt: the main window loads it from
// the current folder, as the program does.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "BenchClock.h"
#include "app/Unit1.h"
#include "directory/Directory.h"
#include "vcl/Forms.h"
#include "vcl/Memo.h"
#include "vcl/testdata/MessagePump.h"

namespace {

using testpump::Pump;

using benchclock::Now;

size_t WorkingSet() {
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    return pmc.WorkingSetSize;
}

// The directory's lines as the table holds them: longer than 10 characters,
// at most 130.
std::vector<std::string> ReadLines(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < all.size()) {
        size_t end = all.find('\n', pos);
        if (end == std::string::npos) end = all.size();
        std::string_view l(all.data() + pos, end - pos);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        if (l.size() > 10) lines.emplace_back(l.substr(0, 130));
        pos = end + 1;
    }
    return lines;
}

struct Figure {
    double min, median;
};

Figure Spread(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return Figure{t.front(), t[t.size() / 2]};
}

// Waits until the pane's last line is in the window's pixels: reading a
// pixel back makes every drawing call before it complete.
void WaitForPixels(HWND wnd) {
    HDC dc = GetDC(wnd);
    RECT rc;
    GetClientRect(wnd, &rc);
    (void)GetPixel(dc, rc.right - 1, rc.bottom - 1);
    ReleaseDC(wnd, dc);
}

// The queries of the core benchmark (Windows-1251), and the two that fill
// the pane: every line, and about 5,000 lines.
struct Query {
    const char* label;
    THistoryRec rec;
};
const Query kQueries[] = {
    {"phone/few", {"45-67-8", "", "", ""}},
    {"phone/many", {"2", "", "", ""}},
    {"subscriber, name/few", {"", "\xc3\xd0\xc0\xd7\xc5\xc2\xc0 \xc5.", "", ""}},
    {"subscriber, name/many", {"", "\xce\xc2\xc0", "", ""}},
    {"subscriber, address/few", {"", "", "\xd7\xc5\xd5\xce\xc2\xc0 17-", ""}},
    {"subscriber, address/many", {"", "", "\xd3\xcb.", ""}},
    {"organisation/few", {"", "", "", "\xc0\xcf\xd2\xc5\xca\xc0 \xb9 7"}},
    {"organisation/many", {"", "", "", "\xb9"}},
};

// The query in the window's four fields.
void Ask(TForm1* form, const THistoryRec& q) {
    form->Edit1->SetText(q.Phone);
    form->Edit2->SetText(q.FullName);
    form->Edit3->SetText(q.Address);
    form->Edit4->SetText(q.Organization);
    Pump();
}

// With `before`, each run follows a search of another hit count, as a
// user's searches come: then the pane's scroll range changes each time.
Figure TimeFind(TForm1* form, HWND memoWnd, const THistoryRec& q, const THistoryRec* before, int runs,
                size_t& hits) {
    std::vector<double> t;
    double inFind = 0;
    for (int i = 0; i < runs; ++i) {
        if (before) {
            Ask(form, *before);
            form->FindData();
            Pump();
        }
        Ask(form, q);
        const double t0 = Now();
        form->FindData();
        const double t1 = Now();
        RedrawWindow(memoWnd, nullptr, nullptr, RDW_UPDATENOW);
        WaitForPixels(memoWnd);
        t.push_back(Now() - t0);
        inFind += t1 - t0;
        Pump();
    }
    std::printf("    mean per run: FindData %.2f ms, paint %.2f ms\n", inFind / runs,
                std::accumulate(t.begin(), t.end(), 0.0) / runs - inFind / runs);
    const std::string& text = form->Memo1->Model().Text();
    hits = size_t(std::count(text.begin(), text.end(), '\r'));
    return Spread(t);
}

// The search alone in this build, each query 25 times.
void SearchAlone() {
    std::printf("the search alone in this 32-bit build (median of 25):\n");
    std::vector<int32_t> out;
    out.reserve(MaxDirLines);
    for (const Query& q : kQueries) {
        std::vector<double> t;
        for (int i = 0; i < 25; ++i) {
            const double t0 = Now();
            SearchDirectory(q.rec, out);
            t.push_back(Now() - t0);
        }
        std::printf("    exe %-26s %6zu hits  %.3f ms\n", q.label, out.size(), Spread(t).median);
    }
}

// The whole search as the window does it, from the Find button's handler to
// the last pixel of the pane, and the search alone.
int SearchFromTheWindow(const char* descriptionFile, HWND& memoWnd) {
    std::ifstream in(descriptionFile, std::ios::binary);
    const std::string description((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto* form = new TForm1(Application, description);
    form->DoCreate();  // loads tel.txt
    form->ShowForm();
    Pump();
    if (DirLineCount < 5001) {
        std::fprintf(stderr, "memo_bench: the window loaded %d lines\n", int(DirLineCount) - 1);
        return 1;
    }
    memoWnd = form->Memo1->Handle();
    int failed = 0;
    const THistoryRec shops{"", "", "", "\xcc\xc0\xc3\xc0\xc7\xc8\xcd"}, fewer{"45-67-8", "", "", ""},
                      every{"-", "", "", ""};
    struct Target {
        const char* what;
        THistoryRec rec;
        const THistoryRec* before;
        double target;  // 0: no target, shown for comparison
    } targets[] = {
        {"FindData to the last pixel: every line", every, nullptr, 16},
        {"FindData to the last pixel: ~5,000 hits", shops, nullptr, 5},
        {"  the same after a search of 4 hits", shops, &fewer, 0},
        {"  the same after a search of every line", shops, &every, 0},
    };
    for (const Target& c : targets) {
        size_t hits = 0;
        const Figure f = TimeFind(form, memoWnd, c.rec, c.before, 15, hits);
        const bool ok = c.target <= 0 || f.median <= c.target;
        failed += !ok;
        std::printf("%-44s %7zu hits  min %7.2f ms  median %7.2f ms", c.what, hits, f.min, f.median);
        if (c.target > 0) std::printf("  target %5.0f ms  %s", c.target, ok ? "ok" : "MISSED");
        std::printf("\n");
    }
    SearchAlone();
    return failed;
}


// The pane alone in a window of the main window's size, as the main window
// lays it out.
class TPaneBench {
public:
    TPaneBench() : form_(nullptr) {
        form_.SetBounds(40, 40, 652, 413);
        memo_ = new TMemo(&form_);
        memo_->SetParent(&form_);
        memo_->SetBounds(64, 40, 548, 260);
        memo_->SetBorderStyle(bsNoBorder);
        memo_->SetColor(7311231);
        memo_->SetParentFont(false);
        memo_->Font()->SetName("Courier");
        memo_->Font()->SetCharset(RUSSIAN_CHARSET);
        memo_->Font()->SetHeight(-11);
        form_.ShowForm();
        Pump();
        wnd_ = memo_->Handle();
    }

    // Every `step`-th line appended as the search appends its hits (one
    // block, update suspended), then to the last pixel.
    double Fill(const std::vector<std::string>& lines, size_t step) {
        const double t0 = Now();
        memo_->Lines->BeginUpdate();
        memo_->Lines->Clear();
        memo_->Lines->AddLines((lines.size() + step - 1) / step,
                               [&](size_t i) { return std::string_view(lines[i * step]); });
        const double t1 = Now();
        memo_->Lines->EndUpdate();  // scroll bar, caret
        const double t2 = Now();
        RedrawWindow(wnd_, nullptr, nullptr, RDW_UPDATENOW);
        WaitForPixels(wnd_);
        const double t3 = Now();
        tAppend_ += t1 - t0;
        tEnd_ += t2 - t1;
        tPaint_ += t3 - t2;
        return t3 - t0;
    }

    void Appends(const char* what, const std::vector<std::string>& lines, size_t step, int runs, double target) {
        tAppend_ = tEnd_ = tPaint_ = 0;
        std::vector<double> t;
        for (int i = 0; i < runs; ++i) {
            t.push_back(Fill(lines, step));
            Pump();
        }
        std::printf("    mean per run: append and lay out %.2f ms, update's end %.2f ms, paint %.2f ms\n",
                    tAppend_ / runs, tEnd_ / runs, tPaint_ / runs);
        Report(what, (lines.size() + step - 1) / step, Spread(t), target);
    }

    void Report(const char* what, size_t hits, Figure f, double target) {
        const bool ok = f.median <= target;
        failed += !ok;
        std::printf("%-44s %7zu hits  min %7.2f ms  median %7.2f ms  target %5.0f ms  %s\n", what, hits, f.min,
                    f.median, target, ok ? "ok" : "MISSED");
    }

    // What painting alone costs: the pane repainted with nothing changed.
    void Repaint(const char* what, double target) {
        std::vector<double> t;
        for (int i = 0; i < 15; ++i) {
            const double t0 = Now();
            RedrawWindow(wnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            WaitForPixels(wnd_);
            t.push_back(Now() - t0);
        }
        const Figure f = Spread(t);
        const bool ok = target <= 0 || f.median <= target;
        failed += !ok;
        std::printf("    repaint %s: min %.2f ms, median %.2f ms", what, f.min, f.median);
        if (target > 0) std::printf("  target %.0f ms  %s", target, ok ? "ok" : "MISSED");
        std::printf("\n");
    }

    void Repaints() {
        Repaint("of the full pane", 3);
        // With a selection across the visible lines: the selected parts drawn too.
        memo_->SetFocus();
        memo_->SetSel(int(memo_->Model().LineStart(memo_->TopLine())) + 3, int(memo_->Model().Size()) - 5);
        Pump();
        Repaint("of the full pane, selected", 3);
        memo_->Lines->Clear();
        Pump();
        Repaint("of the empty pane", 0);
    }

    // Memory of the pane holding the largest result: within twice the text
    // plus the index, and no more than before the text came in one block.
    void Memory(const std::vector<std::string>& full) {
        memo_->Lines->Clear();
        Pump();
        const size_t before = WorkingSet();
        Fill(full, 1);
        const size_t after = WorkingSet();
        const TMemoModel& m = memo_->Model();
        const size_t text = m.Size(), index = size_t(m.LineCount()) * sizeof(uint32_t);
        const size_t limit = 2 * text + index, formerly = size_t(38.3e6);
        const bool ok = m.MemoryBytes() <= limit && after - before <= limit && m.MemoryBytes() <= formerly;
        failed += !ok;
        std::printf("%-44s text %.1f MB, index %.1f MB (%d display lines): buffer+index %.1f MB, "
                    "process grew %.1f MB, limit %.1f MB (and 38.3 MB)  %s\n",
                    "memory of the pane", text / 1e6, index / 1e6, m.LineCount(), m.MemoryBytes() / 1e6,
                    double(after - before) / 1e6, limit / 1e6, ok ? "ok" : "MISSED");
        std::printf("font: %s pitch, line height %d px\n", memo_->FixedPitch() ? "fixed" : "VARIABLE",
                    memo_->LineHeight());
        form_.Hide();
    }

    int failed = 0;

private:
    TForm form_;
    TMemo* memo_ = nullptr;
    HWND wnd_ = nullptr;
    double tAppend_ = 0, tEnd_ = 0, tPaint_ = 0;  // time in each phase, for the breakdown
};

// The largest result the table can hold: every line 130 characters, each
// wrapped once.
std::vector<std::string> FullLines(const std::vector<std::string>& dir) {
    std::vector<std::string> full;
    full.reserve(dir.size());
    for (size_t i = 0; i < dir.size(); ++i) {
        std::string l = dir[i];
        for (size_t j = i + 1; l.size() < 130; ++j) l += ' ' + dir[j % dir.size()];
        l.resize(130);
        full.push_back(std::move(l));
    }
    return full;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: memo_bench <directory file> <form description>\n");
        return 2;
    }
    const std::vector<std::string> dir = ReadLines(argv[1]);
    if (dir.size() < 5000) {
        std::fprintf(stderr, "memo_bench: %s has only %zu lines\n", argv[1], dir.size());
        return 2;
    }
    TPaneBench pane;
    pane.Appends("append, lay out, paint: every line", dir, 1, 15, 16);
    pane.Appends("append, lay out, paint: up to 5,000 hits", dir, (dir.size() + 4999) / 5000, 15, 5);
    const std::vector<std::string> full = FullLines(dir);
    // The worst case, 26 MB of text: the same target as before it came in one block.
    pane.Appends("append, lay out, paint: 130-character lines", full, 1, 15, 100);
    pane.Repaints();
    pane.Memory(full);
    HWND findWnd = nullptr;
    return pane.failed + SearchFromTheWindow(argv[2], findWnd) ? 1 : 0;
}
