// Printing the pane: the copies as jobs on a recording, and on the printer
// of a private print server.
#include "PanePrinting.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "vcl/testdata/PrintRecording.h"

namespace {

// ------------------------------------------------------------ copies

std::vector<std::string> Lines(int n) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.push_back("line " + std::to_string(i));
    return v;
}

// Flattens a job to its text by joining the pages in order. Empty lines at the end are dropped, so
// a job with no text gives an empty vector, and blank lines that were really printed last do not
// show up in a comparison.
std::vector<std::string> JobLines(const TRecordingDevice::TJob& job) {
    std::vector<std::string> out;
    for (const auto& page : Render(job.Surface))
        for (const auto& line : page) out.push_back(line);
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

TEST(PrintCopies, EachCopyIsAJobOfItsOwnWithEveryLineInOrder) {
    TPrintMetrics m = SmallPage();
    m.PageHeight = 1000;
    TRecordingDevice device(m);
    const auto lines = Lines(10);
    // The at() call throws for an index outside 0 to 9, so asking for a line too many would fail
    // the case instead of reading past the vector.
    PrintCopies(device, 3, [&] { return 10; }, [&](int i) { return lines.at(static_cast<size_t>(i)); });
    ASSERT_EQ(device.Jobs.size(), 3u);
    for (const auto& job : device.Jobs) {
        EXPECT_TRUE(job.Completed);
        EXPECT_FALSE(job.Aborted);
        EXPECT_EQ(JobLines(job), lines);
    }
}

TEST(PrintCopies, NoCopiesPrintNothing) {
    // Both values fail the loop test at once, so neither Open nor the count callback runs; `asked`
    // checks the second half of that.
    for (int copies : {0, -1}) {
        TRecordingDevice device(SmallPage());
        int asked = 0;
        PrintCopies(device, copies, [&] { ++asked; return 3; }, [](int) { return std::string("x"); });
        EXPECT_TRUE(device.Jobs.empty()) << copies;
        EXPECT_EQ(asked, 0) << copies;
    }
}

TEST(PrintCopies, AnEmptyPaneGivesOneEmptyJobPerCopy) {
    TRecordingDevice device(SmallPage());
    // The line callback throws if it is called at all, which proves that a count of 0 asks for no
    // line.
    PrintCopies(device, 2, [] { return 0; }, [](int) -> std::string { throw std::logic_error("no line"); });
    ASSERT_EQ(device.Jobs.size(), 2u);
    for (const auto& job : device.Jobs) {
        EXPECT_TRUE(job.Completed);
        // Opening and closing without a line still leaves one page, with nothing on it.
        ASSERT_EQ(job.Surface.Pages.size(), 1u);
        EXPECT_TRUE(job.Surface.Pages[0].empty());
    }
}

TEST(PrintCopies, TheLineCountIsTakenAfreshForEachCopy) {
    TPrintMetrics m = SmallPage();
    m.PageHeight = 1000;
    TRecordingDevice device(m);
    // The callback returns 1, 2 and 3 to the three copies. A count kept from the first copy would
    // leave the last job with "l0" alone instead of three lines.
    int count = 1;
    PrintCopies(device, 3, [&] { return count++; }, [](int i) { return "l" + std::to_string(i); });
    ASSERT_EQ(device.Jobs.size(), 3u);
    EXPECT_EQ(JobLines(device.Jobs[0]), (std::vector<std::string>{"l0"}));
    EXPECT_EQ(JobLines(device.Jobs[2]), (std::vector<std::string>{"l0", "l1", "l2"}));
}

TEST(PrintCopies, AnInterruptedJobIsAbortedAndTheRestIsNotPrinted) {
    TPrintMetrics m = SmallPage();
    m.PageHeight = 1000;
    TRecordingDevice device(m);
    // One copy has 10 lines, so 13 can be reached only if the device counts on across jobs; the
    // failure then falls inside the second copy.
    device.FailAtLine = 13;  // the fourth line of the second copy
    EXPECT_THROW(PrintCopies(device, 3, [] { return 10; }, [](int i) { return std::to_string(i); }), EPrinter);
    // Two jobs and not three: the error is thrown again out of the loop before the third Open.
    ASSERT_EQ(device.Jobs.size(), 2u);
    EXPECT_TRUE(device.Jobs[0].Completed);
    EXPECT_TRUE(device.Jobs[1].Aborted);
    EXPECT_FALSE(device.Jobs[1].Completed);
}

}  // namespace

