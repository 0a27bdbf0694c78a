#include "vcl/MemoModel.h"

#include <gtest/gtest.h>

#include <random>

#include "common/Exceptions.h"

namespace {

std::array<int, 256> Uniform(int w) {
    std::array<int, 256> a;
    a.fill(w);
    return a;
}

// Every display line, the empty last one included.
std::vector<std::string> AllLines(const TMemoModel& m) {
    std::vector<std::string> v;
    for (int i = 0; i < m.LineCount(); ++i) v.push_back(m.Line(i));
    return v;
}

std::vector<std::string> V(std::initializer_list<const char*> l) {
    return std::vector<std::string>(l.begin(), l.end());
}

struct WrapCase {
    const char* name;
    const char* line;
    int width;  // in characters of width 1
    std::vector<std::string> shown;
};

}  // namespace

// One text line of one-pixel characters, wrapped at a pane of `width` pixels;
// the fast fixed-pitch layout and the general one must agree.
TEST(MemoModelWrap, WrapsAsAWordWrappingEditControl) {
    const WrapCase cases[] = {
        {"fits exactly", "abcd", 4, V({"abcd"})},
        {"at the last blank that fits", "aa bb cc", 4, V({"aa ", "bb ", "cc"})},
        {"blank just past the edge", "ab cd ef", 5, V({"ab cd ", "ef"})},
        {"exact width then a blank", "abcd efgh", 4, V({"abcd ", "efgh"})},
        {"inside a word longer than the pane", "abcdefghij", 4, V({"abcd", "efgh", "ij"})},
        {"short word then a long one", "ab cdefghij", 4, V({"ab ", "cdef", "ghij"})},
        {"a run of blanks stays behind", "ab    cd", 4, V({"ab    ", "cd"})},
        {"a trailing blank adds no line", "abcd ", 4, V({"abcd "})},
        {"leading blanks", "  abcdef", 4, V({"  ", "abcd", "ef"})},
        {"empty line", "", 4, V({""})},
    };
    for (bool general : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (general ? " (general)" : " (fixed pitch)"));
            TMemoModel m;
            m.SetForceGeneralLayout(general);
            m.SetWrapWidth(c.width);
            m.SetText(c.line);
            EXPECT_EQ(AllLines(m), c.shown);
        }
    }
}

TEST(MemoModelWrap, ProportionalWidthsAndTabs) {
    auto w = Uniform(2);
    w['i'] = 1;
    w['m'] = 3;
    TMemoModel m;
    m.SetCharWidths(w, 8);
    m.SetWrapWidth(6);
    m.SetText("mmi mm");
    EXPECT_EQ(AllLines(m), V({"mm", "i ", "mm"}));

    // A tab advances to the next multiple of the tab width and is a place to
    // wrap, like a blank.
    TMemoModel t;
    t.SetCharWidths(Uniform(1), 8);
    t.SetWrapWidth(10);
    t.SetText("ab\tcdefgh");
    EXPECT_EQ(AllLines(t), V({"ab\t", "cdefgh"}));
    t.SetWrapWidth(TMemoModel::NoWrap);
    EXPECT_EQ(t.XOf(0, 3), 8);   // 'c' stands at the tab stop
    EXPECT_EQ(t.XOf(0, 4), 9);
    EXPECT_EQ(t.PosAtX(0, 5), 3u);  // a click in the tab's right half lands behind it
    EXPECT_EQ(t.PosAtX(0, 3), 2u);
}

TEST(MemoModelWrap, NarrowerThanOneCharacterStillShowsEveryCharacter) {
    TMemoModel m;
    m.SetCharWidths(Uniform(5), 40);
    m.SetWrapWidth(3);
    m.SetText("abc");
    EXPECT_EQ(AllLines(m), V({"a", "b", "c"}));
}

TEST(MemoModelWrap, WidthChangeLaysOutAgain) {
    TMemoModel m;
    m.SetWrapWidth(4);
    m.Add("abcdefgh");
    m.Add("ij kl");
    EXPECT_EQ(m.Count(), 4);
    m.SetWrapWidth(100);
    EXPECT_EQ(AllLines(m), V({"abcdefgh", "ij kl", ""}));
    m.SetCharWidths(Uniform(50), 400);
    EXPECT_EQ(AllLines(m), V({"ab", "cd", "ef", "gh", "ij ", "kl", ""}));
}

