#pragma once
// The image button: a windowless control showing one of four pictures (up,
// pressed, mouse over, disabled), opaque or with a transparent colour.
#include <memory>

#include "DravoltCommon.h"
#include "vcl/Bitmap.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"

class TDravoltButton : public TGraphicControl {
public:
    static constexpr int kDefaultSize = 50;  // width and height

    explicit TDravoltButton(TComponent* AOwner);
    ~TDravoltButton() override;

    void Paint() override;
    void WndProc(TMessage& Message) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

    bool Stretch() const { return stretch_; }
    void SetStretch(bool value);
    TColor TransparentColor() const { return transparentColor_; }
    void SetTransparentColor(TColor value);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);

    TBitmap* UpImage() const { return up_.get(); }
    void SetUpImage(const TBitmap* value);
    TBitmap* DownImage() const { return down_.get(); }
    void SetDownImage(const TBitmap* value);
    TBitmap* MouseOverImage() const { return over_.get(); }
    void SetMouseOverImage(const TBitmap* value);
    TBitmap* DisabledImage() const { return disabled_.get(); }
    void SetDisabledImage(const TBitmap* value);

    bool MouseOver() const { return mouseOver_; }
    TDravoltPressState PressState() const { return pressState_; }

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    // The button's own events: left button on an enabled button only. They
    // hide the base control's events of the same name, which stay unset.
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;

protected:
    // Empty down, mouse-over and disabled pictures become copies of the up one.
    void FillEmptyImages();

private:
    std::unique_ptr<TBitmap> up_ = std::make_unique<TBitmap>(), down_ = std::make_unique<TBitmap>(),
                             over_ = std::make_unique<TBitmap>(), disabled_ = std::make_unique<TBitmap>();
    bool mouseOver_ = false;
    bool stretch_ = false;
    bool transparent_ = false;
    TColor transparentColor_ = clWhite;
    TDravoltPressState pressState_ = psUp;
};
