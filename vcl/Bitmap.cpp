/*
 * Keeps a picture as one DIB section whose pixels can be reached both through GDI and directly
 * through a pointer. Loading, copying, resizing and converting all build a complete new Image
 * first and pass it to Replace, which swaps it in under the live device context, so an error
 * before that point leaves the old picture whole. Files and resources are turned into BMP bytes
 * and go through LoadFromData, where ParseDib checks the header before pixels are touched. GDI may
 * batch drawing calls, so code that reads the pixels directly calls GdiFlush first.
 */
#include "Bitmap.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <optional>

#include "Win1251.h"

namespace {

// Large enough for any picture of this program, small enough that the size
// arithmetic of a hostile header cannot overflow or exhaust memory.
constexpr int kMaxSide = 32768;
// The side limit alone would still admit 32768 x 32768, which is 2^30 pixels. This limit of 2^26
// admits 8192 x 8192 and keeps 32-bit pixel data within 256 MiB.
constexpr int64_t kMaxPixels = int64_t(1) << 26;

int BitsOf(TPixelFormat f) {
    switch (f) {
    case pf1bit: return 1;
    case pf8bit: return 8;
    case pf24bit: return 24;
    case pf32bit: default: return 32;
    }
}

RGBQUAD Quad(uint8_t r, uint8_t g, uint8_t b) {
    RGBQUAD q{};
    q.rgbRed = r;
    q.rgbGreen = g;
    q.rgbBlue = b;
    return q;
}

COLORREF QuadColor(const RGBQUAD& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }

bool SameQuad(const RGBQUAD& a, uint8_t r, uint8_t g, uint8_t b) {
    return a.rgbRed == r && a.rgbGreen == g && a.rgbBlue == b;
}

// Bytes are combined one by one, so p needs no alignment. The top byte is widened to unsigned
// first, because shifting a promoted int by 24 could reach the sign bit.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void Put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}

// Being noreturn lets ParseDib leave tableAt and entrySize unset in its unknown-header branch, as
// control does not come back from there.
[[noreturn]] void Invalid(const std::string& why) { throw EInvalidGraphic("Bitmap image is not valid: " + why); }

// Index of the table entry nearest to a colour (squared distance).
int NearestIndex(const std::vector<RGBQUAD>& table, COLORREF c) {
    // An empty table also gives 0, so a caller must have at least one entry before it uses the
    // result as an index; the Image constructor sees to that.
    int best = 0;
    long bestD = std::numeric_limits<long>::max();
    for (size_t i = 0; i < table.size(); ++i) {
        long dr = long(table[i].rgbRed) - GetRValue(c);
        long dg = long(table[i].rgbGreen) - GetGValue(c);
        long db = long(table[i].rgbBlue) - GetBValue(c);
        long d = dr * dr + dg * dg + db * db;
        // The strict comparison lets the lowest index win when two entries are equally near.
        if (d < bestD) { bestD = d; best = static_cast<int>(i); }
    }
    return best;
}

}  // namespace

// Rounds the bits of a row up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31)
// / 32 = 4 units, so 16 bytes. The product is taken in 64 bits so that a wide row cannot overflow
// it.
int DibRowBytes(int width, int bitsPerPixel) {
    return static_cast<int>(((int64_t(width) * bitsPerPixel + 31) / 32) * 4);
}

// ---- the picture's own pixel buffer ----

struct TBitmap::Image {
    int w = 0, h = 0;
    TPixelFormat fmt = pf32bit;
    std::vector<RGBQUAD> colors;
    // Owned: the destructor deletes it unless it has been moved on or Replace has taken it over.
    // It is null in a view made by Over and in a picture without pixels.
    HBITMAP dib = nullptr;
    // Points into the memory of the DIB section and is valid only as long as that section exists.
    uint8_t* bits = nullptr;

