// The result pane's commands through the main window under Wine: the real
// form from its description, the real save and print dialogs, the stand-in
// call service loaded in place of the system's, and a private print server.
#include "Unit1.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestInput.h"
#include "directory/Directory.h"
#include "PaneFiles.h"
#include "vcl/FontSubst.h"
#include "vcl/Memo.h"
#include "Dialing.h"
#include "vcl/Tapi.h"
#include "vcl/Win1251.h"
#include "vcl/testdata/actions/Spooler.h"
#include "vcl/testdata/actions/TestCases.h"
#include "vcl/testdata/actions/TestProcess.h"

namespace {

std::string cp(const wchar_t* text) { return WideToWin1251(text); }

const std::string kTitle = cp(L"Кварнис");

// The call returns the length without the terminating zero, which is what the string needs. The
// order in which the two arguments are evaluated does not matter, as the buffer is read after
// both. A failed call gives 0 and so an empty string.
std::wstring CurrentDir() {
    wchar_t buffer[MAX_PATH];
    return std::wstring(buffer, GetCurrentDirectoryW(MAX_PATH, buffer));
}

// The folder the test started in: its fixtures, tel.txt and two of the three
// reference texts (FIDO.txt is missing on purpose).
const std::wstring kStart = CurrentDir();

// The fixture directory's entries; the second is wider than the pane.
const std::string kHit1 = cp(L"45-10-01 К ПЕТРОВ П.П.");
const std::string kHit2 = cp(
    L"45-20-02 О ОБЛАСТНОЕ ГОСУДАРСТВЕННОЕ УЧРЕЖДЕНИЕ ЗДРАВООХРАНЕНИЯ ГОРОДСКАЯ КЛИНИЧЕСКАЯ БОЛЬНИЦА НОМЕР ДВА "
    L"ПРИЕМНОЕ ОТДЕЛЕНИЕ");
const std::string kHit3 = cp(L"45-30-03 К СИДОРОВ С.С.");

using testinput::Pump;

// One call of the message box hook, kept so that a test can check the wording, the title and the
// flags after the click.
struct TBox {
    std::string text, caption;
    UINT flags;
};

using testcase::FindDialog;

class PaneCommands : public testing::Test {
protected:
    void SetUp() override {
        InstallSymbolFontStandIn();
        Application->SetTitle(kTitle);
        // Answers OK at once, so an error box does not hold up the test. The lambda refers to this
        // fixture and must therefore be taken out before the fixture goes.
        Application->MessageBoxHook = [this](const std::string& text, const std::string& caption, UINT flags) {
            boxes.push_back({text, caption, flags});
            return IDOK;
        };
        TForm1::Seams.LoadLayout = [](LPCSTR, UINT) { return HKL(nullptr); };
        Screen->SetSizeForTest(1024, 768);
        // The directory is read relative to the start folder, so that folder is made current
        // before the form is built, whatever a test before this one left behind.
        SetCurrentDirectoryW(kStart.c_str());
        ResetDirectory();
        form = new TForm1(Application);
        form->DoCreate();
        form->ShowForm();
        SetForegroundWindow(form->Handle());
        Pump(20);
        // A box during the start would be counted among those of the command under test, so the
        // tests begin with none.
        ASSERT_TRUE(boxes.empty()) << boxes.front().text;
    }

    void TearDown() override {
        // The form goes while the hook is still in place, so a box raised while it closes would be
        // recorded and not wait on the screen.
        delete form;
        form = nullptr;
        Pump();
        Application->MessageBoxHook = nullptr;
        TForm1::Seams = TForm1::TSeams{};
        SetCurrentDirectoryW(kStart.c_str());
    }

    // A click on a command button, as the mouse gives it; an error of its
    // handler reaches the error box.
    void Click(TControl* c) { testinput::Click(form, c); }

    // The same, while `drive` handles the dialog the click opens (from
    // another thread, as a person at the keyboard would).
    void ClickWithDialog(TControl* c, const std::function<void(HWND)>& drive, bool* seen = nullptr) {
        // Click does not return while the dialog is open, because its modal loop runs inside the
        // button's handler; so the dialog has to be handled from a second thread. The short sleep
        // gives the dialog time to finish setting itself up before `drive` reads or fills it.
        testcase::TDialogDriver driver(GetCurrentThreadId(), [&](HWND dlg) {
            Sleep(100);
            drive(dlg);
        });
        Click(c);
        // What `drive` stored through its references, and whether a dialog was seen, is read after
        // the driver has finished.
        driver.Finish();
        if (seen) *seen = driver.Seen();
        Pump();
    }

