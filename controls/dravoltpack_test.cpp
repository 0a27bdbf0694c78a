// The skinned controls in a real window under Wine: real mouse messages in,
// pixels read back from real device contexts out.
#include "dravoltpack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "vcl/FontSubst.h"
#include "vcl/FormReader.h"
#include "vcl/Forms.h"
#include "vcl/Win1251.h"
#include "vcl/testdata/MessagePump.h"

namespace {

// TColor holds blue, green and red from the high byte down, the order of a Windows COLORREF, so
// kRed is 0x0000FF and kFormColor has red 0x60, green 0x40 and blue 0x20. That lets the tests
// compare these constants directly with what GetPixel returns.
constexpr TColor kFormColor = 0x204060;
constexpr TColor kMagenta = 0xFF00FF;
constexpr TColor kRed = 0x0000FF;
constexpr TColor kBlue = 0xFF0000;
constexpr TColor kGreen = 0x00FF00;
constexpr TColor kYellow = 0x00FFFF;

using testpump::Pump;

// The pixel format is set before the size, and the brush fills the half-open rectangle up to w and
// h. The caller owns the result. Several tests pass `Solid(...).get()` straight to a setter; that
// picture dies at the end of the statement, so this works only because the controls keep a copy of
// their own.
std::unique_ptr<TBitmap> Solid(int w, int h, TColor c, TPixelFormat f = pf24bit) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(f);
    b->SetSize(w, h);
    b->Canvas()->Brush()->SetColor(c);
    b->Canvas()->FillRect(Rect(0, 0, w, h));
    return b;
}

// Controls that count their paints and remember the look each paint showed.
template <class B>
class Counted : public B {
public:
    using B::B;
    // Raised before the base class paints. KindOf compares snapshots of this number, so it is
    // never reset; only differences count.
    int paints = 0;
    void Paint() override {
        ++paints;
        B::Paint();
    }
};

// A separate class and not Counted, because it must also ask PressedLook at the moment of each
// paint. After a press and release the state is back to up, and the sequence of looks could no
// longer be read from the button.
class CountedGradient : public TDravoltGradientButton {
public:
    using TDravoltGradientButton::TDravoltGradientButton;
    int paints = 0;
    std::vector<bool> looks;  // PressedLook of each paint
    void Paint() override {
        ++paints;
        // Recorded before the base class draws, so looks[i] belongs to the i-th paint since the
        // vector was last cleared. The drop-down test relies on this order to tell the pressed
        // paint from the normal one that follows.
        looks.push_back(PressedLook());
        TDravoltGradientButton::Paint();
    }
};

// How a change reached the screen: not at all, by a marked area that is painted when the window
// next handles its paint message, or by a paint that ran inside the changing call itself.
enum RepaintKind { kNone, kRequest, kAtOnce };
// The setter tables compare these words and not the enum values, so that a failed case prints
// "request" against "at once" instead of two bare numbers.
const char* KindName(RepaintKind k) { return k == kNone ? "none" : k == kRequest ? "request" : "at once"; }

// Fixture for every control test. Input goes in through Send as window messages. Output is read in
// two ways: Snapshot paints the controls into a memory picture and does not depend on what the
// screen holds, while Screen reads what has really been drawn in the window. Tests about the time
// of a paint need Screen or KindOf, as Snapshot itself causes paints.
class Window : public ::testing::Test {
protected:
    // One window for all tests: closing a window takes the library two
    // seconds. Each test's controls go with the test.
    static void SetUpTestSuite() {
        shared = new TForm(nullptr);
        // The origin matters to the drop-down test: a button at (10, 20) must have its corner at
        // screen (100, 200). Moving the form means changing that test's expected menu position.
        // The size must leave the point (670, 430) free of controls.
        shared->SetBounds(90, 180, 680, 440);
        shared->SetColor(kFormColor);
        shared->ShowForm();
        Pump();
    }
    static void TearDownTestSuite() {
        // The form has no owner, so the suite deletes it itself. The pump after it handles the
        // messages that closing the window leaves in the queue.
        delete shared;
        shared = nullptr;
        Pump();
    }
    void SetUp() override {
        form = shared;
        // Parks the pointer on a spot where the tests place no control. The hover state is kept
        // between messages, so without this a control put under the last position of an earlier
        // test could start differently from what its test assumes.
        Send(WM_MOUSEMOVE, 670, 430);
        Pump();
    }
    // The pointer is moved away while the controls still exist, so that a hovered one gets its
    // leave first. Then the form's components are deleted from the last index down; each deletion
    // shortens the list, which is why the count is asked again every time. Tests therefore need
    // not delete what the form owns.
    void TearDown() override {
        Send(WM_MOUSEMOVE, 670, 430);
        while (form->ComponentCount() > 0) delete form->Components(form->ComponentCount() - 1);
        Pump();
    }
    // Shared by the whole suite and null outside it. Each test works through `form`, which SetUp
    // points at the same window.
    static inline TForm* shared = nullptr;

    HWND Wnd() { return form->Handle(); }
    // x and y are client coordinates of the form, not of a control: a button at (20, 30) sees the
    // point (50, 39) as (30, 9). SendMessage returns after the window has handled the message, so
    // the state can be checked on the next line without pumping.
    void Send(UINT msg, int x, int y, WPARAM keys = 0) { SendMessageW(Wnd(), msg, keys, MAKELPARAM(x, y)); }
    // UpdateWindow sends a paint message only when part of the window is marked for repainting.
    // That makes it the means of telling a requested repaint from none.
    void Flush() { UpdateWindow(Wnd()); }

    template <class C>
    C* Add(C* c, int left, int top, int w, int h) {
        // The parent comes before the bounds, so the control is already in the window when it gets
        // its place. Wallpaper tests set alNone and the bounds once more afterwards, because a new
        // wallpaper is aligned alClient and the parent may resize it.
        c->SetParent(form);
        c->SetBounds(left, top, w, h);
        return c;
    }

    // The window's controls painted into a picture of the client area, over
    // the form's colour.
    std::unique_ptr<TBitmap> Snapshot() {
        // The picture starts in the form's colour, so a pixel that no control draws reads as
        // kFormColor. PaintControls runs the Paint of the controls, which raises their counters
        // and also fills empty pictures of an image button; some tests call Snapshot for that
        // effect alone.
        auto b = Solid(form->ClientWidth(), form->ClientHeight(), kFormColor, pf32bit);
        RECT all{0, 0, form->ClientWidth(), form->ClientHeight()};
        form->PaintControls(b->Canvas()->Handle(), all);
        return b;
    }
    // A pixel as the screen shows it now.
    TColor Screen(int x, int y) {
        // Reads from the window's own device context and causes no paint, so a repaint that was
        // merely requested does not show here until Flush or Pump. The context is given back at
        // once, as it is borrowed from the system.
        HDC dc = GetDC(Wnd());
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(Wnd(), dc);
        return static_cast<TColor>(c);
    }

    template <class C, class F>
    RepaintKind KindOf(C* c, F change) {
        // Paints left over from earlier changes are worked off first, or they would be charged to
        // `change`. Counters of 4, 5, 5 mean painted at once, 4, 4, 5 mean requested, and 4, 4, 4
        // mean none. A change that does both reports kAtOnce, since that is checked first.
        Flush();
        const int p0 = c->paints;
        change();
        const int p1 = c->paints;
        Flush();
        const int p2 = c->paints;
        return p1 > p0 ? kAtOnce : p2 > p1 ? kRequest : kNone;
    }

    TForm* form = nullptr;
};

// ============================ Wallpaper ============================

using WallpaperTest = Window;

// A picture whose every pixel tells where it lies.
std::unique_ptr<TBitmap> Coded(int w, int h) {
    // Red holds the low byte of x, green the low byte of y, and blue the two high parts. Pixel
    // (642, 401) gives red 130, green 145 and blue 2 * 16 + 1 = 33. The codes stay distinct while
    // both sides are at most 4096.
    auto b = std::make_unique<TBitmap>();
    b->SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b->Canvas()->SetPixel(x, y, static_cast<TColor>(RGB(x & 0xFF, y & 0xFF, (x >> 8) * 16 + (y >> 8))));
    return b;
}

TEST_F(WallpaperTest, ConstructionAndTheImageSetter) {
    // The wallpaper has the form as owner but no parent, so this test checks the stored values
    // without any window drawing. The default alignment is alClient even though the initial size
    // is 100 x 100.
    auto* wp = new TDravoltWallpaper(form);
    EXPECT_EQ(wp->Width(), 100);
    EXPECT_EQ(wp->Height(), 100);
    EXPECT_EQ(wp->Align(), alClient);
    EXPECT_EQ(wp->TransColor(), 0);
    EXPECT_TRUE(wp->ControlStyle().Contains(csOpaque));
    EXPECT_TRUE(wp->Image()->Empty());

    auto pic = Solid(4, 3, kRed);
    // (0, 2) is the bottom left pixel of the 4 x 3 picture, and a bitmap takes its transparent
    // colour from there unless one was set. The result 0x02000000 is black with 0x02 in the top
    // byte, which keeps it apart from the plain 0 that the control started with.
    pic->Canvas()->SetPixel(0, 2, clBlack);
    wp->SetImage(pic.get());
    EXPECT_EQ(wp->TransColor(), 0x02000000);
    pic->Canvas()->SetPixel(1, 1, kBlue);  // the caller keeps its own
    EXPECT_EQ(wp->Image()->PixelColor(1, 1), kRed);
    // The setter stores the value exactly as given, without the 0x02 mark, and the picture keeps
    // its pixels: the red at (1, 1) is still there.
    wp->SetTransColor(kGreen);
    EXPECT_EQ(wp->TransColor(), kGreen);
    EXPECT_EQ(wp->Image()->PixelColor(1, 1), kRed);

    auto magenta = Solid(2, 2, kMagenta);
    // The bottom left pixel is magenta here, so without the explicit colour the result would be
    // 0x02FF00FF. Yellow with the mark, 0x0200FFFF, shows that the bitmap's own setting was taken.
    magenta->SetTransparentColor(kYellow);
    wp->SetImage(magenta.get());
    EXPECT_EQ(wp->TransColor(), 0x0200FFFF) << "a set transparent colour wins";

    // A null picture empties the control's image and does not replace it by null: Image() still
    // answers, with both sides 0.
    wp->SetImage(nullptr);
    EXPECT_EQ(wp->Image()->Width(), 0);
    EXPECT_EQ(wp->Image()->Height(), 0);
    // Deleted before TearDown, which deletes whatever the form still lists. This depends on the
    // destructor taking the component out of its owner's list.
    delete wp;
}

TEST_F(WallpaperTest, TilesRepeatFromTheTopLeftCorner) {
    auto* wp = Add(new TDravoltWallpaper(form), 0, 0, 652, 413);
    wp->SetAlign(alNone);
    wp->SetBounds(0, 0, 652, 413);
    auto pic = Coded(643, 402);
    // 256 colours cannot hold every position code, so this conversion changes pixels. The
    // expectations below are therefore read from the converted picture and not worked out from the
    // formula of Coded.
    pic->SetPixelFormat(pf8bit);
    wp->SetImage(pic.get());
    auto shot = Snapshot();
    struct P { int x, y, px, py; };
    // The 9-pixel strip on the right shows the left edge again, the 11-pixel
    // strip at the bottom the top edge.
    const P points[] = {{0, 0, 0, 0},       {642, 401, 642, 401}, {643, 5, 0, 5},   {651, 200, 8, 200},
                        {300, 402, 300, 0}, {17, 412, 17, 10},    {651, 412, 8, 10}, {645, 405, 2, 3}};
    // Each row names a point of the window and the picture pixel expected there. For (651, 412)
    // that is 651 - 643 = 8 and 412 - 402 = 10, a pixel of the fourth tile, which lies in both
    // strips.
    for (const P& p : points)
        EXPECT_EQ(shot->PixelColor(p.x, p.y), pic->PixelColor(p.px, p.py)) << p.x << "," << p.y;
    EXPECT_EQ(shot->PixelColor(652, 100), kFormColor) << "nothing outside the control";
}