    Image() = default;
    // Builds a new DIB section after adjusting the table to the format. The pixels are not set
    // here; the callers fill them before the image goes to Replace.
    Image(int width, int height, TPixelFormat format, std::vector<RGBQUAD> table)
        : w(width), h(height), fmt(format), colors(std::move(table)) {
        // Get looks up colors[0] and colors[1] without a range check, so a 1-bit picture must have
        // both.
        if (format == pf1bit && colors.size() < 2) colors.resize(2, Quad(0, 0, 0));
        // FillWhite and NearestIndex need at least one entry to refer to.
        if (format == pf8bit && colors.empty()) colors.resize(1, Quad(0, 0, 0));
        if (format == pf24bit || format == pf32bit) colors.clear();
        // A side of 0 leaves no pixels, but the other side is still the picture's.
        if (w <= 0 || h <= 0) { w = std::max(w, 0); h = std::max(h, 0); return; }
        // CreateDIBSection expects the colour table directly behind the header, and its length
        // varies, so both are laid out in one byte buffer.
        std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + colors.size() * sizeof(RGBQUAD));
        auto* bih = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
        bih->biSize = sizeof(BITMAPINFOHEADER);
        bih->biWidth = w;
        bih->biHeight = h;  // bottom-up
        bih->biPlanes = 1;
        bih->biBitCount = static_cast<WORD>(BitsOf(fmt));
        bih->biCompression = BI_RGB;
        bih->biClrUsed = static_cast<DWORD>(colors.size());
        if (!colors.empty())
            std::memcpy(info.data() + sizeof(BITMAPINFOHEADER), colors.data(), colors.size() * sizeof(RGBQUAD));
        void* p = nullptr;
        // DIB_RGB_COLORS means the table holds real colours and not indices into a device
        // context's palette, so no context is needed. GDI allocates the pixel memory and returns
        // its address in p.
        dib = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &p, nullptr, 0);
        if (!dib || !p) {
            // The destructor does not run for an object whose constructor throws, so the handle
            // has to be released here.
            if (dib) DeleteObject(dib);
            throw EOutOfResources("Out of system resources");
        }
        bits = static_cast<uint8_t*>(p);
    }
    // The member initialisers leave dib null before the assignment runs, so the assignment finds
    // nothing to delete.
    Image(Image&& o) noexcept { *this = std::move(o); }
    Image& operator=(Image&& o) noexcept {
        if (this != &o) {
            if (dib) DeleteObject(dib);
            w = o.w; h = o.h; fmt = o.fmt; colors = std::move(o.colors); dib = o.dib; bits = o.bits;
            // With the handle cleared, the destructor of the moved-from image cannot delete the
            // section that now belongs here.
            o.dib = nullptr; o.bits = nullptr; o.w = o.h = 0;
        }
        return *this;
    }
    ~Image() {
        if (dib) DeleteObject(dib);
    }

    // A picture's own pixels, read in place; the view owns nothing.
    static Image Over(const TBitmap& b) {
        // dib stays null in the view, which is why its destructor frees nothing. The pixels are
        // shared with the picture, so the view must not outlive them.
        Image v;
        v.w = b.width_;
        v.h = b.height_;
        v.fmt = b.format_;
        v.colors = b.colors_;
        v.bits = b.bits_;
        return v;
    }

    int Stride() const { return DibRowBytes(w, BitsOf(fmt)); }
    // Rows are stored bottom first: with h = 3, row 0 starts two strides into the buffer and row 2
    // at its beginning.
    uint8_t* Row(int y) const { return bits + size_t(h - 1 - y) * Stride(); }  // y from the top

    // Does no range check on x and y and needs bits to be set; PixelColor and SetPixelFormat make
    // sure of both before they call it.
    COLORREF Get(int x, int y) const {
        const uint8_t* r = Row(y);
        switch (fmt) {
        case pf1bit: {
            // The leftmost pixel is the highest bit of a byte. Pixel 10 is in byte 1, and 7 - 2 =
            // 5 shifts its bit down to the lowest place.
            int idx = (r[x >> 3] >> (7 - (x & 7))) & 1;
            return QuadColor(colors[idx]);
        }
        case pf8bit: {
            int idx = r[x];
            // An 8-bit table may have fewer than 256 entries while a pixel byte can hold any
            // value, so an index past the end reads as black.
            return idx < int(colors.size()) ? QuadColor(colors[idx]) : RGB(0, 0, 0);
        }
        // A DIB stores blue, green, red in that order, the reverse of the arguments of RGB.
        case pf24bit: return RGB(r[3 * x + 2], r[3 * x + 1], r[3 * x]);
        case pf32bit: default: return RGB(r[4 * x + 2], r[4 * x + 1], r[4 * x]);
        }
    }
    // Only for the 1-bit and 8-bit formats; true-colour pixels go through PutColor. The index is
    // not checked against the table.
    void PutIndex(int x, int y, int idx) {
        uint8_t* r = Row(y);
        if (fmt == pf1bit) {
            // Selects one bit so that the other seven pixels of the byte keep their values: pixel
            // 10 gives 0x80 >> 2 = 0x20 in byte 1.
            uint8_t m = static_cast<uint8_t>(0x80 >> (x & 7));
            r[x >> 3] = idx ? (r[x >> 3] | m) : (r[x >> 3] & ~m);
        } else {
            r[x] = static_cast<uint8_t>(idx);
        }
    }
    void PutColor(int x, int y, COLORREF c) {
        uint8_t* r = Row(y);
        if (fmt == pf24bit) {
            r[3 * x] = GetBValue(c); r[3 * x + 1] = GetGValue(c); r[3 * x + 2] = GetRValue(c);
        } else {
            // The fourth byte is held at 0, as in FillWhite and LoadFromData, so equal pictures
            // made by these routes have equal bytes.
            r[4 * x] = GetBValue(c); r[4 * x + 1] = GetGValue(c); r[4 * x + 2] = GetRValue(c); r[4 * x + 3] = 0;
        }
    }
    // Every pixel white, or the table's nearest colour to white.
    void FillWhite() {
        if (!bits) return;
        // Covers whole strides, so the padding at the end of each row is filled as well.
        size_t n = size_t(Stride()) * h;
        if (fmt == pf24bit || fmt == pf32bit) {
            std::memset(bits, 0xFF, n);
            if (fmt == pf32bit)
                for (size_t i = 3; i < n; i += 4) bits[i] = 0;
        } else {
            int idx = NearestIndex(colors, RGB(255, 255, 255));
            // In a 1-bit picture a byte is eight pixels, so index 1 has to become 0xFF to set them
            // all; in an 8-bit one the index is itself the byte.
            std::memset(bits, fmt == pf1bit ? (idx ? 0xFF : 0x00) : idx, n);
        }
    }
};