    // The folder the Save dialog opens in, as it shows it; the dialog is
    // then cancelled. Sets `seen` to whether a dialog opened.
    std::wstring FolderTheSaveDialogOpensIn(bool& seen) {
        std::wstring shown;
        ClickWithDialog(
            form->DravoltGradientButton1,
            [&](HWND dlg) {
                shown = testcase::ShownFolder(dlg);
                PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
            },
            &seen);
        return shown;
    }

    // The other three fields are emptied so that the hits depend on the phone number alone, also
    // when a test searches a second time.
    void Search(const std::string& phone) {
        form->Edit1->SetText(phone);
        form->Edit2->SetText("");
        form->Edit3->SetText("");
        form->Edit4->SetText("");
        form->BitBtn1Click(nullptr);
    }

    std::vector<std::string> PaneLines() const { return testinput::PaneLines(form->Memo1); }

    TForm1* form = nullptr;
    std::vector<TBox> boxes;
};

// ----------------------------------------------------------- reference texts

TEST_F(PaneCommands, ReferenceTextReplacesThePaneAndTheSameButtonAgainLeavesItAlone) {
    Search("45");
    // A copy, not a reference, so that it can be compared with the entry after the reference texts
    // have been shown.
    const THistoryRec newest = form->History[10];
    ASSERT_EQ(form->Memo1->Lines->Count(), 4);  // three hits, one of them on two display lines

    Click(form->HelpBtn);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(form->Memo1->Text(), cp(L"Справка\r\nвторая строка\r\n\r\nтретья\r\n"));  // LF-only in the file
    // The caret is at the start of the new text, so reading begins at the top; after a search it
    // stands behind the last hit instead.
    EXPECT_EQ(form->Memo1->SelStart(), 0);

    // A selection as a marker: from 3 to 9 it has start 3 and length 6. Putting the text into the
    // pane a second time would lose it, so its survival shows that the second click changed
    // nothing.
    form->Memo1->SetSel(3, 9);
    Click(form->HelpBtn);
    EXPECT_EQ(form->Memo1->SelStart(), 3);
    EXPECT_EQ(form->Memo1->SelLength(), 6);

    Click(form->CityCodeBtn);
    EXPECT_EQ(form->Memo1->Text(), "CODES\r\n8-095 MOSCOW\r\n");
    // The query fields and the history are not touched.
    EXPECT_EQ(form->Edit1->Text(), "45");
    // Reference texts are no queries: a history entry for one would send Back and Next to
    // something that was never searched for.
    EXPECT_EQ(form->History[10], newest);
    EXPECT_EQ(form->HistoryPos, 10);
}

// The pane's pixels as the screen shows them.
std::vector<COLORREF> PanePixels(HWND pane) {
    // The client rectangle starts at 0, 0, so its right and bottom are the width and height. The
    // pixels are listed row by row, which makes two lists of the same pane comparable one by one.
    RECT r;
    GetClientRect(pane, &r);
    HDC dc = GetDC(pane);
    std::vector<COLORREF> out;
    for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x) out.push_back(GetPixel(dc, x, y));
    ReleaseDC(pane, dc);
    return out;
}

// The position is zeroed beforehand, so a pane without a scroll bar reads as 0. The test below
// compares it with TopLine, as both count in lines.
int ScrollPosition(HWND pane) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_POS;
    GetScrollInfo(pane, SB_VERT, &si);
    return si.nPos;
}

TEST_F(PaneCommands, TheSameReferenceButtonAgainKeepsWhereThePaneIsScrolled) {
    // A pane two lines high, so that the four lines of the help text scroll.
    form->Memo1->SetBounds(64, 40, 548, 2 * form->Memo1->LineHeight());
    Click(form->HelpBtn);
    ASSERT_TRUE(boxes.empty()) << boxes.front().text;
    HWND pane = form->Memo1->Handle();
    // Scrolled down with the bar, the caret left at the start.
    SendMessageW(pane, WM_VSCROLL, SB_BOTTOM, 0);
    Pump();
    // Repaints at once what the scrolling left to be painted, so that the pixels taken next belong
    // to the new position and not to the old one.
    UpdateWindow(pane);
    const int scrolled = ScrollPosition(pane);
    ASSERT_GT(scrolled, 0) << "the help text does not scroll in the pane";
    // Scrolling with the bar leaves the caret at 0, so the position and the caret disagree here. A
    // second click that merely restored the caret would scroll the pane back to the top and be
    // noticed.
    ASSERT_EQ(form->Memo1->SelStart(), 0);
    const std::vector<COLORREF> shown = PanePixels(pane);
    Click(form->HelpBtn);
    UpdateWindow(pane);
    EXPECT_EQ(ScrollPosition(pane), scrolled);
    EXPECT_EQ(form->Memo1->TopLine(), scrolled);
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would try to print both lists of pixels when
    // they differ.
    EXPECT_TRUE(PanePixels(pane) == shown) << "the pane shows something else";
    EXPECT_EQ(form->Memo1->SelStart(), 0);
    EXPECT_TRUE(boxes.empty());
}

