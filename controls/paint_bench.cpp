// Paint cost of each control in a real window: prints microseconds per
// paint through the window's paint cycle (Repaint) and through the parent's
// painting into a memory context. Run: tools/wine-run controls/paint_bench.exe
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <functional>

#include "dravoltpack.h"
#include "vcl/Forms.h"

namespace {
double Micros(int n, const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) f();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / n;
}
}  // namespace

int main() {
    TForm form(nullptr);
    form.SetBounds(50, 50, 652, 413);
    form.ShowForm();
    auto* wp = new TDravoltWallpaper(&form);
    wp->SetParent(&form);
    TBitmap tile;
    tile.SetPixelFormat(pf8bit);
    tile.SetSize(643, 402);
    wp->SetImage(&tile);
    auto* ib = new TDravoltButton(&form);
    ib->SetParent(&form);
    ib->SetBounds(248, 328, 60, 18);
    ib->SetStretch(true);
    TBitmap up;
    up.SetSize(31, 23);
    ib->SetUpImage(&up);
    auto* gb = new TDravoltGradientButton(&form);
    gb->SetParent(&form);
    gb->SetBounds(12, 32, 25, 25);
    gb->SetVertical(true);
    gb->SetCaption("$");
    gb->SetParentFont(false);
    gb->Font()->SetName("Wingdings");
    gb->Font()->SetCharset(SYMBOL_CHARSET);
    TBitmap surface;
    surface.SetSize(652, 413);
    HDC dc = surface.Canvas()->Handle();
    struct Row { const char* name; TGraphicControl* c; RECT r; };
    const Row rows[] = {{"wallpaper 652x413", wp, {0, 0, 652, 413}},
                        {"image button 60x18", ib, {248, 328, 308, 346}},
                        {"gradient button 25x25", gb, {12, 32, 37, 57}}};
    for (const Row& r : rows) {
        double window = Micros(500, [&] { r.c->Repaint(); });
        // Only the control's own rectangle, so the wallpaper under the buttons is not counted.
        double memory = Micros(2000, [&] { r.c->Canvas()->SetHandle(dc); r.c->Paint(); r.c->Canvas()->SetHandle(nullptr); });
        std::printf("%-24s Repaint %8.1f us   Paint into memory %8.1f us\n", r.name, window, memory);
    }
    return 0;
}