// ---- the canvas over the picture ----

class TBitmap::TBitmapCanvas : public TCanvas {
public:
    explicit TBitmapCanvas(TBitmap* owner) : owner_(owner) {}

protected:
    // Hands the canvas a context that the picture goes on owning: dc_ keeps it, and FreeContext
    // deletes it.
    void CreateHandle() override { SetHandle(owner_->SelectIntoNewContext()); }

private:
    TBitmap* owner_;
};

TBitmap::TBitmap() = default;

// The order matters. GDI does not delete a bitmap that is selected into a context, so the context
// goes before dib_, and FreeContext still needs the canvas to detach its handle, so the canvas
// goes after it.
TBitmap::~TBitmap() {
    FreeContext();
    canvas_.reset();
    FreePalette();
    if (dib_) DeleteObject(dib_);
}

// An empty picture has no dib_, so the stock bitmap simply stays selected. It is remembered in
// oldBitmap_ either way, because Replace and FreeContext may have to select it again.
HDC TBitmap::SelectIntoNewContext() {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) throw EOutOfResources("Out of system resources");
    HGDIOBJ old = dib_ ? SelectObject(dc, dib_) : nullptr;
    // A fresh memory context holds the stock 1x1 bitmap; that is what goes back.
    oldBitmap_ = old ? old : GetCurrentObject(dc, OBJ_BITMAP);
    dc_ = dc;
    return dc;
}

void TBitmap::FreeContext() {
    // The canvas lets go of the handle before the context is deleted, so it does not keep a dead
    // one.
    if (canvas_ && canvas_->HandleAllocated()) canvas_->SetHandle(nullptr);
    if (dc_) {
        SelectObject(dc_, oldBitmap_);
        DeleteDC(dc_);
        dc_ = nullptr;
        oldBitmap_ = nullptr;
    }
}

void TBitmap::FreePalette() {
    if (palette_) {
        DeleteObject(palette_);
        palette_ = nullptr;
    }
}

TCanvas* TBitmap::Canvas() {
    // Made on first use and kept until the destructor, so the pointer stays the same across
    // resizing and loading.
    if (!canvas_) canvas_ = std::make_unique<TBitmapCanvas>(this);
    return canvas_.get();
}

// Takes over the image's section, table and size in one step. The caller's image is left without a
// handle, so its destructor leaves the section alone.
void TBitmap::Replace(Image&& image) {
    GdiFlush();
    // The cached palette was built from the old colours; Palette makes a new one when it is next
    // asked for.
    FreePalette();
    HBITMAP old = dib_;
    // The context, and with it the canvas's handle, stays; only the picture
    // selected into it changes.
    if (dc_) SelectObject(dc_, image.dib ? static_cast<HGDIOBJ>(image.dib) : oldBitmap_);
    width_ = image.w;
    height_ = image.h;
    format_ = image.fmt;
    colors_ = std::move(image.colors);
    dib_ = image.dib;
    bits_ = image.bits;
    image.dib = nullptr;
    image.bits = nullptr;
    // Deleted only now, after the context has had another bitmap selected into it; GDI would
    // refuse while the old one was still selected.
    if (old) DeleteObject(old);
    // Comes last, so a handler of OnChange already sees the new size, format and pixels.
    Changed();
}

void TBitmap::Changed() {
    if (OnChange) OnChange(this);
}

