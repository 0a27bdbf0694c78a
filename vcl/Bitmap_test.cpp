// TBitmap on real GDI: formats, BMP data in and out, the transparent colour
// rule, copies, and drawing it on a canvas.
#include "Bitmap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The bytes run blue, green, red from high to low, so red is the lowest byte.
constexpr TColor kMagenta = 0xFF00FF;
constexpr TColor kRed = 0x0000FF;
constexpr TColor kBlue = 0xFF0000;
constexpr TColor kGreen = 0x00FF00;

// Takes the width from the first row, so there must be at least one row and the rest must be as
// long. It draws through the canvas and keeps the format the picture already has.
void Paint(TBitmap& b, const std::vector<std::vector<TColor>>& rows) {
    b.SetSize(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) b.Canvas()->SetPixel(x, y, rows[y][x]);
}

// Reads through PixelColor, straight from the picture's bits. Paired with Paint, it checks that
// drawing done by GDI arrives in the memory the class reads.
std::vector<std::vector<TColor>> Pixels(const TBitmap& b) {
    std::vector<std::vector<TColor>> out(b.Height(), std::vector<TColor>(b.Width()));
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) out[y][x] = b.PixelColor(x, y);
    return out;
}

// Five pixels make rows that need padding at 24 bits (15 bytes become 16) and at 8 bits (5 become
// 8), and no two rows are alike, so a flipped or skewed picture shows.
const std::vector<std::vector<TColor>> kSample = {
    {kRed, kGreen, kBlue, clWhite, clBlack},
    {kMagenta, clWhite, clBlack, kRed, kGreen},
    {clBlack, kBlue, kRed, kMagenta, clWhite},
};

TEST(BitmapTest, NewPictureIsEmptyAndResizingKeepsPixelsAndAddsWhite) {
    TBitmap b;
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Width(), 0);
    Paint(b, {{kRed, kBlue}, {kGreen, clBlack}});
    // Grows both sides at once: the old 2 x 2 block has to stay at the top left, with white to its
    // right and below it.
    b.SetSize(3, 3);
    EXPECT_EQ(Pixels(b), (std::vector<std::vector<TColor>>{
                             {kRed, kBlue, clWhite}, {kGreen, clBlack, clWhite}, {clWhite, clWhite, clWhite}}));
    // Shrinking cuts columns from the right, and the white row added before remains.
    b.SetWidth(1);
    EXPECT_EQ(Pixels(b), (std::vector<std::vector<TColor>>{{kRed}, {kGreen}, {clWhite}}));
    // A height of 0 leaves no pixels, but the width stays.
    b.SetHeight(0);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Width(), 1);
    EXPECT_EQ(b.Height(), 0);
}

TEST(BitmapTest, EveryFormatSurvivesBmpData) {
    struct Case { TPixelFormat format; int bits; };
    for (Case c : {Case{pf8bit, 8}, Case{pf24bit, 24}, Case{pf32bit, 32}}) {
        TBitmap b;
        // Set while the picture is still empty, so this only fixes the format and table; the
        // pixels are drawn in that format afterwards.
        b.SetPixelFormat(c.format);
        Paint(b, kSample);
        std::vector<uint8_t> data = b.SaveToData();
        // 54 is the 14-byte file header plus the 40-byte info header, the least a file with pixels
        // can have here.
        ASSERT_GE(data.size(), 54u);
        EXPECT_EQ(data[0], 'B');
        // Byte 28 is the bit count: 14 bytes of file header and 14 into the info header.
        EXPECT_EQ(data[28], c.bits);
        TBitmap back;
        back.LoadFromData(data);
        EXPECT_EQ(back.PixelFormat(), c.format);
        EXPECT_EQ(Pixels(back), kSample) << c.bits;
        // Saving again must give the same bytes, which covers the headers, the colour table and
        // the row padding as well as the visible pixels.
        EXPECT_EQ(back.SaveToData(), data) << c.bits;
    }
    // One bit per pixel: white stays white, every other colour turns black.
    TBitmap m;
    Paint(m, kSample);
    // The picture was painted at 32 bits, so this goes through the conversion of real colours and
    // not just a change of table.
    m.SetMonochrome(true);
    EXPECT_TRUE(m.Monochrome());
    TBitmap back;
    back.LoadFromData(m.SaveToData());
    // Fatal on failure, because the expected pixels below make sense only for a black and white
    // picture.
    ASSERT_TRUE(back.Monochrome());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(back.PixelColor(x, y), kSample[y][x] == clWhite ? clWhite : clBlack) << x << "," << y;
}

