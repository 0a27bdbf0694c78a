// The device-context level of masked drawing: the masking engine and the 3D
// edge rings. Only GDI and USER calls; no result is tested, since a failed
// object simply makes the operations that use it draw nothing.
#include "MaskedDraw.h"

void MaskedStretchBlt(HDC DestDC, int DestX, int DestY, int DestWidth, int DestHeight, HDC SourceDC,
                      int SourceX, int SourceY, int SourceWidth, int SourceHeight, HPALETTE Palette,
                      COLORREF TransparentColor) {
    const int SW = SourceWidth, SH = SourceHeight, DW = DestWidth, DH = DestHeight;

    HDC invMaskDC = CreateCompatibleDC(DestDC);
    HDC maskDC = CreateCompatibleDC(DestDC);
    HDC compDC = CreateCompatibleDC(DestDC);
    HDC srcDC = CreateCompatibleDC(DestDC);

    HBITMAP mono1 = CreateBitmap(SW, SH, 1, 1, nullptr);
    HBITMAP mono2 = CreateBitmap(SW, SH, 1, 1, nullptr);
    HBITMAP compBmp = CreateCompatibleBitmap(DestDC, DW, DH);
    HBITMAP srcBmp = CreateCompatibleBitmap(DestDC, SW, SH);

    HGDIOBJ oldInvMask = SelectObject(invMaskDC, mono2);
    HGDIOBJ oldMask = SelectObject(maskDC, mono1);
    HGDIOBJ oldComp = SelectObject(compDC, compBmp);
    HGDIOBJ oldSrc = SelectObject(srcDC, srcBmp);

    HPALETTE oldDestPal = nullptr, oldSrcPal = nullptr, oldMaskPal = nullptr, oldCompPal = nullptr;
    if (Palette) {
        oldDestPal = SelectPalette(DestDC, Palette, TRUE);
        RealizePalette(DestDC);
        oldSrcPal = SelectPalette(srcDC, Palette, FALSE);
        RealizePalette(srcDC);
        oldMaskPal = SelectPalette(maskDC, Palette, FALSE);
        RealizePalette(maskDC);
        oldCompPal = SelectPalette(compDC, Palette, TRUE);
        RealizePalette(compDC);
    }

    // The source context keeps this mode afterwards, as callers expect.
    SetMapMode(SourceDC, GetMapMode(DestDC));
    SetMapMode(srcDC, GetMapMode(DestDC));

    BitBlt(srcDC, 0, 0, SW, SH, SourceDC, SourceX, SourceY, SRCCOPY);                    // a
    COLORREF oldBk = SetBkColor(srcDC, PaletteRGBOf(static_cast<TColor>(TransparentColor)));  // b
    BitBlt(maskDC, 0, 0, SW, SH, srcDC, 0, 0, SRCCOPY);                                   // c
    SetBkColor(srcDC, oldBk);                                                             // d
    BitBlt(invMaskDC, 0, 0, SW, SH, maskDC, 0, 0, NOTSRCCOPY);                            // e
    BitBlt(compDC, 0, 0, DW, DH, DestDC, DestX, DestY, SRCCOPY);                          // f
    StretchBlt(compDC, 0, 0, DW, DH, maskDC, 0, 0, SW, SH, SRCAND);                       // g
    BitBlt(srcDC, 0, 0, SW, SH, invMaskDC, 0, 0, SRCAND);                                 // h
    StretchBlt(compDC, 0, 0, DW, DH, srcDC, 0, 0, SW, SH, SRCPAINT);                      // i
    BitBlt(DestDC, DestX, DestY, DW, DH, compDC, 0, 0, SRCCOPY);                          // j

    if (Palette) {
        SelectPalette(compDC, oldCompPal, FALSE);
        SelectPalette(maskDC, oldMaskPal, FALSE);
        SelectPalette(srcDC, oldSrcPal, FALSE);
        SelectPalette(DestDC, oldDestPal, TRUE);
    }

    // Each bitmap is deleted by its own handle: had its context failed to
    // come into being, the handle a selection returns would not be ours.
    SelectObject(invMaskDC, oldInvMask);
    DeleteObject(mono2);
    SelectObject(maskDC, oldMask);
    DeleteObject(mono1);
    SelectObject(compDC, oldComp);
    DeleteObject(compBmp);
    SelectObject(srcDC, oldSrc);
    DeleteObject(srcBmp);

    DeleteDC(compDC);
    DeleteDC(invMaskDC);
    DeleteDC(maskDC);
    DeleteDC(srcDC);
}

void DrawButtonEdgeDC(HDC dc, const RECT& edgeRect, bool sunken) {
    RECT r = edgeRect;
    if (sunken) {
        DrawEdge(dc, &r, BDR_SUNKENINNER, BF_TOPLEFT);
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_BOTTOMRIGHT);
        r.left += 1; r.top += 1; r.right -= 1; r.bottom -= 1;
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_TOPLEFT);
    } else {
        DrawEdge(dc, &r, BDR_RAISEDOUTER, BF_BOTTOMRIGHT);
        r.right -= 1; r.bottom -= 1;
        DrawEdge(dc, &r, BDR_RAISEDINNER, BF_TOPLEFT);
        r.left += 1; r.top += 1;
        DrawEdge(dc, &r, BDR_RAISEDINNER, BF_BOTTOMRIGHT);
    }
}
