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

struct TShownBox {
    bool seen = false, visible = false, centred = false, okOnly = false;
    std::wstring text, caption;
};

// Reads the message box that `thread` shows and presses its OK button.
TShownBox ReadAndCloseBox(DWORD thread) {
    TShownBox box;
    HWND dlg = testcase::WaitForDialog(thread, 10000);
    if (!dlg) return box;
    box.seen = true;
    Sleep(200);
    box.visible = IsWindowVisible(dlg) != 0;
    wchar_t buffer[256] = {};
    GetDlgItemTextW(dlg, 0xFFFF, buffer, 256);  // the box's text
    box.text = buffer;
    GetWindowTextW(dlg, buffer, 256);
    box.caption = buffer;
    box.okOnly = GetDlgItem(dlg, IDOK) && !GetDlgItem(dlg, IDCANCEL) && !GetDlgItem(dlg, IDYES);
    RECT r;
    GetWindowRect(dlg, &r);
    const int dx = (r.left + r.right) / 2 - GetSystemMetrics(SM_CXSCREEN) / 2;
    const int dy = (r.top + r.bottom) / 2 - GetSystemMetrics(SM_CYSCREEN) / 2;
    box.centred = dx * dx + dy * dy <= 2 * 40 * 40;
    PostMessageW(dlg, WM_COMMAND, IDOK, 0);
    return box;
}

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

    TShownBox box;
    const DWORD self = GetCurrentThreadId();
    std::thread reader([&] { box = ReadAndCloseBox(self); });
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
