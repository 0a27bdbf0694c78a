// The committed pictures as the platform itself reads them: loaded from file
// by the system's own image loader and read back through a device context,
// so a mistake in row order, palette or mask shows as Windows would show it.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The root is taken from KV_SOURCE_DIR; without it the path is relative to the current directory,
// two levels down from the source root. The path is widened byte by byte, so it has to be plain
// ASCII.
std::wstring ArtPath(const char* name) {
  const char* root = std::getenv("KV_SOURCE_DIR");
  std::string path = std::string(root ? root : "../..") + "/resources/art/" + name;
  return std::wstring(path.begin(), path.end());
}

// A loaded bitmap selected into a memory DC for the length of a test.
class Picture {
 public:
  explicit Picture(const char* name) {
    // LR_CREATEDIBSECTION keeps the colour depth of the file instead of converting to the
    // screen's, which is what makes Bits() meaningful. The two zero sizes ask for the picture's
    // own width and height.
    bitmap_ = static_cast<HBITMAP>(LoadImageW(nullptr, ArtPath(name).c_str(), IMAGE_BITMAP,
                                              0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    // After a failed load the DC stays null and the sizes stay zero, so a test must assert
    // Loaded() before it trusts the other answers.
    if (bitmap_) {
      GetObjectW(bitmap_, sizeof info_, &info_);
      dc_ = CreateCompatibleDC(nullptr);
      old_ = SelectObject(dc_, bitmap_);
    }
  }
  ~Picture() {
    if (dc_) {
      // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first,
      // then the DC goes, then the bitmap.
      SelectObject(dc_, old_);
      DeleteDC(dc_);
    }
    if (bitmap_) DeleteObject(bitmap_);
  }
  // The object owns its handles; a copy would free them a second time.
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  bool Loaded() const { return bitmap_ != nullptr; }
  int Width() const { return info_.bmWidth; }
  int Height() const { return info_.bmHeight; }
  int Bits() const { return info_.bmBitsPixel; }
  // Row 0 is the top row whichever way the file stores its rows. A point outside the picture gives
  // CLR_INVALID, which equals no RGB value.
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }

 private:
  HBITMAP bitmap_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
  BITMAP info_{};
};

const char* const kButtons[] = {"back_up.bmp",   "back_down.bmp", "back_over.bmp",
                                "back_disabled.bmp", "next_up.bmp", "next_down.bmp",
                                "next_over.bmp", "next_disabled.bmp"};

TEST(LoadArt, WallpaperScreenAreaLiesWhereThePaneIs) {
  Picture wall("wallpaper.bmp");
  ASSERT_TRUE(wall.Loaded());
  EXPECT_EQ(wall.Width(), 643);
  EXPECT_EQ(wall.Height(), 402);
  EXPECT_EQ(wall.Bits(), 8);
  const COLORREF screen = RGB(127, 143, 111);
  // Corners and a grid of the rectangle at (63, 39), 549 x 264, top-down.
  for (int y = 39; y < 39 + 264; y += 29)
    for (int x = 63; x < 63 + 549; x += 37) EXPECT_EQ(wall.At(x, y), screen) << x << "," << y;
  EXPECT_EQ(wall.At(63, 39), screen);
  // The last column inside is 63 + 549 - 1 = 611 and the last row is 39 + 264 - 1 = 302.
  EXPECT_EQ(wall.At(611, 39), screen);
  EXPECT_EQ(wall.At(63, 302), screen);
  EXPECT_EQ(wall.At(611, 302), screen);
  // Just outside it the frame begins.
  EXPECT_NE(wall.At(62, 39), screen);
  EXPECT_NE(wall.At(63, 38), screen);
  EXPECT_NE(wall.At(612, 302), screen);
  EXPECT_NE(wall.At(611, 303), screen);
  // Behind the labels, near the bottom, it is black.
  EXPECT_EQ(wall.At(20, 375), RGB(0, 0, 0));
  EXPECT_EQ(wall.At(100, 398), RGB(0, 0, 0));
}

TEST(LoadArt, ButtonPicturesLoadAt24BitsWithoutWhite) {
  for (const char* name : kButtons) {
    SCOPED_TRACE(name);
    Picture p(name);
    // A failed ASSERT leaves the whole test, so the pictures later in the list are then not
    // examined.
    ASSERT_TRUE(p.Loaded());
    EXPECT_EQ(p.Width(), 31);
    EXPECT_EQ(p.Height(), 23);
    EXPECT_EQ(p.Bits(), 24);
    EXPECT_EQ(p.At(0, 0), RGB(31, 31, 31));
    EXPECT_EQ(p.At(30, 22), RGB(31, 31, 31));
    // The white pixels are counted and compared once, so a bad picture gives one failure instead
    // of one per pixel.
    int white = 0;
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 31; ++x) white += p.At(x, y) == RGB(255, 255, 255);
    EXPECT_EQ(white, 0);
  }
}

TEST(LoadArt, OverPictureIsTheUpPictureWithAYellowSymbol) {
  for (const char* side : {"back", "next"}) {
    SCOPED_TRACE(side);
    Picture up((std::string(side) + "_up.bmp").c_str());
    Picture over((std::string(side) + "_over.bmp").c_str());
    Picture disabled((std::string(side) + "_disabled.bmp").c_str());
    ASSERT_TRUE(up.Loaded() && over.Loaded() && disabled.Loaded());
    int yellow = 0, other = 0;
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 31; ++x) {
        // The disabled picture has to match the up picture pixel for pixel.
        EXPECT_EQ(disabled.At(x, y), up.At(x, y));
        if (over.At(x, y) == up.At(x, y)) continue;
        (over.At(x, y) == RGB(255, 255, 0) ? yellow : other) += 1;
      }
    // The lower bound rules out an over picture that is just a copy of the up picture; the zero
    // below rules out a change to another colour.
    EXPECT_GT(yellow, 20);
    EXPECT_EQ(other, 0);
  }
}

TEST(LoadArt, IconDrawsWithATransparentSurround) {
  HICON icon = static_cast<HICON>(
      LoadImageW(nullptr, ArtPath("kvarnis.ico").c_str(), IMAGE_ICON, 32, 32, LR_LOADFROMFILE));
  ASSERT_NE(icon, nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = 32;
  // A negative height makes the rows run from the top down.
  bi.bmiHeader.biHeight = -32;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP canvas = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(canvas, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, canvas);
  const COLORREF ground = RGB(0, 0, 255);
  HBRUSH brush = CreateSolidBrush(ground);
  RECT all{0, 0, 32, 32};
  FillRect(dc, &all, brush);
  // DI_NORMAL applies both the mask and the image, so a wrong mask would paint over the blue
  // ground.
  EXPECT_TRUE(DrawIconEx(dc, 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL));
  int covered = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) covered += GetPixel(dc, x, y) != ground;
  EXPECT_EQ(GetPixel(dc, 0, 0), ground);     // the corners show what lies beneath
  EXPECT_EQ(GetPixel(dc, 31, 31), ground);
  EXPECT_GT(covered, 200);                   // and the telephone covers the middle
  // The canvas has 32 * 32 = 1024 pixels, so an icon drawn as a full opaque square fails here.
  EXPECT_LT(covered, 1000);
  SelectObject(dc, old);
  DeleteObject(brush);
  DeleteObject(canvas);
  DeleteDC(dc);
  DestroyIcon(icon);
}

}  // namespace
