// The wallpaper: tiling its picture off screen, and its registration.
#include "DravoltWallpaper.h"

#include "DravoltCommon.h"

// Align starts as alClient, the same value PublishWallpaper records as its default.
TDravoltWallpaper::TDravoltWallpaper(TComponent* AOwner) : TGraphicControl(AOwner) {
    ControlStyle() << csOpaque;
    SetWidth(kDefaultSize);
    SetHeight(kDefaultSize);
    SetAlign(alClient);
}

TDravoltWallpaper::~TDravoltWallpaper() = default;

void TDravoltWallpaper::SetImage(const TBitmap* value) {
    if (value) {
        transColor_ = value->TransparentColor();
        picture_->Assign(value);
        // Covers the old picture at once in the parent's colour, ahead of the repaint requested
        // below; without a parent there is no colour to take.
        if (Parent()) {
            TCanvas* c = Canvas();
            c->Brush()->SetColor(Parent()->Color());
            c->Rectangle(0, 0, Width(), Height());
        }
    } else {
        // Paint treats zero size as having no picture. The bitmap object itself stays, so Image()
        // never returns null.
        picture_->SetHeight(0);
        picture_->SetWidth(0);
    }
    Invalidate();
}

void TDravoltWallpaper::SetTransColor(TColor value) {
    if (value == transColor_) return;
    transColor_ = value;
    Invalidate();
}

void TDravoltWallpaper::Loaded() {
    TGraphicControl::Loaded();
    Invalidate();
}

// Tiles are gathered in an off-screen bitmap and reach the control's canvas in one copy, so a
// half-tiled state is not shown.
void TDravoltWallpaper::Paint() {
    const int W = Width(), H = Height();
    TBitmap offscreen;
    offscreen.SetSize(W, H);
    const int pw = picture_->Width(), ph = picture_->Height();
    // A picture without height has nothing to tile and would never advance.
    if (pw > 0 && ph > 0) {
        HDC dst = offscreen.Canvas()->Handle();
        HDC src = picture_->Canvas()->Handle();
        // Tiles that overhang the right or bottom are clipped by the bitmap: a 250 x 120 control
        // with a 100 x 50 picture takes three columns and three rows.
        for (int y = 0; y < H; y += ph)
            for (int x = 0; x < W; x += pw) BitBlt(dst, x, y, pw, ph, src, 0, 0, SRCCOPY);
        // An empty picture skips this copy too, leaving the canvas untouched.
        BitBlt(Canvas()->Handle(), 0, 0, W, H, dst, 0, 0, SRCCOPY);
    }
}

// ---- Registration ----

namespace {

void PublishWallpaper(TClassInfo& wp) {
    using W = TDravoltWallpaper;
    dravolt::PublishInheritedHead(wp, W::kDefaultSize);
    wp.Properties.push_back(dravolt::PictureData<W>("Image.Data", &W::Image));
    wp.Properties.push_back(ColorProperty<W>("TransColor", &W::TransColor, &W::SetTransColor));
    PublishProperty(wp, "Visible");
    PublishProperty(wp, "Align");
    // back() has to be the Align entry, so this line must directly follow its PublishProperty
    // call.
    wp.Properties.back().Default = TPropValue::Id("alClient");
    PublishProperty(wp, "Enabled");
    PublishProperty(wp, "ParentShowHint");
    PublishProperty(wp, "ShowHint");
    for (const char* e : {"OnClick", "OnDblClick", "OnMouseDown", "OnMouseMove", "OnMouseUp"}) PublishEvent(wp, e);
}

const TClassRegistration kWallpaperClass{"TDravoltWallpaper", "TGraphicControl", CreateComponent<TDravoltWallpaper>,
                                         PublishWallpaper};

}  // namespace
