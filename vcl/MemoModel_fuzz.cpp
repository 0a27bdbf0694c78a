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

void Check(bool ok) {
    if (!ok) std::abort();
}

std::vector<std::string> AllLines(const TMemoModel& m) {
    std::vector<std::string> v;
    for (int n = 0; n < m.LineCount(); ++n) v.push_back(m.Line(n));
    return v;
}

bool HasLoneLf(const std::string& t) {
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i] == '\n' && (i == 0 || t[i - 1] != '\r')) return true;
    return false;
}

bool Blank(char c) { return c == ' ' || c == '\t'; }

void Configure(TMemoModel& m, const std::array<int, 256>& widths, int tab, int wrap, bool general) {
    m.SetCharWidths(widths, tab);
    m.SetWrapWidth(wrap);
    m.SetForceGeneralLayout(general);
}

// The display lines: bounds, index, widths.
void CheckLines(const TMemoModel& m, int wrap) {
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
        Check(m.Line(n) == t.substr(s, e - s));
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

// Caret movement: every step lands on a valid position and moves; a click
// at a character's x lands on it.
void CheckMovement(const TMemoModel& m) {
    const std::string& t = m.Text();
    size_t steps = 0;
    for (size_t p = 0; p < t.size(); p = m.NextPos(p)) {
        Check(m.ClampPos(p) == p);
        const size_t q = m.NextPos(p);
        Check(q > p && m.PrevPos(q) == p);
        const int n = m.LineFromChar(p);
        if (p <= m.LineEnd(n)) Check(m.PosAtX(n, m.XOf(n, p)) == p);
        const auto w = m.WordAt(p);
        Check(w.first <= w.second && w.second <= t.size());
        Check(++steps <= t.size());
    }
    Check(m.NextPos(t.size()) == t.size() && m.PrevPos(0) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int wrap = data[0] == 0 ? TMemoModel::NoWrap : data[0];
    const int charWidth = data[1] % 5;
    const int tab = 1 + data[2] % 32;
    std::array<int, 256> widths;
    for (int c = 0; c < 256; ++c) widths[size_t(c)] = charWidth ? charWidth : 1 + (c * 7 + 3) % 4;
    std::vector<std::string> lines;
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
    block.AddLines(lines.size(), [&](size_t i) { return std::string_view(lines[i]); });
    block.EndUpdate();
    general.AddLines(lines.size(), [&](size_t i) { return std::string_view(lines[i]); });

    Check(block.Text() == one.Text() && general.Text() == one.Text());
    Check(block.Caret() == one.Size() && one.Caret() == one.Size());
    const std::vector<std::string> shown = AllLines(one);
    Check(AllLines(block) == shown);
    Check(AllLines(general) == shown);
    for (int n = 0; n < one.LineCount(); ++n) Check(block.WrapsAfter(n) == one.WrapsAfter(n));
    if (!HasLoneLf(one.Text())) {
        TMemoModel whole;
        Configure(whole, widths, tab, wrap, false);
        whole.SetText(one.Text());
        Check(whole.Text() == one.Text() && AllLines(whole) == shown);
    }
    CheckLines(one, wrap);
    CheckMovement(one);
    return 0;
}