// The fixture folder has no FIDO.txt, so the handler's error reaches the application's error box.
// The text is taken beforehand to show that the pane is not emptied before the file has been
// opened.
TEST_F(PaneCommands, AMissingReferenceTextIsReportedAndThePaneKeepsItsText) {
    Search("45");
    const std::string before = form->Memo1->Text();
    Click(form->FIDOZonebtn);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Cannot open file FIDO.txt.");
    EXPECT_EQ(boxes[0].caption, kTitle);
    EXPECT_EQ(form->Memo1->Text(), before);
}

// A file dialog, for one, can change the process's current directory. The test moves it to the
// temporary folder, where a relative name would not find the text; TearDown moves it back.
TEST_F(PaneCommands, ReferenceTextsComeFromTheStartFolderWhereverTheCurrentDirectoryWent) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    ASSERT_TRUE(SetCurrentDirectoryW(temp));
    Click(form->CityCodeBtn);
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    EXPECT_EQ(form->Memo1->Text(), "CODES\r\n8-095 MOSCOW\r\n");
}

// -------------------------------------------------------------------- saving

TEST_F(PaneCommands, SavingWritesThePaneTextAndOffersTheNameAgain) {
    Search("45");
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // A folder with a name of its own, so that no hits.txt from elsewhere can be taken for the one
    // saved here.
    const std::wstring folder = std::wstring(temp) + Win1251ToWide(testproc::UniqueName("kv-save"));
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring file = folder + L"\\hits.txt";

    bool seen = false;
    // The name is typed without an extension, yet the file expected is hits.txt: the dialog adds
    // the extension.
    ClickWithDialog(
        form->DravoltGradientButton1,
        [&](HWND dlg) { testcase::SaveAs(dlg, folder + L"\\hits"); },
        &seen);
    ASSERT_TRUE(seen) << "no save dialog";
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    // Three lines although the pane shows four: the break inside the second hit belongs to the
    // display and is not written to the file.
    EXPECT_EQ(testproc::ReadFile(file), kHit1 + "\r\n" + kHit2 + "\r\n" + kHit3 + "\r\n");
    // Browsing to another folder in the dialog must not leave the program there, as files are also
    // looked up by relative names.
    EXPECT_EQ(CurrentDir(), kStart);

    // Again, over the same file without a question; the dialog offers the
    // name chosen last. An empty pane gives an empty file.
    form->Memo1->Lines->Clear();
    std::wstring offered;
    ClickWithDialog(form->DravoltGradientButton1, [&](HWND dlg) {
        offered = testcase::OfferedName(dlg);
        // OK without typing anything, so the name that is saved to is the one the dialog offered.
        PostMessageW(dlg, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(offered, L"hits.txt");
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    EXPECT_EQ(testproc::ReadFile(file), "");
    // The attributes show that the file is there with nothing in it, and was not removed.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    EXPECT_TRUE(GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data));

    // Cancel writes nothing.
    Search("45");
    // The pane holds the three hits again, so a file that is still empty proves that Cancel
    // stopped the handler before it wrote.
    ClickWithDialog(form->DravoltGradientButton1, [](HWND dlg) { PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0); });
    EXPECT_EQ(testproc::ReadFile(file), "");
    EXPECT_TRUE(boxes.empty());

    // The file goes first, since RemoveDirectoryW removes empty folders only.
    DeleteFileW(file.c_str());
    RemoveDirectoryW(folder.c_str());
}

// The first Save of a run opens where a file can be saved: in the user's
// Documents when the folder the program started in refuses new files (a
// machine-wide install's folder), else where the platform chooses (under
// Wine the current folder). The refusing folder is a read-only file system
// (root may write any other), in which a second run of this test starts.
const char kLockedStart[] = "KV_LOCKED_START";

TEST_F(PaneCommands, TheFirstSaveOpensInTheUsersDocumentsWhereTheStartFolderRefusesNewFiles) {
    if (!testproc::Env(kLockedStart).empty()) GTEST_SKIP() << "the second run's own case is the next one";
    bool seen = false;
    const std::wstring shown = FolderTheSaveDialogOpensIn(seen);
    ASSERT_TRUE(seen) << "no save dialog";
    EXPECT_EQ(_wcsicmp(shown.c_str(), kStart.c_str()), 0) << WideToWin1251(shown);

    const std::string mount = "/tmp/" + testproc::UniqueName("kv-locked-start");
    std::string fixtures;
    for (wchar_t c : kStart) fixtures += c == L'\\' ? '/' : static_cast<char>(c);
    fixtures = fixtures.substr(2);  // Z:/... as a Unix path
    if (testproc::RunUnix("mkdir " + mount + " && mount -t tmpfs -o size=1m tmpfs " + mount + " && cp " + fixtures +
                          "/*.txt " + mount + " && mount -o remount,ro " + mount) != 0) {
        testproc::RunUnix("umount " + mount + "; rmdir " + mount);
        GTEST_SKIP() << "cannot mount a read-only file system here";
    }
    const int status = testproc::RunSelf("PaneCommands.StartedInAFolderThatRefusesNewFiles", {{kLockedStart, "1"}},
                                         "cd " + mount + " &&");
    testproc::RunUnix("umount " + mount + "; rmdir " + mount);
    EXPECT_EQ(status, 0) << "the run started in the read-only folder failed";
}

TEST_F(PaneCommands, StartedInAFolderThatRefusesNewFiles) {
    if (testproc::Env(kLockedStart).empty()) GTEST_SKIP() << "run by the case before";
    ASSERT_FALSE(FolderTakesNewFiles(kStart));
    const std::wstring documents = DocumentsFolder();
    ASSERT_FALSE(documents.empty());
    // Each time until a file is saved (a cancelled dialog saves none).
    for (int attempt = 1; attempt <= 2; ++attempt) {
        bool seen = false;
        const std::wstring shown = FolderTheSaveDialogOpensIn(seen);
        ASSERT_TRUE(seen) << "no save dialog";
        EXPECT_EQ(_wcsicmp(shown.c_str(), documents.c_str()), 0) << attempt << ": " << WideToWin1251(shown);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PaneCommands, TheSaveDialogOffersTheSingleFilterOfItsComponent) {
    std::wstring title;
    std::vector<std::wstring> types;
    bool seen = false;
    ClickWithDialog(
        form->DravoltGradientButton1,
        [&](HWND dlg) {
            wchar_t text[256] = {};
            GetWindowTextW(dlg, text, 256);
            title = text;
            // The file-type list (cmb1) as the user opens it.
            HWND list = GetDlgItem(dlg, 0x0470);
            const int n = list ? static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0)) : 0;
            for (int i = 0; i < n; ++i) {
                // The length can come back as -1 for an error; such an item is then kept as an
                // empty string, which fails the comparison instead of sizing the buffer with a
                // negative number.
                const int length = static_cast<int>(SendMessageW(list, CB_GETLBTEXTLEN, i, 0));
                std::wstring item(length > 0 ? length : 0, L'\0');
                // The message writes the characters and a terminating zero; the zero falls on the
                // string's own terminator, so `length` characters are enough.
                if (length > 0) SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()));
                types.push_back(item);
            }
            // The dialog was opened just to be read. Without an answer its modal loop would go on
            // and the click would not return.
            PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
        },
        &seen);
    ASSERT_TRUE(seen) << "no save dialog";
    EXPECT_EQ(title, L"Сохранение результатов поиска в файл...");
    EXPECT_EQ(types, std::vector<std::wstring>{L"Текстовые документы"});
    EXPECT_TRUE(boxes.empty());
}