// ------------------------------------------------- against a real spooler
#ifdef _WIN32
#include <winspool.h>

#include <atomic>
#include <thread>

#include "vcl/Dialogs.h"
#include "vcl/MemoModel.h"
#include "vcl/Win1251.h"
#include "vcl/testdata/actions/Spooler.h"
#include "vcl/testdata/actions/TestCases.h"
#include "vcl/testdata/actions/TestProcess.h"

namespace {

using spooler::TSpooledJob;
const wchar_t kPrinter[] = L"KvarnisTest";

using testcase::Utf8;


// Shared helpers for the cases that print through the platform to a real queue. A case reads the
// last job id first, prints, and then collects the jobs after that id, so jobs left by earlier
// cases are not counted. The server's directory comes from KV_CUPS_DIR, and these cases are
// registered only when that is set.
class SpoolerJobs : public testing::Test {
protected:
    static std::string Dir() { return testproc::Env("KV_CUPS_DIR"); }
    static int LastJobId() { return spooler::LastJobId(Dir()); }
    static std::vector<TSpooledJob> NewJobs(int afterId, size_t count) {
        return spooler::NewJobs(Dir(), afterId, count);
    }

    // Names the test queue and leaves DevMode as constructed; a case that needs printer settings
    // fills it in on its own copy.
    static TPrinterChoice Choice() {
        TPrinterChoice c;
        c.Device = kPrinter;
        return c;
    }

