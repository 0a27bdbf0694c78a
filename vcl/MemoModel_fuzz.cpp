// libFuzzer: the pane's text model. The same lines added one by one, added
// as one block, and (where the text allows) set as a whole text must give
// the same text and display lines; the fixed-pitch layout must agree with
// the character-by-character one; line bounds, wrap widths and caret
// movement must keep their rules.
//
// Input: wrap width (0: no wrapping), character width (0: proportional),
// tab width, then the lines, each ended by a 0x00 byte (any bytes inside,
// CR and LF included).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/MemoModel.h"

namespace {

// The harness's own comparisons are left out of the coverage feedback: only
// the model's branches should steer the fuzzer, and tracing every byte the
// checks compare took more time than the model itself.
#define KV_HARNESS __attribute__((no_sanitize("coverage")))

KV_HARNESS void Check(bool ok) {
    if (!ok) std::abort();
}

// Display line n of m, read from its text without a copy.
KV_HARNESS std::string_view LineView(const TMemoModel& m, int n) {
    const size_t s = m.LineStart(n);
    return std::string_view(m.Text()).substr(s, m.LineEnd(n) - s);
}

// The same display lines, with the same text, in both.
KV_HARNESS bool SameLines(const TMemoModel& a, const TMemoModel& b) {
    if (a.LineCount() != b.LineCount()) return false;
    for (int n = 0; n < a.LineCount(); ++n)
        if (LineView(a, n) != LineView(b, n)) return false;
    return true;
}

KV_HARNESS bool HasLoneLf(const std::string& t) {
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i] == '\n' && (i == 0 || t[i - 1] != '\r')) return true;
    return false;
}

KV_HARNESS bool Blank(char c) { return c == ' ' || c == '\t'; }

KV_HARNESS void Configure(TMemoModel& m, const std::array<int, 256>& widths, int tab, int wrap, bool general) {
    m.SetCharWidths(widths, tab);
    m.SetWrapWidth(wrap);
    m.SetForceGeneralLayout(general);
}

// The display lines: bounds, index, widths.
KV_HARNESS void CheckLines(const TMemoModel& m, int wrap) {
    const std::string& t = m.Text();
    const int count = m.LineCount();
    Check(count >= 1 && m.LineStart(0) == 0);
    for (int n = 0; n < count; ++n) {
        const size_t s = m.LineStart(n), e = m.LineEnd(n);
        const size_t next = n + 1 < count ? m.LineStart(n + 1) : t.size();
        Check(s <= e && e <= next);
        // What lies between a line's end and the next line is its break, or
        // nothing where it wraps.
        Check(m.WrapsAfter(n) ? e == next : (n + 1 == count ? e == t.size() : next == e + 2 && t[e] == '\r'));
        Check(m.Line(n) == std::string_view(t).substr(s, e - s));
        for (size_t i = s; i < next; ++i) Check(m.LineFromChar(i) == n);
        // No line wider than the pane, but for its trailing blanks or a
        // single character that is wider by itself.
        size_t end = e;
        while (end > s && Blank(t[end - 1])) --end;
        if (wrap < TMemoModel::NoWrap && end - s > 1) Check(m.XOf(n, end) <= wrap);
        for (size_t i = s; i < e; ++i) Check(t[i] != '\r');
    }
    Check(m.LineFromChar(t.size() + 5) == count - 1);
}

// What a byte of the text is to a word: 2 a line break, 1 a blank, 0 a
// character of a word.
KV_HARNESS int WordClass(const std::string& t, size_t i) {
    if (t[i] == '\r' || (t[i] == '\n' && i > 0 && t[i - 1] == '\r')) return 2;
    return Blank(t[i]) ? 1 : 0;
}

