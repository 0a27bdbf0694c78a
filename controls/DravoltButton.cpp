// The image button: its pictures, states and painting, and its registration.
#include "DravoltButton.h"

#include "MaskedDraw.h"

// Shows one of four bitmaps as a button and follows the mouse to choose between them. Mouse
// messages set mouseOver_ and pressState_ and ask for a repaint; Paint then picks the picture by
// rank: disabled, pressed, mouse over, up. It composes the face in an offscreen bitmap and puts
// that on the control's canvas in one step. csOpaque in the control style is kept as the opposite
// of transparent_, starting here with the opaque default.
TDravoltButton::TDravoltButton(TComponent* AOwner) : TGraphicControl(AOwner) {
    ControlStyle() << csOpaque;
    SetWidth(kDefaultSize);
    SetHeight(kDefaultSize);
}

TDravoltButton::~TDravoltButton() = default;

void TDravoltButton::SetStretch(bool value) {
    if (value == stretch_) return;
    stretch_ = value;
    Invalidate();
}

void TDravoltButton::SetTransparentColor(TColor value) {
    if (value == transparentColor_) return;
    transparentColor_ = value;
    Invalidate();
}

void TDravoltButton::SetTransparent(bool value) {
    if (value == transparent_) return;
    transparent_ = value;
    if (value)
        ControlStyle() >> csOpaque;
    else
        ControlStyle() << csOpaque;
    Invalidate();
}

// Only pictures that are still empty take over the new up picture; copies made from an earlier one
// stay as they are.
void TDravoltButton::SetUpImage(const TBitmap* value) {
    up_->Assign(value);
    FillEmptyImages();
    Invalidate();
}

void TDravoltButton::SetDownImage(const TBitmap* value) {
    down_->Assign(value);
    Invalidate();
}

void TDravoltButton::SetMouseOverImage(const TBitmap* value) { over_->Assign(value); }

void TDravoltButton::SetDisabledImage(const TBitmap* value) { disabled_->Assign(value); }

// Without an up picture there is nothing to copy, so the others stay empty.
void TDravoltButton::FillEmptyImages() {
    if (up_->Width() <= 0) return;
    for (TBitmap* b : {down_.get(), over_.get(), disabled_.get()})
        if (b->Width() <= 0) b->Assign(up_.get());
}

void TDravoltButton::WndProc(TMessage& Message) {
    if (Message.Msg == CM_MOUSEENTER || Message.Msg == CM_MOUSELEAVE) {
        const bool enter = Message.Msg == CM_MOUSEENTER;
        mouseOver_ = enter;
        // A transparent button needs what lies behind it drawn again first, or the old picture
        // would show through the new one's gaps. An opaque one covers its whole rectangle, so it
        // can paint at once.
        if (transparent_)
            Invalidate();
        else
            Paint();
        const TNotifyEvent& handler = enter ? OnMouseEnter : OnMouseLeave;
        if (handler) handler(this);
        return;  // not passed on: the parent is not told
    }
    TGraphicControl::WndProc(Message);
}

void TDravoltButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !Enabled()) return;
    pressState_ = psPressed;
    Refresh();
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TDravoltButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (Button != mbLeft || !Enabled()) return;
    pressState_ = psUp;
    Refresh();
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TDravoltButton::Paint() {
    // Stored picture data is loaded straight into the bitmaps, past SetUpImage, so the empty ones
    // may still need filling here.
    if (down_->Width() <= 0 || over_->Width() <= 0) FillEmptyImages();
    const int W = Width(), H = Height();
    TBitmap offscreen;
    offscreen.SetSize(W, H);
    TCanvas* oc = offscreen.Canvas();
    const TRect R = Rect(0, 0, W, H);
    // In transparent mode the ground is the transparent colour itself, so that the masked draw at
    // the end leaves out whatever the picture did not cover.
    oc->Brush()->SetColor(transparent_ ? transparentColor_ : (Parent() ? Parent()->Color() : clBtnFace));
    oc->FillRect(R);
    // An up picture less than 2 pixels wide counts as none: the face is then plain clBtnFace,
    // whatever the other three hold.
    if (up_->Width() < 2) {
        oc->Brush()->SetColor(clBtnFace);
        oc->FillRect(R);
    } else {
        TBitmap* picture;
        bool scaled = stretch_;
        if (!Enabled()) {
            picture = disabled_.get();
            // The disabled picture keeps its own size even when Stretch is set.
            scaled = false;
        } else if (pressState_ == psPressed) {
            picture = down_.get();
        } else if (mouseOver_) {
            picture = over_.get();
        } else {
            picture = up_.get();
        }
        if (!transparent_) {
            if (scaled)
                oc->StretchDraw(R, picture);
            else
                oc->Draw(0, 0, picture);
        } else {
            if (scaled)
                DrawBitmapRectMasked(oc, 0, 0, W, H, R, picture, transparentColor_);
            else
                DrawBitmapMasked(oc, 0, 0, picture, transparentColor_);
        }
    }
    if (transparent_)
        DrawBitmapMasked(Canvas(), 0, 0, &offscreen, transparentColor_);
    else
        BitBlt(Canvas()->Handle(), 0, 0, W, H, oc->Handle(), 0, 0, SRCCOPY);
}

// ---- Registration ----

namespace {

// OnMouseDown and OnMouseUp are bound to this class's own fields, which hide the inherited ones;
// PublishEvent would name the base control's events.
void PublishImageButton(TClassInfo& ib) {
    using B = TDravoltButton;
    dravolt::PublishInheritedHead(ib, std::nullopt);
    ib.Properties.push_back(BoolProperty<B>("Stretch", &B::Stretch, &B::SetStretch));
    ib.Properties.push_back(dravolt::PictureData<B>("UpImage.Data", &B::UpImage));
    ib.Properties.push_back(ColorProperty<B>("TransparentColor", &B::TransparentColor, &B::SetTransparentColor));
    ib.Properties.push_back(dravolt::PictureData<B>("DownImage.Data", &B::DownImage));
    ib.Properties.push_back(dravolt::PictureData<B>("MouseOverImage.Data", &B::MouseOverImage));
    ib.Properties.push_back(dravolt::PictureData<B>("DisabledImage.Data", &B::DisabledImage));
    ib.Properties.push_back(BoolProperty<B>("Transparent", &B::Transparent, &B::SetTransparent));
    PublishProperty(ib, "Visible");
    PublishProperty(ib, "Enabled");
    PublishProperty(ib, "ShowHint");
    ib.Events.push_back(EventProperty<B>("OnMouseEnter", &B::OnMouseEnter));
    ib.Events.push_back(EventProperty<B>("OnMouseLeave", &B::OnMouseLeave));
    PublishEvent(ib, "OnClick");
    PublishEvent(ib, "OnDblClick");
    ib.Events.push_back(EventProperty<B>("OnMouseDown", &B::OnMouseDown));
    PublishEvent(ib, "OnMouseMove");
    ib.Events.push_back(EventProperty<B>("OnMouseUp", &B::OnMouseUp));
}

const TClassRegistration kImageButtonClass{"TDravoltButton", "TGraphicControl", CreateComponent<TDravoltButton>,
                                           PublishImageButton};

}  // namespace