    // The callbacks hold `lines` by reference, which is enough because PrintPane calls them before
    // it returns.
    static void Print(const TPrinterChoice& choice, int copies, const std::vector<std::string>& lines) {
        PrintPane(choice, copies, [&] { return static_cast<int>(lines.size()); },
                  [&](int i) { return lines.at(static_cast<size_t>(i)); });
    }
};

class ThreeCopiesOfTenLines : public SpoolerJobs {
    void TestBody() override {
        std::vector<std::string> lines, expected;
        for (int i = 0; i < 10; ++i) {
            // The text is given as Windows-1251 bytes, while the spooled text is compared as
            // UTF-8, hence the conversion for `expected`. The digit in each line makes a lost or
            // swapped line visible.
            lines.push_back("\xD1\xF2\xF0\xEE\xEA\xE0 " + std::to_string(i) + " 22-33-44");  // "Строка i"
            expected.push_back(Utf8(lines.back()));
        }
        const int before = LastJobId();
        Print(Choice(), 3, lines);
        const auto jobs = NewJobs(before, 3);
        ASSERT_EQ(jobs.size(), 3u);
        for (const auto& job : jobs) {
            EXPECT_EQ(job.State, 9) << job.Id;
            // Three copies must arrive as three jobs of one copy, not as one job that asks the
            // printer for three.
            EXPECT_EQ(job.Copies, 1) << job.Id;
            EXPECT_EQ(job.Lines(), expected) << job.Id;
        }
    }
};

// The spooler counterpart of the recorded empty pane: a job without lines must still reach the
// queue, once per copy.
class EmptyPaneGivesOneEmptyJobPerCopy : public SpoolerJobs {
    void TestBody() override {
        const int before = LastJobId();
        Print(Choice(), 2, {});
        const auto jobs = NewJobs(before, 2);
        ASSERT_EQ(jobs.size(), 2u);
        for (const auto& job : jobs) {
            EXPECT_EQ(job.State, 9);
            EXPECT_TRUE(job.Lines().empty()) << job.Text;
        }
    }
};

class WrappedEntryPrintsAsItsDisplayLines : public SpoolerJobs {
    void TestBody() override {
        // The pane's own wrapping decides the printed lines.
        TMemoModel pane;
        // All characters are 7 units wide, so the wrap width of 7 * 40 set below leaves room for
        // 40 characters on a line.
        std::array<int, 256> widths;
        widths.fill(7);
        pane.SetCharWidths(widths, 56);
        pane.SetWrapWidth(7 * 40);
        // At 71 characters this entry needs two display lines of at most 40, breaking before
        // "STREET". With "short" that makes the three lines asserted below, from two entries.
        pane.Add("2233445 IVANOV IVAN IVANOVICH LENINA STREET 1 KV 2 SOME MORE WORDS HERE");
        pane.Add("short");
        ASSERT_EQ(pane.Count(), 3);
        const int before = LastJobId();
        // Count and Line speak of display lines, not of the entries added, so the printed job
        // follows the wrapping.
        PrintPane(Choice(), 1, [&] { return pane.Count(); }, [&](int i) { return pane.Line(i); });
        const auto jobs = NewJobs(before, 1);
        ASSERT_EQ(jobs.size(), 1u);
        std::vector<std::string> expected;
        for (int i = 0; i < 3; ++i) {
            // A wrapped line may end in the space at its break; the spooled lines are compared
            // without it.
            std::string line = pane.Line(i);
            while (!line.empty() && line.back() == ' ') line.pop_back();
            expected.push_back(line);
        }
        EXPECT_EQ(jobs[0].Lines(), expected);
    }
};

// Checks that text running over a page break loses and repeats nothing. Numbering from 1000 to
// 1149 keeps the lines distinct and equally long.
class LongTextRunsOntoASecondPage : public SpoolerJobs {
    void TestBody() override {
        std::vector<std::string> lines;
        for (int i = 0; i < 150; ++i) lines.push_back("Line " + std::to_string(1000 + i));
        const int before = LastJobId();
        Print(Choice(), 1, lines);
        const auto jobs = NewJobs(before, 1);
        ASSERT_EQ(jobs.size(), 1u);
        // A lower bound, since the exact number of pages depends on how many lines the printer's
        // page holds.
        EXPECT_GE(jobs[0].Pages(), 2);
        EXPECT_EQ(jobs[0].Lines(), lines);
    }
};

class PrinterSettingsDoNotRepeatTheJob : public SpoolerJobs {
    void TestBody() override {
        // Settings that ask the printer for three copies of each job.
        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinterW(const_cast<wchar_t*>(kPrinter), &printer, nullptr));
        // Without an output buffer this call just returns the size needed, which can exceed
        // sizeof(DEVMODEW) because a driver may append data of its own.
        const LONG size = DocumentPropertiesW(nullptr, printer, const_cast<wchar_t*>(kPrinter), nullptr, nullptr, 0);
        TPrinterChoice choice = Choice();
        choice.DevMode.resize(static_cast<size_t>(size));
        auto* dm = reinterpret_cast<DEVMODEW*>(choice.DevMode.data());
        // Fills the buffer with the printer's current settings, so the changes below alter the
        // copies and keep the rest valid.
        DocumentPropertiesW(nullptr, printer, const_cast<wchar_t*>(kPrinter), dm, nullptr, DM_OUT_BUFFER);
        ClosePrinter(printer);
        // dmCopies counts only when its bit in dmFields is set, so the two are changed together.
        dm->dmFields |= DM_COPIES;
        dm->dmCopies = 3;

        const int before = LastJobId();
        // Two copies are asked for while the settings say three. If the settings were passed on
        // unchanged, each of the two jobs would carry a copy count of 3.
        Print(choice, 2, {"one line"});
        const auto jobs = NewJobs(before, 2);
        ASSERT_EQ(jobs.size(), 2u);
        for (const auto& job : jobs) EXPECT_EQ(job.Copies, 1) << job.Id;
    }
};

// A name the system does not know must raise EPrinter with this exact text and leave the queue
// untouched, which the unchanged last job id shows.
class UnknownPrinterIsAnError : public SpoolerJobs {
    void TestBody() override {
        TPrinterChoice choice;
        choice.Device = L"NoSuchPrinter";
        const int before = LastJobId();
        try {
            Print(choice, 1, {"x"});
            ADD_FAILURE() << "no error";
        } catch (const EPrinter& e) {
            EXPECT_EQ(e.Message(), "Printer selected is not valid");
        }
        EXPECT_EQ(LastJobId(), before);
    }
};

using testcase::WaitForDialog;

// Print dialog control ids.
constexpr int kCopiesEdit = 0x482 /* edt3 */, kPrintToFile = 0x410 /* chx1 */, kPagesRadio = 0x422 /* rad3 */,
              kSelectionRadio = 0x421 /* rad2 */;