// A BMP file image written by hand: 2 x 2, the given depth and rows (top first).
std::vector<uint8_t> Bmp(int bits, int height, const std::vector<std::vector<uint8_t>>& rowsTopFirst,
                         const std::vector<uint32_t>& palette = {}, uint32_t compression = 0) {
    std::vector<uint8_t> pix;
    int h = height < 0 ? -height : height;
    for (int i = 0; i < h; ++i) {
        // Puts the rows in file order: with height 2 the bottom row is written first, with height
        // -2 the top one, while the test data always lists the top row first.
        const auto& row = rowsTopFirst[height < 0 ? i : h - 1 - i];
        std::vector<uint8_t> r = row;
        while (r.size() % 4) r.push_back(0);
        pix.insert(pix.end(), r.begin(), r.end());
    }
    std::vector<uint8_t> out;
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i))); };
    auto put16 = [&](uint16_t v) { out.push_back(static_cast<uint8_t>(v)); out.push_back(static_cast<uint8_t>(v >> 8)); };
    uint32_t off = 14 + 40 + static_cast<uint32_t>(palette.size()) * 4;
    out.push_back('B'); out.push_back('M');
    put32(off + static_cast<uint32_t>(pix.size())); put32(0); put32(off);
    // The width is fixed at 2. A negative height keeps its bits through the cast to unsigned and
    // is read back as negative.
    put32(40); put32(2); put32(static_cast<uint32_t>(height)); put16(1); put16(static_cast<uint16_t>(bits));
    put32(compression); put32(static_cast<uint32_t>(pix.size())); put32(0); put32(0);
    put32(static_cast<uint32_t>(palette.size())); put32(0);
    for (uint32_t c : palette) put32(c);  // 0x00RRGGBB as the file stores it
    out.insert(out.end(), pix.begin(), pix.end());
    return out;
}

// Each case encodes the same four pixels, red and blue over green and white, so one expected
// result serves them all.
TEST(BitmapTest, ReadsTheBmpVariantsOfOtherWriters) {
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    };
    const std::vector<std::vector<TColor>> expect = {{kRed, kBlue}, {kGreen, clWhite}};
    // A 24-bit pixel is written blue, green, red, so 0, 0, 255 is red.
    std::vector<uint8_t> prefixed = Bmp(24, 2, {{0, 0, 255, 255, 0, 0}, {0, 255, 0, 255, 255, 255}});
    uint32_t n = static_cast<uint32_t>(prefixed.size());
    // Two length bytes are enough: 54 header bytes and two rows of 8 make 70, and the upper bytes
    // are 0.
    prefixed.insert(prefixed.begin(), {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), 0, 0});
    const Case cases[] = {
        {"24 bit bottom-up", Bmp(24, 2, {{0, 0, 255, 255, 0, 0}, {0, 255, 0, 255, 255, 255}})},
        {"24 bit top-down", Bmp(24, -2, {{0, 0, 255, 255, 0, 0}, {0, 255, 0, 255, 255, 255}})},
        {"length-prefixed form data", prefixed},
        {"4 bit", Bmp(4, 2, {{0x01}, {0x23}}, {0xFF0000, 0x0000FF, 0x00FF00, 0xFFFFFF})},
        {"8 bit with a short palette", Bmp(8, 2, {{0, 1}, {2, 3}}, {0xFF0000, 0x0000FF, 0x00FF00, 0xFFFFFF})},
        {"16 bit 5-5-5", Bmp(16, 2, {{0x00, 0x7C, 0x1F, 0x00}, {0xE0, 0x03, 0xFF, 0x7F}})},
    };
    // The 4-bit case holds two pixels in a byte, 0x01 for entries 0 and 1. The 16-bit case is
    // little-endian, so 0x00, 0x7C is 0x7C00, pure red.
    for (const Case& c : cases) {
        TBitmap b;
        ASSERT_NO_THROW(b.LoadFromData(c.data)) << c.name;
        EXPECT_EQ(Pixels(b), expect) << c.name;
    }
}