TEST_F(WallpaperTest, LargerPictureShowsItsTopLeftPart) {
    // The control covers x 10 to 39 and y 10 to 29. Window pixel (39, 29) is thus picture pixel
    // (29, 19), the last one that fits, and (40, 30) is already form. The picture is neither
    // scaled nor centred.
    auto* wp = Add(new TDravoltWallpaper(form), 10, 10, 30, 20);
    wp->SetAlign(alNone);
    wp->SetBounds(10, 10, 30, 20);
    auto pic = Coded(50, 40);
    wp->SetImage(pic.get());
    auto shot = Snapshot();
    EXPECT_EQ(shot->PixelColor(10, 10), pic->PixelColor(0, 0));
    EXPECT_EQ(shot->PixelColor(39, 29), pic->PixelColor(29, 19));
    EXPECT_EQ(shot->PixelColor(40, 30), kFormColor);
}

TEST_F(WallpaperTest, NoPictureOrNoHeightPaintsNothing) {
    auto* wp = Add(new TDravoltWallpaper(form), 0, 0, 40, 40);
    wp->SetAlign(alNone);
    wp->SetBounds(0, 0, 40, 40);
    TBitmap flat;
    flat.SetSize(10, 0);  // a width but no height: must not stall the tiling
    // The casts give both entries one type, which the braced list needs. The null entry runs
    // first, then the picture that is 10 wide and 0 high, where a tiling loop that advances by the
    // height would never move on.
    for (const TBitmap* pic : {static_cast<const TBitmap*>(nullptr), static_cast<const TBitmap*>(&flat)}) {
        wp->SetImage(pic);
        // SetImage may ask for a repaint. It is carried out here, so that it cannot wipe out the
        // marker colour that is painted onto the screen next.
        Flush();
        HDC dc = GetDC(Wnd());
        RECT r{0, 0, 40, 40};
        HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
        FillRect(dc, &r, b);
        DeleteObject(b);
        ReleaseDC(Wnd(), dc);
        // Paint is called directly and not through the window, since a regular paint cycle could
        // also redraw the form behind the control and cover the marker. If the marker is still
        // there, the control drew nothing.
        wp->Paint();
        EXPECT_EQ(Screen(20, 20), static_cast<TColor>(RGB(1, 2, 3)));
    }
}

TEST_F(WallpaperTest, ImageOnAParentDrawsTheParentsColourAtOnceAndRepaintsLater) {
    auto* wp = Add(new Counted<TDravoltWallpaper>(form), 0, 0, 60, 60);
    wp->SetAlign(alNone);
    wp->SetBounds(0, 0, 60, 60);
    auto pic = Solid(8, 8, kRed);
    // Settles the repaint that adding the control asked for, so that `before` and the later counts
    // reflect SetImage alone.
    Flush();
    const int before = wp->paints;
    wp->SetImage(pic.get());
    // The count is unchanged although the screen already shows the form's colour: the setter
    // clears the rectangle itself and leaves the new picture to the next paint. Flush then brings
    // exactly one paint and the red tiles.
    EXPECT_EQ(wp->paints, before);
    EXPECT_EQ(Screen(30, 30), kFormColor) << "the rectangle in the parent's colour, before any paint";
    Flush();
    EXPECT_EQ(wp->paints, before + 1);
    EXPECT_EQ(Screen(30, 30), kRed);

    // TransColor asks for a repaint only when the value differs, while Loaded asks for one even
    // with nothing changed.
    EXPECT_EQ(KindOf(wp, [&] { wp->SetTransColor(wp->TransColor()); }), kNone);
    EXPECT_EQ(KindOf(wp, [&] { wp->SetTransColor(kBlue); }), kRequest);
    EXPECT_EQ(KindOf(wp, [&] { wp->Loaded(); }), kRequest);
}

// ============================ Image button ============================

class ImageButtonTest : public Window {
protected:
    // The up picture goes in first and fills the three empty ones with red copies; the next three
    // setters then replace those copies. With withAll false the copies stay, so each state looks
    // like the up picture. The final pump clears waiting repaints, and counting starts from rest.
    Counted<TDravoltButton>* MakeButton(bool withAll = true) {
        auto* b = Add(new Counted<TDravoltButton>(form), 20, 30, 60, 18);
        b->SetStretch(true);
        up = Solid(2, 2, kRed);
        b->SetUpImage(up.get());
        if (withAll) {
            b->SetDownImage(Solid(2, 2, kBlue).get());
            b->SetMouseOverImage(Solid(2, 2, kYellow).get());
            b->SetDisabledImage(Solid(2, 2, kGreen).get());
        }
        Pump();
        return b;
    }
    // x and y are button coordinates, moved by the button's place at (20, 30). The default (30, 9)
    // is the middle of the 60 x 18 face, far outside an unscaled 2 x 2 picture, so it also tells
    // whether scaling took place.
    TColor Face(int x = 30, int y = 9) { return Snapshot()->PixelColor(20 + x, 30 + y); }
    std::unique_ptr<TBitmap> up;
};

TEST_F(ImageButtonTest, Construction) {
    // Built on the stack with neither owner nor parent, so the constructor and these getters must
    // work without a window.
    TDravoltButton b(nullptr);
    EXPECT_EQ(b.Width(), 50);
    EXPECT_EQ(b.Height(), 50);
    EXPECT_FALSE(b.Stretch());
    EXPECT_FALSE(b.Transparent());
    EXPECT_EQ(b.TransparentColor(), clWhite);
    EXPECT_TRUE(b.ControlStyle().Contains(csOpaque));
    EXPECT_TRUE(b.UpImage()->Empty() && b.DownImage()->Empty() && b.MouseOverImage()->Empty() &&
                b.DisabledImage()->Empty());
    EXPECT_FALSE(b.MouseOver());
    EXPECT_EQ(b.PressState(), psUp);
}

TEST_F(ImageButtonTest, PictureOfEachStateScaledToTheButton) {
    auto* b = MakeButton();
    EXPECT_EQ(Face(), kRed);
    EXPECT_EQ(Face(59, 17), kRed) << "the 2 x 2 picture covers the whole 60 x 18 button";
    // The point is (20, 5) inside the button. From here the test walks through the states in order
    // of precedence: over, pressed while over, released but still over, and then disabled.
    Send(WM_MOUSEMOVE, 40, 35);
    EXPECT_TRUE(b->MouseOver());
    EXPECT_EQ(Face(), kYellow);
    Send(WM_LBUTTONDOWN, 40, 35, MK_LBUTTON);
    EXPECT_EQ(b->PressState(), psPressed);
    EXPECT_EQ(Face(), kBlue) << "pressed wins over the pointer being over it";
    Send(WM_LBUTTONUP, 40, 35);
    EXPECT_EQ(Face(), kYellow);
    // Disabled: the disabled picture at its own size, never scaled.
    b->SetEnabled(false);
    // Stretch is still on, yet only the 2 x 2 corner is green. The button is also still hovered,
    // which shows that the disabled look is chosen before the others.
    EXPECT_EQ(Face(0, 0), kGreen);
    EXPECT_EQ(Face(1, 1), kGreen);
    EXPECT_EQ(Face(30, 9), kFormColor) << "the rest shows the parent's colour";
    b->SetEnabled(true);
    EXPECT_EQ(Face(), kYellow) << "the state picture again";
    // The pointer did not move while the button was disabled. The hover state outlived the change,
    // so the yellow picture returns without a new mouse message.
    EXPECT_TRUE(b->MouseOver());
}

TEST_F(ImageButtonTest, UnscaledPicturesAndTheNarrowUpPicture) {
    auto* b = MakeButton();
    b->SetStretch(false);
    EXPECT_EQ(Face(1, 1), kRed);
    EXPECT_EQ(Face(2, 2), kFormColor);
    // With an up picture one pixel wide the face takes the button colour as a whole: even (0, 0),
    // which the red column would cover, shows clBtnFace.
    b->SetUpImage(Solid(1, 18, kRed).get());
    EXPECT_EQ(Face(0, 0), static_cast<TColor>(ColorToRGB(clBtnFace)));
    EXPECT_EQ(Face(30, 9), static_cast<TColor>(ColorToRGB(clBtnFace)));
}

TEST_F(ImageButtonTest, FillEmptyImagesKeepsTheFirstCopies) {
    auto* b = Add(new Counted<TDravoltButton>(form), 20, 30, 60, 18);
    b->SetStretch(true);
    b->SetUpImage(Solid(3, 3, kRed).get());
    // The up picture's copies are made at once on assignment.
    EXPECT_EQ(b->DownImage()->PixelColor(0, 0), kRed);
    EXPECT_EQ(b->MouseOverImage()->Width(), 3);
    EXPECT_EQ(b->DisabledImage()->PixelColor(2, 2), kRed);
    // The three other pictures already hold 3 x 3 red copies, and a picture that is not empty is
    // never overwritten by the filling. Replacing the up picture thus leaves the other states with
    // the old one until they are emptied.
    b->SetUpImage(Solid(4, 4, kBlue).get());
    EXPECT_EQ(b->DownImage()->PixelColor(0, 0), kRed);
    EXPECT_EQ(b->DisabledImage()->Width(), 3);

    // Emptied pictures are filled again at the next paint.
    b->SetDownImage(nullptr);
    b->SetMouseOverImage(nullptr);
    EXPECT_TRUE(b->DownImage()->Empty());
    // Called for its paint only; the picture is dropped. The assertion above shows that emptying a
    // picture does not refill it, so the blue copies must come from this paint.
    Snapshot();
    EXPECT_EQ(b->DownImage()->PixelColor(0, 0), kBlue);
    EXPECT_EQ(b->MouseOverImage()->Width(), 4);
    // Every state looks the same then.
    Send(WM_MOUSEMOVE, 40, 35);
    Send(WM_LBUTTONDOWN, 40, 35, MK_LBUTTON);
    EXPECT_EQ(Face(), kBlue);
    Send(WM_LBUTTONUP, 40, 35);
}

TEST_F(ImageButtonTest, TransparentShowsTheParentThroughItsColourAndUncoveredArea) {
    auto* b = MakeButton(false);
    auto pic = Solid(4, 4, kRed);
    // White is the button's default TransparentColor, so this pixel becomes a hole once the button
    // is transparent, without any further setting.
    pic->Canvas()->SetPixel(1, 1, clWhite);
    b->SetUpImage(pic.get());
    b->SetTransparent(true);
    EXPECT_FALSE(b->ControlStyle().Contains(csOpaque));
    auto shot = Snapshot();
    // MakeButton turned Stretch on, but a transparent button draws one to one: picture pixel (3,
    // 3) lands on (23, 33), and (24, 34) is already past the picture.
    EXPECT_EQ(shot->PixelColor(20, 30), kRed);
    EXPECT_EQ(shot->PixelColor(21, 31), kFormColor) << "a transparent pixel of the picture";
    EXPECT_EQ(shot->PixelColor(23, 33), kRed) << "the picture's last pixel, one to one";
    EXPECT_NE(shot->PixelColor(24, 34), kRed) << "not scaled to the button";
    b->SetTransparent(false);
    EXPECT_TRUE(b->ControlStyle().Contains(csOpaque));
    // Scaled to 60 x 18, each picture pixel covers 15 columns and 4.5 rows. Point (20, 6) falls in
    // column 1, row 1, the white pixel, which is now drawn as a colour; (40, 6) falls in column 2
    // and is red.
    EXPECT_EQ(Face(20, 6), clWhite) << "scaled to the button again";
    EXPECT_EQ(Face(40, 6), kRed);
}

TEST_F(ImageButtonTest, HoverRepaintsAtOnceWhenOpaqueAndLaterWhenTransparent) {
    auto* b = MakeButton();
    int enters = 0, leaves = 0;
    b->OnMouseEnter = [&](TObject* s) { EXPECT_EQ(s, b); ++enters; };
    b->OnMouseLeave = [&](TObject* s) { EXPECT_EQ(s, b); ++leaves; };
    EXPECT_EQ(KindOf(b, [&] { Send(WM_MOUSEMOVE, 40, 35); }), kAtOnce);
    EXPECT_EQ(KindOf(b, [&] { Send(WM_MOUSEMOVE, 5, 5); }), kAtOnce);
    EXPECT_FALSE(b->MouseOver());
    // A transparent button needs its parent drawn beneath it again, which a requested repaint
    // brings. The events fire in both modes, hence two enters and two leaves at the end.
    b->SetTransparent(true);
    EXPECT_EQ(KindOf(b, [&] { Send(WM_MOUSEMOVE, 40, 35); }), kRequest);
    EXPECT_EQ(KindOf(b, [&] { Send(WM_MOUSEMOVE, 5, 5); }), kRequest);
    EXPECT_EQ(enters, 2);
    EXPECT_EQ(leaves, 2);
}