// Drives the real print dialog: the driver's callback inspects the controls, types a copy count
// and presses OK while Execute is blocked in the dialog. The driver therefore has to exist before
// Execute is called.
class PrintDialogOffersPrinterAndCopiesOnly : public SpoolerJobs {
    void TestBody() override {
        const DWORD self = GetCurrentThreadId();
        // The three control flags start at the values that fail the case, so a callback that never
        // ran cannot pass for hidden or disabled controls.
        bool toFileShown = true, pagesEnabled = true, selectionEnabled = true, seen = false;
        testcase::TDialogDriver driver(self, [&](HWND dlg) {
            seen = true;
            Sleep(100);
            HWND toFile = GetDlgItem(dlg, kPrintToFile);
            // A control missing from the dialog counts as not offered, the same as a hidden one;
            // the two radio buttons below treat missing like disabled.
            toFileShown = toFile && IsWindowVisible(toFile);
            HWND pages = GetDlgItem(dlg, kPagesRadio);
            pagesEnabled = pages && IsWindowEnabled(pages);
            HWND selection = GetDlgItem(dlg, kSelectionRadio);
            selectionEnabled = selection && IsWindowEnabled(selection);
            SetDlgItemTextW(dlg, kCopiesEdit, L"3");
            // Posted and not sent, so the callback can return without waiting for the dialog to
            // handle OK.
            PostMessageW(dlg, WM_COMMAND, IDOK, 0);
        });
        TPrintDialog dialog(nullptr);
        const bool ok = dialog.Execute();
        // Finish comes before the checks because they read what the callback wrote.
        driver.Finish();
        ASSERT_TRUE(seen) << "no print dialog appeared";
        EXPECT_TRUE(ok);
        EXPECT_EQ(dialog.Printer().Device, kPrinter);
        EXPECT_EQ(dialog.Copies(), 3);
        EXPECT_FALSE(toFileShown) << "print to file is offered";
        EXPECT_FALSE(pagesEnabled) << "a page range is offered";
        EXPECT_FALSE(selectionEnabled) << "printing the selection is offered";

        // Printing with that choice still sends jobs of one copy each.
        const int before = LastJobId();
        // Uses the dialog's own printer choice, with whatever settings it returned, so a copy
        // count left in those settings would show up as job.Copies above 1.
        Print(dialog.Printer(), dialog.Copies(), {"x"});
        const auto jobs = NewJobs(before, 3);
        ASSERT_EQ(jobs.size(), 3u);
        for (const auto& job : jobs) EXPECT_EQ(job.Copies, 1);
    }
};

class PrintDialogCancelled : public SpoolerJobs {
    void TestBody() override {
        const DWORD self = GetCurrentThreadId();
        bool seen = false;
        testcase::TDialogDriver driver(self, [&](HWND dlg) {
            seen = true;
            PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
        });
        TPrintDialog dialog(nullptr);
        // A count set beforehand has to survive Cancel; 7 is what the last check expects back.
        dialog.SetCopies(7);
        const bool ok = dialog.Execute();
        driver.Finish();
        ASSERT_TRUE(seen);
        EXPECT_FALSE(ok);
        EXPECT_EQ(dialog.Copies(), 7);
    }
};

// Stops the print server under a valid printer name and expects EPrinter from printing, then
// starts the server again for whatever case runs next.
class StoppedSpoolerIsAnError : public SpoolerJobs {
    void TestBody() override {
        const std::string scripts = testproc::SourceRoot() + "/tests/cups/";
        ASSERT_EQ(testproc::RunUnix(scripts + "cups-stop " + Dir()), 0);
        // EXPECT and not ASSERT, so that the restart below still runs when no error, or the wrong
        // one, comes out.
        EXPECT_THROW(Print(Choice(), 2, {"a", "b"}), EPrinter);
        EXPECT_EQ(testproc::RunUnix(scripts + "cups-start " + Dir() + " > /dev/null 2>&1"), 0);
    }
};


