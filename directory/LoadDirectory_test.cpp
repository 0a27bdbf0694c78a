/*
 * Checks the loader against two independent readings of the same bytes: a hand-written table of
 * cases and the plain reader ReferenceLines. Inputs reach it from memory, from real files in a
 * scratch folder, from a source that fails part way and, on POSIX, through a pipe. The loaded
 * table is global, so the fixture resets it around each test, and several tests first load
 * something else to prove that old contents do not survive. The last tests attach a recording
 * watch and compare what it was told with the bytes and the filled slots.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../common/Exceptions.h"
#include "Directory.h"
#include "FaultySource_test.h"
#include "LineRules.h"

#ifdef _WIN32
#include <windows.h>

#include "../vcl/testdata/actions/TestProcess.h"
#else
#include <sys/stat.h>
#include <unistd.h>

#include "PipeLoad_test.h"
#endif

namespace fs = std::filesystem;

namespace {

// Copies the filled slots, so a result can be kept across the next load. A DirLineCount of 0
// (failed load) and of 1 (nothing accepted) both give an empty list, which is why tests that care
// about the difference check the count as well.
std::vector<std::string> Loaded() {
    std::vector<std::string> lines;
    for (int32_t i = 1; i < DirLineCount; ++i) lines.emplace_back(DirLines[i]);
    return lines;
}

// A scratch folder per test, removed afterwards.
class TempDir {
public:
    // The process number keeps test programs running side by side apart, and the counter does the
    // same for the folders of one process.
    TempDir() {
        static int counter = 0;
        path_ = fs::temp_directory_path() /
                ("kvdir-" + std::to_string(
#ifdef _WIN32
                                GetCurrentProcessId()
#else
                                getpid()
#endif
                                    ) +
                 "-" + std::to_string(++counter));
        fs::create_directories(path_);
    }
    ~TempDir() {
        // With an error code remove_all reports a failure there instead of throwing, which a
        // destructor must not do.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    fs::path operator/(const char* name) const { return path_ / name; }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

void WriteFile(const fs::path& p, const std::string& bytes) {
    // Binary mode matters: in text mode Windows would write each LF as CR LF and change the very
    // breaks under test. The stream closes on return, so a load that follows sees all the bytes.
    std::ofstream f(p, std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

class LoadDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override { ResetDirectory(); }
    void TearDown() override { ResetDirectory(); }
};

struct LineCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> expected;
};

// Each case is the input and the entries expected from it, used both for the table and for the
// watch.
std::vector<LineCase> LineCases() {
    const std::string a11 = "23-45-67 KA";  // 11 characters
    // Eleven characters up to and including the second blank, then 189, make 200: well over the
    // cut.
    const std::string l200 = "12-34-56 \xCA " + Repeat('X', 189);
    // The expected values follow from counting. In LfOnlyLongCutTo130 the lone LF is a character,
    // so 100 Q, the LF and 29 R make 130. In LfAfterSecondCrStartsALine the second CR ends an
    // empty line and takes the LF with it, so nothing is put before the next entry. The literal
    // after \x1A is split where hex digits follow, as the escape would swallow them. The length 15
    // counts the zero at the end of the literal too.
    return {
        {"EmptyFile", "", {}},
        {"ShortLinesOnly", "0123456789\r\n\r\nabc\r\n          \r\n", {}},
        {"TenDroppedElevenAccepted", "0123456789\r\n" + a11 + "\r\n", {a11}},
        {"BlankLinesLeaveNoGap", a11 + "\r\n\r\n\r\n" + a11 + "X\r\n", {a11, a11 + "X"}},
        {"LongLineCutTo130", l200 + "\r\n" + a11, {l200.substr(0, 130), a11}},
        {"Exactly130Kept", Repeat('Z', 130), {Repeat('Z', 130)}},
        {"NoBreakAfterLastLine", a11 + "\r\n" + a11 + "Y", {a11, a11 + "Y"}},
        {"CrOnlyBreaks", a11 + "\r" + a11 + "Y\r", {a11, a11 + "Y"}},
        {"LfOnlyIsOneLine", a11 + "\n" + a11 + "\n",
         {(a11 + "\n" + a11 + "\n")}},
        {"LfOnlyLongCutTo130", Repeat('Q', 100) + "\n" + Repeat('R', 100) + "\n",
         {(Repeat('Q', 100) + "\n" + Repeat('R', 29))}},
        {"LfAfterSecondCrStartsALine", a11 + "\r\r\n" + a11, {a11, a11}},
        {"LfBeforeCrIsACharacter", "\n" + a11 + "\r\n", {"\n" + a11}},
        {"CtrlZEndsTheFile", a11 + "\r\n" + a11 + "QQ\x1A" + "tail\r\n" + a11 + "\r\n",
         {a11, a11 + "QQ"}},
        {"CtrlZCutsLineToTen", a11 + "\r\n0123456789\x1A" "abcdef", {a11}},
        {"CtrlZFirst", "\x1A" + a11, {}},
        {"CrThenCtrlZ", a11 + "\r\x1A\n" + a11, {a11}},
        {"ShortLengthDecidedBeforeCut", Repeat('a', 10) + "\r\n" + Repeat('b', 131) + "\r\n",
         {Repeat('b', 130)}},
        {"NulAndHighBytesAreCharacters", std::string("\0\xFF\xCA\xCE\x01 23456789", 15) + "\r\n",
         {std::string("\0\xFF\xCA\xCE\x01 23456789", 15)}},
    };
}

}  // namespace

TEST_F(LoadDirectoryTest, LinesFromBytesAndFromFileFollowTheLineRules) {
    TempDir dir;
    for (const LineCase& c : LineCases()) {
        SCOPED_TRACE(c.name);
        // Stops at once if the table and ReferenceLines differ, so that a wrong expectation is not
        // taken for a loader failure.
        ASSERT_EQ(ReferenceLines(c.bytes), c.expected) << "case table disagrees with the rules";

        LoadDirectoryFromBytes(c.bytes);
        EXPECT_EQ(Loaded(), c.expected);
        // One more than the entries, even for an empty file: a completed load gives at least 1,
        // and 0 is left to mean that no load completed.
        EXPECT_EQ(DirLineCount, int32_t(c.expected.size()) + 1);

        // Empties the table so that the file load cannot pass on what the load from memory left.
        ResetDirectory();
        WriteFile(dir / "tel.txt", c.bytes);
        LoadDirectoryFrom((dir / "tel.txt").string());
        EXPECT_EQ(Loaded(), c.expected);
        EXPECT_EQ(DirLineCount, int32_t(c.expected.size()) + 1);
    }
}

TEST_F(LoadDirectoryTest, CrLfAndCrOnlyGiveTheSameTable) {
    const std::string crlf = "11-11-11 \xCA A 1 B C.D.\r\n\r\n22-22-22 \xCE SCHOOL 5\r\n";
    std::string cr = crlf;
    // Each turn removes the LF of the first CR LF left, and the search starts again until there is
    // none. Three breaks become three single CRs, the middle one still ending a blank line.
    for (size_t p; (p = cr.find("\r\n")) != std::string::npos;) cr.erase(p + 1, 1);
    LoadDirectoryFromBytes(crlf);
    const auto a = Loaded();
    LoadDirectoryFromBytes(cr);
    EXPECT_EQ(Loaded(), a);
    // Guards against two equal but empty results: three lines go in and the blank one is dropped.
    EXPECT_EQ(a.size(), 2u);
}

// The file is read in large pieces; a break, a Ctrl-Z or a long line that
// straddles the edge of a piece must come out as if read in one go.
TEST_F(LoadDirectoryTest, PieceBoundariesDoNotChangeTheTable) {
    TempDir dir;
    // The markers are set around offset 1048576. With edge - 1 the CR is the last byte before it
    // and the LF the first byte after it; with edge - 70 the 140 L lie half on each side.
    const size_t edge = size_t(1) << 20;
    struct Straddle {
        const char* name;
        size_t at;  // where the marker starts
        std::string marker;
    };
    const Straddle cases[] = {
        {"CrLastLfFirst", edge - 1, "\r\n"},
        {"CrLfBothBefore", edge - 2, "\r\n"},
        {"LfFirstAfterCrOnly", edge - 1, "\r\r\n"},
        {"CtrlZFirst", edge, "\x1A"},
        {"LongLineAcross", edge - 70, Repeat('L', 140)},
    };
    for (const Straddle& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        while (bytes.size() < c.at) bytes += "33-44-55 \xCA STREET 1 NAME N.N.\r\n";
        // The filling stops at or past c.at, so this cuts off the surplus and the marker begins at
        // exactly that offset, possibly in the middle of a line.
        bytes.resize(c.at, 'p');
        // The 300 m have no break after them, so the last line must be both ended by the end of
        // the file and cut to 130. After a Ctrl-Z none of this may appear.
        bytes += c.marker + "tail of the file line\r\n" + Repeat('m', 300);
        const auto expected = ReferenceLines(bytes);

        WriteFile(dir / "tel.txt", bytes);
        LoadDirectoryFrom((dir / "tel.txt").string());
        EXPECT_EQ(Loaded(), expected);
    }
}

TEST_F(LoadDirectoryTest, RandomBytesMatchTheReferenceReading) {
    // The seed is fixed and the generator's sequence is set by the standard, so a failing round
    // comes out the same on the next run.
    std::mt19937 rng(7);
    const char alphabet[] = {'\r', '\n', '\x1A', ' ', 'a', '1', '\xCA'};
    for (int round = 0; round < 400; ++round) {
        std::string bytes(rng() % 600, ' ');
        // Shifts the mix per round: ordinary characters take 80, 86 or 92 of 100 draws, CR and LF
        // share the rest up to 99, and the last draw is a Ctrl-Z. Fewer breaks give longer lines.
        const int weights = int(rng() % 3);
        for (char& ch : bytes) {
            unsigned r = rng() % 100;
            // Mostly ordinary characters so that lines reach 10 and 130.
            if (r < 80u + 6u * unsigned(weights)) ch = alphabet[3 + rng() % 4];
            else if (r < 99) ch = alphabet[rng() % 2];
            else ch = alphabet[2];
        }
        LoadDirectoryFromBytes(bytes);
        // An assertion rather than an expectation, so the test ends at the first round that
        // differs instead of reporting hundreds.
        ASSERT_EQ(Loaded(), ReferenceLines(bytes)) << "round " << round;
    }
}

TEST_F(LoadDirectoryTest, LoadDirectoryReadsTelTxtInTheCurrentDirectory) {
    TempDir dir;
    WriteFile(dir / "tel.txt", "11-22-33 \xCA STREET 1 NAME N.N.\r\n");
    // LoadDirectory takes no path, so the test moves the whole process into the scratch folder,
    // and moves it back before the folder is removed.
    const fs::path old = fs::current_path();
    fs::current_path(dir.Path());
    LoadDirectory();
    fs::current_path(old);
    EXPECT_EQ(Loaded(), std::vector<std::string>{"11-22-33 \xCA STREET 1 NAME N.N."});
}

TEST_F(LoadDirectoryTest, SlotsOutsideTheTableReadEmpty) {
    LoadDirectoryFromBytes("11-22-33 \xCA STREET 1 NAME N.N.");
    // The neighbours of the valid range on both sides, and a slot far beyond it: none may be used
    // as an index.
    for (int32_t slot : {-1, 0, MaxDirLines + 1, 1 << 30}) {
        EXPECT_TRUE(DirLines[slot].empty()) << slot;
        EXPECT_EQ(DirLines.Length(slot), 0) << slot;
    }
    // The number and its blank take 9 characters, the letter and its blank 2, and "STREET 1 NAME
    // N.N." 18, which makes 29.
    EXPECT_EQ(DirLines.Length(1), 29);
    // A slot this load did not fill reads empty, whatever an earlier load put there.
    LoadDirectoryFromBytes(Repeat('x', 20) + "\r" + Repeat('y', 20) + "\r" + Repeat('z', 20));
    // Slots 1 to 3 were filled by the load before; this one fills slot 1 only, so 2 and 3 must not
    // show the old y and z lines.
    LoadDirectoryFromBytes(Repeat('w', 20));
    EXPECT_TRUE(DirLines[2].empty());
    EXPECT_TRUE(DirLines[3].empty());
}

namespace {

// Expects the load to fail with this text and this number, and to leave no table. An exception of
// another type is not caught here and fails the test in the framework.
void ExpectIoError(const std::string& file, const std::string& text, int code) {
    try {
        LoadDirectoryFrom(file);
        ADD_FAILURE() << "no error for " << file;
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), text);
        EXPECT_EQ(e.ErrorCode, code);
    }
    EXPECT_EQ(DirLineCount, 0);
}

}  // namespace

TEST_F(LoadDirectoryTest, MissingFileIsFileNotFoundAndLeavesTheDirectoryEmpty) {
    TempDir dir;
    LoadDirectoryFromBytes("11-22-33 \xCA STREET 1 NAME N.N.");  // an earlier table is ignored
    // Both platforms number a missing file 2, so one expectation serves for both.
    ExpectIoError((dir / "tel.txt").string(), "File not found", 2);

    const fs::path old = fs::current_path();
    fs::current_path(dir.Path());
    EXPECT_THROW(LoadDirectory(), EInOutError);
    fs::current_path(old);
    EXPECT_EQ(DirLineCount, 0);
}

TEST_F(LoadDirectoryTest, FolderNamedTelTxtIsRefusedAsThePlatformAnswers) {
    TempDir dir;
    fs::create_directory(dir / "tel.txt");
#ifdef _WIN32
    // CreateFileW refuses a folder unless FILE_FLAG_BACKUP_SEMANTICS is given, so the failure
    // comes at the open.
    ExpectIoError((dir / "tel.txt").string(), "File access denied", ERROR_ACCESS_DENIED);
#else
    // POSIX opens a folder for reading; the first read fails.
    ExpectIoError((dir / "tel.txt").string(), "I/O error 21", 21);
#endif
}

// A read that fails in the middle of the file (or at its first or last
// piece) reports the platform's error number and leaves no table, whatever
// was loaded before.
TEST_F(LoadDirectoryTest, ReadErrorInTheMiddleIsAnIoErrorAndLeavesTheDirectoryEmpty) {
    TempDir dir;
    std::string bytes;
    // About 1.27 million bytes in all, so that half of the file is already a long way into the
    // load.
    for (int i = 0; i < 40000; ++i) bytes += "12-34-56 \xCA STREET " + std::to_string(i) + " N N.N.\r\n";
    WriteFile(dir / "tel.txt", bytes);
    // With 0 the very first read fails. With the full size every byte is delivered and the read
    // that should have told the end fails: even then the lines already taken in must not count as
    // a directory.
    for (uint64_t failAt : {uint64_t(0), uint64_t(bytes.size() / 2), uint64_t(bytes.size() - 1),
                            uint64_t(bytes.size())}) {
        SCOPED_TRACE(failAt);
        // Puts a table in place first; without it a count of 0 after the failure would prove
        // nothing.
        LoadDirectoryFromBytes(bytes.substr(0, 1000));
        ASSERT_GT(DirLineCount, 1);
        TFaultyFile file((dir / "tel.txt").string(), failAt);
        try {
            LoadDirectoryFrom(file);
            ADD_FAILURE() << "no error";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.Message(), "I/O error " + std::to_string(ReadFaultCode));
            EXPECT_EQ(e.ErrorCode, ReadFaultCode);
        }
        EXPECT_EQ(DirLineCount, 0);
    }
}

#ifndef _WIN32
// A pipe has no size to plan the room by: the loader must grow it as lines
// come in and still give the same table.
TEST_F(LoadDirectoryTest, SourceOfUnknownSizeLoadsTheSame) {
    std::string bytes;
    // Every seventh round, from round 0 on, adds an organisation line, 429 beside the 3000
    // subscriber lines, so lines of both kinds must find room while the size is unknown.
    for (int i = 0; i < 3000; ++i)
        bytes += "12-34-5" + std::to_string(i % 10) + " \xCA STREET " + std::to_string(i) +
                 " NAME N.N.\r\n" + (i % 7 ? "" : "34-56-78 \xCE SCHOOL 5 MAIN 1\r\n");
    ASSERT_TRUE(LoadDirectoryThroughPipe(bytes));
    EXPECT_EQ(Loaded(), ReferenceLines(bytes));
}
#endif

#ifdef _WIN32
TEST_F(LoadDirectoryTest, FileLockedByAnotherHandleGivesTheSystemErrorNumber) {
    TempDir dir;
    WriteFile(dir / "tel.txt", "11-22-33 \xCA STREET 1 NAME N.N.\r\n");
    // A share mode of 0 lets no other open succeed while this handle lives, even from the same
    // process, so the loader meets a sharing violation, number 32.
    HANDLE h = CreateFileW((dir / "tel.txt").wstring().c_str(), GENERIC_READ, 0, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ExpectIoError((dir / "tel.txt").string(), "I/O error 32", ERROR_SHARING_VIOLATION);
    CloseHandle(h);
}

// A tel.txt that is not a plain file is refused before anything is read: a
// device is never at its end (a link to /dev/zero would be read for ever)
// and a pipe holds no directory.
TEST_F(LoadDirectoryTest, ANameThatIsNotAPlainFileIsAccessDeniedBeforeAnythingIsRead) {
    const std::string unixDir = "/tmp/" + testproc::UniqueName("kvdir-special");
    // The fifo and the link to a device are made by Unix commands, run from the Windows test
    // program.
    ASSERT_EQ(testproc::RunUnix("mkdir " + unixDir + " && ln -s /dev/zero " + unixDir + "/zero.txt && mkfifo " +
                                unixDir + "/fifo.txt"),
              0);
    struct Case {
        const char* name;
        std::string unixPath;
    };
    const Case cases[] = {
        {"a named pipe", unixDir + "/fifo.txt"},
        {"a device", "/dev/null"},
        {"a link to /dev/zero", unixDir + "/zero.txt"},  // last: without the check it never ends
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadDirectoryFromBytes("11-22-33 \xCA STREET 1 NAME N.N.");  // an earlier table is ignored
        std::string path;
        // Narrows the path one character at a time, which gives the UTF-8 the loader expects as
        // long as the path is plain ASCII.
        for (wchar_t ch : testproc::WindowsPath(c.unixPath)) path += static_cast<char>(ch);
        ExpectIoError(path, "File access denied", ERROR_ACCESS_DENIED);
    }
    testproc::RunUnix("rm -r " + unixDir);
}
#else
TEST_F(LoadDirectoryTest, UnreadableFileIsAccessDenied) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
    TempDir dir;
    WriteFile(dir / "tel.txt", "11-22-33 \xCA STREET 1 NAME N.N.\r\n");
    // Takes all rights from the file only. Removing it needs rights on the folder, so the cleanup
    // still works.
    fs::permissions(dir / "tel.txt", fs::perms::none);
    ExpectIoError((dir / "tel.txt").string(), "File access denied", 13);
}
#endif

namespace {

// Entries numbered from 1, so that the text of slot n begins with n in eight digits. A line is 16
// characters, over the limit of 10, and 18 bytes with its break, within the 24 reserved for it.
std::string Entries(int32_t count) {
    std::string bytes;
    bytes.reserve(size_t(count) * 24);
    char line[32];
    for (int32_t i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "%08d \xCA entry\r\n", int(i + 1));
        bytes += line;
    }
    return bytes;
}

}  // namespace

TEST_F(LoadDirectoryTest, FullTableLoadsWithoutError) {
    // Exactly as many entries as slots: the boundary where nothing is left out, so an exception
    // here would fail the test.
    LoadDirectoryFromBytes(Entries(MaxDirLines));
    EXPECT_EQ(DirLineCount, MaxDirLines + 1);
    EXPECT_EQ(DirLines[MaxDirLines], "00200000 \xCA entry");
}

// An entry more than the table holds keeps the first 200,000 and reports
// it; what follows a full table that would be dropped anyway (short or blank
// lines) is no loss and no reason for the message.
TEST_F(LoadDirectoryTest, MoreEntriesThanTheTableKeepTheFirstAndReportOnlyALoss) {
    TempDir dir;
    const std::string full = Entries(MaxDirLines);
    struct Tail {
        const char* name;
        std::string bytes;
        bool reported;
    };
    // Eleven characters without a break are already an entry and so a loss, while ten are not.
    // Short lines before an entry must not hide it, and an entry behind a Ctrl-Z is outside the
    // file and is not missed.
    const Tail tails[] = {
        {"ThreeEntries", Entries(3), true},
        {"ShortLine", "short\r\n", false},
        {"BlankLine", "\r\n", false},
        {"BlankLinesAndTenCharacters", "\r\n\r\n0123456789", false},
        {"ShortLinesThenAnEntry", "short\r\n\r\n" + Entries(1), true},
        {"ElevenCharactersAtTheEnd", "01234567890", true},
        {"EntryAfterCtrlZ", "\r\n\x1A" + Entries(1), false},
    };
    for (const Tail& tail : tails) {
        WriteFile(dir / "tel.txt", full + tail.bytes);
        // The same bytes go through both ways in, since each must find the loss.
        for (bool fromFile : {false, true}) {
            SCOPED_TRACE(std::string(tail.name) + (fromFile ? " file" : " bytes"));
            ResetDirectory();
            try {
                if (fromFile) LoadDirectoryFrom((dir / "tel.txt").string());
                else LoadDirectoryFromBytes(full + tail.bytes);
                EXPECT_FALSE(tail.reported) << "no error";
            } catch (const EInOutError&) {
                // Caught ahead of the general Exception, so that an I/O error is not taken for the
                // truncation message.
                ADD_FAILURE() << "reported as an I/O error";
            } catch (const Exception& e) {
                EXPECT_TRUE(tail.reported) << "reported although nothing was left out";
                EXPECT_EQ(e.Message(), DirectoryTruncatedMessage);
            }
            // Holds whether or not an error was raised: the truncation keeps the full table and
            // does not empty it.
            EXPECT_EQ(DirLineCount, MaxDirLines + 1);
            EXPECT_EQ(DirLines[1], "00000001 \xCA entry");
            EXPECT_EQ(DirLines[MaxDirLines], "00200000 \xCA entry");
        }
    }
    // The text says that only the first 200,000 entries were loaded.
    EXPECT_EQ(std::string(DirectoryTruncatedMessage),
              "\xC7\xE0\xE3\xF0\xF3\xE6\xE5\xED\xFB \xF2\xEE\xEB\xFC\xEA\xEE \xEF\xE5\xF0\xE2"
              "\xFB\xE5 200 000 \xE7\xE0\xEF\xE8\xF1\xE5\xE9 \xF1\xEF\xF0\xE0\xE2\xEE\xF7\xED"
              "\xE8\xEA\xE0");
}

namespace {

// Everything a watch is told.
class TRecordingWatch final : public kvdir::TLineWatch {
public:
    void Line(const kvdir::TLineSeen& line) override { Lines.push_back(line); }
    void Ended(kvdir::TLoadEnd how, uint64_t at) override {
        How = how;
        At = at;
        // Counts the calls, because How already starts as End and could not show by itself that
        // the watch was told anything.
        ++Ends;
    }
    std::vector<kvdir::TLineSeen> Lines;
    kvdir::TLoadEnd How = kvdir::TLoadEnd::End;
    uint64_t At = 0;
    int Ends = 0;
};

}  // namespace

// The watch sees the loader's own lines: they tile the bytes up to the end
// (a CR, and an LF right after it, between two), each accepted one is its
// slot's text, and the end is where the bytes or the Ctrl-Z are.
TEST_F(LoadDirectoryTest, WatchIsToldEachLineWhereItIs) {
    for (const LineCase& c : LineCases()) {
        SCOPED_TRACE(c.name);
        TRecordingWatch w;
        LoadDirectoryFromBytes(c.bytes, w);
        EXPECT_EQ(w.Ends, 1);
        const size_t z = c.bytes.find('\x1A');
        const uint64_t end = z == std::string::npos ? c.bytes.size() : z;
        EXPECT_EQ(w.How, z == std::string::npos ? kvdir::TLoadEnd::End : kvdir::TLoadEnd::CtrlZ);
        EXPECT_EQ(w.At, end);
        // The offset where the next line has to begin. For two entries of 11 and 12 characters
        // with CR LF between them it goes from 0 to 11, over the CR to 12, over the LF to 13, and
        // ends at 25.
        uint64_t at = 0;
        int32_t slot = 1;
        // Even an empty input reports one line, of length 0 and slot 0, since the line loop runs
        // at least once.
        ASSERT_FALSE(w.Lines.empty());
        for (const kvdir::TLineSeen& line : w.Lines) {
            EXPECT_EQ(line.Start, at);
            const std::string text = c.bytes.substr(line.Start, line.Length);
            EXPECT_EQ(text.find('\r'), std::string::npos);
            if (line.Slot) {
                // Accepted lines take the slots one after another without gaps, whatever was
                // dropped between them.
                EXPECT_EQ(line.Slot, slot++);
                EXPECT_EQ(DirLines[line.Slot], text.substr(0, 130));
            } else {
                // The table is never full in these cases, so slot 0 can only mean a line too short
                // to keep.
                EXPECT_LE(line.Length, 10u);
            }
            at = line.Start + line.Length;
            if (at < end) ++at;                                       // the CR
            // Skips an LF only directly behind the CR just passed and only before the end: in
            // CrThenCtrlZ the LF lies behind the Ctrl-Z and is not counted.
            if (at < end && at > 0 && c.bytes[at - 1] == '\r' && c.bytes[at] == '\n') ++at;
        }
        EXPECT_EQ(slot, DirLineCount);
        // The lines together reach the end, so no bytes at the tail went untold.
        EXPECT_GE(at, end);
    }
}

TEST_F(LoadDirectoryTest, WatchIsToldWhereTheFirstEntryLeftOutBegins) {
    std::string bytes;
    for (int32_t i = 0; i < MaxDirLines; ++i) bytes += "23-45-67 \xCA X Y\r\n";
    // Two offsets are kept, the dropped short line's and the real entry's, to show that the end is
    // reported at the second.
    const size_t first = bytes.size();
    bytes += "short\r\n";
    const size_t left = bytes.size();
    bytes += "23-45-68 \xCA X Y\r\n";
    TRecordingWatch w;
    // The call throws, yet the checks below read the watch: it must have been told the end before
    // the error was raised.
    EXPECT_THROW(LoadDirectoryFromBytes(bytes, w), Exception);
    EXPECT_EQ(w.How, kvdir::TLoadEnd::Full);
    EXPECT_EQ(w.At, left);
    // One line per slot and the short one. The entry left out is told only through the end, not as
    // a line.
    ASSERT_EQ(w.Lines.size(), size_t(MaxDirLines) + 1);
    EXPECT_EQ(w.Lines.back().Start, first);  // the short line after a full table, dropped
    EXPECT_EQ(w.Lines.back().Slot, 0);
}