// Two outcomes are possible: the dialog may refuse the path itself, or pass it on so that the
// program's own write fails. The loop deals with both, and only the second one leaves a box to
// check.
TEST_F(PaneCommands, SavingIntoAFolderThatDoesNotExistIsReported) {
    Search("45");
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring file = std::wstring(temp) + L"kv-no-such-folder\\hits.txt";
    ClickWithDialog(form->DravoltGradientButton1, [&](HWND dlg) {
        testcase::SaveAs(dlg, file);
        // Wine's dialog may itself say the folder is not there; close that.
        for (int i = 0; i < 50; ++i) {
            Sleep(40);
            // Set to null on every pass, so that no dialog found means that the save dialog has
            // closed and the work here is done.
            HWND box = nullptr;
            EnumThreadWindows(GetWindowThreadProcessId(dlg, nullptr), FindDialog, reinterpret_cast<LPARAM>(&box));
            if (!box) return;
            // A dialog other than the save dialog is the refusal and is confirmed. If the save
            // dialog is still alone after twelve passes, at i = 11 and about half a second, it is
            // cancelled; 50 passes of 40 ms bound the wait at two seconds.
            if (box != dlg) PostMessageW(box, WM_COMMAND, IDOK, 0);
            else if (i > 10) PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
        }
    });
    // With the dialog cancelled the handler returned early and wrote nothing, so there is no
    // message of the program to compare.
    if (boxes.empty()) GTEST_SKIP() << "the save dialog itself refused the missing folder";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Cannot create file " + WideToWin1251(file) + ".");
}

