// Windowless controls on a real form under Wine: painting, mouse routing and
// the notifications, through real window messages and real device contexts.
#include "vcl/Controls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vcl/Forms.h"

namespace {

using Log = std::vector<std::string>;

// A windowless control that fills itself with one colour and logs what
// reaches it.
class TProbe : public TGraphicControl {
public:
    // Wires the probe's own events to the log, so a test can check order and coordinates by
    // comparing whole lines. A left press at (10,20) in A becomes "A down 10,20", and the second
    // press of a double click "A down+double 10,20". The right button gives "rdown" and "rup".
    TProbe(TComponent* owner, Log* log, std::string name, TColor fill) : TGraphicControl(owner), log_(log), fill_(fill) {
        SetName(name);
        OnClick = [this](TObject*) { Add("click"); };
        OnDblClick = [this](TObject*) { Add("dblclick"); };
        OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
            Add(std::string(b == mbLeft ? "down" : "rdown") + (s.Contains(ssDouble) ? "+double" : "") + " " +
                std::to_string(x) + "," + std::to_string(y));
        };
        OnMouseUp = [this](TObject*, TMouseButton b, TShiftState, int x, int y) {
            Add(std::string(b == mbLeft ? "up" : "rup") + " " + std::to_string(x) + "," + std::to_string(y));
        };
        OnMouseMove = [this](TObject*, TShiftState, int x, int y) { Add("move " + std::to_string(x) + "," + std::to_string(y)); };
    }
    // Counts the call before the clNone check, so a probe that draws nothing still shows that it
    // was asked to paint. The text goes to (Width, Height), just past the lower right corner, so
    // it exercises the font without covering the fill that the pixel checks read.
    void Paint() override {
        ++paints;
        if (fill_ == clNone) return;
        Canvas()->Brush()->SetColor(fill_);
        Canvas()->FillRect(Rect(0, 0, Width(), Height()));
        // Exercise pen and font as a real control does.
        Canvas()->Pen()->SetColor(fill_);
        Canvas()->MoveTo(0, 0);
        Canvas()->LineTo(1, 0);
        Canvas()->Font()->SetColor(fill_);
        Canvas()->Brush()->SetStyle(bsClear);
        Canvas()->TextOut(Width(), Height(), "x");
    }
    // Logs a notification first and then passes it to the base class, so the normal handling still
    // runs. An accepted CM_DIALOGCHAR is the exception: it sets Result to 1 and returns at once.
    // The comparison is exact, so with takesChar 'S' an 's' counts as merely offered.
    void WndProc(TMessage& m) override {
        switch (m.Msg) {
        case CM_MOUSEENTER: Add("enter"); break;
        case CM_MOUSELEAVE: Add("leave"); break;
        case CM_FONTCHANGED: Add("fontchanged"); break;
        case CM_TEXTCHANGED: Add("textchanged"); break;
        case CM_ENABLEDCHANGED: Add("enabledchanged"); break;
        case CM_DIALOGCHAR:
            if (takesChar && static_cast<char>(m.WParam) == takesChar) {
                Add(std::string("accel ") + takesChar);
                m.Result = 1;
                return;
            }
            Add("offered");
            break;
        default: break;
        }
        TGraphicControl::WndProc(m);
    }
    int paints = 0;
    // Zero means no character is accepted; WndProc then logs each CM_DIALOGCHAR as "offered".
    char takesChar = 0;

private:
    // Prefixes the control's name, which tells A's events from B's in the shared log. A null log
    // is allowed and drops the entry, as the tests that only measure size or count paints need.
    void Add(const std::string& s) {
        if (log_) log_->push_back(Name() + " " + s);
    }
    Log* log_;
    TColor fill_;
};

