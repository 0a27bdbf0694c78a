// The canvas and bitmap level of masked drawing.
#include "MaskedDraw.h"

COLORREF PaletteRGBOf(TColor Color) {
    // The flag is ORed in after a system colour is resolved, so 0x00123456 becomes 0x02123456, and
    // a colour that already carries the flag keeps its value.
    return static_cast<COLORREF>(ColorToRGB(Color)) | static_cast<COLORREF>(kPaletteRelative);
}

void StretchBitmapMasked(TCanvas* DestCanvas, TBitmap* SourceBitmap, TColor TransparentColor, int DestX,
                         int DestY, int DestWidth, int DestHeight, int SourceX, int SourceY,
                         int SourceWidth, int SourceHeight) {
    if (DestWidth <= 0) DestWidth = SourceBitmap->Width();
    if (DestHeight <= 0) DestHeight = SourceBitmap->Height();
    // One missing dimension discards the whole rectangle, offset included: on a 2 x 2 bitmap,
    // offset (1, 1) with size 0 x 5 becomes (0, 0) with size 2 x 2.
    if (SourceWidth <= 0 || SourceHeight <= 0) {
        SourceX = 0;
        SourceY = 0;
        SourceWidth = SourceBitmap->Width();
        SourceHeight = SourceBitmap->Height();
    }
    const bool mono = SourceBitmap->Monochrome();
    // Left so after the call, as callers of this routine expect.
    if (!mono) SetStretchBltMode(DestCanvas->Handle(), COLORONCOLOR);

    TCanvas* source = SourceBitmap->Canvas();
    // The picture is just read here, so its change handler is taken off while its canvas is in
    // use. Both ways out, the normal one and the rethrow, must put it back, or the picture's owner
    // would stop hearing of changes.
    TNotifyEvent saved = std::move(source->OnChanging);
    source->OnChanging = nullptr;
    try {
        if (TransparentColor == clNone) {
            StretchBlt(DestCanvas->Handle(), DestX, DestY, DestWidth, DestHeight, source->Handle(), SourceX,
                       SourceY, SourceWidth, SourceHeight, DestCanvas->CopyMode());
        } else {
            COLORREF leaveOut = mono ? RGB(255, 255, 255) : static_cast<COLORREF>(ColorToRGB(TransparentColor));
            // Handle() can throw when no context can be made, so the handles are fetched inside
            // the try.
            HDC destDC = DestCanvas->Handle();
            HDC srcDC = source->Handle();
            MaskedStretchBlt(destDC, DestX, DestY, DestWidth, DestHeight, srcDC, SourceX, SourceY,
                             SourceWidth, SourceHeight, SourceBitmap->Palette(), leaveOut);
        }
    } catch (...) {
        source->OnChanging = std::move(saved);
        throw;
    }
    source->OnChanging = std::move(saved);
}

void DrawBitmapRectMasked(TCanvas* DestCanvas, int DestX, int DestY, int DestWidth, int DestHeight,
                          const TRect& SourceRect, TBitmap* SourceBitmap, TColor TransparentColor) {
    // Right and Bottom are exclusive, so Rect(1, 0, 3, 2) gives offset (1, 0) and size 2 x 2. An
    // empty or inverted rectangle gives a size of 0 or less and so selects the whole bitmap.
    StretchBitmapMasked(DestCanvas, SourceBitmap, TransparentColor, DestX, DestY, DestWidth, DestHeight,
                        SourceRect.Left, SourceRect.Top, SourceRect.Right - SourceRect.Left,
                        SourceRect.Bottom - SourceRect.Top);
}

void DrawBitmapMasked(TCanvas* DestCanvas, int DestX, int DestY, TBitmap* SourceBitmap,
                      TColor TransparentColor) {
    StretchBitmapMasked(DestCanvas, SourceBitmap, TransparentColor, DestX, DestY, SourceBitmap->Width(),
                        SourceBitmap->Height(), 0, 0, SourceBitmap->Width(), SourceBitmap->Height());
}

void DrawButtonEdge(TCanvas* Canvas, const TRect& EdgeRect, bool Sunken) {
    Canvas->Brush()->SetStyle(bsClear);
    DrawButtonEdgeDC(Canvas->Handle(), ToRECT(EdgeRect), Sunken);
}
