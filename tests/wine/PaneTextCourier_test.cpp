// The reference texts in the pane with the bitmap "Courier" of a Russian
// Windows. A process of its own: Wine answers a font request it has seen
// before from a cache that fonts added since do not clear, so no other pane
// of this process may ask for its face first.
#include <gtest/gtest.h>

#include "PaneText.h"

namespace {

// That "Courier" is a cell wider (8 pixels) than the face of the prefix:
// Wine's courer.fon, registered for this process only, has the same cell.
TEST(BitmapCourierPane, ShowsEachLineOfTheReferenceTextsUnwrapped) {
    wchar_t fonts[MAX_PATH];
    GetWindowsDirectoryW(fonts, MAX_PATH);
    const std::wstring file = std::wstring(fonts) + L"\\Fonts\\courer.fon";
    ASSERT_GT(AddFontResourceExW(file.c_str(), FR_PRIVATE, nullptr), 0);
    TMemo* pane = nullptr;
    TForm* form = NewPaneForm(pane);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->FixedPitch());
    EXPECT_EQ(pane->Model().CharWidths()['0'], 8) << "not the bitmap Courier";
    ExpectNoLineWraps(pane);
    delete form;
    RemoveFontResourceExW(file.c_str(), FR_PRIVATE, nullptr);
}

}  // namespace