void TBitmap::Assign(const TBitmap* source) {
    if (source == this) return;
    if (!source) {
        transparentColor_ = clDefault;
        // Emptying sets both sides to 0 but keeps the format and colour table, so a later SetSize
        // gives a picture of the same kind.
        Replace(Image(0, 0, format_, colors_));
        return;
    }
    // Finishes drawing still pending on the source's canvas, whose pixels are read next.
    GdiFlush();
    Image copy(source->width_, source->height_, source->format_, source->colors_);
    // Equal width and format give equal strides, so the whole buffer can be copied at once,
    // padding included.
    if (copy.bits) std::memcpy(copy.bits, source->bits_, size_t(copy.Stride()) * copy.h);
    transparentColor_ = source->transparentColor_;
    Replace(std::move(copy));
}

void TBitmap::SetWidth(int width) { SetSize(width, height_); }
void TBitmap::SetHeight(int height) { SetSize(width_, height); }

void TBitmap::SetSize(int width, int height) {
    width = std::clamp(width, 0, kMaxSide);
    height = std::clamp(height, 0, kMaxSide);
    // An unchanged size returns before Replace, so OnChange is not called and the section stays as
    // it is.
    if (width == width_ && height == height_) return;
    // Sides that each pass the clamp can still be too large together: 32768 x 2049 is over 2^26
    // and throws, while 32768 x 2048 is just allowed.
    if (int64_t(width) * height > kMaxPixels) throw EOutOfResources("Out of system resources");
    GdiFlush();
    Image img(width, height, format_, colors_);
    if (img.bits) {
        // White goes in first and the kept part is copied over it, so the added area needs no
        // handling of its own.
        img.FillWhite();
        int cw = std::min(width, width_), ch = std::min(height, height_);
        if (bits_ && cw > 0 && ch > 0) {
            int oldStride = DibRowBytes(width_, BitsOf(format_));
            for (int y = 0; y < ch; ++y) {
                // Rows are matched from the top on both sides, which keeps the top-left corner
                // fixed although the buffers are stored bottom first.
                const uint8_t* src = bits_ + size_t(height_ - 1 - y) * oldStride;
                uint8_t* dst = img.Row(y);
                // The last byte can hold both kept and new pixels, so bits are copied singly. With
                // 5 pixels to keep, the other three bits of byte 0 retain their white filling.
                if (format_ == pf1bit) {
                    for (int x = 0; x < cw; ++x) {
                        int bit = (src[x >> 3] >> (7 - (x & 7))) & 1;
                        uint8_t m = static_cast<uint8_t>(0x80 >> (x & 7));
                        dst[x >> 3] = bit ? (dst[x >> 3] | m) : (dst[x >> 3] & ~m);
                    }
                } else {
                    std::memcpy(dst, src, size_t(cw) * (BitsOf(format_) / 8));
                }
            }
        }
    }
    Replace(std::move(img));
}

// The two colours may be in either order, since a loaded file can have white first. A 1-bit
// picture with any other pair is not monochrome.
bool TBitmap::Monochrome() const {
    if (format_ != pf1bit || colors_.size() < 2) return false;
    return (SameQuad(colors_[0], 0, 0, 0) && SameQuad(colors_[1], 255, 255, 255)) ||
           (SameQuad(colors_[0], 255, 255, 255) && SameQuad(colors_[1], 0, 0, 0));
}

