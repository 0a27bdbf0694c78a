#pragma once
// The skinned control set: a tiled wallpaper, a four-picture button and a
// gradient-faced command button, all windowless, each owning its pictures
// and composing its face off screen before one copy to the screen.
#include <memory>
#include <vector>

#include "DravoltMath.h"
#include "MaskedDraw.h"
#include "vcl/Bitmap.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"
#include "vcl/Menus.h"

// ---- Wallpaper ----

class TDravoltWallpaper : public TGraphicControl {
public:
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
    std::unique_ptr<TBitmap> picture_;
    TColor transColor_ = 0;
};

// ---- Image button ----

enum TDravoltPressState : uint8_t { psUp = 0, psPressed = 2 };

class TDravoltButton : public TGraphicControl {
public:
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
    std::unique_ptr<TBitmap> up_, down_, over_, disabled_;
    bool mouseOver_ = false;
    bool stretch_ = false;
    bool transparent_ = false;
    TColor transparentColor_ = clWhite;
    TDravoltPressState pressState_ = psUp;
};

// ---- Gradient button ----

class TDravoltGradientButton : public TGraphicControl {
public:
    explicit TDravoltGradientButton(TComponent* AOwner);
    ~TDravoltGradientButton() override;

    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Paint() override;
    void WndProc(TMessage& Message) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

    TColor LightColor() const { return lightColor_; }
    virtual void SetLightColor(TColor value);
    TColor ShadowColor() const { return shadowColor_; }
    virtual void SetShadowColor(TColor value);
    TBitmap* Glyph() const { return glyph_.get(); }
    void SetGlyph(const TBitmap* value);
    TPopupMenu* DropDownMenu() const { return dropDownMenu_; }
    void SetDropDownMenu(TPopupMenu* value);
    bool GrayedInactive() const { return grayedInactive_; }
    void SetGrayedInactive(bool value);
    TButtonLayout Layout() const { return layout_; }
    void SetLayout(TButtonLayout value);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int value);
    bool Down() const { return down_; }
    void SetDown(bool value);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int value);
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool value) { allowAllUp_ = value; }
    bool Flat() const { return flat_; }
    void SetFlat(bool value);
    bool MarkDropDown() const { return markDropDown_; }
    void SetMarkDropDown(bool value);
    int Spacing() const { return spacing_; }
    void SetSpacing(int value);
    bool Vertical() const { return vertical_; }
    void SetVertical(bool value);
    bool WindowCaption() const { return windowCaption_; }
    void SetWindowCaption(bool value) { windowCaption_ = value; }

    TColor GlyphTransparentColor() const { return glyphTransparentColor_; }
    int GlyphWidth() const { return glyphWidth_; }
    bool FrameShown() const { return frameShown_; }
    TDravoltPressState PressState() const { return pressState_; }
    // Down, or the left button held on it.
    bool PressedLook() const { return down_ || pressState_ == psPressed; }

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

    // Where the caption and glyph go for the current state and font.
    dravolt::FaceOrigins ComputeOrigins(TCanvas* canvas);

protected:
    // Caption, glyph and frame or edge onto the off-screen picture.
    void DrawContents(TBitmap* bitmap);

private:
    friend class TDravoltGradientButtonLoading;
    void HandleDialogChar(TMessage& Message);

    bool vertical_ = false;
    TColor lightColor_ = 0;
    TColor shadowColor_ = 0;
    int bevelWidth_ = 0;
    bool flat_ = false;
    int spacing_ = 0;
    TColor glyphTransparentColor_ = 0;
    int glyphWidth_ = 0;
    bool frameShown_ = false;
    std::unique_ptr<TBitmap> glyph_;
    bool grayedInactive_ = false;
    bool markDropDown_ = false;
    bool down_ = false;
    int groupIndex_ = 0;
    bool allowAllUp_ = false;
    TPopupMenu* dropDownMenu_ = nullptr;
    TButtonLayout layout_ = blGlyphLeft;
    bool windowCaption_ = false;
    TDravoltPressState pressState_ = psUp;
    bool hasPendingDown_ = false;  // Down as read from a description
    bool pendingDown_ = false;
    std::string pendingMenu_;  // a DropDownMenu stored before its menu
};

// The caption as the text calls take it: a symbol font's bytes are its own
// character codes, any other font's are Windows-1251.
std::wstring CaptionToWide(const std::string& caption, TFontCharset charset);

// Registers the three classes with the form description (done once; safe to
// call again).
void RegisterDravoltPack();
