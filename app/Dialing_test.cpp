// Dialing: the number text of the line under the caret, the refusal box,
// and the requests as the stand-in call service receives them.
#include "Dialing.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace {

// One row of the table: the name becomes the suffix of the gtest test name, so it must be unique
// and hold only letters, digits and underscores.
struct NumberCase {
    const char* name;
    std::string line;
    std::string number;
};

class NumberText : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberText, IsTheFirstEightCharactersUnchanged) {
    EXPECT_EQ(DialNumberOf(GetParam().line), GetParam().number);
}

// The cut at eight bytes ignores what the characters mean. "2233445  " followed by a name keeps
// its seven digits and the first of the two blanks. Three leading blanks leave room for just five
// digits, "22334". Seven Cyrillic letters and a colon also make eight, since each letter is one
// Windows-1251 byte.
INSTANTIATE_TEST_SUITE_P(
    Lines, NumberText,
    testing::Values(NumberCase{"EmptyLine", "", ""},
                    NumberCase{"ShorterLineGivesAllOfIt", "22-33", "22-33"},
                    NumberCase{"ExactlyEight", "22-33-44", "22-33-44"},
                    NumberCase{"DirectoryLine", "2233445  \xc8\xc2\xc0\xcd\xce\xc2 \xc8.\xc8.", "2233445 "},
                    NumberCase{"LeadingBlanksAreKept", "   2233445", "   22334"},
                    NumberCase{"LettersAndCyrillicAreKept", "\xd1\xef\xf0\xe0\xe2\xea\xe0: 09", "\xd1\xef\xf0\xe0\xe2\xea\xe0:"}),
    [](const testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

// A pane 20 characters wide: every byte one pixel.
TMemoModel Pane() {
    // With one pixel for each byte value and a wrap width of 20, the wrap points in the cases can
    // be counted by hand and do not depend on an installed font.
    TMemoModel pane;
    std::array<int, 256> widths;
    widths.fill(1);
    pane.SetCharWidths(widths, 8);
    pane.SetWrapWidth(20);
    return pane;
}

// "2233445 IVANOV IVAN " is exactly 20 characters, so the break falls before PETROVICH, which
// becomes a display line of its own.
const std::string kWrapped = "2233445 IVANOV IVAN PETROVICH";  // shown as two display lines

// A case carries a function rather than a finished pane, so every run starts from a new one. The
// table serves both the caret test and the call service test further down.
struct CaretCase {
    const char* name;
    std::function<void(TMemoModel&)> place;  // fills the pane and places the caret or selection
    std::string number;
};

// The pane after a search: three hits, the second one wrapped.
void Hits(TMemoModel& p) {
    // The display lines become 0 for SMIRNOV, 1 and 2 for the wrapped entry, 3 for 12-34 and 4 for
    // the empty line after the last break. The cases below address lines by these numbers.
    p.Add("1112233  SMIRNOV");
    p.Add(kWrapped);
    p.Add("12-34");
}

const CaretCase kCaretCases[] = {
    {"RightAfterASearchTheCaretIsOnTheEmptyLastLine", [](TMemoModel& p) { Hits(p); }, ""},
    {"EmptyPane", [](TMemoModel&) {}, ""},
    {"CaretOnAHit", [](TMemoModel& p) { Hits(p); p.SetSel(3, 3); }, "1112233 "},
    {"SecondDisplayLineOfAWrappedEntry",
     [](TMemoModel& p) {
         Hits(p);
         ASSERT_TRUE(p.WrapsAfter(1));
         // Three characters into PETROVICH: the number is still cut from the start of the display
         // line, not from the caret and not from the start of the whole entry.
         const size_t at = p.LineStart(2) + 3;
         p.SetSel(at, at);
     },
     "PETROVIC"},
    {"SelectionMadeBackwardsDialsWhereItStarts",
     [](TMemoModel& p) {
         Hits(p);
         p.SetSel(p.LineStart(3) + 2, p.LineStart(0) + 1);
     },
     "1112233 "},
    {"SelectionOverSeveralLinesDialsItsFirstLine",
     [](TMemoModel& p) {
         Hits(p);
         p.SetSel(p.LineStart(1), p.LineStart(3) + 1);
     },
     "2233445 "},
    {"ShortLineGivesAllOfIt",
     [](TMemoModel& p) {
         Hits(p);
         p.SetSel(p.LineStart(3) + 1, p.LineStart(3) + 1);
     },
     "12-34"},
    {"ReferenceTextPutsTheCaretAtItsStart",
     [](TMemoModel& p) {
         Hits(p);
         // The expected eight characters are two blanks, four letters, a blank and the digit 8.
         p.SetText("  \xca\xee\xe4\xfb 8-0 \xcc\xee\xf1\xea\xe2\xe0\nline two\n");  // "  Коды 8-0 Москва"
     },
     "  \xca\xee\xe4\xfb 8"},
};

class NumberUnderTheCaret : public testing::TestWithParam<CaretCase> {};

TEST_P(NumberUnderTheCaret, IsTakenFromTheDisplayLineOfTheSelectionStart) {
    TMemoModel pane = Pane();
    GetParam().place(pane);
    EXPECT_EQ(NumberUnderCaret(pane), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Panes, NumberUnderTheCaret, testing::ValuesIn(kCaretCases),
                         [](const testing::TestParamInfo<CaretCase>& info) { return std::string(info.param.name); });

}  // namespace

#ifdef _WIN32
#include <windows.h>

#include <vector>

#include "vcl/Forms.h"
#include "vcl/Tapi.h"
#include "vcl/Win1251.h"
#include "vcl/testdata/actions/TestCases.h"
#include "vcl/testdata/actions/TestProcess.h"

namespace {

const char kTitle[] = "\xca\xe2\xe0\xf0\xed\xe8\xf1";  // "Кварнис"

TEST(Refusal, IsToldWithTheApplicationTitleNoIconAndOneButton) {
    Application->SetTitle(kTitle);
    std::vector<std::string> shown;
    // Starts with all bits set, so the check of the flags below cannot pass by accident if the
    // hook is never called.
    UINT flags = 0xFFFFFFFF;
    // The hook takes the place of the real modal box, which would wait for a click. It records
    // each call, so comparing the whole vector also proves that exactly one box was asked for.
    Application->MessageBoxHook = [&](const std::string& text, const std::string& caption, UINT f) {
        shown.push_back(text + "|" + caption);
        flags = f;
        return IDOK;
    };
    ShowDialRefused();
    // The hook refers to locals of this test and must be taken out before they go out of scope.
    Application->MessageBoxHook = nullptr;
    EXPECT_EQ(shown, std::vector<std::string>{std::string("\xcd\xe5 \xec\xee\xe3\xf3 \xf1\xe2\xff\xe7\xe0\xf2\xfc"
                                                          "\xf1\xff \xf1 \xe0\xe1\xee\xed\xe5\xed\xf2\xee\xec!|") +
                                              kTitle});
    // The mask leaves just the icon and button bits, so other flags, such as modality, do not
    // affect the result.
    EXPECT_EQ(flags & (MB_ICONMASK | MB_TYPEMASK), static_cast<UINT>(MB_OK));
}

// Cases run with the stand-in tapi32.dll loaded in place of the system's:
// it records each request and answers what the test asks for.
class StandIn : public testing::Test {
protected:
    // The log path and the answer reach the library through environment variables. The old log is
    // deleted so that a test sees its own requests alone, and passing nullptr removes an answer
    // left by an earlier test.
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        log_ = std::wstring(temp) + Win1251ToWide(testproc::UniqueName("kv-tapi")) + L".log";
        DeleteFileW(log_.c_str());
        SetEnvironmentVariableW(L"KV_TAPI_LOG", log_.c_str());
        SetEnvironmentVariableW(L"KV_TAPI_RESULT", nullptr);
    }
    void TearDown() override { DeleteFileW(log_.c_str()); }
    static void Answer(long result) { SetEnvironmentVariableA("KV_TAPI_RESULT", std::to_string(result).c_str()); }
    // The requests recorded: one line each, the four arguments in hex or "-".
    std::string Log() const { return testproc::ReadFile(log_); }
    // Two lowercase digits per byte, so "2 " gives "3220". The loop variable is unsigned because a
    // Cyrillic byte held in a signed char would give a negative index. An empty string gives no
    // digits, which stays distinct from the "-" of an absent argument.
    static std::string Hex(const std::string& s) {
        static const char digits[] = "0123456789abcdef";
        std::string out;
        for (unsigned char c : s) {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        return out;
    }

private:
    std::wstring log_;
};

// This and the next classes define TestBody themselves instead of using TEST_F, so gtest does not
// know them until kRegistered adds them by hand.
class DestinationOnlyIsPassed : public StandIn {
    void TestBody() override {
        const std::string numbers[] = {"2233445 ", "", "   22334", "\xd1\xef\xf0\xe0\xe2\xea\xe0:"};
        std::string expected;
        for (const std::string& number : numbers) {
            EXPECT_EQ(RequestMakeCall(number), 0);
            // For "2233445 " the line is "3232333334343520|-|-|-": the trailing blank is passed on
            // as 20.
            expected += Hex(number) + "|-|-|-\n";
        }
        EXPECT_EQ(Log(), expected) << "one request per call, destination only";
    }
};

class EveryPaneCaseReachesTheService : public StandIn {
    void TestBody() override {
        std::string expected;
        for (const CaretCase& c : kCaretCases) {
            TMemoModel pane = Pane();
            c.place(pane);
            EXPECT_EQ(RequestMakeCall(NumberUnderCaret(pane)), 0) << c.name;
            // The log is compared whole after the loop, so a lost, repeated or reordered request
            // shows up too.
            expected += Hex(c.number) + "|-|-|-\n";
        }
        EXPECT_EQ(Log(), expected);
    }
};

class TheServicesAnswerIsReturned : public StandIn {
    void TestBody() override {
        // Zero, negative and positive answers must come back with value and sign intact.
        for (long answer : {0L, -2L, -3L, -4L, 1L}) {
            Answer(answer);
            EXPECT_EQ(RequestMakeCall("2233445"), answer);
        }
    }
};

// A system without the safe search flags: the stand-in is found in the
// program's folder by its full path, and its answers are taken as they come.
class FoundByFullPathWithoutTheSearchFlags : public StandIn {
    void TestBody() override {
        std::vector<std::wstring> names;
        auto withoutFlags = [&](const std::wstring& name, DWORD flags) -> HMODULE {
            names.push_back(name);
            if (flags & LOAD_LIBRARY_SEARCH_DEFAULT_DIRS) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
            return LoadLibraryExW(name.c_str(), nullptr, flags);
        };
        std::string expected;
        for (long answer : {0L, -3L}) {
            Answer(answer);
            EXPECT_EQ(RequestMakeCall("2233445", L"tapi32.dll", withoutFlags), answer);
            expected += Hex("2233445") + "|-|-|-\n";
        }
        EXPECT_EQ(Log(), expected);
        // Two requests with two attempts each: the one with the search flags fails, the one by
        // path succeeds. The ASSERT also protects the index in the next check, where ":\" at
        // position 1 means a drive letter precedes it.
        ASSERT_EQ(names.size(), 4u);
        EXPECT_EQ(names[1].find(L":\\"), 1u) << "not a full path";
    }
};

class ChildRun : public testing::Test {
    void TestBody() override {
        ASSERT_TRUE(testcase::StandInTapiBesideTheTest()) << testcase::kNoStandInTapi;
        // The dot in a gtest filter is literal, so the pattern does not match the suite
        // TapiStandInRun.
        const int code = testcase::RunWithStandInTapi("TapiStandIn.*");
        EXPECT_EQ(code, 0) << "cases with the stand-in tapi32.dll failed (their output is above)";
    }
};

using testcase::Register;

// Runs during static initialization, because gtest needs its tests registered before
// RUN_ALL_TESTS. The environment variable splits the roles: the parent gets just the runner and
// the child just the four cases. So the child starts no further child, and the parent never runs
// those cases itself.
const bool kRegistered = [] {
    if (testproc::Env("KV_TAPI_CHILD").empty()) {
        Register<ChildRun>("TapiStandInRun", "CasesWithTheStandInLibrary");
    } else {
        Register<DestinationOnlyIsPassed>("TapiStandIn", "DestinationOnlyIsPassed");
        Register<EveryPaneCaseReachesTheService>("TapiStandIn", "EveryPaneCaseReachesTheService");
        Register<TheServicesAnswerIsReturned>("TapiStandIn", "TheServicesAnswerIsReturned");
        Register<FoundByFullPathWithoutTheSearchFlags>("TapiStandIn", "FoundByFullPathWithoutTheSearchFlags");
    }
    return true;
}();

}  // namespace
#endif