class FormTest : public ::testing::Test {
protected:
    // One shown form for the whole suite: under Wine without a window
    // manager every deactivation of a shown window waits two seconds.
    static void SetUpTestSuite() {
        // Covers the time before the first SetUp puts its own hook in place: an error box while
        // the form is created becomes a test failure instead of a modal wait.
        Application->MessageBoxHook = [](const std::string& text, const std::string&, UINT) {
            ADD_FAILURE() << "error box: " << text;
            return IDOK;
        };
        sharedForm = new TForm(nullptr);
        sharedForm->SetBounds(40, 40, 300, 200);
        sharedForm->ShowForm();
        Application->ProcessMessages();
    }
    static void TearDownTestSuite() {
        delete sharedForm;
        sharedForm = nullptr;
    }
    // Brings the shared form back to a known state, since earlier tests change its size and font,
    // and builds a fresh A and B on it. A gets its parent first, so B lies above it where they
    // overlap.
    void SetUp() override {
        // Collects the box texts and answers OK, so a reported exception neither blocks the run
        // nor fails the test by itself. A test that expects a box compares the boxes list.
        Application->MessageBoxHook = [this](const std::string& text, const std::string&, UINT) {
            boxes.push_back(text);
            return IDOK;
        };
        form = sharedForm;
        form->SetBounds(40, 40, 300, 200);
        form->SetColor(clRed);
        form->Font()->SetHeight(-11);
        form->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int x, int y) {
            log.push_back("form down " + std::to_string(x) + "," + std::to_string(y));
        };
        form->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("form up"); };
        form->OnClick = [this](TObject*) { log.push_back("form click"); };
        a = new TProbe(form, &log, "A", clBlue);
        a->SetBounds(10, 10, 100, 100);
        a->SetParent(form);
        b = new TProbe(form, &log, "B", clLime);
        b->SetBounds(60, 60, 100, 100);  // overlaps A from (60,60) to (110,110)
        b->SetParent(form);
        Pump();
        // Ends any hover that a real pointer over the window may have started while messages were
        // pumped. The log is cleared afterwards, so each test starts with no entries and no
        // control hovered.
        SendMessageW(form->Handle(), WM_MOUSELEAVE, 0, 0);
        log.clear();
    }
    // Deletes whatever the test left on the form, from the last component to the first, including
    // controls the test added itself. The handlers must be cleared because they capture this
    // fixture, while the form lives on into the next test.
    void TearDown() override {
        while (form->ComponentCount() > 0) delete form->Components(form->ComponentCount() - 1);
        if (GetCapture()) ReleaseCapture();
        form->OnMouseDown = nullptr;
        form->OnMouseUp = nullptr;
        form->OnClick = nullptr;
        Application->MessageBoxHook = nullptr;
    }
    // Empties the message queue, then has a pending paint carried out at once, so paint counts are
    // settled on return.
    void Pump() {
        Application->ProcessMessages();
        UpdateWindow(form->Handle());
    }
    // Sends the message straight to the window with client coordinates, so its handling is
    // finished and logged when the call returns. No double click is made out of two quick presses
    // this way; a test must send WM_LBUTTONDBLCLK itself.
    LRESULT Mouse(UINT msg, int x, int y, WPARAM keys = 0) {
        return SendMessageW(form->Handle(), msg, keys, MAKELPARAM(x, y));
    }
    // Carries out any pending paint before reading, so a test can change a control and check the
    // pixel on the next line. Coordinates are those of the form's client area.
    COLORREF PixelAt(int x, int y) {
        UpdateWindow(form->Handle());
        HDC dc = GetDC(form->Handle());
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(form->Handle(), dc);
        return c;
    }
    Log log;
    std::vector<std::string> boxes;
    // Created once per suite and deleted in TearDownTestSuite; the form member of each fixture is
    // just a second pointer to it.
    static inline TForm* sharedForm = nullptr;
    TForm* form = nullptr;
    TProbe* a = nullptr;
    TProbe* b = nullptr;
};

TEST_F(FormTest, PaintsTheFormColourThenTheControlsInCreationOrder) {
    struct Case { int x, y; COLORREF expected; const char* what; };
    const Case cases[] = {
        {5, 5, RGB(255, 0, 0), "form background"},
        {20, 20, RGB(0, 0, 255), "A alone"},
        {80, 80, RGB(0, 255, 0), "overlap: B was created later and lies above"},
        {150, 150, RGB(0, 255, 0), "B alone"},
        {250, 180, RGB(255, 0, 0), "background again"},
    };
    form->Invalidate();
    for (const Case& c : cases) EXPECT_EQ(PixelAt(c.x, c.y), c.expected) << c.what;
}

TEST_F(FormTest, HiddenControlsAreNotPaintedAndShowingOneRepaintsIt) {
    // With B hidden, (80,80) shows A and (150,150) the bare form. The test does not invalidate
    // anything itself, so SetVisible has to request the repaint for these checks to pass.
    b->SetVisible(false);
    EXPECT_EQ(PixelAt(80, 80), RGB(0, 0, 255));
    EXPECT_EQ(PixelAt(150, 150), RGB(255, 0, 0));
    b->SetVisible(true);
    EXPECT_EQ(PixelAt(150, 150), RGB(0, 255, 0));
}

