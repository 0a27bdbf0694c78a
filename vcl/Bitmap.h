#pragma once
// A device-independent picture of 1, 8, 24 or 32 bits per pixel with a
// canvas to draw on it, loaded from BMP data, files or the exe's resources.
// It owns one DIB section, and while its canvas is in use a memory device
// context and, for a paletted picture, a palette; all are freed with it.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Graphics.h"
#include "SysUtils.h"

enum TPixelFormat { pf1bit, pf8bit, pf24bit, pf32bit };

// The palette-relative flag of a GDI colour.
constexpr int32_t kPaletteRelative = 0x02000000;

class TBitmap : public TObject {
public:
    TBitmap();
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    // A copy of the picture: size, format, colours, pixels and the set
    // transparent colour. None (nullptr) empties this picture.
    void Assign(const TBitmap* source);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // A new size keeps the pixels that still fit; new pixels are white.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetSize(int width, int height);
    bool Empty() const { return width_ == 0 || height_ == 0; }

    TPixelFormat PixelFormat() const { return format_; }
    // Converts the pixels; to one bit per pixel, white stays white and every
    // other colour becomes black.
    void SetPixelFormat(TPixelFormat format);
    // One bit per pixel with black and white as its two colours.
    bool Monochrome() const;
    void SetMonochrome(bool value);

    // The palette of a picture of 8 bits or fewer per pixel (one that is not
    // monochrome), else 0. Owned by the picture.
    HPALETTE Palette();

    // The colour set with SetTransparentColor; when none is set (clDefault),
    // white for a monochrome picture and otherwise the colour of the
    // bottom-left pixel. Always with the palette-relative flag set.
    TColor TransparentColor() const;
    void SetTransparentColor(TColor color);  // clDefault: none set

    // The colour (0x00BBGGRR) of a pixel, read from the picture's own bits;
    // clNone outside the picture.
    TColor PixelColor(int x, int y) const;

    // A canvas whose Handle is a device context with the picture selected.
    TCanvas* Canvas();
    HBITMAP Handle() const { return dib_; }

    // BMP data: a file image ("BM" header), optionally preceded by its
    // 32-bit length as the classic form data stores it.
    void LoadFromData(const uint8_t* data, size_t size);
    void LoadFromData(const std::vector<uint8_t>& data) { LoadFromData(data.data(), data.size()); }
    std::vector<uint8_t> SaveToData() const;  // a BMP file image; empty for an empty picture
    void LoadFromFile(const std::string& fileName);  // Windows-1251 name
    void SaveToFile(const std::string& fileName) const;
    // An RT_BITMAP resource of a module (nullptr: the exe).
    void LoadFromResourceName(HINSTANCE instance, const std::string& name);
    void LoadFromResourceID(HINSTANCE instance, int id);

    TNotifyEvent OnChange;  // after the picture changed as a whole

private:
    class TBitmapCanvas;
    friend class TBitmapCanvas;

    struct Image;
    void Replace(Image&& image);  // takes over a new DIB
    void FreeContext();
    void FreePalette();
    void Changed();
    HDC SelectIntoNewContext();

    int width_ = 0;
    int height_ = 0;
    TPixelFormat format_ = pf32bit;
    std::vector<RGBQUAD> colors_;  // colour table for 1 and 8 bits
    HBITMAP dib_ = nullptr;
    uint8_t* bits_ = nullptr;
    HPALETTE palette_ = nullptr;
    TColor transparentColor_ = clDefault;
    std::unique_ptr<TCanvas> canvas_;
    HDC dc_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
};

// Bytes per row of a DIB of this width and depth (rows are 32-bit aligned).
int DibRowBytes(int width, int bitsPerPixel);