TEST_F(ImageButtonTest, SetterRepaints) {
    auto* b = MakeButton();
    struct Case { const char* name; std::function<void()> change; RepaintKind kind; };
    auto pic = Solid(2, 2, kBlue);
    // The cases run in this order on one button, and each leaves its change behind.
    // "TransparentColor same" counts on the default white, and the picture cases run with the
    // button unscaled and transparent. UpImage is assigned its own picture, so the setter must
    // cope with source and target being the same object.
    const Case cases[] = {
        {"Stretch same", [&] { b->SetStretch(true); }, kNone},
        {"Stretch changed", [&] { b->SetStretch(false); }, kRequest},
        {"TransparentColor same", [&] { b->SetTransparentColor(clWhite); }, kNone},
        {"TransparentColor changed", [&] { b->SetTransparentColor(kBlue); }, kRequest},
        {"Transparent same", [&] { b->SetTransparent(false); }, kNone},
        {"Transparent changed", [&] { b->SetTransparent(true); }, kRequest},
        {"UpImage", [&] { b->SetUpImage(b->UpImage()); }, kRequest},
        {"DownImage", [&] { b->SetDownImage(pic.get()); }, kRequest},
        {"MouseOverImage", [&] { b->SetMouseOverImage(pic.get()); }, kNone},
        {"DisabledImage", [&] { b->SetDisabledImage(pic.get()); }, kNone},
    };
    for (const Case& c : cases) EXPECT_EQ(KindName(KindOf(b, c.change)), std::string(KindName(c.kind))) << c.name;
}

TEST_F(ImageButtonTest, LeftButtonPressReleaseAndClick) {
    auto* b = MakeButton();
    std::vector<std::string> log;
    b->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) { log.push_back("down " + std::to_string(x) + "," + std::to_string(y)); };
    b->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("up"); };
    // The click comes before OnMouseUp and before the state returns to up. That order gives the
    // handler a button that still looks pressed, even when it runs for long.
    b->OnClick = [&](TObject*) {
        log.push_back("click");
        // The pressed picture is on the screen while the handler runs.
        EXPECT_EQ(b->PressState(), psPressed);
        EXPECT_EQ(Screen(50, 39), kBlue);
    };
    Send(WM_MOUSEMOVE, 50, 39);
    // The press must be painted inside the message. A merely requested paint would come only after
    // the handlers, and the pressed picture might never be seen.
    EXPECT_EQ(KindOf(b, [&] { Send(WM_LBUTTONDOWN, 50, 39, MK_LBUTTON); }), kAtOnce);
    Send(WM_LBUTTONUP, 50, 39);
    EXPECT_EQ(log, (std::vector<std::string>{"down 30,9", "click", "up"}));
    EXPECT_EQ(b->PressState(), psUp);

    // Released outside: the press ends, no click.
    log.clear();
    Send(WM_LBUTTONDOWN, 50, 39, MK_LBUTTON);
    // The button captures the mouse on the press, so this move and the release go to it although
    // (300, 300) lies outside. The release ends the press and fires OnMouseUp but is not a click.
    Send(WM_MOUSEMOVE, 300, 300, MK_LBUTTON);
    Send(WM_LBUTTONUP, 300, 300);
    EXPECT_EQ(log, (std::vector<std::string>{"down 30,9", "up"}));
    EXPECT_EQ(b->PressState(), psUp);

    // Other buttons: nothing of the button's own.
    log.clear();
    // OnMouseDown and OnMouseUp stay silent for the right button on this control. The gradient
    // button differs: it passes both on.
    EXPECT_EQ(KindOf(b, [&] {
        Send(WM_RBUTTONDOWN, 50, 39, MK_RBUTTON);
        Send(WM_RBUTTONUP, 50, 39);
    }), kNone);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(b->PressState(), psUp);
}

TEST_F(ImageButtonTest, DisabledBetweenPressAndReleaseStaysPressed) {
    auto* b = MakeButton();
    Send(WM_LBUTTONDOWN, 50, 39, MK_LBUTTON);
    // A disabled button does not take the release, so the pressed state is kept, though the
    // disabled picture hides it. Once the button is enabled again the down picture shows, and the
    // next full press and release brings it back to up.
    b->SetEnabled(false);
    Send(WM_LBUTTONUP, 50, 39);
    EXPECT_EQ(b->PressState(), psPressed);
    b->SetEnabled(true);
    EXPECT_EQ(Face(), kBlue) << "the down picture until the next release";
    Send(WM_LBUTTONDOWN, 50, 39, MK_LBUTTON);
    Send(WM_LBUTTONUP, 50, 39);
    EXPECT_EQ(b->PressState(), psUp);
}

// ============================ Gradient button ============================

class GradientTest : public Window {
protected:
    // The defaults give the 25 x 25 size of the constructor at (10, 20), so the client point (22,
    // 32) used by many tests is the middle, (12, 12) in the button. The pump works off the first
    // paint before anything is counted.
    CountedGradient* MakeButton(int left = 10, int top = 20, int w = 25, int h = 25) {
        auto* b = Add(new CountedGradient(form), left, top, w, h);
        Pump();
        return b;
    }
    // The button's face as painted, in its own coordinates.
    std::unique_ptr<TBitmap> Face(TDravoltGradientButton* b) {
        // Paints the whole window, then cuts out the button's rectangle, so that pixel (0, 0) is
        // the button's corner wherever it lies. The button must lie fully inside the client area,
        // or the copy would read past the snapshot.
        auto shot = Snapshot();
        auto face = std::make_unique<TBitmap>();
        face->SetSize(b->Width(), b->Height());
        BitBlt(face->Canvas()->Handle(), 0, 0, b->Width(), b->Height(), shot->Canvas()->Handle(), b->Left(), b->Top(),
               SRCCOPY);
        return face;
    }
};

TEST_F(GradientTest, Construction) {
    TDravoltGradientButton b(nullptr);
    EXPECT_EQ(b.Width(), 25);
    EXPECT_EQ(b.Height(), 25);
    // The style is compared as a whole set, so a flag added to the constructor fails here as well
    // as a missing one.
    EXPECT_EQ(b.ControlStyle(), (TControlStyle{csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks}));
    EXPECT_EQ(b.GroupIndex(), 0);
    EXPECT_FALSE(b.Down());
    EXPECT_FALSE(b.AllowAllUp());
    EXPECT_FALSE(b.Flat());
    EXPECT_TRUE(b.FrameShown());
    EXPECT_EQ(b.PressState(), psUp);
    EXPECT_EQ(b.LightColor(), clBtnHighlight);
    EXPECT_EQ(b.ShadowColor(), clBtnShadow);
    EXPECT_EQ(b.Layout(), blGlyphTop);
    EXPECT_EQ(b.BevelWidth(), 1);
    EXPECT_EQ(b.Spacing(), 1);
    EXPECT_TRUE(b.MarkDropDown());
    EXPECT_TRUE(b.GrayedInactive());
    EXPECT_FALSE(b.Vertical());
    EXPECT_FALSE(b.WindowCaption());
    EXPECT_EQ(b.DropDownMenu(), nullptr);
    EXPECT_TRUE(b.Glyph()->Empty());
    EXPECT_EQ(b.GlyphWidth(), 0);
    EXPECT_EQ(b.GlyphTransparentColor(), 0);
    EXPECT_TRUE(b.ParentFont());
    EXPECT_EQ(b.Caption(), "");
}

TEST_F(GradientTest, SetterRepaints) {
    auto* b = MakeButton();
    auto* menu = new TPopupMenu(form);
    auto glyph = Solid(4, 4, kRed);
    struct Case { const char* name; std::function<void()> change; RepaintKind kind; };
    // The order carries meaning, as each case starts from what the earlier ones left. Menu changes
    // repaint only while MarkDropDown is on, so the menu is set before the mark goes off and
    // removed after. Down is ignored in group 0 and takes effect once GroupIndex is 3. Some
    // setters, such as those of ShadowColor, Spacing and Flat, ask for a repaint even when the
    // value is the same.
    const Case cases[] = {
        {"LightColor same", [&] { b->SetLightColor(clBtnHighlight); }, kNone},
        {"LightColor changed", [&] { b->SetLightColor(clWhite); }, kRequest},
        {"ShadowColor same", [&] { b->SetShadowColor(clBtnShadow); }, kRequest},
        {"Spacing same", [&] { b->SetSpacing(1); }, kRequest},
        {"GrayedInactive same", [&] { b->SetGrayedInactive(true); }, kNone},
        {"GrayedInactive changed", [&] { b->SetGrayedInactive(false); }, kRequest},
        {"Layout same", [&] { b->SetLayout(blGlyphTop); }, kNone},
        {"Layout changed", [&] { b->SetLayout(blGlyphLeft); }, kRequest},
        {"BevelWidth same", [&] { b->SetBevelWidth(1); }, kNone},
        {"BevelWidth changed", [&] { b->SetBevelWidth(2); }, kRequest},
        {"Vertical same", [&] { b->SetVertical(false); }, kAtOnce},
        {"Flat same", [&] { b->SetFlat(false); }, kRequest},
        {"DropDownMenu with mark", [&] { b->SetDropDownMenu(menu); }, kRequest},
        {"MarkDropDown changed", [&] { b->SetMarkDropDown(false); }, kRequest},
        {"MarkDropDown same", [&] { b->SetMarkDropDown(false); }, kNone},
        {"DropDownMenu without mark", [&] { b->SetDropDownMenu(nullptr); }, kNone},
        {"Glyph", [&] { b->SetGlyph(glyph.get()); }, kRequest},
        {"AllowAllUp", [&] { b->SetAllowAllUp(true); }, kNone},
        {"WindowCaption", [&] { b->SetWindowCaption(true); }, kNone},
        {"Down with no group", [&] { b->SetDown(true); }, kNone},
        {"GroupIndex", [&] { b->SetGroupIndex(3); }, kNone},
        {"Down in a group", [&] { b->SetDown(true); }, kRequest},
        {"Caption", [&] { b->SetCaption("X"); }, kRequest},
        {"Font colour", [&] { b->Font()->SetColor(kYellow); }, kRequest},
    };
    for (const Case& c : cases) EXPECT_EQ(KindName(KindOf(b, c.change)), std::string(KindName(c.kind))) << c.name;
}

TEST_F(GradientTest, GroupsReleaseTheirOtherDownButtonsAmongSiblingsOnly) {
    auto* a = MakeButton(0, 0);
    auto* b = MakeButton(30, 0);
    auto* c = MakeButton(60, 0);
    auto* d = MakeButton(90, 0);
    // The second form owns `e`, which therefore goes away with it at the end of the test. Its
    // button has group index 1 as well, but another parent.
    TForm other(nullptr);
    auto* e = new TDravoltGradientButton(&other);
    e->SetParent(&other);
    // The casts bring CountedGradient pointers and the plain one to a single type, as the braced
    // list requires.
    for (auto* x : {static_cast<TDravoltGradientButton*>(a), static_cast<TDravoltGradientButton*>(b),
                    static_cast<TDravoltGradientButton*>(c), e})
        x->SetGroupIndex(1);
    d->SetGroupIndex(2);
    d->SetDown(true);
    e->SetDown(true);
    a->SetDown(true);
    // Two Down at once in the group (moved in from elsewhere): both released.
    c->SetGroupIndex(5);
    c->SetDown(true);
    // Joining a group does not release the members that are already Down, so `a` and `c` are Down
    // together here. Setting Down is what enforces the rule, and it goes through every sibling of
    // the group: `b` releases both, not just the first it finds.
    c->SetGroupIndex(1);
    EXPECT_TRUE(a->Down() && c->Down());
    b->SetDown(true);
    EXPECT_FALSE(a->Down());
    EXPECT_TRUE(b->Down());
    EXPECT_FALSE(c->Down());
    EXPECT_TRUE(d->Down()) << "another group";
    EXPECT_TRUE(e->Down()) << "another parent";
    // Code may release the last Down button even though AllowAllUp is still False.
    b->SetDown(false);
    EXPECT_FALSE(a->Down() || b->Down() || c->Down());

    // Leaving the group releases; moving to another group keeps Down.
    a->SetDown(true);
    // `d` is already Down in group 2, and both stay Down after the move. Index 0 means no group,
    // and there Down cannot be kept.
    a->SetGroupIndex(2);
    EXPECT_TRUE(a->Down());
    EXPECT_TRUE(d->Down());
    a->SetGroupIndex(0);
    EXPECT_FALSE(a->Down());

    // Without a parent there are no siblings.
    TDravoltGradientButton lone(nullptr);
    // The search for siblings has to cope with a null parent.
    lone.SetGroupIndex(1);
    lone.SetDown(true);
    EXPECT_TRUE(lone.Down());

    // Clicking never changes Down.
    b->SetDown(true);
    Send(WM_LBUTTONDOWN, 40, 10, MK_LBUTTON);
    Send(WM_LBUTTONUP, 40, 10);
    EXPECT_TRUE(b->Down());
}

