// Call under Wine's own call service, which cannot place calls: a click on a
// hit and then on Call shows the refusal box, the real one, on screen.
#include "Unit1.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "TestInput.h"
#include "vcl/FontSubst.h"
#include "vcl/Memo.h"
#include "vcl/Win1251.h"
#include "vcl/testdata/actions/TestCases.h"

namespace {

using testinput::Pump;

TEST(CallOnWinesOwnService, AClickedHitThenCallShowsTheRefusalBox) {
    InstallSymbolFontStandIn();
    Application->SetTitle(WideToWin1251(L"Кварнис"));
    TForm1::Seams.LoadLayout = [](LPCSTR, UINT) { return HKL(nullptr); };
    auto* form = new TForm1(Application);
    form->DoCreate();
    form->ShowForm();
    SetForegroundWindow(form->Handle());
    Pump(20);

    form->Edit1->SetText("45");
    form->BitBtn1Click(nullptr);
    ASSERT_GE(form->Memo1->Lines->Count(), 1);
    // A click on the first hit puts the caret there.
    HWND pane = form->Memo1->Handle();
    SendMessageW(pane, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 4));
    SendMessageW(pane, WM_LBUTTONUP, 0, MAKELPARAM(20, 4));
    Pump();
    ASSERT_LT(form->Memo1->SelStart(), static_cast<int>(form->Memo1->Lines->Strings(0).size()));

    testcase::TShownBox box;
    const DWORD self = GetCurrentThreadId();
    std::thread reader([&] { box = testcase::ReadAndCloseMessageBox(self); });
    testinput::Click(form, form->CallBtn);
    reader.join();
    Pump();

    ASSERT_TRUE(box.seen) << "no message box after Call";
    EXPECT_TRUE(box.visible);
    EXPECT_EQ(box.text, L"Не могу связаться с абонентом!");
    EXPECT_EQ(box.caption, L"Кварнис");
    EXPECT_TRUE(box.okOnly) << "the box has other buttons than OK";
    EXPECT_TRUE(box.centred) << "the box is not in the middle of the screen";
    delete form;
    Pump();
    TForm1::Seams = TForm1::TSeams{};
}

}  // namespace