TEST_F(FormTest, AnOpaqueControlGetsNoBackgroundBeneathIt) {
    // A control that paints nothing: without csOpaque the form colour shows
    // through; with it the form leaves the area to the control.
    auto* hole = new TProbe(form, &log, "H", clNone);
    // Placed clear of A and B, so the pixel at (220,40) depends on the form and this control
    // alone.
    hole->SetBounds(200, 20, 40, 40);
    hole->SetParent(form);
    form->Invalidate();
    EXPECT_EQ(PixelAt(220, 40), RGB(255, 0, 0));
    hole->ControlStyle() << csOpaque;
    form->Invalidate();
    // Asks merely for "not red": neither the form nor the control fills the area now, so no
    // particular colour can be expected.
    EXPECT_NE(PixelAt(220, 40), RGB(255, 0, 0));
}

TEST_F(FormTest, InvalidateMergesIntoTheNextPaintWhileRepaintPaintsAtOnce) {
    Pump();
    // Taken after a Pump and compared relatively, because SetUp has already caused paints. If it
    // is 1, the three Invalidate calls bring it to 2, Repaint to 3 and Refresh to 4, the last two
    // without any pumping.
    const int before = a->paints;
    a->Invalidate();
    a->Invalidate();
    a->Invalidate();
    EXPECT_EQ(a->paints, before);  // nothing yet
    Pump();
    EXPECT_EQ(a->paints, before + 1);
    a->Repaint();
    EXPECT_EQ(a->paints, before + 2);
    a->Refresh();
    EXPECT_EQ(a->paints, before + 3);
}

TEST_F(FormTest, PaintingOutsideThePaintCycleUsesThePartOfTheFormUnderTheControl) {
    // Paint called directly, as a control does for an immediate repaint.
    b->SetVisible(false);
    // Finishes the repaint caused by hiding B, so that the direct Paint below runs outside any
    // paint cycle.
    Pump();
    a->Paint();
    FreeDeviceContexts();
    EXPECT_EQ(PixelAt(20, 20), RGB(0, 0, 255));
    EXPECT_EQ(PixelAt(5, 5), RGB(255, 0, 0));     // clipped to the control
    EXPECT_EQ(PixelAt(120, 20), RGB(255, 0, 0));
}

TEST_F(FormTest, MouseIsRoutedToTheTopmostControlUnderThePointer) {
    struct Case { int x, y; std::string expected; };
    // Expected positions are relative to the control that receives the press. (80,90) lies in
    // both, and B's origin (60,60) turns it into 20,30; the form reports its own coordinates
    // unchanged.
    const Case cases[] = {
        {20, 30, "A down 10,20"},
        {80, 90, "B down 20,30"},   // overlap goes to B
        {150, 150, "B down 90,90"},
        {250, 20, "form down 250,20"},
    };
    for (const Case& c : cases) {
        log.clear();
        Mouse(WM_LBUTTONDOWN, c.x, c.y, MK_LBUTTON);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), c.expected);
        // The release ends the capture. Without it the next press would still belong to the
        // control pressed before, whatever lies under the pointer.
        Mouse(WM_LBUTTONUP, c.x, c.y);
    }
}