// The word around p: the run of one class that holds the character at p (or
// before it), ended by another class on both sides. Each step looks only at
// the run's ends; that the run has one class inside follows from the steps
// before (`last`, the run of the step before, and the class it had).
KV_HARNESS void CheckWord(const TMemoModel& m, size_t p, std::pair<size_t, size_t>& last, int& lastClass) {
    const std::string& t = m.Text();
    const auto w = m.WordAt(p);
    Check(w.first <= w.second && w.second <= t.size());
    const bool inLast = last.first <= p && p < last.second;
    if (p < t.size() && WordClass(t, p) == 2) Check(!inLast);  // no break inside a word
    size_t at;
    if (p < t.size() && WordClass(t, p) != 2)
        at = p;
    else if (p > 0 && WordClass(t, p - 1) != 2)
        at = p - 1;
    else {
        Check(w.first == p && w.second == p);
        return;
    }
    const int c = WordClass(t, at);
    Check(w.first <= at && at < w.second);
    Check(w.first == 0 || WordClass(t, w.first - 1) != c);
    Check(w.second == t.size() || WordClass(t, w.second) != c);
    if (last.first <= at && at < last.second) Check(w == last && c == lastClass);
    last = w;
    lastClass = c;
}

// Caret movement: every step lands on a valid position and moves; a click
// at a character's x lands on it.
KV_HARNESS void CheckMovement(const TMemoModel& m) {
    const std::string& t = m.Text();
    size_t steps = 0;
    std::pair<size_t, size_t> word{0, 0};
    int wordClass = -1;
    // The line of p, followed along as p moves: CheckLines has shown that
    // LineFromChar gives the same for every character.
    const int count = m.LineCount();
    int n = 0;
    size_t end = m.LineEnd(0), nextStart = count > 1 ? m.LineStart(1) : t.size() + 1;
    for (size_t p = 0, q; p < t.size(); p = q) {
        Check(m.ClampPos(p) == p);
        q = m.NextPos(p);
        Check(q > p && m.PrevPos(q) == p);
        while (p >= nextStart) {
            ++n;
            end = m.LineEnd(n);
            nextStart = n + 1 < count ? m.LineStart(n + 1) : t.size() + 1;
        }
        if (p <= end) Check(m.PosAtX(n, m.XOf(n, p)) == p);
        CheckWord(m, p, word, wordClass);
        Check(++steps <= t.size());
    }
    Check(m.NextPos(t.size()) == t.size() && m.PrevPos(0) == 0);
}

}  // namespace

extern "C" KV_HARNESS int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int wrap = data[0] == 0 ? TMemoModel::NoWrap : data[0];
    const int charWidth = data[1] % 5;
    const int tab = 1 + data[2] % 32;
    std::array<int, 256> widths;
    for (int c = 0; c < 256; ++c) widths[size_t(c)] = charWidth ? charWidth : 1 + (c * 7 + 3) % 4;
    std::vector<std::string_view> lines;
    std::string_view in(reinterpret_cast<const char*>(data) + 3, size - 3);
    while (!in.empty()) {
        const size_t end = in.find('\0');
        if (end == std::string_view::npos) break;
        lines.emplace_back(in.substr(0, end));
        in.remove_prefix(end + 1);
    }

    TMemoModel one, block, general;
    Configure(one, widths, tab, wrap, false);
    Configure(block, widths, tab, wrap, false);
    Configure(general, widths, tab, wrap, true);
    for (size_t i = 0; i < lines.size(); ++i) {
        one.Add(lines[i]);
        if (i % 3 == 0) (void)one.Count();  // laid out as it goes, now and then
    }
    block.BeginUpdate();
    block.Clear();
    block.AddLines(lines.size(), [&](size_t i) { return lines[i]; });
    block.EndUpdate();
    general.AddLines(lines.size(), [&](size_t i) { return lines[i]; });

    Check(block.Text() == one.Text() && general.Text() == one.Text());
    Check(block.Caret() == one.Size() && one.Caret() == one.Size());
    Check(SameLines(block, one));
    Check(SameLines(general, one));
    for (int n = 0; n < one.LineCount(); ++n) Check(block.WrapsAfter(n) == one.WrapsAfter(n));
    if (!HasLoneLf(one.Text())) {
        TMemoModel whole;
        Configure(whole, widths, tab, wrap, false);
        whole.SetText(one.Text());
        Check(whole.Text() == one.Text() && SameLines(whole, one));
    }
    CheckLines(one, wrap);
    CheckMovement(one);
    return 0;
}
