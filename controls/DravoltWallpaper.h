#pragma once
// The wallpaper: a windowless control that tiles its picture over its whole
// rectangle (by default the parent's client area).
#include <memory>

#include "vcl/Bitmap.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"

class TDravoltWallpaper : public TGraphicControl {
public:
    static constexpr int kDefaultSize = 100;  // width and height

    explicit TDravoltWallpaper(TComponent* AOwner);
    ~TDravoltWallpaper() override;

    void Loaded() override;
    void Paint() override;

    TBitmap* Image() const { return picture_.get(); }
    // Copies the picture and takes its transparent colour; nullptr empties it.
    void SetImage(const TBitmap* value);
    TColor TransColor() const { return transColor_; }
    void SetTransColor(TColor value);

private:
    std::unique_ptr<TBitmap> picture_ = std::make_unique<TBitmap>();
    TColor transColor_ = 0;
};
