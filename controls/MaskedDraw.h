#pragma once
// Drawing pictures with one colour left out, stretched or at their own size,
// and raised or sunken 3D button edges. Stateless: every GDI object a call
// needs is made at its start and freed before it returns.
#include <windows.h>

#include "vcl/Bitmap.h"
#include "vcl/Graphics.h"

// The resolved colour with the palette-relative flag (0x02000000) set.
COLORREF PaletteRGBOf(TColor Color);

// Copies the source rectangle of SourceDC onto the destination rectangle of
// DestDC, stretched to its size, leaving out the source pixels of
// TransparentColor (compared at source resolution). The destination is
// written once. SourceDC keeps DestDC's mapping mode afterwards.
void MaskedStretchBlt(HDC DestDC, int DestX, int DestY, int DestWidth, int DestHeight, HDC SourceDC,
                      int SourceX, int SourceY, int SourceWidth, int SourceHeight, HPALETTE Palette,
                      COLORREF TransparentColor);

// A rectangle of a bitmap onto a rectangle of a canvas. A destination size
// of 0 or less is the bitmap's; a source width or height of 0 or less makes
// the whole bitmap the source. clNone: a plain copy with the canvas's
// CopyMode. A monochrome bitmap always leaves out its white.
void StretchBitmapMasked(TCanvas* DestCanvas, TBitmap* SourceBitmap, TColor TransparentColor, int DestX,
                         int DestY, int DestWidth, int DestHeight, int SourceX, int SourceY,
                         int SourceWidth, int SourceHeight);

void DrawBitmapRectMasked(TCanvas* DestCanvas, int DestX, int DestY, int DestWidth, int DestHeight,
                          const TRect& SourceRect, TBitmap* SourceBitmap, TColor TransparentColor);

// The whole bitmap at its own size with its top-left corner at (DestX, DestY).
void DrawBitmapMasked(TCanvas* DestCanvas, int DestX, int DestY, TBitmap* SourceBitmap,
                      TColor TransparentColor);

// A two-pixel 3D edge inside EdgeRect in the system's 3D colours. Leaves the
// canvas's brush style bsClear.
void DrawButtonEdge(TCanvas* Canvas, const TRect& EdgeRect, bool Sunken);

// The same edge on a bare device context.
void DrawButtonEdgeDC(HDC dc, const RECT& edgeRect, bool sunken);
