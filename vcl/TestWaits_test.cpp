// The waits of the tests' own helpers (testdata/actions) end at their limits
// instead of waiting for ever, and say why: a modal call that never returns
// under the dialog driver ends its test program with the stacks of its
// threads, and the run fails.
#include "testdata/actions/TestCases.h"

#include <string>

namespace {

const char kChild[] = "KV_TEST_WAITS_CHILD";

extern "C" __declspec(noinline) void ModalCallThatNeverReturns() {
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    WaitForSingleObject(never, INFINITE);
}

// In the child: a "modal call" that shows no dialog and never returns.
class DriverOfACallThatNeverReturns : public testing::Test {
    void TestBody() override {
        testcase::TDialogDriver driver(GetCurrentThreadId(), [](HWND) {}, 200, 3000);
        ModalCallThatNeverReturns();
        driver.Finish();
    }
};

class DriverLimit : public testing::Test {
    void TestBody() override {
        const std::string log = "/tmp/" + testproc::UniqueName("kv-hang") + ".txt";
        std::string output;
        const int status =
            testproc::RunSelf("DialogDriverChild.*", {{kChild, "1"}, {"KV_HANG_LOG", log}}, {}, {}, &output);
        const std::string logged = testproc::ReadFile(testproc::WindowsPath(log));
        DeleteFileW(testproc::WindowsPath(log).c_str());
        EXPECT_NE(status, 0) << "the run whose modal call never returned passed";
        EXPECT_EQ(output.find("[  PASSED  ]"), std::string::npos);
        for (const auto& [where, text] : {std::pair<const char*, const std::string&>{"output", output}, {"log", logged}}) {
            SCOPED_TRACE(where);
            EXPECT_NE(text.find("the dialog driver: the modal call on thread "), std::string::npos);
            EXPECT_NE(text.find(" had not returned 3 s after it began (no dialog showed in time"), std::string::npos);
            EXPECT_NE(text.find("!ModalCallThatNeverReturns+"), std::string::npos) << "the waiting thread's stack";
            EXPECT_NE(text.find("hangdump: the processes of the Wine session:"), std::string::npos);
        }
    }
};

using testcase::Register;

const bool kRegistered = [] {
    if (testproc::Env(kChild).empty())
        Register<DriverLimit>("DialogDriver", "AModalCallThatNeverReturnsEndsTheProgramWithItsStacks");
    else
        Register<DriverOfACallThatNeverReturns>("DialogDriverChild", "ModalCallThatNeverReturns");
    return true;
}();

}  // namespace