void TBitmap::SetMonochrome(bool value) {
    if (value == Monochrome()) return;
    // Turning it off leads to 32 bits. A 1-bit picture in other colours already counts as not
    // monochrome, so asking for false leaves it alone.
    SetPixelFormat(value ? pf1bit : pf32bit);
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    // Asking for 1 bit does go on when the picture has 1 bit but other colours, because its table
    // must then become black and white.
    if (format == format_ && !(format == pf1bit && !Monochrome())) return;
    GdiFlush();
    std::vector<RGBQUAD> table;
    if (format == pf1bit) {
        table = {Quad(0, 0, 0), Quad(255, 255, 255)};
    } else if (format == pf8bit) {
        if (format_ == pf8bit || format_ == pf1bit) {
            // The old table is kept together with the old indices, so going from 1 to 8 bits
            // changes no colour.
            table = colors_;
        } else {
            HPALETTE half = CreateHalftonePalette(nullptr);
            PALETTEENTRY entries[256] = {};
            UINT n = half ? GetPaletteEntries(half, 0, 256, entries) : 0;
            if (half) DeleteObject(half);
            for (UINT i = 0; i < n; ++i) table.push_back(Quad(entries[i].peRed, entries[i].peGreen, entries[i].peBlue));
            // Used when the halftone palette gives no entries, so that there is still something to
            // match colours against.
            if (table.empty()) table = {Quad(0, 0, 0), Quad(255, 255, 255)};
        }
    }
    Image img(width_, height_, format, table);
    if (img.bits && bits_) {
        const Image view = Image::Over(*this);  // the current pixels, read through the same accessors
        // Remembers the entry found for each colour, so the table is searched once per distinct
        // colour and not once per pixel.
        std::map<COLORREF, int> cache;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                COLORREF c = view.Get(x, y);
                if (format == pf1bit) {
                    // Only exact white becomes index 1; even RGB(254, 255, 255) turns black.
                    img.PutIndex(x, y, c == RGB(255, 255, 255) ? 1 : 0);
                } else if (format == pf8bit) {
                    if (format_ == pf1bit || format_ == pf8bit) {
                        const uint8_t* r = view.Row(y);
                        // The index is copied and not searched for by colour, so a table with
                        // duplicate colours keeps each pixel on its own entry.
                        img.PutIndex(x, y, format_ == pf8bit ? r[x] : (r[x >> 3] >> (7 - (x & 7))) & 1);
                    } else {
                        auto it = cache.find(c);
                        int idx = it != cache.end() ? it->second : (cache[c] = NearestIndex(img.colors, c));
                        img.PutIndex(x, y, idx);
                    }
                } else {
                    img.PutColor(x, y, c);
                }
            }
    }
    Replace(std::move(img));
}

HPALETTE TBitmap::Palette() {
    bool paletted = format_ == pf8bit || (format_ == pf1bit && !Monochrome());
    if (!paletted || colors_.empty()) return nullptr;
    // Built once and kept until Replace or the destructor frees it, so callers must not delete it
    // or hold it across a change of the picture.
    if (!palette_) {
        std::vector<uint8_t> buf(sizeof(LOGPALETTE) + colors_.size() * sizeof(PALETTEENTRY));
        auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
        lp->palVersion = 0x300;
        lp->palNumEntries = static_cast<WORD>(colors_.size());
        for (size_t i = 0; i < colors_.size(); ++i) {
            lp->palPalEntry[i].peRed = colors_[i].rgbRed;
            lp->palPalEntry[i].peGreen = colors_[i].rgbGreen;
            lp->palPalEntry[i].peBlue = colors_[i].rgbBlue;
            lp->palPalEntry[i].peFlags = 0;
        }
        palette_ = CreatePalette(lp);
    }
    return palette_;
}

TColor TBitmap::PixelColor(int x, int y) const {
    if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_) return clNone;
    GdiFlush();
    return static_cast<TColor>(Image::Over(*this).Get(x, y));
}

// The tests go in order of precedence. Monochrome comes before Empty, so an empty monochrome
// picture gives white, and Empty comes before PixelColor, which would answer clNone there.
TColor TBitmap::TransparentColor() const {
    TColor c;
    if (transparentColor_ != clDefault)
        c = ColorToRGB(transparentColor_);
    else if (Monochrome())
        c = clWhite;
    else if (Empty())
        c = clBlack;
    else
        c = PixelColor(0, height_ - 1);
    return c | kPaletteRelative;
}

void TBitmap::SetTransparentColor(TColor color) { transparentColor_ = color; }

// ---- BMP data ----