TEST_F(GradientTest, PressLooksAndEvents) {
    auto* b = MakeButton();
    std::vector<std::string> log;
    b->OnMouseDown = [&](TObject*, TMouseButton btn, TShiftState, int, int) {
        log.push_back(btn == mbLeft ? "down" : "rdown");
        EXPECT_EQ(b->PressState(), psUp) << "the event comes before the look changes";
    };
    b->OnMouseUp = [&](TObject*, TMouseButton btn, TShiftState, int, int) { log.push_back(btn == mbLeft ? "up" : "rup"); };
    b->OnClick = [&](TObject*) {
        log.push_back("click");
        EXPECT_TRUE(b->PressedLook());
        // Row 1 of the button is the inner line of the sunken edge, in the system's shadow colour.
        // Reading it with Screen proves that the pressed paint was finished before the click
        // handler ran.
        EXPECT_EQ(Screen(10 + 12, 20 + 1), static_cast<TColor>(GetSysColor(COLOR_BTNSHADOW)))
            << "the sunken edge is on the screen while the handler runs";
    };
    b->OnDblClick = [&](TObject*) { log.push_back("dbl"); };
    EXPECT_EQ(KindOf(b, [&] { Send(WM_LBUTTONDOWN, 22, 32, MK_LBUTTON); }), kAtOnce);
    EXPECT_EQ(b->PressState(), psPressed);
    Send(WM_LBUTTONUP, 22, 32);
    EXPECT_EQ(b->PressState(), psUp);
    // The last recorded paint was the normal look, so the release repainted the button after its
    // state had gone back to up.
    EXPECT_FALSE(b->looks.back());
    EXPECT_EQ(log, (std::vector<std::string>{"down", "click", "up"}));

    log.clear();
    Send(WM_LBUTTONDOWN, 22, 32, MK_LBUTTON);
    Send(WM_MOUSEMOVE, 200, 200, MK_LBUTTON);
    Send(WM_LBUTTONUP, 200, 200);
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up"}));
    EXPECT_EQ(b->PressState(), psUp);

    log.clear();
    // The right button gives both events but neither a pressed state nor a repaint.
    EXPECT_EQ(KindOf(b, [&] {
        Send(WM_RBUTTONDOWN, 22, 32, MK_RBUTTON);
        EXPECT_EQ(b->PressState(), psUp);
        Send(WM_RBUTTONUP, 22, 32);
    }), kNone);
    EXPECT_EQ(log, (std::vector<std::string>{"rdown", "rup"}));

    // A fast double click: one click, one double click.
    log.clear();
    Send(WM_LBUTTONDOWN, 22, 32, MK_LBUTTON);
    Send(WM_LBUTTONUP, 22, 32);
    // The double click message is sent directly, so the result does not hang on the system's
    // double click time. It brings OnDblClick before OnMouseDown, and the release after it is no
    // second click.
    Send(WM_LBUTTONDBLCLK, 22, 32, MK_LBUTTON);
    Send(WM_LBUTTONUP, 22, 32);
    EXPECT_EQ(log, (std::vector<std::string>{"down", "click", "up", "dbl", "down", "up"}));

    // WindowCaption: the events, no pressed look.
    log.clear();
    // A button marked as part of a window caption still reports its events, but it keeps its
    // normal look and paints nothing on the press.
    b->SetWindowCaption(true);
    b->OnClick = [&](TObject*) { log.push_back("click"); EXPECT_FALSE(b->PressedLook()); };
    EXPECT_EQ(KindOf(b, [&] { Send(WM_LBUTTONDOWN, 22, 32, MK_LBUTTON); }), kNone);
    Send(WM_LBUTTONUP, 22, 32);
    EXPECT_EQ(log, (std::vector<std::string>{"down", "click", "up"}));
}

// Closes the pop-up menu from inside its loop, noting where it showed.
RECT gMenuRect;
// Counts the timer ticks at which a menu was visible. Zero means that none showed, and only the
// first sighting records the rectangle. Reset it before each use.
int gMenuSeen = 0;
// Tells CloseMenu how to end the menu: by picking the first item when true, by cancelling when
// false.
bool gChooseFirst = false;
// Runs as a timer callback. While a menu is open the thread sits in the menu's own message loop
// inside Send, so no later line of the test can close it; that loop does hand out timer messages,
// which brings control here.
void CALLBACK CloseMenu(HWND, UINT, UINT_PTR, DWORD) {
    // "#32768" is the system's window class for menus. A menu window that is not there or not yet
    // visible is left for the next tick, as its rectangle would mean nothing so early.
    HWND m = FindWindowW(L"#32768", nullptr);
    if (!m || !IsWindowVisible(m)) return;
    if (gMenuSeen++ == 0) GetWindowRect(m, &gMenuRect);
    if (gChooseFirst) {
        // Down highlights the first item and Return picks it. The keys are posted, so the menu's
        // loop reads them in that order after this callback has returned.
        PostMessageW(m, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(m, WM_KEYDOWN, VK_RETURN, 0);
    } else {
        // Ends the calling thread's active menu without choosing an item.
        EndMenu();
    }
}

TEST_F(GradientTest, DropDownMenuPopsUpUnderTheButtonAfterTheNormalLookReturns) {
    // Form client origin (90, 180) + button (10, 20): its corner is screen (100, 200).
    auto* b = MakeButton();
    auto* menu = new TPopupMenu(form);
    auto* item = new TMenuItem(form);
    item->SetCaption("Item");
    int chosen = 0;
    item->OnClick = [&](TObject*) { ++chosen; };
    menu->Items()->Add(item);
    b->SetDropDownMenu(menu);
    b->SetFlat(true);
    // A flat button shows its frame only under the pointer. The frame must be there before the
    // press, or its absence during the menu would prove nothing.
    Send(WM_MOUSEMOVE, 22, 32);
    ASSERT_TRUE(b->FrameShown());
    // Drops the hover paint, so that index 0 is the paint caused by the press.
    b->looks.clear();
    gMenuSeen = 0;
    // Must be started before the press: Send does not return until the menu is closed, and this
    // timer is what closes it. The timer belongs to no window, so it is stopped by the returned
    // id.
    UINT_PTR timer = SetTimer(nullptr, 0, 30, CloseMenu);
    Send(WM_LBUTTONDOWN, 22, 32, MK_LBUTTON);
    KillTimer(nullptr, timer);
    ASSERT_GT(gMenuSeen, 0) << "the menu never showed";
    EXPECT_EQ(gMenuRect.left, 100);
    // The menu's left edge is that of the button, and its top is 200 + 25 = 225, the first row
    // below the button.
    EXPECT_EQ(gMenuRect.top, 225);
    ASSERT_GE(b->looks.size(), 2u);
    // The press is drawn first and the normal look second, both before the menu's loop starts.
    // Otherwise the button would appear stuck while the menu is open.
    EXPECT_TRUE(b->looks[0]);
    EXPECT_FALSE(b->looks[1]);
    EXPECT_EQ(b->PressState(), psUp);
    EXPECT_FALSE(b->FrameShown()) << "a flat button's frame goes before the menu shows";
    Send(WM_LBUTTONUP, 22, 32);
    EXPECT_EQ(chosen, 0);

    // A chosen item runs its handler.
    gMenuSeen = 0;
    gChooseFirst = true;
    timer = SetTimer(nullptr, 0, 30, CloseMenu);
    Send(WM_LBUTTONDOWN, 22, 32, MK_LBUTTON);
    KillTimer(nullptr, timer);
    gChooseFirst = false;
    Send(WM_LBUTTONUP, 22, 32);
    EXPECT_EQ(chosen, 1);

    // Right button and WindowCaption pop nothing; a freed menu is forgotten.
    gMenuSeen = 0;
    // The timer runs although no menu is expected. A menu that did pop up would hold Send until
    // something closed it; with the timer the test goes on and fails at the count below.
    timer = SetTimer(nullptr, 0, 30, CloseMenu);
    Send(WM_RBUTTONDOWN, 22, 32, MK_RBUTTON);
    Send(WM_RBUTTONUP, 22, 32);
    b->SetWindowCaption(true);
    Send(WM_LBUTTONDOWN, 22, 32, MK_LBUTTON);
    Send(WM_LBUTTONUP, 22, 32);
    b->SetWindowCaption(false);
    Pump();
    KillTimer(nullptr, timer);
    EXPECT_EQ(gMenuSeen, 0);
    delete menu;
    EXPECT_EQ(b->DropDownMenu(), nullptr);
    // Also a menu with another owner (or none) is forgotten when freed.
    auto* loose = new TPopupMenu(nullptr);
    b->SetDropDownMenu(loose);
    delete loose;
    EXPECT_EQ(b->DropDownMenu(), nullptr);
    // Presses the button once more with both menus gone. It must take the empty reference as
    // having no menu and not reach for the freed object.
    Send(WM_LBUTTONDOWN, 22, 32, MK_LBUTTON);
    Send(WM_LBUTTONUP, 22, 32);
}

TEST_F(GradientTest, AcceleratorOfTheCaption) {
    auto* b = MakeButton();
    std::vector<std::string> log;
    b->OnMouseDown = [&](TObject*, TMouseButton, TShiftState s, int, int) {
        // The shift state must be exactly the left button. Any other set is logged as "down?" and
        // so breaks the comparison of the log.
        log.push_back(s == TShiftState{ssLeft} ? "down" : "down?");
    };
    b->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("up"); };
    b->OnClick = [&](TObject*) { log.push_back("click"); };
    struct Case { const char* caption; char key; bool enabled, visible, handled; };
    // A doubled ampersand stands for a literal one and gives no accelerator, hence "&&Save" does
    // not answer to S. Letters match in either case. A disabled or hidden button lets the key
    // pass, so the form reports it as not handled.
    const Case cases[] = {
        {"&Save", 's', true, true, true},  {"&Save", 'S', true, true, true},   {"Sa&ve", 'V', true, true, true},
        {"&Save", 'a', true, true, false}, {"&&Save", 'S', true, true, false}, {"_", '_', true, true, false},
        {"X", 'X', true, true, false},     {"&Save", 's', false, true, false}, {"&Save", 's', true, false, false},
    };
    for (const Case& c : cases) {
        log.clear();
        b->SetCaption(c.caption);
        b->SetEnabled(c.enabled);
        b->SetVisible(c.visible);
        // The key goes to the form, which offers it to its controls; a result other than 0 means
        // that one of them took it. The cast keeps character codes above 127 from turning
        // negative.
        const LRESULT r = form->Perform(CM_DIALOGCHAR, static_cast<unsigned char>(c.key));
        EXPECT_EQ(r != 0, c.handled) << c.caption << " " << c.key;
        // The keyboard path fires down, up, click, whereas the mouse gives down, click, up.
        // Handlers that depend on the order see this difference.
        EXPECT_EQ(log, c.handled ? (std::vector<std::string>{"down", "up", "click"}) : std::vector<std::string>{})
            << c.caption << " " << c.key;
        EXPECT_EQ(b->PressState(), psUp);
    }
}