// The fixed-pitch shortcut against the character-by-character layout on
// random text with blanks, tabs and long words, at many pane widths.
TEST(MemoModelWrap, FastLayoutAgreesWithGeneralOnRandomText) {
    std::mt19937 rng(12345);
    const char alphabet[] = "abc  \xC0\xE0-1\t";
    for (int round = 0; round < 200; ++round) {
        std::string text;
        int lines = 1 + int(rng() % 5);
        for (int l = 0; l < lines; ++l) {
            int len = int(rng() % 60);
            for (int i = 0; i < len; ++i) {
                char c = alphabet[rng() % (sizeof alphabet - 1)];
                if (rng() % 7 == 0) c = 'x';  // long words too
                text += c;
            }
            text += "\r\n";
        }
        int width = 1 + int(rng() % 30);
        TMemoModel fast, general;
        fast.SetCharWidths(Uniform(2), 8);
        general.SetCharWidths(Uniform(2), 8);
        general.SetForceGeneralLayout(true);
        fast.SetWrapWidth(width);
        general.SetWrapWidth(width);
        fast.SetText(text);
        general.SetText(text);
        ASSERT_EQ(AllLines(fast), AllLines(general)) << "width " << width << " text " << text;
    }
}

// Lines added one by one, looked at in between, lay out as the same text set whole.
TEST(MemoModelWrap, IncrementalLayoutMatchesWholeText) {
    TMemoModel added, whole;
    added.SetWrapWidth(7);
    whole.SetWrapWidth(7);
    added.SetText("first line without break");
    const char* more[] = {"one two three", "", "x", "abcdefghijklmnop", "  lead"};
    for (const char* l : more) {
        added.Add(l);
        (void)added.Count();
    }
    whole.SetText(added.Text());
    EXPECT_EQ(AllLines(added), AllLines(whole));
    EXPECT_EQ(added.Text(), "first line without break\r\none two three\r\n\r\nx\r\n"
                            "abcdefghijklmnop\r\n  lead\r\n");
}

// A block of lines appended in one piece gives the text, the display lines
// and the caret that adding them one by one gives, whatever the layout was
// before: freshly cleared, inside an update, after a width change, behind an
// open last line; fixed pitch, proportional and tabs.
TEST(MemoModelLines, BlockAppendEqualsAddingOneByOne) {
    std::mt19937 rng(11);
    std::vector<std::string> lines;
    for (int i = 0; i < 300; ++i) {
        std::string l(rng() % 40, 'a');
        for (char& c : l) c = "ab c\t\xC0  "[rng() % (i % 3 ? 5 : 8)];
        if (i % 37 == 5) l += "\r\nsecond\rthird";
        lines.push_back(l);
    }
    std::array<int, 256> proportional = Uniform(3);
    proportional['a'] = 5;
    struct Case {
        const char* name;
        std::array<int, 256> widths;
        std::string before;  // SetText first; empty: Clear
        bool update, widthChange;
    } cases[] = {
        {"cleared, fixed pitch", Uniform(2), "", false, false},
        {"cleared, in an update", Uniform(2), "", true, false},
        {"open last line", Uniform(2), "open line without break", false, false},
        {"width changed first", Uniform(2), "", false, true},
        {"proportional", proportional, "", true, false},
    };
    for (const Case& c : cases) {
        TMemoModel one, block;
        for (TMemoModel* m : {&one, &block}) {
            m->SetCharWidths(c.widths, 16);
            m->SetWrapWidth(37);
            if (c.before.empty()) m->Clear(); else m->SetText(c.before);
            (void)m->LineCount();
            if (c.update) m->BeginUpdate();
            if (c.widthChange) m->SetWrapWidth(29);
        }
        for (const std::string& l : lines) one.Add(l);
        block.AddLines(lines.size(), [&](size_t i) { return std::string_view(lines[i]); });
        if (c.update) {
            one.EndUpdate();
            block.EndUpdate();
        }
        EXPECT_EQ(block.Text(), one.Text()) << c.name;
        EXPECT_EQ(AllLines(block), AllLines(one)) << c.name;
        EXPECT_EQ(block.Caret(), one.Caret()) << c.name;
        for (int n = 0; n < one.LineCount(); ++n) ASSERT_EQ(block.WrapsAfter(n), one.WrapsAfter(n)) << c.name << n;
        TMemoModel whole;
        whole.SetCharWidths(c.widths, 16);
        whole.SetWrapWidth(c.widthChange ? 29 : 37);
        whole.SetText(one.Text());
        EXPECT_EQ(AllLines(block), AllLines(whole)) << c.name;
    }
}