namespace {

struct Decoded {
    int w = 0, h = 0;
    bool topDown = false;
    int bpp = 0;
    uint32_t compression = BI_RGB;
    std::vector<RGBQUAD> colors;
    uint32_t masks[3] = {0, 0, 0};
    // Points into the caller's data and owns nothing, so that data must stay in place until the
    // pixels have been copied.
    const uint8_t* bits = nullptr;
};

// Counts the zero bits below the mask: 0x7C00 gives 10. The test of m keeps a zero mask from
// looping forever.
int MaskShift(uint32_t m) {
    int s = 0;
    while (m && !(m & 1)) { m >>= 1; ++s; }
    return s;
}
int MaskBits(uint32_t m) {
    m >>= MaskShift(m);
    int n = 0;
    while (m & 1) { m >>= 1; ++n; }
    return n;
}
// Scales a field of any width to 0..255 with rounding. Five bits holding 16 give (16 * 255 + 15) /
// 31 = 132, and 31 gives 255; a field of ten bits just drops its lowest two.
uint8_t Channel(uint32_t px, uint32_t mask) {
    if (!mask) return 0;
    uint32_t v = (px & mask) >> MaskShift(mask);
    int n = MaskBits(mask);
    if (n >= 8) return static_cast<uint8_t>(v >> (n - 8));
    uint32_t max = (1u << n) - 1;
    return static_cast<uint8_t>((v * 255 + max / 2) / max);
}

// `dib` starts at the info header; `bitsOffset` (from `dib`), when known,
// says where the pixels start.
// The palette of a picture of up to 8 bits per pixel: the number of entries
// it has.
size_t ReadColourTable(Decoded& d, const uint8_t* dib, size_t size, size_t tableAt, size_t entrySize,
                       uint32_t clrUsed) {
    const size_t max = size_t(1) << d.bpp;
    // A count of 0 stands for the full table, so a 4-bit picture then has 16 entries.
    const size_t entries = clrUsed ? clrUsed : max;
    if (entries > max) Invalid("colour table");
    if (tableAt + entries * entrySize > size) Invalid("colour table");
    for (size_t i = 0; i < entries; ++i) {
        const uint8_t* e = dib + tableAt + i * entrySize;
        d.colors.push_back(Quad(e[2], e[1], e[0]));
    }
    return entries;
}

// Checks the header, the size, the table and the extent of the pixels in turn and throws
// EInvalidGraphic at the first that does not fit.
Decoded ParseDib(const uint8_t* dib, size_t size, std::optional<size_t> bitsOffset) {
    Decoded d;
    if (size < 12) Invalid("header too short");
    uint32_t hdr = Le32(dib);
    int64_t w, h;
    int planes;
    size_t tableAt, entrySize;
    uint32_t clrUsed = 0;
    if (hdr == 12) {
        // This short form has unsigned 16-bit sides and three-byte table entries. It has no fields
        // for compression or colours used, so those keep their defaults.
        w = Le16(dib + 4); h = Le16(dib + 6); planes = Le16(dib + 8); d.bpp = Le16(dib + 10);
        tableAt = 12; entrySize = 3;
    } else if (hdr >= 40 && hdr <= size) {
        // Width and height are signed here; a negative height marks rows stored top first.
        w = int32_t(Le32(dib + 4)); h = int32_t(Le32(dib + 8)); planes = Le16(dib + 12); d.bpp = Le16(dib + 14);
        d.compression = Le32(dib + 16);
        clrUsed = Le32(dib + 32);
        tableAt = hdr; entrySize = 4;
        if (d.compression == BI_BITFIELDS) {
            if (hdr == 40) {
                if (size < 52) Invalid("bit masks missing");
                // With a 40-byte header the three masks follow it and push the table back by 12
                // bytes.
                tableAt = 52;
            }
            for (int i = 0; i < 3; ++i) d.masks[i] = Le32(dib + 40 + 4 * i);
        }
    } else {
        Invalid("unknown header");
    }
    if (planes != 1) Invalid("plane count");
    // Both sides are held in 64 bits, so negating the height below cannot overflow.
    if (w <= 0 || h == 0 || w > kMaxSide || h > kMaxSide || h < -kMaxSide) Invalid("size");
    d.topDown = h < 0;
    d.w = static_cast<int>(w);
    d.h = static_cast<int>(h < 0 ? -h : h);
    if (int64_t(d.w) * d.h > kMaxPixels) Invalid("size");
    if (d.compression == BI_BITFIELDS) {
        if (d.bpp != 16 && d.bpp != 32) Invalid("bit masks need 16 or 32 bits per pixel");
    } else if (d.compression != BI_RGB) {
        throw EInvalidGraphic("Bitmap image is not valid: unsupported compression");
    }
    switch (d.bpp) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: Invalid("bits per pixel");
    }
    if (d.compression == BI_RGB && d.bpp == 16) {
        // 16 bits without masks means five bits each for red, green and blue, with the top bit
        // unused.
        d.masks[0] = 0x7C00; d.masks[1] = 0x03E0; d.masks[2] = 0x001F;
    }
    const size_t entries = d.bpp <= 8 ? ReadColourTable(d, dib, size, tableAt, entrySize, clrUsed) : 0;
    size_t pixelsAt = bitsOffset.value_or(tableAt + entries * entrySize);
    size_t need = size_t(DibRowBytes(d.w, d.bpp)) * d.h;
    // The first test must come before the subtraction, which would wrap around for an offset past
    // the end.
    if (pixelsAt > size || size - pixelsAt < need) Invalid("pixel data truncated");
    d.bits = dib + pixelsAt;
    return d;
}

}  // namespace