TEST_F(GradientTest, FlatFrameFollowsThePointerAndDisabledButtonsRepaintNotAtOnce) {
    auto* b = MakeButton();
    b->SetFlat(true);
    EXPECT_FALSE(b->FrameShown());
    int enters = 0, leaves = 0;
    b->OnMouseEnter = [&](TObject*) { ++enters; };
    b->OnMouseLeave = [&](TObject*) { ++leaves; };
    EXPECT_EQ(KindOf(b, [&] { Send(WM_MOUSEMOVE, 22, 32); }), kAtOnce);
    EXPECT_TRUE(b->FrameShown());
    // Setting Flat again resets the frame even though the pointer is still over the button. The
    // leave that follows is still handled as one and repaints.
    b->SetFlat(true);
    EXPECT_FALSE(b->FrameShown()) << "until the pointer leaves and comes back";
    EXPECT_EQ(KindOf(b, [&] { Send(WM_MOUSEMOVE, 200, 200); }), kAtOnce);
    EXPECT_FALSE(b->FrameShown());
    b->SetEnabled(false);
    // While disabled, the button goes on tracking the pointer: the frame state changes and the
    // events fire, which makes the totals 2 and 2. It merely does not repaint for it.
    EXPECT_EQ(KindOf(b, [&] { Send(WM_MOUSEMOVE, 22, 32); }), kNone);
    EXPECT_TRUE(b->FrameShown());
    EXPECT_EQ(KindOf(b, [&] { Send(WM_MOUSEMOVE, 200, 200); }), kNone);
    EXPECT_FALSE(b->FrameShown());
    EXPECT_EQ(enters, 2);
    EXPECT_EQ(leaves, 2);
    // Not flat: always shown.
    b->SetFlat(false);
    Send(WM_MOUSEMOVE, 22, 32);
    Send(WM_MOUSEMOVE, 200, 200);
    EXPECT_TRUE(b->FrameShown());
    // A disabled button ignores presses.
    Send(WM_LBUTTONDOWN, 22, 32, MK_LBUTTON);
    EXPECT_EQ(b->PressState(), psUp);
    Send(WM_LBUTTONUP, 22, 32);
}

TEST_F(GradientTest, GlyphAssignment) {
    auto* b = MakeButton();
    auto g = Solid(16, 16, kRed);
    // The bottom left pixel decides the transparent colour, here magenta with the 0x02 mark in the
    // top byte. The change made to the source bitmap after the assignment must not reach the
    // button.
    g->Canvas()->SetPixel(0, 15, kMagenta);
    b->SetGlyph(g.get());
    EXPECT_EQ(b->GlyphWidth(), 16);
    EXPECT_EQ(b->GlyphTransparentColor(), 0x02FF00FF);
    g->Canvas()->SetPixel(3, 3, kBlue);
    EXPECT_EQ(b->Glyph()->PixelColor(3, 3), kRed) << "a copy";
    b->SetGlyph(nullptr);
    EXPECT_TRUE(b->Glyph()->Empty());
    EXPECT_EQ(b->GlyphWidth(), 0);
    EXPECT_EQ(b->GlyphTransparentColor(), 0x02FF00FF) << "kept while the glyph is empty";
}

uint8_t GreyOf(TColor c) { return static_cast<uint8_t>(c & 0xFF); }

TEST_F(GradientTest, VerticalGreyGradientOfTheMainWindow) {
    auto* b = MakeButton();
    b->SetBevelWidth(0);
    b->SetVertical(true);
    b->SetLightColor(clWhite);
    b->SetShadowColor(clBlack);
    // Each row moves 255 / 25 = 10.2 from white toward black, rounded to the nearest value: row 1
    // is 244.8, so 245, and row 3 is 224.4, so 224. The divisor is the number of rows and not one
    // less, so the last row is 10 and never reaches the shadow colour.
    const int expected[25] = {255, 245, 235, 224, 214, 204, 194, 184, 173, 163, 153, 143, 133,
                              122, 112, 102, 92,  82,  71,  61,  51,  41,  31,  20,  10};
    auto face = Face(b);
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 25; ++x)
            ASSERT_EQ(face->PixelColor(x, y), static_cast<TColor>(RGB(expected[y], expected[y], expected[y])))
                << x << "," << y;
}

TEST_F(GradientTest, GradientExamples) {
    struct Case { const char* name; int w, h; bool vertical; TColor light, shadow; int step; TColor expected; };
    // These rows pin down the rounding. Over 30 columns the step is 8.5: column 1 goes down by 8
    // to 247, column 3 by 26 (from 25.5) to 229, so a half goes to the even number. In "D 14"
    // green should rise by 29.5, yet 129 is expected and not 130: the way the fraction is computed
    // counts too, not the rounding alone.
    const Case cases[] = {
        {"halves, row 1", 8, 10, true, 0x0000FF, 0xFF0000, 1, static_cast<TColor>(RGB(229, 0, 26))},
        {"halves, row 5", 8, 10, true, 0x0000FF, 0xFF0000, 5, static_cast<TColor>(RGB(127, 0, 128))},
        {"halves, row 9", 8, 10, true, 0x0000FF, 0xFF0000, 9, static_cast<TColor>(RGB(25, 0, 230))},
        {"columns, 1", 30, 10, false, clWhite, clBlack, 1, static_cast<TColor>(RGB(247, 247, 247))},
        {"columns, 3", 30, 10, false, clWhite, clBlack, 3, static_cast<TColor>(RGB(229, 229, 229))},
        {"D 14", 14, 6, false, static_cast<TColor>(RGB(100, 100, 100)), static_cast<TColor>(RGB(129, 159, 100)), 7,
         static_cast<TColor>(RGB(114, 129, 100))},
        {"plain face", 20, 20, true, kYellow, kYellow, 13, kYellow},
        {"system colours resolved", 20, 20, true, clBtnFace, clBtnFace, 7, static_cast<TColor>(ColorToRGB(clBtnFace))},
    };
    for (const Case& c : cases) {
        auto* b = MakeButton(10, 20, c.w, c.h);
        b->SetBevelWidth(0);
        b->SetVertical(c.vertical);
        b->SetLightColor(c.light);
        b->SetShadowColor(c.shadow);
        auto face = Face(b);
        // Walks along the whole line at `step`, a row for a vertical gradient and a column
        // otherwise. The colour must be the same from end to end.
        for (int k = 0; k < (c.vertical ? c.w : c.h); ++k) {
            int x = c.vertical ? k : c.step, y = c.vertical ? c.step : k;
            ASSERT_EQ(face->PixelColor(x, y), c.expected) << c.name << " at " << x << "," << y;
        }
        // The first line is the light colour itself, with system colours resolved, as nothing has
        // been added to it yet.
        EXPECT_EQ(face->PixelColor(0, 0), static_cast<TColor>(ColorToRGB(c.light))) << c.name;
        delete b;
    }
}

TEST_F(GradientTest, EdgesAndFlatFrameRings) {
    auto* b = MakeButton();
    b->SetVertical(true);
    b->SetLightColor(kYellow);
    b->SetShadowColor(kBlue);
    // A normal edge is drawn in the system's colours, not in the button's LightColor and
    // ShadowColor. Yellow and blue were chosen for those two so that the face cannot be mistaken
    // for the edge.
    const TColor hilight = static_cast<TColor>(GetSysColor(COLOR_BTNHIGHLIGHT));
    const TColor dark = static_cast<TColor>(GetSysColor(COLOR_3DDKSHADOW));
    const TColor shadow = static_cast<TColor>(GetSysColor(COLOR_BTNSHADOW));
    // Raised, then sunken while Down.
    auto raised = Face(b);
    EXPECT_EQ(raised->PixelColor(12, 0), hilight);
    EXPECT_EQ(raised->PixelColor(12, 24), dark);
    EXPECT_EQ(raised->PixelColor(23, 12), shadow);
    // Down has no effect outside a group, so the index is set first. This gives the sunken look
    // without holding the mouse.
    b->SetGroupIndex(1);
    b->SetDown(true);
    auto sunken = Face(b);
    EXPECT_EQ(sunken->PixelColor(12, 0), dark);
    EXPECT_EQ(sunken->PixelColor(1, 12), shadow);
    EXPECT_EQ(sunken->PixelColor(12, 24), hilight);
    // The corners: the edge drawn last wins where two meet.
    struct Corner { const char* look; const TBitmap* face; int x, y; TColor c; };
    // A raised edge has its top and left in the highlight, but the corners (24, 0) and (0, 24)
    // belong to the dark right and bottom lines. Drawing the lines in another order would change
    // only these corner pixels, which checks in the middle of an edge would miss.
    const Corner corners[] = {
        {"raised", raised.get(), 24, 0, dark},     {"raised", raised.get(), 0, 24, dark},
        {"raised", raised.get(), 0, 0, hilight},   {"raised", raised.get(), 24, 24, dark},
        {"raised", raised.get(), 23, 1, shadow},   {"raised", raised.get(), 1, 23, shadow},
        {"sunken", sunken.get(), 24, 0, hilight},  {"sunken", sunken.get(), 0, 24, hilight},
        {"sunken", sunken.get(), 0, 0, dark},      {"sunken", sunken.get(), 24, 24, hilight},
        {"sunken", sunken.get(), 23, 1, shadow},   {"sunken", sunken.get(), 1, 23, shadow},
    };
    for (const Corner& k : corners)
        EXPECT_EQ(k.face->PixelColor(k.x, k.y), k.c) << k.look << " " << k.x << "," << k.y;
    // Caption and glyph stay put: the inside is the same pressed or not.
    for (int y = 2; y < 23; ++y)
        for (int x = 2; x < 23; ++x) ASSERT_EQ(raised->PixelColor(x, y), sunken->PixelColor(x, y)) << x << "," << y;
    b->SetDown(false);
    b->SetBevelWidth(0);
    auto none = Face(b);
    EXPECT_EQ(none->PixelColor(12, 0), kYellow) << "no edge at all";

    // Flat with two rings while the pointer is over it.
    b->SetBevelWidth(2);
    b->SetFlat(true);
    auto noFrame = Face(b);
    EXPECT_EQ(noFrame->PixelColor(12, 0), kYellow);
    Send(WM_MOUSEMOVE, 22, 32);
    auto framed = Face(b);
    struct P { int x, y; TColor c; };
    // The last entry, (12, 2), lies just inside the second ring and must equal the picture without
    // a frame. It catches a third ring.
    const P ring[] = {{0, 0, kYellow},   {12, 0, kYellow}, {0, 12, kYellow},  {1, 1, kYellow},   {12, 1, kYellow},
                      {24, 0, kBlue},    {0, 24, kBlue},   {24, 24, kBlue},   {24, 12, kBlue},   {12, 24, kBlue},
                      {23, 1, kBlue},    {1, 23, kBlue},   {23, 12, kBlue},   {12, 23, kBlue},   {12, 2, noFrame->PixelColor(12, 2)}};
    for (const P& p : ring) EXPECT_EQ(framed->PixelColor(p.x, p.y), p.c) << p.x << "," << p.y;
    b->SetGroupIndex(1);
    b->SetDown(true);
    auto swapped = Face(b);
    for (const P& p : ring) {
        TColor c = p.c == kYellow ? kBlue : p.c == kBlue ? kYellow : p.c;
        // The pressed look swaps the two frame colours but not the face, so the point inside the
        // rings keeps its colour whatever it is.
        if (p.x == 12 && p.y == 2) c = p.c;
        EXPECT_EQ(swapped->PixelColor(p.x, p.y), c) << "pressed " << p.x << "," << p.y;
    }
    Send(WM_MOUSEMOVE, 200, 200);
    auto gone = Face(b);
    EXPECT_EQ(gone->PixelColor(0, 0), kYellow);
    EXPECT_EQ(gone->PixelColor(24, 0), noFrame->PixelColor(24, 0)) << "no frame while the pointer is away, Down or not";
}

// The box of the caption's ink: every pixel that is neither the plain white
// face nor the blue glyph.
struct Ink { int left = 1000, top = 1000, right = -1, bottom = -1; };
Ink InkBox(const TBitmap& face) {
    // The starting values are beyond any face used here, so the first ink pixel replaces all four.
    // A right side that is still -1 afterwards means that no ink was found. Blended pixels at the
    // rim of a letter count as ink.
    Ink k;
    for (int y = 0; y < face.Height(); ++y)
        for (int x = 0; x < face.Width(); ++x) {
            TColor c = face.PixelColor(x, y);
            if (c == clWhite || c == kBlue) continue;
            k.left = std::min(k.left, x);
            k.top = std::min(k.top, y);
            k.right = std::max(k.right, x);
            k.bottom = std::max(k.bottom, y);
        }
    return k;
}