// The folder's name has letters that Windows-1251 cannot hold. A path converted to it on the way
// would name another folder, so a file found under the wide name shows that the path stayed wide
// from the dialog to the write.
TEST_F(PaneCommands, SavingIntoAFolderNamedOutsideWindows1251WritesThePaneAndAFailureNamesItInFull) {
    Search("45");
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring parent = std::wstring(temp) + Win1251ToWide(testproc::UniqueName("kv-save"));
    const std::wstring folder = parent + L"\\R\u00e9sum\u00e9_\u65e5\u672c";  // Résumé_日本
    ASSERT_TRUE(CreateDirectoryW(parent.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring file = folder + L"\\x.txt";
    ClickWithDialog(form->DravoltGradientButton1, [&](HWND dlg) { testcase::SaveAs(dlg, file); });
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    EXPECT_EQ(testproc::ReadFile(file), form->Memo1->Text());
    EXPECT_EQ(testproc::ReadFile(file), kHit1 + "\r\n" + kHit2 + "\r\n" + kHit3 + "\r\n");

    // The file made read-only: the real error box names it as it is.
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
    // With no hook the application shows its real box. The hook takes its text as a narrow string,
    // which could not show these letters; the window's text can.
    Application->MessageBoxHook = nullptr;
    testcase::TShownBox box;
    const DWORD self = GetCurrentThreadId();
    ClickWithDialog(form->DravoltGradientButton1, [&](HWND dlg) {
        PostMessageW(dlg, WM_COMMAND, IDOK, 0);  // the name offered is the one chosen last
        // This still runs on the driver's thread after the save dialog has been confirmed: the
        // write fails, the box opens on the thread `self`, and it is awaited for up to 60 seconds,
        // read and closed here. Without that the click would not return.
        box = testcase::ReadAndCloseMessageBox(self, 60000, dlg);
    });
    EXPECT_TRUE(box.seen) << "no error box";
    EXPECT_EQ(box.text, L"Cannot create file " + file + L".");
    // The same word as kTitle, as wide characters.
    EXPECT_EQ(box.caption, L"\u041a\u0432\u0430\u0440\u043d\u0438\u0441");
    // The refused write left the earlier contents whole.
    EXPECT_EQ(testproc::ReadFile(file), kHit1 + "\r\n" + kHit2 + "\r\n" + kHit3 + "\r\n");

    // A read-only file cannot be deleted, and the folder could not be removed with the file in it.
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(file.c_str());
    RemoveDirectoryW(folder.c_str());
    RemoveDirectoryW(parent.c_str());
}

// ------------------------------------------------------------------- dialing

// Cases run with the stand-in tapi32.dll in place of the system's (see
// RunsWithTheStandIn below): each records the requests it received.
class Dialing : public PaneCommands {
protected:
    void SetUp() override {
        PaneCommands::SetUp();
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        log_ = std::wstring(temp) + Win1251ToWide(testproc::UniqueName("kv-tapi")) + L".log";
        SetEnvironmentVariableW(L"KV_TAPI_LOG", log_.c_str());
        SetEnvironmentVariableW(L"KV_TAPI_RESULT", nullptr);
    }
    void TearDown() override {
        DeleteFileW(log_.c_str());
        PaneCommands::TearDown();
    }
    // The destinations requested so far, in order.
    std::vector<std::string> Requests() const { return testinput::CallRequests(testproc::ReadFile(log_)); }

private:
    std::wstring log_;
};

// One case that moves the caret about and clicks after each move; the log must then hold the same
// numbers in the same order. Like the cases below it is a plain class and not a TEST_F, because
// kRegistered decides by the environment whether it exists in this run.
class DialsTheLineUnderTheCaret : public Dialing {
    void TestBody() override {
        Search("45");
        ASSERT_EQ(PaneLines().size(), 4u);
        std::vector<std::string> expected;
        auto dial = [&](const std::string& number) {
            Click(form->CallBtn);
            expected.push_back(number);
        };
        dial("");  // right after a search the caret is behind the last hit
        const TMemoModel& pane = form->Memo1->Model();
        const int inSecond = static_cast<int>(pane.LineStart(2)) + 5;
        form->Memo1->SetSel(inSecond, inSecond);
        dial(PaneLines()[2].substr(0, 8));  // the continuation, not the number
        const int hit3 = static_cast<int>(pane.LineStart(3));
        form->Memo1->SetSel(hit3 + 2, 3);  // made backwards, from hit 3 up into hit 1
        dial(kHit1.substr(0, 8));
        // The caret after the first character of the line: the column does not matter, the first
        // eight characters of the line are taken.
        form->Memo1->SetSel(hit3 + 1, hit3 + 1);
        dial(kHit3.substr(0, 8));
        Click(form->CityCodeBtn);
        dial("CODES");  // a reference text, shorter than eight: the caret is at its start
        EXPECT_EQ(Requests(), expected);
        EXPECT_TRUE(boxes.empty());
    }
};

class ARefusalIsToldOnce : public Dialing {
    void TestBody() override {
        Search("45");
        form->Memo1->SetSel(0, 0);
        SetEnvironmentVariableW(L"KV_TAPI_RESULT", L"-2");
        const std::string before = form->Memo1->Text();
        Click(form->CallBtn);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, cp(L"Не могу связаться с абонентом!"));
        EXPECT_EQ(boxes[0].caption, kTitle);
        // Type and icon bits together equal to MB_OK mean a single OK button and no icon.
        EXPECT_EQ(boxes[0].flags & (MB_ICONMASK | MB_TYPEMASK), static_cast<UINT>(MB_OK));
        // The request was made once before it was refused: the program does not try again by
        // itself.
        EXPECT_EQ(Requests(), std::vector<std::string>{kHit1.substr(0, 8)});
        EXPECT_EQ(form->Memo1->Text(), before);
    }
};

// What a message box on the screen shows, read from its windows.
struct TShownBox {
    // Filled from the windows of the box itself, to check what the hook's arguments cannot tell:
    // the place on the screen, the buttons and whether there is an icon.
    std::wstring caption;
    std::vector<std::wstring> texts;    // its visible static texts
    std::vector<std::wstring> buttons;  // its visible buttons
    bool icon = false;
    RECT rect{};
};

// Called once for each child window; TRUE keeps the enumeration going. Hidden children are passed
// over, as the user does not see them.
BOOL CALLBACK ReadBoxChild(HWND child, LPARAM p) {
    auto* box = reinterpret_cast<TShownBox*>(p);
    if (!IsWindowVisible(child)) return TRUE;
    wchar_t cls[32] = {}, text[512] = {};
    GetClassNameW(child, cls, 32);
    GetWindowTextW(child, text, 512);
    if (_wcsicmp(cls, L"Button") == 0) {
        box->buttons.push_back(text);
    } else if (_wcsicmp(cls, L"Static") == 0) {
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        // A static of the icon type counts only if it really holds an icon, and an icon found
        // earlier is not forgotten. Other statics count as texts if they are not empty.
        if ((style & SS_TYPEMASK) == SS_ICON) box->icon = box->icon || SendMessageW(child, STM_GETICON, 0, 0) != 0;
        else if (text[0]) box->texts.push_back(text);
    }
    return TRUE;
}

// Runs on the driver's thread while the box is open. Reading its texts sends messages to the
// form's thread, which the modal loop of the box answers.
TShownBox ReadBox(HWND dlg) {
    TShownBox box;
    wchar_t text[256] = {};
    GetWindowTextW(dlg, text, 256);
    box.caption = text;
    GetWindowRect(dlg, &box.rect);
    EnumChildWindows(dlg, ReadBoxChild, reinterpret_cast<LPARAM>(&box));
    return box;
}

class TheRefusalBoxOnTheScreen : public Dialing {
    void TestBody() override {
        Search("45");
        form->Memo1->SetSel(0, 0);
        SetEnvironmentVariableW(L"KV_TAPI_RESULT", L"-2");
        // The hook would keep the box off the screen. PaneCommands::SetUp installs it again for
        // the next case.
        Application->MessageBoxHook = nullptr;  // the real box
        const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
        // Where the window was placed, then dragged into two corners.
        const POINT places[] = {{form->Left(), form->Top()}, {0, 0}, {sw - 652, sh - 413}};
        // One refusal for each place of the window. Were the box centred on the window, the two
        // corners would move it away from the middle of the screen.
        for (const POINT& at : places) {
            SCOPED_TRACE("window at " + std::to_string(at.x) + "," + std::to_string(at.y));
            // SWP_NOSIZE makes the two zeros after the position meaningless: the window moves and
            // keeps its size.
            SetWindowPos(form->Handle(), nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            Pump();
            TShownBox box;
            bool seen = false;
            ClickWithDialog(
                form->CallBtn,
                [&](HWND dlg) {
                    // Read first, then closed: once OK is handled the windows of the box are gone.
                    box = ReadBox(dlg);
                    PostMessageW(dlg, WM_COMMAND, IDOK, 0);
                },
                &seen);
            ASSERT_TRUE(seen) << "no message box on the screen";
            EXPECT_EQ(box.caption, L"Кварнис");
            EXPECT_EQ(box.texts, std::vector<std::wstring>{L"Не могу связаться с абонентом!"});
            EXPECT_FALSE(box.icon);
            EXPECT_EQ(box.buttons.size(), 1u);
            // The middle of the screen, wherever the window stands.
            EXPECT_NEAR((box.rect.left + box.rect.right) / 2, sw / 2, 1);
            // The tolerance of 1 covers the halving of whole numbers: a box from 300 to 467 has
            // its middle at 383, while half of 768 is 384.
            EXPECT_NEAR((box.rect.top + box.rect.bottom) / 2, sh / 2, 1);
            // The box disables the main window while it is open; left disabled, the form would
            // take no further clicks.
            EXPECT_TRUE(IsWindowEnabled(form->Handle())) << "the window is given back after the box";
        }
        EXPECT_EQ(Requests().size(), 3u);
    }
};

class RunsWithTheStandIn : public testing::Test {
    void TestBody() override {
        ASSERT_TRUE(testcase::StandInTapiBesideTheTest()) << testcase::kNoStandInTapi;
        EXPECT_EQ(testcase::RunWithStandInTapi("WindowDialing.*"), 0)
            << "dialing through the window failed (its output is above)";
    }
};

// ------------------------------------------------------------------ printing

// Cases run in a session whose printing goes to a private print server with
// one printer (see PrintsThroughAPrivateServer below).
class Printing : public PaneCommands {
protected:
    static std::string Dir() { return testproc::Env("KV_CUPS_DIR"); }
    static std::string Utf8(const std::string& win1251) { return testcase::Utf8(win1251); }
    // Clicks the print button and, in the print dialog, asks for `copies`
    // (0: cancels it).
    void PrintCopies(int copies, bool* seen = nullptr) {
        ClickWithDialog(
            form->DravoltGradientButton2,
            [copies](HWND dlg) {
                if (copies == 0) {
                    PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
                    return;
                }
                // The number is entered before OK is posted, so the dialog reads it when it
                // closes.
                SetDlgItemTextW(dlg, 0x482 /* copies */, std::to_wstring(copies).c_str());
                PostMessageW(dlg, WM_COMMAND, IDOK, 0);
            },
            seen);
    }
};

class ThreeCopiesOfTenLinesAreThreeJobs : public Printing {
    void TestBody() override {
        std::string text;
        std::vector<std::string> expected;
        for (int i = 0; i < 10; ++i) {
            const std::string line = cp(L"Строка ") + std::to_string(i);
            text += line + "\r\n";
            expected.push_back(Utf8(line));
        }
        form->Memo1->Lines->SetText(text);
        // Job numbers grow, so the jobs above this one are those of the click that follows and not
        // those of earlier cases.
        const int before = spooler::LastJobId(Dir());
        bool seen = false;
        PrintCopies(3, &seen);
        ASSERT_TRUE(seen) << "no print dialog";
        EXPECT_TRUE(boxes.empty()) << boxes.front().text;
        const auto jobs = spooler::NewJobs(Dir(), before, 3);
        ASSERT_EQ(jobs.size(), 3u);
        for (const auto& job : jobs) {
            EXPECT_EQ(job.State, 9);
            // The copies are made by the program, which prints the pane once for each. If the
            // number were also handed to the spooler, three copies would come out as nine.
            EXPECT_EQ(job.Copies, 1);
            EXPECT_EQ(job.Lines(), expected);
        }
    }
};

class AWrappedEntryPrintsAsItsDisplayLines : public Printing {
    void TestBody() override {
        Search("45");
        std::vector<std::string> expected;
        // Taken by value because it is trimmed. A display line broken at a blank can end in that
        // blank, which is not compared.
        for (std::string line : PaneLines()) {
            while (!line.empty() && line.back() == ' ') line.pop_back();
            expected.push_back(Utf8(line));
        }
        // Guards the case itself: with only three lines no entry would have been wrapped and the
        // comparison below would prove little.
        ASSERT_EQ(expected.size(), 4u);
        const int before = spooler::LastJobId(Dir());
        PrintCopies(1);
        const auto jobs = spooler::NewJobs(Dir(), before, 1);
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0].Lines(), expected);
    }
};

