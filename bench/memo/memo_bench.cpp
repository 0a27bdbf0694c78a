// The result pane at full size, in a real window: the hits of a search are
// appended with the update suspended, laid out and painted, as the search
// does it. Prints each figure beside its target; exits 1 when one is missed.
//
//   memo_bench <directory file>
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/Forms.h"
#include "vcl/Memo.h"
#include "vcl/testdata/MessagePump.h"

namespace {

using testpump::Pump;

double Now() {
    static LARGE_INTEGER freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) * 1000.0 / double(freq.QuadPart);
}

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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: memo_bench <directory file>\n");
        return 2;
    }
    const std::vector<std::string> dir = ReadLines(argv[1]);
    if (dir.size() < 5000) {
        std::fprintf(stderr, "memo_bench: %s has only %zu lines\n", argv[1], dir.size());
        return 2;
    }

    TForm form(nullptr);
    form.SetBounds(40, 40, 652, 413);
    auto* memo = new TMemo(&form);
    memo->SetParent(&form);
    memo->SetBounds(64, 40, 548, 260);
    memo->SetBorderStyle(bsNoBorder);
    memo->SetColor(7311231);
    memo->SetParentFont(false);
    memo->Font()->SetName("Courier");
    memo->Font()->SetCharset(RUSSIAN_CHARSET);
    memo->Font()->SetHeight(-11);
    form.ShowForm();
    Pump();
    HWND wnd = memo->Handle();

    // Time spent in each phase over all runs, for the breakdown.
    double tAppend = 0, tLayout = 0, tPaint = 0;
    auto fill = [&](const std::vector<std::string>& lines, size_t step) {
        const double t0 = Now();
        memo->Lines->BeginUpdate();
        memo->Lines->Clear();
        for (size_t i = 0; i < lines.size(); i += step) memo->Lines->Add(lines[i]);
        const double t1 = Now();
        memo->Lines->EndUpdate();  // lays the lines out, scroll bar, caret
        const double t2 = Now();
        RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        GdiFlush();
        const double t3 = Now();
        tAppend += t1 - t0;
        tLayout += t2 - t1;
        tPaint += t3 - t2;
        return t3 - t0;
    };
    auto measure = [&](const std::vector<std::string>& lines, size_t step, int runs) {
        tAppend = tLayout = tPaint = 0;
        std::vector<double> t;
        for (int i = 0; i < runs; ++i) {
            t.push_back(fill(lines, step));
            Pump();
        }
        std::sort(t.begin(), t.end());
        std::printf("    mean per run: append %.2f ms, lay out %.2f ms, paint %.2f ms\n", tAppend / runs,
                    tLayout / runs, tPaint / runs);
        return Figure{t.front(), t[t.size() / 2]};
    };

    int failed = 0;
    auto report = [&](const char* what, size_t hits, Figure f, double target) {
        const bool ok = f.median <= target;
        failed += !ok;
        std::printf("%-44s %7zu hits  min %7.2f ms  median %7.2f ms  target %5.0f ms  %s\n", what, hits, f.min,
                    f.median, target, ok ? "ok" : "MISSED");
    };

    const size_t fewStep = (dir.size() + 4999) / 5000;
    const size_t fewHits = (dir.size() + fewStep - 1) / fewStep;
    report("append, lay out, paint: every line", dir.size(), measure(dir, 1, 7), 100);
    report("append, lay out, paint: up to 5,000 hits", fewHits, measure(dir, fewStep, 15), 10);
    // The largest result the table can hold: every line 130 characters,
    // each wrapped once.
    std::vector<std::string> full;
    full.reserve(dir.size());
    for (size_t i = 0; i < dir.size(); ++i) {
        std::string l = dir[i];
        for (size_t j = i + 1; l.size() < 130; ++j) l += ' ' + dir[j % dir.size()];
        l.resize(130);
        full.push_back(std::move(l));
    }
    report("append, lay out, paint: 130-character lines", full.size(), measure(full, 1, 7), 100);

    // What painting alone costs: the pane repainted with nothing changed.
    auto repaint = [&](const char* what) {
        std::vector<double> t;
        for (int i = 0; i < 15; ++i) {
            const double t0 = Now();
            RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            GdiFlush();
            t.push_back(Now() - t0);
        }
        std::sort(t.begin(), t.end());
        std::printf("    repaint %s: min %.2f ms, median %.2f ms\n", what, t.front(), t[t.size() / 2]);
    };
    repaint("alone");
    memo->Lines->Clear();
    Pump();
    repaint("empty");

    // Memory of the pane holding the largest result.
    memo->Lines->Clear();
    Pump();
    const size_t before = WorkingSet();
    fill(full, 1);
    const size_t after = WorkingSet();
    const TMemoModel& m = memo->Model();
    const size_t text = m.Size(), index = size_t(m.LineCount()) * sizeof(uint32_t);
    const size_t limit = 2 * text + index;
    const bool memOk = m.MemoryBytes() <= limit && after - before <= limit;
    failed += !memOk;
    std::printf("%-44s text %.1f MB, index %.1f MB (%d display lines): buffer+index %.1f MB, "
                "process grew %.1f MB, limit %.1f MB  %s\n",
                "memory of the pane", text / 1e6, index / 1e6, m.LineCount(), m.MemoryBytes() / 1e6,
                double(after - before) / 1e6, limit / 1e6, memOk ? "ok" : "MISSED");
    std::printf("font: %s pitch, line height %d px\n", memo->FixedPitch() ? "fixed" : "VARIABLE",
                memo->LineHeight());
    return failed ? 1 : 0;
}