// A font handle of its own, made straight from the face, character set and
// height, so that the expectations do not go through the button's font.
class OwnFont {
public:
    OwnFont(const wchar_t* face, BYTE charset, int height, int weight = FW_NORMAL) {
        // A negative height asks for the character height without the internal leading, the same
        // meaning as the -12 that the button's font gets. The zeroed structure also leaves a
        // terminator behind the name, since one character fewer than the field holds is copied.
        LOGFONTW lf{};
        lf.lfHeight = height;
        lf.lfWeight = weight;
        lf.lfCharSet = charset;
        wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
        font_ = CreateFontIndirectW(&lf);
    }
    // The font must outlive the Reference it is selected into, as Windows does not delete a font
    // that is still selected. In the tests it is therefore a fixture member or a local declared
    // earlier.
    ~OwnFont() { DeleteObject(font_); }
    // A copy would share the handle, and both destructors would delete it.
    OwnFont(const OwnFont&) = delete;
    OwnFont& operator=(const OwnFont&) = delete;
    HFONT Handle() const { return font_; }

private:
    HFONT font_ = nullptr;
};

// A white picture of a button's size on which the expected face is drawn
// with the plain text call of the platform.
class Reference {
public:
    Reference(int w, int h, HFONT font) : w_(w), h_(h) {
        bitmap_.SetSize(w, h);
        bitmap_.Canvas()->Brush()->SetColor(clWhite);
        bitmap_.Canvas()->FillRect(Rect(0, 0, w, h));
        dc_ = bitmap_.Canvas()->Handle();
        old_ = SelectObject(dc_, font);
        // Without this the text call would fill the box behind the letters with the background
        // colour.
        SetBkMode(dc_, TRANSPARENT);
    }
    // Puts the former font back before the bitmap and its context go. A destructor's body runs
    // before the members are destroyed, so the context is still valid here.
    ~Reference() { SelectObject(dc_, old_); }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    SIZE Extent(const std::wstring& text) const {
        SIZE e{};
        // Measures each character as it stands, ampersands included, and takes line breaks as part
        // of one line. The caption's origin is derived from this extent.
        GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &e);
        return e;
    }
    TEXTMETRICW Metrics() const {
        TEXTMETRICW tm{};
        GetTextMetricsW(dc_, &tm);
        return tm;
    }
    // DrawText as the rule says: from (x, y), the right end given, no flag
    // but DT_NOCLIP.
    void Text(const std::wstring& text, int x, int y, int right, TColor color) {
        // With no alignment flag the text starts at x whatever `right` is, and DT_NOCLIP lets it
        // run past the rectangle. An ampersand underlines the next character here, unlike in
        // Plain.
        SetTextColor(dc_, static_cast<COLORREF>(color));
        RECT r{x, y, right, h_};
        DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &r, DT_NOCLIP);
    }
    // The characters as they are, no ampersand rule.
    void Plain(const std::wstring& text, int x, int y, TColor color) {
        SetTextColor(dc_, static_cast<COLORREF>(color));
        TextOutW(dc_, x, y, text.c_str(), static_cast<int>(text.size()));
    }
    // The glyph's pixels from (x, y), those of `transparent` left out.
    void Glyph(const TBitmap& glyph, int x, int y, TColor transparent) {
        // GDI may hold drawing calls back in a batch. They are carried out first, so that the text
        // lies below the glyph and not above it.
        GdiFlush();
        for (int gy = 0; gy < glyph.Height(); ++gy)
            for (int gx = 0; gx < glyph.Width(); ++gx) {
                const TColor c = glyph.PixelColor(gx, gy);
                const int px = x + gx, py = y + gy;
                // Glyph origins can be negative or beyond the face, so pixels outside the picture
                // are skipped. The colour is compared without the 0x02 mark, as PixelColor returns
                // plain colours.
                if (c != transparent && px >= 0 && py >= 0 && px < w_ && py < h_) SetPixelV(dc_, px, py, c);
            }
    }
    const TBitmap& Picture() {
        // Carries out waiting drawing calls before the caller reads pixels directly from the
        // bitmap.
        GdiFlush();
        return bitmap_;
    }

private:
    int w_, h_;
    TBitmap bitmap_;
    HDC dc_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

// Every pixel of two faces of one size; the first difference is reported.
::testing::AssertionResult SameFace(const TBitmap& got, const TBitmap& want) {
    // The size comes from `want`. The count is raised only on a difference, and its old value 0
    // marks the first one, whose place goes into the message.
    int differ = 0;
    std::string first;
    for (int y = 0; y < want.Height(); ++y)
        for (int x = 0; x < want.Width(); ++x)
            if (got.PixelColor(x, y) != want.PixelColor(x, y) && differ++ == 0)
                first = std::to_string(x) + "," + std::to_string(y);
    if (differ == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differ << " pixels differ, the first at " << first;
}

// A glyph whose pixels tell where they are: blue, but green on its first
// row and column and yellow on its last ones, with the bottom left pixel in
// magenta, which makes magenta its transparent colour.
std::unique_ptr<TBitmap> FramedGlyph(int w, int h) {
    auto g = Solid(w, h, kBlue);
    for (int x = 0; x < w; ++x) {
        g->Canvas()->SetPixel(x, 0, kGreen);
        g->Canvas()->SetPixel(x, h - 1, kYellow);
    }
    // This loop runs after the rows and overwrites the corners: top right turns from green to
    // yellow, bottom left from yellow to green and then magenta. What remains is green at the top
    // left and yellow at the bottom right, the two corners that the layout test looks for.
    for (int y = 0; y < h; ++y) {
        g->Canvas()->SetPixel(0, y, kGreen);
        g->Canvas()->SetPixel(w - 1, y, kYellow);
    }
    g->Canvas()->SetPixel(0, h - 1, kMagenta);
    return g;
}

// One row of the layout table: the button's size, what lies on it, and the properties that move
// it. The expected positions are not stored but worked out by RuleOrigins from the measured
// caption.
struct FaceCase {
    const char* name;
    int W, H;
    TButtonLayout layout;
    int glyphW, glyphH;  // 0 x 0: no glyph
    bool menu;           // a drop-down menu assigned (MarkDropDown stays True)
    int spacing;
    const wchar_t* caption;
};

// The origins of caption and glyph as the layout table gives them, from the
// measured caption extent; every halving of its own term, toward zero.
struct Origins { int TX, TY, GX, GY; };
// Halving each term on its own is not the same as halving the difference: with W 40 and TW 27 it
// gives 20 - 13 = 7, while (40 - 27) / 2 gives 6. The drawing code and this rule must agree on
// that to the pixel.
Origins RuleOrigins(const FaceCase& c, int TW, int TH) {
    const int W = c.W, H = c.H, S = c.spacing, GW = c.glyphW, GH = c.glyphH;
    // The room for the drop-down mark shifts the caption left by 4 in the two stacked layouts. The
    // glyph does not move, and the side-by-side layouts leave M out of their origins.
    const int M = c.menu ? 4 : 0;
    const int StackH = GH + TH + 2 + S;
    const bool glyph = c.glyphW > 0;
    Origins o{};
    switch (c.layout) {
    case blGlyphTop:
        // With W 75, H 40, S 2, a 16 x 16 glyph and a caption of 27 x 15, StackH is 16 + 15 + 2 +
        // 2 = 35. That puts the caption at (37 - 13, 20 - 17 + 16 + 2) = (24, 21) and the glyph at
        // (37 - 8, 20 - 17) = (29, 3).
        o.TX = W / 2 - TW / 2 - M;
        o.TY = H / 2 - StackH / 2 + GH + S;
        o.GX = W / 2 - GW / 2;
        o.GY = H / 2 - StackH / 2;
        break;
    case blGlyphBottom:
        o.TX = W / 2 - TW / 2 - M;
        o.TY = H / 2 - StackH / 2;
        o.GX = W / 2 - GW / 2;
        o.GY = o.TY + TH + S;
        break;
    case blGlyphLeft:
        // Without a glyph the caption is not centred but ends S pixels before the right border.
        // With one it is centred and then moved right by half the glyph plus S; for the sizes 75,
        // 27 and 16 with S 2 that is 37 - 13 + 8 + 2 = 34, and the glyph starts at 34 - 2 - 16 =
        // 16.
        o.TX = glyph ? W / 2 - TW / 2 + GW / 2 + S : W - TW - S;
        o.TY = H / 2 - TH / 2;
        o.GX = o.TX - S - GW;
        o.GY = H / 2 - GH / 2;
        break;
    case blGlyphRight:
        // The mirror case: without a glyph the caption starts S pixels from the left border. With
        // one it moves left by S plus half the glyph, and the glyph is placed from the middle by
        // half the caption width.
        o.TX = glyph ? W / 2 - TW / 2 - S - GW / 2 : S;
        o.TY = H / 2 - TH / 2;
        o.GX = W / 2 + TW / 2 + S - GW / 2;
        o.GY = H / 2 - GH / 2;
        break;
    }
    return o;
}

class GradientFaceTest : public GradientTest {
protected:
    // A button with a plain white face and no edge, its caption in red
    // 12-pixel Arial.
    CountedGradient* MakeFace(const FaceCase& c) {
        // Both gradient colours are white and the edge is off, so whatever is not white on the
        // face is caption or glyph.
        auto* b = MakeButton(10, 20, c.W, c.H);
        b->SetBevelWidth(0);
        b->SetVertical(true);
        b->SetLightColor(clWhite);
        b->SetShadowColor(clWhite);
        // Separates the button's font from the form's before it is changed. The values set below
        // must match those of `font`, which draws the reference.
        b->SetParentFont(false);
        b->Font()->SetName("Arial");
        b->Font()->SetCharset(ANSI_CHARSET);
        b->Font()->SetHeight(-12);
        b->Font()->SetColor(kRed);
        // Captions are byte strings in Windows-1251, while the table holds wide text for the
        // platform's text calls.
        b->SetCaption(WideToWin1251(c.caption));
        b->SetSpacing(c.spacing);
        b->SetLayout(c.layout);
        if (c.glyphW > 0) {
            glyph = FramedGlyph(c.glyphW, c.glyphH);
            b->SetGlyph(glyph.get());
        }
        // The form owns the menu, so it stays after the case and is deleted in TearDown.
        if (c.menu) b->SetDropDownMenu(new TPopupMenu(form));
        return b;
    }
    OwnFont font{L"Arial", ANSI_CHARSET, -12};
    // The glyph of the current case, or null for none. A test that runs several cases must reset
    // it after each, or a case without a glyph would get the previous one drawn into its
    // reference.
    std::unique_ptr<TBitmap> glyph;
};

// The rows take each layout with and without a glyph, then odd sizes where separate halving makes
// a difference, captions that overflow the button, and a negative spacing that pushes the glyph
// over the text. A change to the layout rule should bring a row of its own.
const FaceCase kFaceCases[] = {
    {"top", 75, 40, blGlyphTop, 16, 16, false, 2, L"Save"},
    {"bottom", 75, 40, blGlyphBottom, 16, 16, false, 2, L"Save"},
    {"left", 75, 40, blGlyphLeft, 16, 16, false, 2, L"Save"},
    {"right", 75, 40, blGlyphRight, 16, 16, false, 2, L"Save"},
    {"top, no glyph", 25, 25, blGlyphTop, 0, 0, false, 1, L"X"},
    {"bottom, no glyph", 40, 30, blGlyphBottom, 0, 0, false, 3, L"Ok"},
    {"left, no glyph", 75, 40, blGlyphLeft, 0, 0, false, 2, L"Save"},
    {"right, no glyph", 75, 40, blGlyphRight, 0, 0, false, 2, L"Save"},
    {"top, drop-down mark", 75, 40, blGlyphTop, 16, 16, true, 2, L"Save"},
    {"bottom, drop-down mark", 75, 40, blGlyphBottom, 16, 16, true, 2, L"Save"},
    {"left, drop-down mark", 75, 40, blGlyphLeft, 16, 16, true, 2, L"Save"},
    {"right, drop-down mark, no glyph", 75, 40, blGlyphRight, 0, 0, true, 2, L"Save"},
    {"odd sizes, top", 61, 47, blGlyphTop, 9, 7, false, 3, L"Wiki"},
    {"odd sizes, bottom", 61, 47, blGlyphBottom, 9, 7, false, 3, L"Wiki"},
    {"odd sizes, left", 61, 47, blGlyphLeft, 9, 7, false, 1, L"Wiki"},
    {"odd sizes, right", 61, 47, blGlyphRight, 9, 7, false, 1, L"Wiki"},
    {"caption wider than the button, top", 25, 25, blGlyphTop, 0, 0, false, 1, L"WWWWWWWW"},
    {"caption wider than the button, left", 25, 25, blGlyphLeft, 6, 6, false, 1, L"WWWWWWWW"},
    {"glyph over the caption", 50, 30, blGlyphLeft, 12, 12, false, -6, L"MMM"},
};

TEST_F(GradientFaceTest, CaptionAndGlyphAtTheOriginsOfTheLayoutRule) {
    for (const FaceCase& c : kFaceCases) {
        SCOPED_TRACE(c.name);
        auto* b = MakeFace(c);
        auto face = Face(b);
        const std::wstring caption = c.caption;
        Reference ref(c.W, c.H, font.Handle());
        const SIZE ext = ref.Extent(caption);
        const Origins o = RuleOrigins(c, ext.cx, ext.cy);
        const int bevelWidth = 0;
        // The right end leaves out the edge, one more pixel and the room for the mark. It does not
        // move or cut the text, because no alignment is set and clipping is off.
        ref.Text(caption, o.TX, o.TY, c.W - bevelWidth - 1 - (c.menu ? 4 : 0), kRed);
        // Drawn after the text, as on the button; the case with spacing -6 shows the difference
        // where the two overlap.
        if (glyph) ref.Glyph(*glyph, o.GX, o.GY, kMagenta);
        EXPECT_TRUE(SameFace(*face, ref.Picture()));
        // Guards against two blank pictures being equal, which would happen if both sides placed
        // the caption outside the face.
        EXPECT_NE(InkBox(*face).right, -1) << "the caption shows";
        if (c.glyphW > 0) {
            // The glyph's own corner pixels, and nothing of it just outside.
            const int right = o.GX + c.glyphW - 1, bottom = o.GY + c.glyphH - 1;
            auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < c.W && y < c.H; };
            // A wide caption can push the glyph off the button, so each corner is checked only if
            // it lies on the face.
            if (inside(o.GX, o.GY)) EXPECT_EQ(face->PixelColor(o.GX, o.GY), kGreen) << "top left";
            if (inside(right, bottom)) EXPECT_EQ(face->PixelColor(right, bottom), kYellow) << "bottom right";
            if (inside(o.GX, bottom)) EXPECT_NE(face->PixelColor(o.GX, bottom), kMagenta) << "its transparent pixel";
            // The direct neighbours of two corners, above, left, right and below. A glyph colour
            // there would mean that it is drawn a pixel off or too large.
            for (auto [x, y] : {std::pair{o.GX - 1, o.GY}, {o.GX, o.GY - 1}, {right + 1, bottom}, {right, bottom + 1}}) {
                if (!inside(x, y)) continue;
                const TColor p = face->PixelColor(x, y);
                EXPECT_TRUE(p != kGreen && p != kYellow && p != kBlue) << "outside the glyph at " << x << "," << y;
            }
        }
        delete b;
        glyph.reset();
    }
}