void TBitmap::LoadFromData(const uint8_t* data, size_t size) {
    // Recognises the length prefix by finding BM at byte 4 and not at byte 0. The length may be
    // shorter than the data, and what follows it is ignored.
    if (size >= 6 && !(data[0] == 'B' && data[1] == 'M') && data[4] == 'B' && data[5] == 'M') {
        uint32_t len = Le32(data);
        if (len > size - 4) Invalid("length");
        data += 4;
        size = len;
    }
    if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M') Invalid("not a BMP");
    uint32_t off = Le32(data + 10);
    std::optional<size_t> bitsOffset;
    // The offset counts from the file header, so 14 is taken off to count from the info header.
    // One out of range, such as the 0 that ResourceAsFile writes, leaves the pixels to follow the
    // table.
    if (off >= 14 + 12 && off <= size) bitsOffset = off - 14;
    Decoded d = ParseDib(data + 14, size - 14, bitsOffset);

    // Depths without a format of their own go to the next that holds them: 4 bits become 8, and 16
    // become 24.
    TPixelFormat fmt = d.bpp == 1 ? pf1bit : d.bpp <= 8 ? pf8bit : d.bpp == 32 ? pf32bit : pf24bit;
    Image img(d.w, d.h, fmt, d.colors);
    const int srcStride = DibRowBytes(d.w, d.bpp);
    for (int y = 0; y < d.h; ++y) {
        // Row y from the top of the picture.
        const uint8_t* src = d.bits + size_t(d.topDown ? y : d.h - 1 - y) * srcStride;
        uint8_t* dst = img.Row(y);
        // These depths have the same row layout in the file and in the DIB, so a row is copied
        // whole, padding included.
        if (d.bpp == 1 || d.bpp == 8 || (d.bpp == 24) || (d.bpp == 32 && d.compression == BI_RGB)) {
            std::memcpy(dst, src, size_t(DibRowBytes(d.w, d.bpp)));
            if (d.bpp == 32)
                for (int x = 0; x < d.w; ++x) dst[4 * x + 3] = 0;
        } else if (d.bpp == 4) {
            // The left pixel of a pair is the high half of the byte: 0x23 gives index 2, then 3.
            for (int x = 0; x < d.w; ++x) dst[x] = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
        } else {
            for (int x = 0; x < d.w; ++x) {
                uint32_t px = d.bpp == 16 ? Le16(src + 2 * x) : Le32(src + 4 * x);
                img.PutColor(x, y, RGB(Channel(px, d.masks[0]), Channel(px, d.masks[1]), Channel(px, d.masks[2])));
            }
        }
    }
    Replace(std::move(img));
}

std::vector<uint8_t> TBitmap::SaveToData() const {
    std::vector<uint8_t> out;
    if (Empty()) return out;
    GdiFlush();
    const int bpp = BitsOf(format_);
    const size_t table = colors_.size() * 4;
    const size_t pixels = size_t(DibRowBytes(width_, bpp)) * height_;
    // The pixels start after 14 + 40 header bytes and the table: 54 without one, 54 + 1024 = 1078
    // with 256 colours.
    const uint32_t off = static_cast<uint32_t>(14 + 40 + table);
    out.reserve(off + pixels);
    out.push_back('B');
    out.push_back('M');
    Put32(out, static_cast<uint32_t>(off + pixels));
    Put32(out, 0);
    Put32(out, off);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(width_));
    // A positive height announces bottom-first rows, the order of bits_, so the buffer can be
    // appended as it is.
    Put32(out, static_cast<uint32_t>(height_));
    Put16(out, 1);
    Put16(out, static_cast<uint16_t>(bpp));
    Put32(out, BI_RGB);
    Put32(out, static_cast<uint32_t>(pixels));
    Put32(out, 3780);  // 96 pixels per inch
    Put32(out, 3780);
    Put32(out, static_cast<uint32_t>(colors_.size()));
    Put32(out, 0);
    for (const RGBQUAD& q : colors_) {
        out.push_back(q.rgbBlue);
        out.push_back(q.rgbGreen);
        out.push_back(q.rgbRed);
        out.push_back(0);
    }
    out.insert(out.end(), bits_, bits_ + pixels);
    return out;
}