TEST_F(FormTest, ClickFiresOnReleaseInsideOnlyAndBeforeTheMouseUp) {
    struct Case {
        const char* what;
        int upX, upY;
        Log expected;
    };
    // Positions in the log stay relative to A even when the release is elsewhere: (250,180) less
    // A's origin (10,10) gives 240,170. The click must come before the up, and is missing when the
    // release falls outside A.
    const Case cases[] = {
        {"release inside", 30, 30, {"A down 10,10", "A click", "A up 20,20"}},
        {"release outside, captured", 250, 180, {"A down 10,10", "A up 240,170"}},
        {"release over another control", 150, 150, {"A down 10,10", "A up 140,140"}},
    };
    for (const Case& c : cases) {
        log.clear();
        Mouse(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
        // A has no window of its own, so the system capture is held by the form's window, which
        // passes the messages on to A.
        EXPECT_EQ(GetCapture(), form->Handle()) << c.what;
        Mouse(WM_LBUTTONUP, c.upX, c.upY);
        EXPECT_EQ(log, c.expected) << c.what;
        EXPECT_EQ(GetCapture(), nullptr) << c.what;
    }
}

TEST_F(FormTest, WhileTheButtonIsHeldTheCapturingControlGetsTheMoves) {
    Mouse(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
    log.clear();
    Mouse(WM_MOUSEMOVE, 150, 150, MK_LBUTTON);  // over B
    Mouse(WM_LBUTTONUP, 150, 150);
    Log moves;
    // Keeps moves and releases from any control, so a stray "B move" would fail the comparison,
    // while click, enter and leave entries are ignored.
    for (const std::string& s : log)
        if (s.find("move") != std::string::npos || s.find("up") != std::string::npos) moves.push_back(s);
    EXPECT_EQ(moves, (Log{"A move 140,140", "A up 140,140"}));
}

TEST_F(FormTest, StyleFlagsDecideCaptureAndClicks) {
    a->ControlStyle() >> csClickEvents;
    Mouse(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 20, 20);
    EXPECT_EQ(log, (Log{"A down 10,10", "A up 10,10"}));
    log.clear();
    // Restores the click flag before removing the capture flag, so the second half differs from
    // the default in one flag.
    a->ControlStyle() << csClickEvents;
    a->ControlStyle() >> csCaptureMouse;
    Mouse(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
    EXPECT_EQ(GetCapture(), nullptr);
    Mouse(WM_LBUTTONUP, 250, 180);  // not captured: the form gets it
    // The form gets the release but logs no click, because the press went to A.
    EXPECT_EQ(log, (Log{"A down 10,10", "form up"}));
}

TEST_F(FormTest, DoubleClickFiresOnceAndItsReleaseClicksNot) {
    Mouse(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 20, 20);
    Mouse(WM_LBUTTONDBLCLK, 20, 20, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 20, 20);
    // The second press logs "dblclick" ahead of its "down+double", and the release after it logs
    // an up but no second click.
    EXPECT_EQ(log, (Log{"A down 10,10", "A click", "A up 10,10", "A dblclick", "A down+double 10,10", "A up 10,10"}));
    // Without csDoubleClicks the second press is a press like any other.
    log.clear();
    a->ControlStyle() >> csDoubleClicks;
    Mouse(WM_LBUTTONDBLCLK, 20, 20, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 20, 20);
    EXPECT_EQ(log, (Log{"A down 10,10", "A click", "A up 10,10"}));
}

TEST_F(FormTest, RightButtonFiresDownAndUpButNoClick) {
    Mouse(WM_RBUTTONDOWN, 20, 20, MK_RBUTTON);
    Mouse(WM_RBUTTONUP, 20, 20);
    EXPECT_EQ(log, (Log{"A rdown 10,10", "A rup 10,10"}));
}

TEST_F(FormTest, ADisabledControlLetsThePressThroughToTheForm) {
    b->SetEnabled(false);
    // Drops the "enabledchanged" entry that SetEnabled has just logged. The press point lies in B
    // but not in A, so the form is next in line.
    log.clear();
    Mouse(WM_LBUTTONDOWN, 150, 150, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 150, 150);
    EXPECT_EQ(log, (Log{"form down 150,150", "form click", "form up"}));
}

TEST_F(FormTest, LosingTheCaptureDropsThePress) {
    Mouse(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
    ASSERT_EQ(GetCapture(), form->Handle());
    ReleaseCapture();  // as the system move loop does
    // ReleaseCapture notifies the window before it returns, so the pressed state can be checked at
    // once. The later release still reaches A by position, yet makes no click.
    EXPECT_FALSE(a->ControlState().Contains(csLButtonDown));
    log.clear();
    Mouse(WM_LBUTTONUP, 20, 20);
    EXPECT_EQ(log, (Log{"A up 10,10"}));  // no click
}

TEST_F(FormTest, EnterAndLeaveFollowThePointerAndTheWindowsEdge) {
    // Returns the enter and leave entries and empties the log, so each check sees what happened
    // since the previous one.
    auto events = [this] {
        Log out;
        for (const std::string& s : log)
            if (s.find("enter") != std::string::npos || s.find("leave") != std::string::npos) out.push_back(s);
        log.clear();
        return out;
    };
    Mouse(WM_MOUSEMOVE, 250, 20);
    EXPECT_EQ(events(), Log{});
    Mouse(WM_MOUSEMOVE, 20, 20);
    EXPECT_EQ(events(), (Log{"A enter"}));
    Mouse(WM_MOUSEMOVE, 30, 30);
    EXPECT_EQ(events(), Log{});
    Mouse(WM_MOUSEMOVE, 80, 80);
    EXPECT_EQ(events(), (Log{"A leave", "B enter"}));
    Mouse(WM_MOUSEMOVE, 250, 20);
    EXPECT_EQ(events(), (Log{"B leave"}));
    Mouse(WM_MOUSEMOVE, 20, 20);
    EXPECT_EQ(events(), (Log{"A enter"}));
    // The pointer leaves the window straight from the control.
    SendMessageW(form->Handle(), WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(events(), (Log{"A leave"}));
    // A disabled control still hears the pointer come and go.
    a->SetEnabled(false);
    log.clear();
    Mouse(WM_MOUSEMOVE, 20, 20);
    Mouse(WM_MOUSEMOVE, 250, 20);
    EXPECT_EQ(events(), (Log{"A enter", "A leave"}));
}

TEST_F(FormTest, ChangesOfFontCaptionAndEnabledAreNotified) {
    struct Case {
        std::function<void()> change;
        std::string expected;
    };
    // The rows run in order on the same control, and each must log exactly one entry. The repeat
    // of "&Save" and clYellow after the loop relies on the values these rows have set.
    const Case cases[] = {
        {[this] { a->Font()->SetColor(clYellow); }, "A fontchanged"},
        {[this] { a->Font()->SetHeight(-20); }, "A fontchanged"},
        {[this] { a->Font()->SetStyle({fsBold}); }, "A fontchanged"},
        {[this] { a->Font()->SetName("Courier"); }, "A fontchanged"},
        {[this] { a->SetCaption("&Save"); }, "A textchanged"},
        {[this] { a->SetEnabled(false); }, "A enabledchanged"},
    };
    for (const Case& c : cases) {
        log.clear();
        c.change();
        EXPECT_EQ(log, Log{c.expected});
    }
    log.clear();
    a->SetCaption("&Save");  // unchanged: nothing
    a->Font()->SetColor(clYellow);
    EXPECT_EQ(log, Log{});
}

TEST_F(FormTest, ControlsFollowTheFormsFontUntilTheyGetTheirOwn) {
    form->Font()->SetHeight(-15);
    EXPECT_EQ(a->Font()->Height(), -15);
    EXPECT_TRUE(a->ParentFont());
    // Changing just the colour is enough to cut the link to the form's font. A then keeps the
    // height of -15 it had followed so far, while B goes on to -9.
    a->Font()->SetColor(clLime);
    EXPECT_FALSE(a->ParentFont());
    form->Font()->SetHeight(-9);
    EXPECT_EQ(a->Font()->Height(), -15);
    EXPECT_EQ(b->Font()->Height(), -9);
}

TEST_F(FormTest, AcceleratorCharacterIsOfferedToTheControlsUntilOneTakesIt) {
    b->takesChar = 'S';
    LRESULT r = form->Perform(CM_DIALOGCHAR, 'S');
    EXPECT_EQ(r, 1);
    // The controls are asked in creation order, and B's acceptance gives the result 1. For 'q'
    // both are asked and the result stays 0.
    EXPECT_EQ(log, (Log{"A offered", "B accel S"}));
    log.clear();
    EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 'q'), 0);
    EXPECT_EQ(log, (Log{"A offered", "B offered"}));
}

TEST_F(FormTest, AnExceptionInAHandlerIsReportedAndTheWindowGoesOn) {
    a->OnClick = [](TObject*) { throw Exception("File not found"); };
    Mouse(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 20, 20);
    // The reported text has a full stop that the thrown message lacks. The capture must be gone
    // too, although the handler threw during the release; otherwise the next press would not reach
    // B.
    EXPECT_EQ(boxes, (std::vector<std::string>{"File not found."}));
    EXPECT_EQ(GetCapture(), nullptr);
    log.clear();
    Mouse(WM_LBUTTONDOWN, 150, 150, MK_LBUTTON);
    EXPECT_EQ(log.front(), "B down 90,90");
    Mouse(WM_LBUTTONUP, 150, 150);
}

TEST_F(FormTest, AlignClientFillsTheParentAndFollowsItsSize) {
    auto* wall = new TProbe(form, nullptr, "W", clGray);
    wall->SetParent(form);
    wall->SetAlign(alClient);
    // The expected area equals the form's full bounds, so no border is taken off. SetUp restores
    // the size for the next test.
    EXPECT_EQ(wall->BoundsRect(), Rect(0, 0, 300, 200));
    form->SetBounds(40, 40, 652, 413);
    EXPECT_EQ(wall->BoundsRect(), Rect(0, 0, 652, 413));
}

TEST_F(FormTest, RemovedControlsAreForgottenByTheForm) {
    Mouse(WM_MOUSEMOVE, 20, 20);
    Mouse(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
    // The form must drop both its hover and its capture for A here, or the messages below would
    // reach a deleted object. The log confirms it: no leave, no click, just the form's own
    // release.
    delete a;  // while hovered and captured
    a = nullptr;
    EXPECT_EQ(GetCapture(), nullptr);
    log.clear();
    Mouse(WM_MOUSEMOVE, 30, 30);
    Mouse(WM_LBUTTONUP, 30, 30);
    EXPECT_EQ(log, (Log{"form up"}));
    EXPECT_EQ(PixelAt(20, 20), RGB(255, 0, 0));
}

TEST_F(FormTest, GdiObjectCountStaysFlatOverTenThousandRepaints) {
    auto* text = new TProbe(form, nullptr, "T", clYellow);
    text->SetBounds(200, 10, 80, 40);
    text->SetParent(form);
    // Warm-up paints let objects that are created on first use come into being before the baseline
    // is taken.
    for (int i = 0; i < 50; ++i) {
        form->Invalidate();
        UpdateWindow(form->Handle());
    }
    const int before = GdiObjectCount();
    // Guards against a counter that yields 0, with which the equality at the end would hold
    // without proving anything.
    ASSERT_GT(before, 0);
    for (int i = 0; i < 10000; ++i) {
        form->Invalidate();
        UpdateWindow(form->Handle());
        // Runs for i = 0, 100, ... 9900, which adds 100 direct paints of A to the ordinary cycle.
        if (i % 100 == 0) {
            a->Paint();  // immediate paints outside the cycle too
            Application->ProcessMessages();
        }
    }
    EXPECT_EQ(GdiObjectCount(), before);
    // Shows that the loop really painted each time rather than merging the requests.
    EXPECT_GE(text->paints, 10000);
}

}  // namespace

namespace {

TEST(ChildWindows, StackInTheOrderTheyJoinTheirParentTheLaterOnTop) {
    TForm form(nullptr);
    form.SetBounds(60, 60, 200, 150);
    form.SetColor(clRed);
    form.ShowForm();
    auto* panel = new TWinControl(&form);  // its children get their windows with it, in order
    panel->SetBounds(0, 0, 200, 150);
    panel->SetColor(clRed);
    const TColor colours[] = {clBlue, clLime, clYellow};
    // The squares cover 10 to 69, 40 to 99 and 70 to 129 on both axes. So (50,50) lies in the
    // first two and (80,80) in the last two, and the later window has to show in each case.
    for (int i = 0; i < 3; ++i) {
        auto* w = new TWinControl(&form);
        w->SetBounds(10 + 30 * i, 10 + 30 * i, 60, 60);  // each overlaps the one before
        w->SetColor(colours[i]);
        w->SetParent(panel);
    }
    // Joined last, so the three children already have their parent when the panel is attached to
    // the form.
    panel->SetParent(&form);
    HDC screen = GetDC(nullptr);
    // Reads from the screen, so the result is what is displayed whichever window painted it. The
    // mask turns a failed read into white, which matches none of the expected colours.
    auto pixel = [&](int x, int y) {
        POINT p{x, y};
        ClientToScreen(form.Handle(), &p);
        return GetPixel(screen, p.x, p.y) & 0xFFFFFF;
    };
    // Until every child has painted (a child not yet painted shows what lay
    // there before, which can pass for the wrong stacking): wrong stacking
    // never settles, so it still fails after the wait.
    auto settled = [&] {
        return pixel(20, 20) == COLORREF(clBlue) && pixel(50, 50) == COLORREF(clLime) &&
               pixel(80, 80) == COLORREF(clYellow) && pixel(110, 110) == COLORREF(clYellow);
    };
    // Waits up to three seconds in steps of 10 ms. The unsigned subtraction stays right even if
    // the tick count wraps. The checks after the loop repeat the pixels one by one, so a failure
    // names the wrong one.
    for (DWORD start = GetTickCount(); !settled() && GetTickCount() - start < 3000;) {
        Application->ProcessMessages();
        UpdateWindow(form.Handle());
        Sleep(10);
    }
    EXPECT_EQ(pixel(20, 20), COLORREF(clBlue));
    EXPECT_EQ(pixel(50, 50), COLORREF(clLime));    // blue and lime overlap
    EXPECT_EQ(pixel(80, 80), COLORREF(clYellow));  // all three overlap
    EXPECT_EQ(pixel(110, 110), COLORREF(clYellow));
    ReleaseDC(nullptr, screen);
}

}  // namespace