TEST_F(GradientFaceTest, CaptionAndGlyphDoNotMoveWhenPressed) {
    const FaceCase both{"top", 75, 40, blGlyphTop, 16, 16, false, 2, L"Save"};
    const FaceCase sideBySide{"left", 75, 40, blGlyphLeft, 16, 16, false, 2, L"Save"};
    for (const FaceCase& c : {both, sideBySide}) {
        SCOPED_TRACE(c.name);
        auto* b = MakeFace(c);
        // MakeFace switched the edge off; here it is needed, as the press must change something
        // while the inside stays still.
        b->SetBevelWidth(1);  // the raised edge, sunken while pressed
        auto normal = Face(b);
        // Pressed by the mouse, and latched down in a group.
        Send(WM_MOUSEMOVE, 10 + 30, 20 + 20);
        Send(WM_LBUTTONDOWN, 10 + 30, 20 + 20, MK_LBUTTON);
        ASSERT_TRUE(b->PressedLook());
        auto pressed = Face(b);
        Send(WM_LBUTTONUP, 10 + 30, 20 + 20);
        b->SetGroupIndex(1);
        b->SetDown(true);
        auto down = Face(b);
        b->SetDown(false);
        int caption = 0, glyphPixels = 0;
        // The edge is two pixels thick even with BevelWidth 1, an outer and an inner line. These
        // rows and columns change with the press and are left out.
        for (int y = 2; y < c.H - 2; ++y)
            for (int x = 2; x < c.W - 2; ++x) {
                const TColor n = normal->PixelColor(x, y);
                // The two counts make sure that the compared area really holds letters and glyph.
                // Without them an empty inside would pass as one that did not move.
                caption += n == kRed;
                glyphPixels += n == kBlue;
                ASSERT_EQ(pressed->PixelColor(x, y), n) << "pressed, " << x << "," << y;
                ASSERT_EQ(down->PixelColor(x, y), n) << "down, " << x << "," << y;
            }
        EXPECT_GT(caption, 10) << "the caption lies inside the edge";
        EXPECT_GT(glyphPixels, 100) << "the glyph lies inside the edge";
        EXPECT_NE(pressed->PixelColor(c.W / 2, 0), normal->PixelColor(c.W / 2, 0)) << "the edge did change";
        delete b;
        glyph.reset();
    }
}

TEST_F(GradientFaceTest, AnAmpersandUnderlinesTheNextCharacterAndTwoDrawOne) {
    const FaceCase layout{"top", 80, 30, blGlyphTop, 0, 0, false, 1, L""};
    struct Case {
        const wchar_t* caption;
        const wchar_t* drawn;       // the characters that appear
        int underlined;             // index into `drawn` of the underlined one, or -1
    };
    // In the last case the first two ampersands give one drawn ampersand and the third marks the
    // X, so the text is "&X" with the underline at index 1.
    const Case cases[] = {
        {L"&Save", L"Save", 0}, {L"Sa&ve", L"Save", 2}, {L"A&&B", L"A&B", -1}, {L"&&", L"&", -1},
        {L"&&&X", L"&X", 1},
    };
    for (const Case& k : cases) {
        FaceCase c = layout;
        c.caption = k.caption;
        SCOPED_TRACE(WideToWin1251(k.caption));
        auto* b = MakeFace(c);
        auto face = Face(b);
        Reference plain(c.W, c.H, font.Handle());
        // The origin comes from the whole caption, ampersands included.
        const SIZE ext = plain.Extent(k.caption);
        const Origins o = RuleOrigins(c, ext.cx, ext.cy);
        plain.Plain(k.drawn, o.TX, o.TY, kRed);
        const TBitmap& want = plain.Picture();
        // Every pixel of the characters drawn (so of as many ampersands as
        // they hold) is there; only the underline is added, under the marked
        // character.
        int added = 0, underlineRow = -1, longest = 0;
        const std::wstring drawn = k.drawn;
        // The marked character's columns, from the width of the text before it to the width
        // including it. Without a marked character the range is empty, and any added pixel fails
        // the check.
        const int from = k.underlined < 0 ? 0 : o.TX + plain.Extent(drawn.substr(0, k.underlined)).cx;
        const int to = k.underlined < 0 ? -1 : o.TX + plain.Extent(drawn.substr(0, k.underlined + 1)).cx;
        const int baseline = o.TY + plain.Metrics().tmAscent;
        for (int y = 0; y < c.H; ++y) {
            int run = 0;
            for (int x = 0; x < c.W; ++x) {
                const TColor g = face->PixelColor(x, y), w = want.PixelColor(x, y);
                if (g == w) continue;
                // Differences are accepted in one direction only: the button may have ink where
                // the reference is white, but a reference pixel with ink must be matched exactly.
                ASSERT_EQ(w, clWhite) << "a pixel of the characters is missing at " << x << "," << y;
                ++added;
                EXPECT_TRUE(x >= from && x < to) << "ink outside the underlined character at " << x << "," << y;
                EXPECT_GE(y, baseline) << "the underline lies under the letters, at " << x << "," << y;
                if (++run > longest) {
                    longest = run;
                    underlineRow = y;
                }
            }
        }
        if (k.underlined < 0) {
            EXPECT_EQ(added, 0) << "nothing but the characters";
        } else {
            // The added pixels in one row must span the character's width; one pixel less is
            // tolerated. The baseline check above keeps them below the letters.
            EXPECT_GE(longest, to - from - 1) << "an underline the width of the character, row " << underlineRow;
        }
        delete b;
    }
}

TEST_F(GradientTest, CaptionDrawingRules) {
    // Taller than the usual button, so that two lines of text fit.
    auto* b = MakeButton(10, 20, 25, 60);
    b->SetBevelWidth(0);
    b->SetLightColor(clWhite);
    b->SetShadowColor(clWhite);
    b->SetParentFont(false);
    b->Font()->SetName("Arial");
    b->Font()->SetHeight(-16);
    b->Font()->SetColor(kRed);
    // A caption wider than the button starts left of it and is cut only by
    // the button's border.
    b->SetCaption("WWWWWWWW");
    // Ink in both border columns shows that the text runs past the face on either side: it starts
    // at a negative x and is cut by the button's border alone.
    EXPECT_EQ(InkBox(*Face(b)).left, 0);
    EXPECT_EQ(InkBox(*Face(b)).right, 24);
    // A disabled button and GrayedInactive change nothing.
    b->SetCaption("A");
    auto enabled = Face(b);
    b->SetEnabled(false);
    // The flag would change the look of an inactive button if it had any effect on the drawing.
    // The whole face is compared with the enabled one.
    b->SetGrayedInactive(false);
    auto disabled = Face(b);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 25; ++x) ASSERT_EQ(enabled->PixelColor(x, y), disabled->PixelColor(x, y));
    b->SetEnabled(true);
    // Empty caption: nothing drawn.
    b->SetCaption("");
    EXPECT_EQ(InkBox(*Face(b)).right, -1);
    // A line break starts a new line at the same left edge, below.
    b->SetCaption("I");
    Ink one = InkBox(*Face(b));
    b->SetCaption("I\r\nI");
    Ink two = InkBox(*Face(b));
    EXPECT_GT(two.bottom, one.bottom + 8) << one.top << " " << one.bottom << " / " << two.top << " " << two.bottom;
    // The bound is one-sided. The origin comes from the extent of the whole caption, so with a
    // break in it the text may start further left than the single letter does.
    EXPECT_LE(two.left, one.left + 1);
    // Ampersands: a doubled one draws one.
    b->SetCaption("&&");
    Ink amp = InkBox(*Face(b));
    EXPECT_GT(amp.right - amp.left, 4) << "a doubled ampersand draws one";
}

std::string SourcePath(const std::string& relative) {
    // The tests find their data through this variable, or else one directory above the working
    // directory.
    const char* root = std::getenv("KV_SOURCE_DIR");
    return (root ? std::string(root) : std::string("..")) + "/" + relative;
}

std::string ReadFile(const std::string& path) {
    // Binary mode keeps the font's bytes unchanged. A file that cannot be opened gives an empty
    // string, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(GradientTest, SymbolFontCaptionIsTheFontsOwnCharacter) {
    // As the program does at start: where "Wingdings" lacks the pictures of
    // the command buttons, its own stand-in font is drawn in its place.
    const bool wingdings = symfont::FontHasCommandSymbols(symfont::kSymbolFace);
    struct TRemove {
        ~TRemove() { symfont::RemoveStandIn(); }
    } remove;
    if (!wingdings)
        ASSERT_TRUE(symfont::InstallStandIn(true, ReadFile(SourcePath("resources/symfont/KvarnisSymbols.ttf"))));
    const wchar_t* face = wingdings ? L"Wingdings" : L"Kvarnis Symbols";
    std::string captions(symfont::kCommandSymbols);
    // The extra character has a code above 127, where a mistaken conversion through the Cyrillic
    // code page would pick another character. It is tried only with the real font.
    if (wingdings) captions += "\xFC";  // a tick; a Cyrillic letter in Windows-1251
    for (int height : {16, 19}) {
        OwnFont own(face, SYMBOL_CHARSET, -height);
        for (char ch : captions) {
            SCOPED_TRACE(std::string("caption ") + ch + ", height " + std::to_string(height));
            // A command button: 25 x 25, no glyph, Spacing 1, glyph on top.
            auto* b = MakeButton(10, 20, 25, 25);
            b->SetBevelWidth(0);
            b->SetLightColor(clWhite);
            b->SetShadowColor(clWhite);
            b->SetParentFont(false);
            // The button asks for "Wingdings" in both cases, while `own` names the face that is
            // expected to be drawn. Equal pictures prove that the substitution works.
            b->Font()->SetName("Wingdings");
            b->Font()->SetCharset(SYMBOL_CHARSET);
            b->Font()->SetHeight(-height);
            b->Font()->SetColor(clBlack);
            b->SetCaption(std::string(1, ch));
            auto shown = Face(b);
            // The same character drawn straight from the font's own range.
            const std::wstring own1(1, static_cast<wchar_t>(0xF000 + static_cast<unsigned char>(ch)));
            Reference ref(25, 25, own.Handle());
            const SIZE ext = ref.Extent(own1);
            const FaceCase c{"", 25, 25, blGlyphTop, 0, 0, false, 1, L""};
            const Origins o = RuleOrigins(c, ext.cx, ext.cy);
            ref.Plain(own1, o.TX, o.TY, clBlack);
            EXPECT_TRUE(SameFace(*shown, ref.Picture()));
            int inked = 0;
            for (int y = 0; y < 25; ++y)
                for (int x = 0; x < 25; ++x) inked += shown->PixelColor(x, y) == clBlack;
            // A missing character could leave both pictures blank and therefore equal; this
            // requires visible ink.
            EXPECT_GT(inked, 10);
            delete b;
        }
    }
}

