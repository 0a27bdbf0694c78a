// The printer's page layout, on a recording.
#include "Printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testdata/PrintRecording.h"

namespace {

using Pages = std::vector<std::vector<std::string>>;

// One job: each string in lines goes to WriteLine, and expected lists the pages, each with its
// printed lines.
struct LayoutCase {
    const char* name;
    std::vector<std::string> lines;
    Pages expected;
};

class TextLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(TextLayout, PlacesLinesAsPrinted) {
    const LayoutCase& c = GetParam();
    TRecordingSurface surface;
    TTextLayout layout(SmallPage(), surface);
    layout.Begin();
    for (const auto& line : c.lines) layout.WriteLine(line);
    layout.End();
    EXPECT_EQ(surface.Misuse, 0);
    EXPECT_FALSE(surface.PageOpen);
    EXPECT_EQ(Render(surface), c.expected);
    // Pages() counts empty pages too: {"a"}, {}, {"b"} has to give 3.
    EXPECT_EQ(layout.Pages(), static_cast<int>(c.expected.size()));
}

const std::string A2 = "\xC0\xC1";  // two wide Cyrillic capitals, 40 pixels

INSTANTIATE_TEST_SUITE_P(
    Rules, TextLayout,
    testing::Values(
        LayoutCase{"LinesFromTheTopLeft", {"ab", "", "cd"}, {{"ab", "", "cd"}}},
        LayoutCase{"NothingWrittenIsOneEmptyPage", {}, {{}}},
        LayoutCase{"ExactWidthStaysOnItsLine", {"abcdefghij", "k"}, {{"abcdefghij", "k"}}},
        LayoutCase{"WiderLineGoesOnAtTheLeftEdge", {"abcdefghijklmnopqrstuvw"},
                   {{"abcdefghij", "klmnopqrst", "uvw"}}},
        LayoutCase{"WidthsComeFromTheFontTable", {A2 + A2 + "xyz"}, {{A2 + A2 + "xy", "z"}}},
        LayoutCase{"FullPageStartsANewPage", {"1", "2", "3", "4", "5", "6", "7"},
                   {{"1", "2", "3", "4", "5"}, {"6", "7"}}},
        LayoutCase{"ExactlyFullPageLeavesNoEmptyPage", {"1", "2", "3", "4", "5"}, {{"1", "2", "3", "4", "5"}}},
        LayoutCase{"WrapAtTheBottomContinuesOverleaf", {"1", "2", "3", "4", "abcdefghijkl"},
                   {{"1", "2", "3", "4", "abcdefghij"}, {"kl"}}},
        LayoutCase{"TabAdvancesToTheNextStop", {"a\tb", "abcd\tx", "\tc"}, {{"a   b", "abcd    x", "    c"}}},
        LayoutCase{"TabPastTheRightEdgeGoesToTheNextLine", {"abcdefghi\tz"}, {{"abcdefghi", "z"}}},
        LayoutCase{"FormFeedStartsANewPage", {"a", "b\fc", "d"}, {{"a", "b"}, {"c", "d"}}},
        LayoutCase{"TwoFormFeedsLeaveAnEmptyPage", {"a\f\fb"}, {{"a"}, {}, {"b"}}},
        LayoutCase{"FormFeedAfterAFullPageIsNoExtraPage", {"1", "2", "3", "4", "5", "\fx"},
                   {{"1", "2", "3", "4", "5"}, {"x"}}},
        LayoutCase{"TrailingFormFeedLeavesNoEmptyPage", {"a\f"}, {{"a"}}},
        LayoutCase{"LineBreaksInsideALine", {"a\r\nb\rc"}, {{"a", "b", "c"}}},
        LayoutCase{"LoneLfIsABlankOfItsLine", {"b\nc", "\nd"}, {{"b c", " d"}}}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(TextLayout, RunsCarryTheAdvancesTheyWereLaidOutWith) {
    // The device draws each character with the width the layout gave it, so
    // the printed text lines up with the wrapping that was computed.
    struct Probe : TPrintSurface {
        // Only the runs matter to this test, so page calls are ignored.
        void BeginPage() override {}
        void EndPage() override {}
        void DrawRun(int x, int, std::string_view text, const std::vector<int>& adv) override {
            // A mismatch leaves DrawRun at once, before the sums are touched.
            ASSERT_EQ(adv.size(), text.size());
            int sum = 0;
            for (int a : adv) sum += a;
            // Keeps the furthest right edge that any run reaches.
            right = std::max(right, x + sum);
            widths.insert(widths.end(), adv.begin(), adv.end());
        }
        int right = 0;
        std::vector<int> widths;
    } probe;
    TTextLayout layout(SmallPage(), probe);
    layout.Begin();
    layout.WriteLine("a" + A2 + "bcdefghij");
    layout.End();
    // The first run is 10 + 40 for the capitals + 50 for b to f, which ends exactly at 100; g to j
    // go to the next line.
    EXPECT_LE(probe.right, 100);
    // The advances of both runs in order, twelve in all, which shows that the wrap neither lost
    // nor repeated a character.
    EXPECT_EQ(probe.widths, (std::vector<int>{10, 20, 20, 10, 10, 10, 10, 10, 10, 10, 10, 10}));
}

}  // namespace