class AnEmptyPaneAndACancel : public Printing {
    void TestBody() override {
        form->Memo1->Lines->Clear();
        const int before = spooler::LastJobId(Dir());
        PrintCopies(2);
        const auto jobs = spooler::NewJobs(Dir(), before, 2);
        // An empty pane is still printed: two copies give two jobs, each without a line of text.
        ASSERT_EQ(jobs.size(), 2u);
        for (const auto& job : jobs) EXPECT_TRUE(job.Lines().empty()) << job.Text;

        const int after = spooler::LastJobId(Dir());
        PrintCopies(0);
        // A job started in spite of the cancel might be listed a little later, so the number is
        // compared after half a second.
        Sleep(500);
        EXPECT_EQ(spooler::LastJobId(Dir()), after);
        EXPECT_TRUE(boxes.empty());
    }
};

class AStoppedSpoolerGivesTheErrorBox : public Printing {
    void TestBody() override {
        Search("45");
        ASSERT_EQ(testproc::RunUnix(testproc::SourceRoot() + "/tests/cups/cups-stop " + Dir()), 0);
        PrintCopies(2);
        // Started again before the first assertion, since a failed one leaves the case and the
        // cases after it need the server.
        EXPECT_EQ(testproc::RunUnix(testproc::SourceRoot() + "/tests/cups/cups-start " + Dir() + " > /dev/null"), 0);
        // The platform still lists the printer, so the job is refused at
        // its start or its end, by whichever of them notices first.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text == "Printer selected is not valid." || boxes[0].text == "Printing failed.")
            << boxes[0].text;
        EXPECT_EQ(boxes[0].caption, kTitle);
        EXPECT_EQ(boxes[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    }
};

// Runs in a session of its own without a printer. The error comes before any dialog opens, so the
// driver sees none and the handler does not get as far as printing.
class NoPrinterDefinedGivesTheErrorBox : public Printing {
    void TestBody() override {
        Search("45");
        bool seen = false;
        PrintCopies(1, &seen);
        EXPECT_FALSE(seen) << "a print dialog without a printer";
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "There is no default printer currently selected.");
    }
};

// The visible half of the printing tests. The first pattern names the cases that need the printer,
// the second the one that needs its absence; a description comes back if something failed, an
// empty string if not.
class PrintsThroughAPrivateServer : public testing::Test {
    void TestBody() override {
        const std::string failed = spooler::RunWithPrintServer("WindowPrinting.*", "WindowNoPrinter.*");
        EXPECT_TRUE(failed.empty()) << failed;
    }
};

using testcase::Register;

const bool kRegistered = [] {
    if (!testproc::Env("KV_CUPS_DIR").empty()) {
        Register<ThreeCopiesOfTenLinesAreThreeJobs>("WindowPrinting", "ThreeCopiesOfTenLinesAreThreeJobs");
        Register<AWrappedEntryPrintsAsItsDisplayLines>("WindowPrinting", "AWrappedEntryPrintsAsItsDisplayLines");
        Register<AnEmptyPaneAndACancel>("WindowPrinting", "AnEmptyPaneAndACancel");
        Register<AStoppedSpoolerGivesTheErrorBox>("WindowPrinting", "AStoppedSpoolerGivesTheErrorBox");
        Register<NoPrinterDefinedGivesTheErrorBox>("WindowNoPrinter", "NoPrinterDefinedGivesTheErrorBox");
    } else if (testproc::Env("KV_TAPI_CHILD").empty()) {
        Register<RunsWithTheStandIn>("WindowDialingRun", "WithTheStandInLibrary");
        Register<PrintsThroughAPrivateServer>("WindowPrintingRun", "ThroughAPrivateServer");
    } else {
        Register<DialsTheLineUnderTheCaret>("WindowDialing", "DialsTheLineUnderTheCaret");
        Register<ARefusalIsToldOnce>("WindowDialing", "ARefusalIsToldOnce");
        Register<TheRefusalBoxOnTheScreen>("WindowDialing", "TheRefusalBoxOnTheScreen");
    }
    return true;
}();

}  // namespace