TEST_F(GradientTest, DropDownReserveMovesTheCaptionOnly) {
    auto* b = MakeButton(10, 20, 75, 40);
    b->SetCaption("Save");
    auto g = Solid(16, 16, kBlue);
    b->SetGlyph(g.get());
    // Needed only as a canvas to measure on. It gets the button's font, because the caption's
    // extent and with it the origins depend on the font.
    TBitmap probe;
    probe.SetSize(1, 1);
    probe.Canvas()->Font()->Assign(*b->Font());
    dravolt::FaceOrigins plain = b->ComputeOrigins(probe.Canvas());
    auto* menu = new TPopupMenu(form);
    b->SetDropDownMenu(menu);
    dravolt::FaceOrigins marked = b->ComputeOrigins(probe.Canvas());
    // Only the caption's x moves. The glyph stays put, and with the mark switched off the origins
    // are the same as with no menu, even though the menu is still assigned.
    EXPECT_EQ(marked.TX, plain.TX - 4);
    EXPECT_EQ(marked.TY, plain.TY);
    EXPECT_EQ(marked.GX, plain.GX);
    EXPECT_EQ(marked.GY, plain.GY);
    b->SetMarkDropDown(false);
    EXPECT_EQ(b->ComputeOrigins(probe.Canvas()), plain);
}

// ============================ All of them ============================

TEST_F(Window, PaintingTenThousandTimesKeepsTheGdiObjectCount) {
    auto* wp = Add(new TDravoltWallpaper(form), 0, 0, 200, 100);
    wp->SetAlign(alNone);
    wp->SetBounds(0, 0, 200, 100);
    auto tile = Coded(30, 20);
    // A picture with a palette, which can take an extra GDI object while it is drawn.
    tile->SetPixelFormat(pf8bit);
    wp->SetImage(tile.get());
    auto* ib = Add(new TDravoltButton(form), 250, 10, 60, 18);
    ib->SetStretch(true);
    ib->SetUpImage(Solid(31, 23, kRed).get());
    auto* tb = Add(new TDravoltButton(form), 250, 40, 60, 18);
    tb->SetTransparent(true);
    tb->SetStretch(true);
    tb->SetUpImage(Solid(31, 23, kBlue).get());
    auto* gb = Add(new TDravoltGradientButton(form), 320, 10, 25, 25);
    gb->SetVertical(true);
    gb->SetCaption("$");
    gb->SetParentFont(false);
    gb->Font()->SetName("Wingdings");
    gb->Font()->SetCharset(SYMBOL_CHARSET);
    auto glyph = Solid(8, 8, kGreen);
    gb->SetGlyph(glyph.get());
    auto* flat = Add(new TDravoltGradientButton(form), 350, 10, 25, 25);
    flat->SetFlat(true);
    flat->SetBevelWidth(2);
    flat->SetCaption("&X");
    std::vector<TGraphicControl*> all{wp, ib, tb, gb, flat};
    // Paints each control once before the count is taken. Objects made on the first paint and then
    // kept are not leaks and must already exist at the baseline.
    for (auto* c : all) c->Repaint();
    Send(WM_MOUSEMOVE, 360, 20);  // the flat one shows its frame
    // Through the window's own paint cycle, and through the parent's painting
    // of its controls into a memory context.
    TBitmap surface;
    surface.SetSize(form->ClientWidth(), form->ClientHeight());
    HDC dc = surface.Canvas()->Handle();
    RECT area{0, 0, form->ClientWidth(), form->ClientHeight()};
    form->PaintControls(dc, area);
    // The number must be the same at the end. One object left behind per paint would add thousands
    // over the loops.
    const int before = GdiObjectCount();
    for (int i = 0; i < 200; ++i)
        for (auto* c : all) c->Repaint();
    for (int i = 0; i < 10000; ++i) form->PaintControls(dc, area);
    EXPECT_EQ(GdiObjectCount(), before);
}

// ============================ Form description ============================

std::string ClassOf(TComponent* c) {
    // The first match wins, and the form is asked last. WriteFormDescription calls this for the
    // class name of each component; "?" marks a class that is not in the list.
    if (dynamic_cast<TDravoltGradientButton*>(c)) return "TDravoltGradientButton";
    if (dynamic_cast<TDravoltButton*>(c)) return "TDravoltButton";
    if (dynamic_cast<TDravoltWallpaper*>(c)) return "TDravoltWallpaper";
    if (dynamic_cast<TPopupMenu*>(c)) return "TPopupMenu";
    if (dynamic_cast<TForm*>(c)) return "TForm";
    return "?";
}

// Two upper-case digits for each byte, high half first, with no separators: 0xAB becomes "AB".
// This is the form in which picture data stands between the braces of the description.
std::string Hex(const std::vector<uint8_t>& d) {
    static const char* h = "0123456789ABCDEF";
    std::string s;
    for (uint8_t b : d) {
        s += h[b >> 4];
        s += h[b & 15];
    }
    return s;
}

TEST_F(Window, FormDescriptionRoundTrip) {
    auto pic = Solid(3, 2, kRed);
    // The bottom left pixel, so magenta is the transparent colour this picture would give by
    // itself, as a wallpaper image and as a glyph.
    pic->Canvas()->SetPixel(0, 1, kMagenta);
    const std::string bmp = Hex(pic->SaveToData());
    // The order of the lines is part of the check: the button names Menu1 before that object
    // appears, and Down = True stands before GroupIndex although Down has no effect without a
    // group. Both can be settled only after the rest has been read.
    const std::string text =
        "object Form1: TForm\n"
        "  object Wall: TDravoltWallpaper\n"
        "    Left = 0\n    Top = 0\n    Width = 200\n    Height = 150\n"
        "    Image.Data = {" + bmp + "}\n"
        "    TransColor = 33554432\n"
        "  end\n"
        "  object Back: TDravoltButton\n"
        "    Left = 5\n    Top = 6\n    Width = 60\n    Height = 18\n"
        "    Stretch = True\n"
        "    UpImage.Data = {" + bmp + "}\n"
        "    TransparentColor = clWhite\n"
        "    Transparent = False\n"
        "  end\n"
        "  object Find: TDravoltGradientButton\n"
        "    Left = 12\n    Top = 32\n    Width = 25\n    Height = 25\n"
        "    LightColor = clBtnHighlight\n    ShadowColor = clBlack\n"
        "    Glyph.Data = {" + bmp + "}\n"
        "    DropDownMenu = Menu1\n"
        "    Caption = '$'\n"
        "    Layout = blGlyphTop\n"
        "    Font.Charset = SYMBOL_CHARSET\n    Font.Color = clWindowText\n    Font.Height = -16\n"
        "    Font.Name = 'Wingdings'\n    Font.Style = []\n"
        "    Down = True\n"
        "    GroupIndex = 1\n"
        "    Vertical = True\n    WindowCaption = False\n"
        "    ParentFont = False\n"
        "  end\n"
        "  object Menu1: TPopupMenu\n"
        "  end\n"
        "end\n";
    TForm first(nullptr);
    ReadFormDescription(&first, "TForm", text);
    auto* wall = dynamic_cast<TDravoltWallpaper*>(first.FindComponent("Wall"));
    auto* back = dynamic_cast<TDravoltButton*>(first.FindComponent("Back"));
    auto* find = dynamic_cast<TDravoltGradientButton*>(first.FindComponent("Find"));
    ASSERT_TRUE(wall && back && find);
    EXPECT_EQ(wall->Align(), alClient) << "not stored: the constructor's";
    // 33554432 is 0x02000000. Loading the image alone would have given the magenta of its bottom
    // left pixel, so the stored value, which comes after the image, has the last word.
    EXPECT_EQ(wall->TransColor(), 0x02000000);
    EXPECT_EQ(wall->Image()->PixelColor(2, 0), kRed);
    EXPECT_TRUE(back->Stretch());
    EXPECT_EQ(back->UpImage()->Width(), 3);
    EXPECT_EQ(find->GlyphWidth(), 3) << "captured after loading";
    EXPECT_EQ(find->GlyphTransparentColor(), 0x02FF00FF);
    EXPECT_EQ(find->DropDownMenu(), first.FindComponent("Menu1")) << "a menu stored after the button";
    EXPECT_TRUE(find->Down()) << "restored once its group is known";
    EXPECT_EQ(find->Font()->Charset(), SYMBOL_CHARSET);

    const std::string written = WriteFormDescription(&first, "TForm", ClassOf);
    // Defaults are left out, properties without one always written.
    EXPECT_EQ(written.find("BevelWidth"), std::string::npos);
    EXPECT_EQ(written.find("MarkDropDown"), std::string::npos);
    EXPECT_EQ(written.find("GrayedInactive"), std::string::npos);
    EXPECT_NE(written.find("LightColor = clBtnHighlight"), std::string::npos);
    EXPECT_NE(written.find("WindowCaption = False"), std::string::npos);
    EXPECT_NE(written.find("TransparentColor = clWhite"), std::string::npos);
    EXPECT_EQ(written.find("Align"), std::string::npos);
    // Properties are written in a fixed order, Down before its group, so the reader has to handle
    // that order in files written by the program itself.
    EXPECT_LT(written.find("Down = True"), written.find("GroupIndex = 1"));
    EXPECT_LT(written.find("Width = 25"), written.find("LightColor"));

    TForm second(nullptr);
    ReadFormDescription(&second, "TForm", written);
    // Reading the written text and writing it again must give the same text, so no property is
    // lost or changed by a second pass.
    EXPECT_EQ(WriteFormDescription(&second, "TForm", ClassOf), written);
    auto* find2 = dynamic_cast<TDravoltGradientButton*>(second.FindComponent("Find"));
    ASSERT_TRUE(find2);
    EXPECT_TRUE(find2->Down());
    // The glyph is compared as saved bytes, which covers its format and palette as well as its
    // pixels.
    EXPECT_EQ(find2->Glyph()->SaveToData(), find->Glyph()->SaveToData());

    // A default-sized wallpaper stores no size.
    TForm third(nullptr);
    ReadFormDescription(&third, "TForm", "object F: TForm\n  object W: TDravoltWallpaper\n    TransColor = 0\n  end\nend\n");
    auto* w = dynamic_cast<TDravoltWallpaper*>(third.FindComponent("W"));
    ASSERT_TRUE(w);
    // The alignment goes first, as alClient lets the form decide the size. After that 100 x 100,
    // the constructor's size, can be set and must not be written.
    w->SetAlign(alNone);
    w->SetBounds(0, 0, 100, 100);
    const std::string all = WriteFormDescription(&third, "TForm", ClassOf);
    // Starts at the wallpaper's own entry, because the form before it may write a Width and Height
    // too.
    const std::string small = all.substr(all.find("object W"));
    EXPECT_EQ(small.find("Width"), std::string::npos) << small;
    EXPECT_EQ(small.find("Height"), std::string::npos) << small;
    // The plain 0 is written by its colour name. The marked black 0x02000000 of the first form is
    // another value.
    EXPECT_NE(small.find("TransColor = clBlack"), std::string::npos) << small;
}

}  // namespace