void TBitmap::LoadFromFile(const std::string& fileName) {
    std::wstring wname = Win1251ToWide(fileName);
    HANDLE f = CreateFileW(wname.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        throw EInOutError("Cannot open file \"" + fileName + "\"", static_cast<int>(GetLastError()));
    std::vector<uint8_t> data;
    LARGE_INTEGER len{};
    // The limit of 1 GiB keeps the length within the DWORD that ReadFile takes.
    bool ok = GetFileSizeEx(f, &len) && len.QuadPart <= (int64_t(1) << 30);
    if (ok) {
        data.resize(static_cast<size_t>(len.QuadPart));
        DWORD got = 0;
        // An empty file skips the read and is then rejected by LoadFromData as not being a BMP.
        ok = data.empty() || (ReadFile(f, data.data(), static_cast<DWORD>(data.size()), &got, nullptr) &&
                              got == data.size());
    }
    // Fetched before CloseHandle, which could replace the error code.
    DWORD err = GetLastError();
    CloseHandle(f);
    if (!ok) throw EInOutError("Read error in file \"" + fileName + "\"", static_cast<int>(err));
    LoadFromData(data);
}

void TBitmap::SaveToFile(const std::string& fileName) const {
    // The data is built before CREATE_ALWAYS empties an existing file, so an exception here leaves
    // that file untouched.
    std::vector<uint8_t> data = SaveToData();
    std::wstring wname = Win1251ToWide(fileName);
    HANDLE f = CreateFileW(wname.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        throw EInOutError("Cannot create file \"" + fileName + "\"", static_cast<int>(GetLastError()));
    DWORD put = 0;
    bool ok = data.empty() || (WriteFile(f, data.data(), static_cast<DWORD>(data.size()), &put, nullptr) &&
                               put == data.size());
    DWORD err = GetLastError();
    CloseHandle(f);
    if (!ok) throw EInOutError("Stream write error", static_cast<int>(err));
}

namespace {
// Rebuilds a BMP file image from a resource so that LoadFromData serves both. shownName is only
// for messages, since name may be a number packed into a pointer.
std::vector<uint8_t> ResourceAsFile(HINSTANCE instance, LPCWSTR name, const std::string& shownName) {
    if (!instance) instance = GetModuleHandleW(nullptr);
    HRSRC res = FindResourceW(instance, name, MAKEINTRESOURCEW(2) /* RT_BITMAP */);
    if (!res) throw Exception("Resource " + shownName + " not found");
    HGLOBAL mem = LoadResource(instance, res);
    const auto* p = static_cast<const uint8_t*>(mem ? LockResource(mem) : nullptr);
    DWORD size = SizeofResource(instance, res);
    if (!p || size < 12) Invalid("resource " + shownName);
    // A bitmap resource is the file without its 14-byte header.
    std::vector<uint8_t> file;
    file.reserve(size + 14);
    file.push_back('B');
    file.push_back('M');
    Put32(file, size + 14);
    Put32(file, 0);
    Put32(file, 0);  // pixels follow the colour table
    file.insert(file.end(), p, p + size);
    return file;
}
}  // namespace

void TBitmap::LoadFromResourceName(HINSTANCE instance, const std::string& name) {
    std::wstring wname = Win1251ToWide(name);
    LoadFromData(ResourceAsFile(instance, wname.c_str(), name));
}

void TBitmap::LoadFromResourceID(HINSTANCE instance, int id) {
    LoadFromData(ResourceAsFile(instance, MAKEINTRESOURCEW(id), std::to_string(id)));
}

// ---- drawing a picture on a canvas ----

namespace {
// Copies the whole picture into r with the canvas's copy mode, between its Changing and Changed
// calls. The palette and stretch mode it sets on the target are put back afterwards.
void BlitBitmap(TCanvas* canvas, const TRect& r, TBitmap* bitmap, bool stretch) {
    if (!bitmap || bitmap->Empty()) return;
    canvas->Changing();
    HDC dest = canvas->Handle();
    HDC src = bitmap->Canvas()->Handle();
    HPALETTE pal = bitmap->Palette();
    HPALETTE oldPal = nullptr;
    if (pal) {
        oldPal = SelectPalette(dest, pal, TRUE);
        RealizePalette(dest);
    }
    int oldMode = 0;
    // COLORONCOLOR drops surplus rows and columns when shrinking instead of merging them. A
    // monochrome picture uses the mode the target already has.
    if (stretch && !bitmap->Monochrome()) oldMode = SetStretchBltMode(dest, COLORONCOLOR);
    StretchBlt(dest, r.Left, r.Top, r.Width(), r.Height(), src, 0, 0, bitmap->Width(), bitmap->Height(),
               canvas->CopyMode());
    if (oldMode) SetStretchBltMode(dest, oldMode);
    // The palette belongs to the picture, so it must not stay selected in the target, where it
    // could outlive its owner.
    if (pal) SelectPalette(dest, oldPal, TRUE);
    canvas->Changed();
}
}  // namespace

void TCanvas::Draw(int x, int y, TBitmap* bitmap) {
    // Checked here as well as in BlitBitmap, because the picture's size is needed to form the
    // rectangle.
    if (!bitmap) return;
    BlitBitmap(this, Bounds(x, y, bitmap->Width(), bitmap->Height()), bitmap, false);
}

void TCanvas::StretchDraw(const TRect& r, TBitmap* bitmap) { BlitBitmap(this, r, bitmap, true); }