TEST(MemoModelLines, CountLeavesOutTheEmptyLastLine) {
    struct Case {
        const char* name;
        const char* text;
        int count, lineCount;
    } cases[] = {
        {"empty pane", "", 0, 1},
        {"one line with break", "abc\r\n", 1, 2},
        {"one line without break", "abc", 1, 1},
        {"empty line before the last break", "abc\r\n\r\n", 2, 3},
        {"wrapped line", "abcdefghij\r\n", 3, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoModel m;
        m.SetWrapWidth(4);
        m.SetText(c.text);
        EXPECT_EQ(m.Count(), c.count);
        EXPECT_EQ(m.LineCount(), c.lineCount);
    }

    TMemoModel hits;
    for (int i = 0; i < 10; ++i) hits.Add("hit " + std::to_string(i));
    EXPECT_EQ(hits.Count(), 10);
    EXPECT_EQ(hits.Line(9), "hit 9");
}

TEST(MemoModelLines, CaretAfterAddStandsOnTheEmptyLastLine) {
    TMemoModel m;
    m.SetWrapWidth(8);
    m.Add("1234567 89012");  // two display lines
    m.Add("555-1234 Ivanov");
    EXPECT_EQ(m.Count(), 4);
    EXPECT_EQ(m.SelStart(), m.Text().size());
    EXPECT_EQ(m.SelLength(), 0u);
    int n = m.LineFromChar(m.SelStart());
    EXPECT_EQ(n, 4);
    EXPECT_EQ(m.Line(n), "");

    // Clear and SetText put the caret at 0, on line 0.
    m.SetText("x\r\ny");
    EXPECT_EQ(m.SelStart(), 0u);
    m.Add("z");
    EXPECT_EQ(m.SelStart(), m.Text().size());
    m.Clear();
    EXPECT_EQ(m.SelStart(), 0u);
    EXPECT_EQ(m.LineFromChar(0), 0);
    EXPECT_EQ(m.Line(0), "");
}

TEST(MemoModelLines, LineFromCharFollowsDisplayLines) {
    TMemoModel m;
    m.SetWrapWidth(4);
    m.SetText("abcdef\r\ngh\r\n");  // "abcd" "ef" | "gh" | ""
    struct {
        size_t index;
        int line;
    } cases[] = {{0, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 1} /* CR */, {7, 1} /* LF */,
                 {8, 2}, {10, 2}, {12, 3}, {500, 3}};
    for (auto c : cases) EXPECT_EQ(m.LineFromChar(c.index), c.line) << "index " << c.index;
    EXPECT_EQ(m.LineStart(1), 4u);
    EXPECT_EQ(m.LineEnd(1), 6u);
    EXPECT_TRUE(m.WrapsAfter(0));
    EXPECT_FALSE(m.WrapsAfter(1));
    EXPECT_THROW(m.Line(4), Exception);
    EXPECT_THROW(m.Line(-1), Exception);
}

TEST(MemoModelText, SetTextMakesEveryBreakCrLf) {
    struct {
        const char* in;
        const char* text;
        int count;
    } cases[] = {
        {"a\rb\r", "a\r\nb\r\n", 2},
        {"a\nb\n", "a\r\nb\r\n", 2},
        {"a\r\nb\r\n", "a\r\nb\r\n", 2},
        {"a\rb\nc\r\nd", "a\r\nb\r\nc\r\nd", 4},
        {"\n\r", "\r\n\r\n", 2},  // LF then a lone CR: two breaks, not one
        {"\r\r\n", "\r\n\r\n", 2},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        TMemoModel m;
        m.SetText(c.in);
        EXPECT_EQ(m.Text(), c.text) << "input " << testing::PrintToString(std::string(c.in));
        EXPECT_EQ(m.Count(), c.count);
    }
}

TEST(MemoModelText, RoundTripKeepsEveryByte) {
    std::string all;
    for (int c = 0; c < 256; ++c)
        if (c != '\r' && c != '\n') all += char(c);
    TMemoModel m;
    m.SetWrapWidth(40);
    m.Add(all);
    m.Add("\xC8\xE2\xE0\xED\xEE\xE2 \xC8.\xC8.");
    std::string text = m.Text();
    EXPECT_EQ(text, all + "\r\n\xC8\xE2\xE0\xED\xEE\xE2 \xC8.\xC8.\r\n");
    TMemoModel back;
    back.SetText(text);
    EXPECT_EQ(back.Text(), text);

    // A line added to a text without a final break starts a line of its own;
    // a CR inside an added line is a break (made CR LF), a lone LF is one of
    // its characters.
    TMemoModel open;
    open.SetText("abc");
    open.Add("x\ny");
    open.Add("p\rq");
    EXPECT_EQ(open.Text(), "abc\r\nx\ny\r\np\r\nq\r\n");
    EXPECT_EQ(AllLines(open), V({"abc", "x\ny", "p", "q", ""}));
}

// A directory line may hold a lone LF: it stays one entry, the LF one
// character of it, wherever the line wraps.
TEST(MemoModelText, LoneLfStaysInsideItsLine) {
    TMemoModel m;
    const std::string entry = "12-34-56 \xCA A\nB \xC8\xC2\xC0\xCD\xCE\xC2 \xC8.\xC8.";
    m.Add(entry);
    EXPECT_EQ(m.Text(), entry + "\r\n");
    EXPECT_EQ(m.Count(), 1);
    EXPECT_EQ(m.Line(0), entry);
    const size_t lf = entry.find('\n');
    EXPECT_EQ(m.LineFromChar(lf), 0);
    EXPECT_EQ(m.LineFromChar(lf + 1), 0);
    EXPECT_EQ(m.NextPos(lf), lf + 1);
    EXPECT_EQ(m.PrevPos(lf + 1), lf);
    EXPECT_EQ(m.ClampPos(lf), lf);
    EXPECT_FALSE(m.IsBreakAt(lf));
    EXPECT_TRUE(m.IsBreakAt(entry.size() + 1));

    // Wrapped right behind the LF: the display line ends behind it, and the
    // wrap is no line break.
    struct Case { const char* line; int width; std::vector<std::string> shown; } cases[] = {
        {"abc\ndef", 4, {"abc\n", "def", ""}},
        {"ab\n", 3, {"ab\n", ""}},
        {"\nxyz", 2, {"\nx", "yz", ""}},
    };
    for (const Case& c : cases) {
        TMemoModel w;
        w.SetWrapWidth(c.width);
        w.Add(c.line);
        EXPECT_EQ(AllLines(w), c.shown) << c.line;
        EXPECT_EQ(w.Count(), int(c.shown.size()) - 1) << c.line;
        for (int n = 0; n + 2 < w.LineCount(); ++n) EXPECT_TRUE(w.WrapsAfter(n)) << c.line << n;
        EXPECT_FALSE(w.WrapsAfter(w.LineCount() - 2)) << c.line;
        TMemoModel block;
        block.SetWrapWidth(c.width);
        block.AddLines(1, [&](size_t) { return std::string_view(c.line); });
        EXPECT_EQ(AllLines(block), c.shown) << c.line;
    }
    // The word around the LF: the LF belongs to it.
    TMemoModel words;
    words.Add("one a\nb two");
    EXPECT_EQ(words.WordAt(5), std::make_pair(size_t(4), size_t(7)));
}

TEST(MemoModelText, TextBeyondCapacityIsRefusedAndNothingIsLost) {
    TMemoModel m;
    m.SetText("kept\r\n");
    const std::string raw(TMemoModel::Capacity + 1, 'a');
    const std::string grows(TMemoModel::Capacity / 2 + 1, '\n');  // doubles when made CR LF
    for (const std::string* big : {&raw, &grows}) {
        try {
            m.SetText(*big);
            FAIL() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Text exceeds memo capacity");
        }
        EXPECT_EQ(m.Text(), "kept\r\n");
    }
    // Adding up to the capacity works; one line more is refused.
    const std::string line(TMemoModel::Capacity / 4, 'b');
    m.Clear();
    for (int i = 0; i < 3; ++i) m.Add(line);
    const size_t before = m.Size();
    EXPECT_THROW(m.Add(line), Exception);
    EXPECT_EQ(m.Size(), before);
    EXPECT_EQ(m.Count(), 3);
    // The largest search result fits.
    EXPECT_GT(TMemoModel::Capacity, size_t(200000) * 132 * 2);
}

TEST(MemoModelSelection, EitherDirectionAndClamped) {
    TMemoModel m;
    m.SetText("0123456789\r\nabc");
    m.SetSel(10, 3);  // made backwards
    EXPECT_EQ(m.SelStart(), 3u);
    EXPECT_EQ(m.SelLength(), 7u);
    EXPECT_EQ(m.Caret(), 3u);
    EXPECT_EQ(m.SelText(), "3456789");
    m.SetSel(2, 14);
    EXPECT_EQ(m.SelText(), "23456789\r\nab");

    struct {
        size_t pos, clamped;
    } cases[] = {{0, 0}, {11, 10} /* between CR and LF */, {12, 12}, {15, 15}, {999, 15}};
    for (auto c : cases) {
        m.SetSel(c.pos, c.pos);
        EXPECT_EQ(m.SelStart(), c.clamped) << "pos " << c.pos;
    }
    m.SelectAll();
    EXPECT_EQ(m.SelText(), m.Text());
}

TEST(MemoModelSelection, MovementAndWords) {
    TMemoModel m;
    m.SetText("ab  cd\r\nef");
    EXPECT_EQ(m.NextPos(6), 8u);  // over CR LF in one step
    EXPECT_EQ(m.PrevPos(8), 6u);
    EXPECT_EQ(m.PrevPos(0), 0u);
    EXPECT_EQ(m.NextPos(10), 10u);
    struct {
        size_t pos, first, last;
    } words[] = {{0, 0, 2}, {1, 0, 2}, {2, 2, 4} /* the blanks */, {5, 4, 6},
                 {6, 4, 6} /* behind the word */, {9, 8, 10}, {10, 8, 10}};
    for (auto w : words) {
        auto r = m.WordAt(w.pos);
        EXPECT_EQ(r.first, w.first) << "pos " << w.pos;
        EXPECT_EQ(r.second, w.last) << "pos " << w.pos;
    }
}

TEST(MemoStrings, ChangesWhileSuspendedAreReportedOnceAtTheEnd) {
    TMemoModel m;
    TMemoStrings lines(m);
    int changes = 0;
    lines.OnChange = [&] { ++changes; };
    lines.Add("a");
    EXPECT_EQ(changes, 1);
    lines.BeginUpdate();
    lines.Clear();
    lines.BeginUpdate();
    for (int i = 0; i < 100; ++i) lines.Add("line " + std::to_string(i));
    lines.EndUpdate();
    EXPECT_EQ(changes, 1);  // still inside the outer update
    lines.EndUpdate();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(lines.Count(), 100);
    EXPECT_EQ(lines[42], "line 42");
    EXPECT_EQ(lines.Strings(99), "line 99");
    lines.SetText("x\ny");
    EXPECT_EQ(lines.Text(), "x\r\ny");
    EXPECT_EQ(changes, 3);
    // An update with nothing changed reports nothing.
    lines.BeginUpdate();
    lines.EndUpdate();
    EXPECT_EQ(changes, 3);
}

TEST(MemoModelMemory, BufferAndIndexStayWithinTwiceTheText) {
    TMemoModel m;
    m.SetCharWidths(Uniform(7), 56);
    m.SetWrapWidth(530);
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        std::string line(40 + rng() % 91, 'x');
        for (size_t j = 5; j < line.size(); j += 1 + rng() % 12) line[j] = ' ';
        m.Add(line);
    }
    const size_t index = size_t(m.LineCount()) * sizeof(uint32_t);
    EXPECT_LE(m.MemoryBytes(), 2 * m.Size() + index);

    // A small result after a large one: the room the large one needed is
    // given back when the update ends.
    m.BeginUpdate();
    m.Clear();
    for (int i = 0; i < 10; ++i) m.Add("12-34-56 short line");
    m.EndUpdate();
    EXPECT_EQ(m.Count(), 10);
    EXPECT_LE(m.MemoryBytes(), 2 * m.Size() + size_t(m.LineCount()) * sizeof(uint32_t) + 8192);
}

// A line whose lone CR is made a break is written again, longer than the
// room made for it: the lines after it must still take only the room they
// need, not half as much again each.
TEST(MemoModelMemory, LinesAfterALoneCrTakeOnlyTheRoomTheyNeed) {
    for (const bool laidOut : {true, false}) {
        TMemoModel m;
        m.SetCharWidths(Uniform(7), 56);
        m.SetWrapWidth(530);
        if (laidOut) (void)m.Count();  // else the layout waits for the next question
        std::vector<std::string> lines{"12-34-56 \xCA first\rsecond"};
        for (int i = 0; i < 200; ++i) lines.push_back("23-45-67 \xCA line " + std::to_string(i));
        m.AddLines(lines.size(), [&](size_t i) { return std::string_view(lines[i]); });
        EXPECT_EQ(m.Count(), 202) << laidOut;
        EXPECT_EQ(m.Line(1), "second") << laidOut;
        EXPECT_LE(m.MemoryBytes(), 2 * m.Size() + size_t(m.LineCount()) * sizeof(uint32_t) + 8192) << laidOut;
    }
}
