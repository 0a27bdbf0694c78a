// The result pane as the window's description lays it out (resources/Unit1.dfm),
// under Wine in the prefix of ./run and ./test: the face it gets draws upright
// Cyrillic, and the bundled reference texts fit its width.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PaneText.h"

namespace {

class LaidOutPane : public ::testing::Test {
protected:
    static void SetUpTestSuite() { form = NewPaneForm(memo); }
    static void TearDownTestSuite() {
        delete form;
        form = nullptr;
        memo = nullptr;
    }
    void SetUp() override { ASSERT_NE(memo, nullptr); }

    static TForm* form;
    static TMemo* memo;
};

TForm* LaidOutPane::form = nullptr;
TMemo* LaidOutPane::memo = nullptr;

// ---- The face: upright lower-case Cyrillic ----

// The ink of one character cell of the first display line: dark pixels on the
// pane's light background (the face may be smoothed).
struct Cell {
    int width = 0, height = 0;
    std::vector<bool> ink;
    bool At(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && ink[size_t(y * width + x)]; }
    // Runs of ink in row y, as [first, last] columns.
    std::vector<std::pair<int, int>> Runs(int y) const {
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < width; ++x) {
            if (!At(x, y)) continue;
            int end = x;
            while (At(end + 1, y)) ++end;
            runs.push_back({x, end});
            x = end;
        }
        return runs;
    }
    bool RowInked(int y) const { return !Runs(y).empty(); }
    std::string Picture() const {
        std::string s;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) s += At(x, y) ? '#' : '.';
            s += '\n';
        }
        return s;
    }
};

// The cells of `text` (Windows-1251) drawn alone on the pane's first line.
std::vector<Cell> DrawnCells(TMemo* memo, const std::string& text) {
    memo->Lines->SetText(text + "\r\n");
    HWND wnd = memo->Handle();
    RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = GetDC(wnd);
    std::vector<Cell> cells;
    int x0 = TMemo::Margin;
    for (unsigned char c : text) {
        Cell cell;
        cell.width = memo->Model().CharWidths()[c];
        cell.height = memo->LineHeight();
        for (int y = 0; y < cell.height; ++y)
            for (int x = 0; x < cell.width; ++x) {
                const COLORREF p = GetPixel(dc, x0 + x, y);
                // At least a fifth of the pixel covered: the background sums to 381.
                cell.ink.push_back(GetRValue(p) + GetGValue(p) + GetBValue(p) < 305);
            }
        cells.push_back(cell);
        x0 += cell.width;
    }
    ReleaseDC(wnd, dc);
    return cells;
}

// What makes each letter's print shape, within the band from the top of the
// x-height to the baseline (as the Latin "x" of the face has them). The
// cursive shapes fail them: т drawn as m has no bar, и as u no diagonal, п as
// n no flat top, г as a hook no stem, д as a curl no feet.
struct Band {
    int top, base;
    int Mid() const { return (top + base) / 2; }
};
using ShapeCheck = std::function<std::string(const Cell&, const Band&)>;

std::string BarOnTop(const Cell& c, const Band& b, std::pair<int, int>& bar) {
    // The bar may sit on the band's first row or the one below it.
    for (int y : {b.top, b.top + 1}) {
        auto runs = c.Runs(y);
        if (runs.size() == 1 && runs[0].second - runs[0].first + 1 >= c.width / 2) {
            bar = runs[0];
            return "";
        }
    }
    return "no flat bar across the top of the x-height";
}

// Lower half of the band: the stems, each a run of at most two pixels.
std::string Stems(const Cell& c, const Band& b, std::vector<int> at) {
    for (int y = b.Mid() + 1; y <= b.base; ++y) {
        auto runs = c.Runs(y);
        if (runs.size() != at.size()) return "row " + std::to_string(y) + " has " + std::to_string(runs.size()) +
                                              " strokes, not " + std::to_string(at.size()) + " upright stems";
        for (size_t i = 0; i < runs.size(); ++i)
            if (runs[i].second - runs[i].first > 1 || runs[i].first > at[i] + 1 || runs[i].second < at[i] - 1)
                return "row " + std::to_string(y) + ": a stroke off the stem at column " + std::to_string(at[i]);
    }
    return "";
}