// In a session whose spooler has no printer at all.
class NoPrinterIsAnError : public testing::Test {
    void TestBody() override {
        // The print dialog is an error, and leaves no window behind
        // (anything that does appear is closed and noted).
        const DWORD self = GetCurrentThreadId();
        // Atomic because this thread sets it while the watchdog polls it. windowShown can be a
        // plain bool, as it is read here only after the join.
        std::atomic<bool> done{false};
        bool windowShown = false;
        // Without the watchdog, a dialog that did appear would block Execute and hang the run.
        // Each wait has a limit, so the loop comes back to look at `done`.
        std::thread watchdog([&] {
            while (!done) {
                if (HWND w = WaitForDialog(self, 100)) {
                    windowShown = true;
                    // IDCANCEL answers a dialog with a Cancel button, and WM_CLOSE a window that
                    // ignores it.
                    PostMessageW(w, WM_COMMAND, IDCANCEL, 0);
                    PostMessageW(w, WM_CLOSE, 0, 0);
                }
            }
        });
        TPrintDialog dialog(nullptr);
        // Stays "no error" if Execute returns normally, so the comparison below then fails with a
        // readable text.
        std::string message = "no error";
        bool chosen = false;
        try {
            chosen = dialog.Execute();
        } catch (const EPrinter& e) {
            message = e.Message();
        }
        done = true;
        watchdog.join();
        EXPECT_FALSE(chosen);
        EXPECT_EQ(message, "There is no default printer currently selected");
        EXPECT_FALSE(windowShown);

        // Printing on "the default printer" is the same error.
        try {
            PrintPane(TPrinterChoice{}, 1, [] { return 1; }, [](int) { return std::string("x"); });
            ADD_FAILURE() << "no error";
        } catch (const EPrinter& e) {
            EXPECT_EQ(e.Message(), "There is no default printer currently selected");
        }
    }
};

// Runs the cases above in child processes whose environment points the
// platform's printing at a private print server started for them.
class PrivateServer : public testing::Test {
    void TestBody() override {
        // The two filters match the suite names registered below: cases that need the test
        // printer, and the one that needs a session without printers. An empty result means
        // nothing failed; otherwise the text becomes the failure message.
        const std::string failed = spooler::RunWithPrintServer("PrintSpooler.*", "PrintNoPrinter.*");
        EXPECT_TRUE(failed.empty()) << failed;
    }
};

using testcase::Register;

// Registers the cases while static objects are initialised, before main runs the tests. The
// classes here are not made by the TEST macro, so a new one does not run until it is added to this
// list, under a suite name that PrivateServer's filters match.
const bool kRegistered = [] {
    // The same executable plays both parts. Without the variable it registers just the launcher; a
    // child, which has it set, registers the cases and not the launcher, so it does not start a
    // further server.
    if (testproc::Env("KV_CUPS_DIR").empty()) {
        Register<PrivateServer>("PrintSpoolerRun", "CasesOnAPrivateServer");
    } else {
        Register<ThreeCopiesOfTenLines>("PrintSpooler", "ThreeCopiesOfTenLines");
        Register<EmptyPaneGivesOneEmptyJobPerCopy>("PrintSpooler", "EmptyPaneGivesOneEmptyJobPerCopy");
        Register<WrappedEntryPrintsAsItsDisplayLines>("PrintSpooler", "WrappedEntryPrintsAsItsDisplayLines");
        Register<LongTextRunsOntoASecondPage>("PrintSpooler", "LongTextRunsOntoASecondPage");
        Register<PrinterSettingsDoNotRepeatTheJob>("PrintSpooler", "PrinterSettingsDoNotRepeatTheJob");
        Register<UnknownPrinterIsAnError>("PrintSpooler", "UnknownPrinterIsAnError");
        Register<PrintDialogOffersPrinterAndCopiesOnly>("PrintSpooler", "PrintDialogOffersPrinterAndCopiesOnly");
        Register<PrintDialogCancelled>("PrintSpooler", "PrintDialogCancelled");
        Register<StoppedSpoolerIsAnError>("PrintSpooler", "StoppedSpoolerIsAnError");
        // Kept in a suite of its own because it must run where no printer exists, while the cases
        // above need the test queue.
        Register<NoPrinterIsAnError>("PrintNoPrinter", "DialogAndDefaultPrinter");
    }
    return true;
}();

}  // namespace
#endif