TEST(BitmapTest, MalformedDataIsAClearErrorAndKeepsThePicture) {
    std::vector<uint8_t> good = Bmp(24, 2, {{0, 0, 255, 255, 0, 0}, {0, 255, 0, 255, 255, 255}});
    // Overwrites bytes of a valid file at a given offset, so each of these cases differs from a
    // loadable file in one respect.
    auto with = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> d = good;
        for (size_t i = 0; i < bytes.size(); ++i) d[at + i] = bytes[i];
        return d;
    };
    // Leaves 13 of the 16 pixel bytes, with the headers intact, so only the check of the pixel
    // extent can catch it.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 3);
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        {'B', 'M'},
        with(0, {'X', 'Y'}),
        truncated,
        with(18, {0xFF, 0xFF, 0xFF, 0x7F}),     // absurd width
        with(22, {0, 0, 0, 0}),                 // height 0
        with(26, {2, 0}),                       // two planes
        with(28, {7, 0}),                       // 7 bits per pixel
        with(30, {1, 0, 0, 0}),                 // run-length compressed
        with(14, {0xF0, 0, 0, 0}),              // header larger than the data
        Bmp(8, 2, {{0, 1}, {2, 3}}, std::vector<uint32_t>(300, 0)),  // more colours than 8 bits hold
    };
    // Each case starts from a fresh 1 x 1 red picture. That it is still there after the throw
    // shows that loading replaces nothing until the new data is complete.
    for (size_t i = 0; i < bad.size(); ++i) {
        TBitmap b;
        Paint(b, {{kRed}});
        EXPECT_THROW(b.LoadFromData(bad[i]), EInvalidGraphic) << "case " << i;
        EXPECT_EQ(b.Width(), 1) << "case " << i;
        EXPECT_EQ(b.PixelColor(0, 0), kRed) << "case " << i;
    }
}

// Goes through the order of precedence: a set colour first, then white for monochrome, then the
// bottom-left pixel. The expected values all carry 0x02000000, the palette-relative flag.
TEST(BitmapTest, TransparentColourRule) {
    struct Case {
        const char* name;
        std::vector<std::vector<TColor>> rows;
        bool mono;
        TColor set;
        TColor expected;
    };
    const Case cases[] = {
        {"bottom-left pixel black", {{kRed, kBlue}, {clBlack, kRed}}, false, clDefault, 0x02000000},
        {"bottom-left pixel magenta", {{clBlack, clBlack}, {kMagenta, clBlack}}, false, clDefault, 0x02FF00FF},
        {"monochrome: white", {{clBlack, clBlack}, {clBlack, clBlack}}, true, clDefault, 0x02FFFFFF},
        {"set colour wins", {{kRed}}, false, kBlue, 0x02FF0000},
        {"set system colour resolved", {{kRed}}, false, clBtnFace,
         static_cast<TColor>(GetSysColor(COLOR_BTNFACE)) | 0x02000000},
    };
    for (const Case& c : cases) {
        TBitmap b;
        Paint(b, c.rows);
        // Both rows are black in the monochrome case, so the white result cannot have come from a
        // pixel.
        if (c.mono) b.SetMonochrome(true);
        b.SetTransparentColor(c.set);
        EXPECT_EQ(b.TransparentColor(), c.expected) << c.name;
    }
    TBitmap empty;
    // Without pixels the rule falls back to black, which leaves just the flag.
    EXPECT_EQ(empty.TransparentColor(), 0x02000000);
}

TEST(BitmapTest, AssignIsAnIndependentCopyAndNoneEmpties) {
    TBitmap a;
    a.SetPixelFormat(pf8bit);
    Paint(a, kSample);
    a.SetTransparentColor(kBlue);
    TBitmap b;
    b.Assign(&a);
    // The source is drawn on and then resized after the copy; if the two shared a section, the
    // copy would change with it.
    a.Canvas()->SetPixel(0, 0, clWhite);
    a.SetSize(1, 1);
    EXPECT_EQ(b.PixelFormat(), pf8bit);
    EXPECT_EQ(Pixels(b), kSample);
    EXPECT_EQ(b.TransparentColor(), 0x02FF0000);
    ASSERT_NE(b.Palette(), nullptr);
    // Each picture builds and owns a palette, so sharing one handle would mean deleting it twice.
    EXPECT_NE(b.Palette(), a.Palette());
    // Assigning a picture to itself must leave it as it was.
    b.Assign(&b);
    EXPECT_EQ(Pixels(b), kSample);
    b.Assign(nullptr);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Width(), 0);
}

