#pragma once
// The gradient button: a windowless command button with a gradient face
// between its light and shadow colours, a caption, a glyph, a flat or bevelled
// frame, group behaviour and an optional drop-down menu.
#include <memory>
#include <string>

#include "DravoltCommon.h"
#include "DravoltMath.h"
#include "vcl/Bitmap.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"
#include "vcl/Menus.h"

class TDravoltGradientButton : public TGraphicControl {
public:
    // The defaults the members start with and the description leaves out.
    static constexpr int kDefaultSize = 25;  // width and height
    static constexpr int kDefaultBevelWidth = 1;
    static constexpr int kDefaultSpacing = 1;
    static constexpr bool kDefaultMarkDropDown = true;
    static constexpr bool kDefaultGrayedInactive = true;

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
    TColor lightColor_ = clBtnHighlight;
    TColor shadowColor_ = clBtnShadow;
    int bevelWidth_ = kDefaultBevelWidth;
    bool flat_ = false;
    int spacing_ = kDefaultSpacing;
    TColor glyphTransparentColor_ = 0;
    int glyphWidth_ = 0;
    bool frameShown_ = true;  // not flat
    std::unique_ptr<TBitmap> glyph_ = std::make_unique<TBitmap>();
    bool grayedInactive_ = kDefaultGrayedInactive;
    bool markDropDown_ = kDefaultMarkDropDown;
    bool down_ = false;
    int groupIndex_ = 0;
    bool allowAllUp_ = false;
    TPopupMenu* dropDownMenu_ = nullptr;
    TButtonLayout layout_ = blGlyphTop;
    bool windowCaption_ = false;
    TDravoltPressState pressState_ = psUp;
    bool hasPendingDown_ = false;  // Down as read from a description
    bool pendingDown_ = false;
    std::string pendingMenu_;  // a DropDownMenu stored before its menu
};

// The caption as the text calls take it: a symbol font's bytes are its own
// character codes, any other font's are Windows-1251.
std::wstring CaptionToWide(const std::string& caption, TFontCharset charset);