std::string UprightTe(const Cell& c, const Band& b) {  // т: a bar, one stem in its middle
    std::pair<int, int> bar;
    if (auto e = BarOnTop(c, b, bar); !e.empty()) return e;
    return Stems(c, b, {(bar.first + bar.second) / 2});
}

std::string UprightPe(const Cell& c, const Band& b) {  // п: a bar, a stem under each end
    std::pair<int, int> bar;
    if (auto e = BarOnTop(c, b, bar); !e.empty()) return e;
    return Stems(c, b, {bar.first, bar.second});
}

std::string UprightGhe(const Cell& c, const Band& b) {  // г: a bar, one stem under its left end
    std::pair<int, int> bar;
    if (auto e = BarOnTop(c, b, bar); !e.empty()) return e;
    return Stems(c, b, {bar.first});
}

std::string UprightI(const Cell& c, const Band& b) {  // и: two stems, the full band high, a diagonal between
    auto top = c.Runs(b.top), bottom = c.Runs(b.base);
    if (top.size() != 2) return "not two stems at the top of the x-height";
    const int left = top[0].first;
    for (int y = b.top; y <= b.base; ++y)
        if (!c.At(left, y) && !c.At(left + 1, y)) return "the left stem does not reach the baseline";
    if (bottom.empty() || bottom.front().first > left + 1) return "the left stem ends in a curve";
    for (int y = b.top + 1; y < b.base; ++y)
        for (int x = top[0].second + 1; x < top[1].first; ++x)
            if (c.At(x, y) && !c.At(x, b.base)) return "";  // ink between the stems, off the baseline
    return "no diagonal between the stems";
}

std::string UprightDe(const Cell& c, const Band& b) {  // д: within the x-height, feet below the baseline
    for (int y = 0; y < b.top - 1; ++y)
        if (c.RowInked(y)) return "ink above the x-height (an ascender)";
    auto base = c.Runs(b.base);
    if (base.size() != 1 || base[0].second - base[0].first + 1 < c.width / 2) return "no flat foot line on the baseline";
    auto below = c.Runs(b.base + 1);
    if (below.size() != 2 || below[0].first > base[0].first || below[1].second < base[0].second)
        return "no feet at both ends below the baseline";
    return "";
}

TEST_F(LaidOutPane, GetsAFixedPitchFaceWithThirteenPixelLines) {
    EXPECT_TRUE(memo->FixedPitch());
    EXPECT_EQ(memo->LineHeight(), 13);
    const auto& w = memo->Model().CharWidths();
    for (unsigned char c : std::string("0aZ\xF2\xE4\xC6\xFF.,-"))  // т д Ж я
        EXPECT_EQ(w[c], w['0']) << "width of byte " << int(c);
}

TEST_F(LaidOutPane, DrawsLowerCaseCyrillicUpright) {
    struct Letter {
        const char* name;
        char byte;  // Windows-1251
        ShapeCheck check;
    } letters[] = {
        {"\xD1\x82 (te)", '\xF2', UprightTe},  {"\xD0\xBF (pe)", '\xEF', UprightPe},
        {"\xD0\xB3 (ghe)", '\xE3', UprightGhe}, {"\xD0\xB8 (i)", '\xE8', UprightI},
        {"\xD0\xB4 (de)", '\xE4', UprightDe},
    };
    std::string text = "x";
    for (const Letter& l : letters) text += l.byte;
    const std::vector<Cell> cells = DrawnCells(memo, text);
    ASSERT_EQ(cells.size(), text.size());

    Band band{-1, -1};
    for (int y = 0; y < cells[0].height; ++y)
        if (cells[0].RowInked(y)) {
            if (band.top < 0) band.top = y;
            band.base = y;
        }
    ASSERT_GE(band.top, 0) << "the x is not drawn";
    ASSERT_GE(band.base - band.top, 4) << cells[0].Picture();

    for (size_t i = 0; i < std::size(letters); ++i) {
        const Cell& cell = cells[i + 1];
        EXPECT_EQ(letters[i].check(cell, band), "") << letters[i].name << ", x-height rows " << band.top << "-"
                                                    << band.base << ":\n"
                                                    << cell.Picture();
    }
}

TEST_F(LaidOutPane, ShowsEachLineOfTheReferenceTextsUnwrapped) { ExpectNoLineWraps(memo); }

}  // namespace