TEST(BitmapTest, PaletteOnlyForPalettedPictures) {
    TBitmap b;
    Paint(b, kSample);
    // A new picture has 32 bits per pixel and so no colour table to make a palette from.
    EXPECT_EQ(b.Palette(), nullptr);
    b.SetMonochrome(true);
    EXPECT_EQ(b.Palette(), nullptr);
    b.SetPixelFormat(pf8bit);
    // The two-entry table is carried over to 8 bits. A picture of that depth counts as paletted
    // even when its colours are just black and white.
    EXPECT_NE(b.Palette(), nullptr);
    // The canvas draws the pixels as they were after the conversion.
    EXPECT_EQ(b.PixelColor(3, 0), clWhite);
    // This pixel was red in the sample and turned black on the way through one bit; going to 8
    // bits does not bring it back.
    EXPECT_EQ(b.PixelColor(0, 0), clBlack);
}

TEST(BitmapTest, FilesRoundTripAndAMissingFileIsAnError) {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::string path = std::string(dir) + "kv_bitmap_test.bmp";
    TBitmap b;
    Paint(b, kSample);
    b.SaveToFile(path);
    TBitmap back;
    back.LoadFromFile(path);
    EXPECT_EQ(Pixels(back), kSample);
    DeleteFileA(path.c_str());
    // With the file deleted, opening fails before any data is read, so the picture loaded earlier
    // must still be there.
    EXPECT_THROW(back.LoadFromFile(path), EInOutError);
    EXPECT_EQ(Pixels(back), kSample);
}

TEST(BitmapTest, ResourcesOfAModule) {
    // The system's own frame pictures are bitmap resources of user32.
    HINSTANCE user32 = GetModuleHandleW(L"user32.dll");
    TBitmap b;
    b.LoadFromResourceID(user32, 32754);  // OBM_CLOSE
    EXPECT_GT(b.Width(), 0);
    EXPECT_GT(b.Height(), 0);
    // A null instance means the running test program, which has no resource of this name.
    EXPECT_THROW(b.LoadFromResourceName(nullptr, "NO_SUCH_PICTURE"), Exception);
    EXPECT_GT(b.Width(), 0);
}

TEST(BitmapTest, CanvasDrawAndStretchDraw) {
    TBitmap src;
    Paint(src, {{kRed, kBlue}, {kGreen, clBlack}});
    TBitmap dst;
    Paint(dst, std::vector<std::vector<TColor>>(4, std::vector<TColor>(5, clWhite)));
    // The 2 x 2 picture lands in columns 3 and 4 of rows 1 and 2, touching the right edge, and the
    // rest must stay white.
    dst.Canvas()->Draw(3, 1, &src);
    EXPECT_EQ(Pixels(dst), (std::vector<std::vector<TColor>>{{clWhite, clWhite, clWhite, clWhite, clWhite},
                                                             {clWhite, clWhite, clWhite, kRed, kBlue},
                                                             {clWhite, clWhite, clWhite, kGreen, clBlack},
                                                             {clWhite, clWhite, clWhite, clWhite, clWhite}}));
    // Doubling 2 x 2 to 4 x 4 turns each source pixel into a 2 x 2 block. The right edge of the
    // rectangle is exclusive, so column 4 keeps its white.
    dst.Canvas()->StretchDraw(Rect(0, 0, 4, 4), &src);
    EXPECT_EQ(Pixels(dst)[0], (std::vector<TColor>{kRed, kRed, kBlue, kBlue, clWhite}));
    EXPECT_EQ(Pixels(dst)[3], (std::vector<TColor>{kGreen, kGreen, clBlack, clBlack, clWhite}));
    // Shows that Draw uses the canvas's copy mode: red 0x0000FF comes out as its complement
    // 0xFFFF00.
    dst.Canvas()->SetCopyMode(cmNotSrcCopy);
    dst.Canvas()->Draw(0, 0, &src);
    EXPECT_EQ(dst.PixelColor(0, 0), 0xFFFF00);  // inverted red
    EXPECT_EQ(dst.PixelColor(1, 1), clWhite);   // inverted black
}

}  // namespace
