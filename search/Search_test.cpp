#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "Directory.h"
#include "FaultySource_test.h"
#include "Search.h"
#include "NaiveSearch.h"
#include "Scan.h"

#ifdef _WIN32
#include <process.h>
static int ProcessId() { return _getpid(); }
#else
#include <unistd.h>
static int ProcessId() { return int(getpid()); }
#endif

#ifndef _WIN32
#include "PipeLoad_test.h"
#endif

namespace {

const std::string K = "\xCA";  // Cyrillic К
const std::string O = "\xCE";  // Cyrillic О
// Windows-1251 words of the examples.
const std::string LENINA = "\xCB\xC5\xCD\xC8\xCD\xC0";        // ЛЕНИНА
const std::string IVANOV = "\xC8\xC2\xC0\xCD\xCE\xC2";        // ИВАНОВ
const std::string II = "\xC8.\xC8.";                          // И.И.
const std::string SHKOLA = "\xD8\xCA\xCE\xCB\xC0";            // ШКОЛА
const std::string SOVETSKAYA = "\xD1\xCE\xC2\xC5\xD2\xD1\xCA\xC0\xDF";  // СОВЕТСКАЯ

const std::string Line1 = "23-45-67 " + K + " " + LENINA + " 5-12 " + IVANOV + " " + II;
const std::string Line2 = "34-56-78 " + O + " " + SHKOLA + " 5 " + SOVETSKAYA + " 10";

std::string Join(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const auto& l : lines) bytes += l + "\r\n";
    return bytes;
}

// The build of the block scan the searches of a test run (none: the best).
kvscan::TScanFn scanBuild = nullptr;

std::vector<int32_t> Find(const THistoryRec& q, TSearchMode* mode = nullptr) {
    std::vector<int32_t> hits{-5, 99};  // the search must clear what was there
    TSearchMode m = SearchDirectory(q, hits, scanBuild);
    if (mode) *mode = m;
    return hits;
}

class SearchTest : public ::testing::Test {
protected:
    void TearDown() override { ResetDirectory(); }
};

}  // namespace

TEST(HistoryTest, PushShiftsTowardsSlotOneAndKeepsTheLastTen) {
    THistory h;
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(h[i], THistoryRec{});
    for (int i = 1; i <= 12; ++i)
        h.Push({std::to_string(i), "n" + std::to_string(i), "", i % 2 ? " " : ""});
    for (int slot = 1; slot <= 10; ++slot) {
        const int query = slot + 2;  // queries 1 and 2 have fallen out
        EXPECT_EQ(h[slot].Phone, std::to_string(query));
        EXPECT_EQ(h[slot].FullName, "n" + std::to_string(query));
        EXPECT_EQ(h[slot].Organization, query % 2 ? " " : "");
    }
    for (int bad : {0, 11, -1}) {
        EXPECT_THROW(h[bad], std::out_of_range);
        EXPECT_THROW(std::as_const(h)[bad], std::out_of_range);
    }
}

TEST(ChooseSearchModeTest, ModeComesFromTheTextsAsTyped) {
    struct Case {
        THistoryRec q;
        TSearchMode mode;
    };
    const Case cases[] = {
        {{"", "", "", ""}, TSearchMode::None},
        {{" ", " ", "", " "}, TSearchMode::None},
        {{" ", "", "", ""}, TSearchMode::None},
        {{"45", "", "", ""}, TSearchMode::Phone},
        {{"  ", "", "", ""}, TSearchMode::Phone},  // two blanks are a query
        {{"45", " ", "", ""}, TSearchMode::Subscriber},  // a typed blank counts as a name
        {{"", "", " X", ""}, TSearchMode::Subscriber},
        {{"45", "A", "B", ""}, TSearchMode::Subscriber},
        {{"", "A", "", "S"}, TSearchMode::Organization},
        {{"", "", "", "  "}, TSearchMode::Organization},
        {{" ", "", " ", "S"}, TSearchMode::Organization},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseSearchMode(c.q), c.mode)
            << "'" << c.q.Phone << "' '" << c.q.FullName << "' '" << c.q.Address << "' '"
            << c.q.Organization << "'";
}

TEST_F(SearchTest, WorkedExamples) {
    ASSERT_EQ(Line1.size(), 34u);
    ASSERT_EQ(Line2.size(), 31u);
    LoadDirectoryFromBytes(Join({Line1, Line2}));
    ASSERT_EQ(DirLineCount, 3);

    struct Case {
        THistoryRec q;
        TSearchMode mode;
        std::vector<int32_t> hits;
    };
    const Case cases[] = {
        {{"45", "", "", ""}, TSearchMode::Phone, {1}},
        {{"12", "", "", ""}, TSearchMode::Phone, {}},
        {{"", IVANOV, "", ""}, TSearchMode::Subscriber, {1}},
        {{"", "", LENINA + " 5", ""}, TSearchMode::Subscriber, {1}},
        {{"", LENINA, "", ""}, TSearchMode::Subscriber, {}},
        {{"", "", IVANOV, ""}, TSearchMode::Subscriber, {}},
        {{"", "", "", SHKOLA}, TSearchMode::Organization, {2}},
        {{"10", IVANOV, "", SHKOLA}, TSearchMode::Organization, {2}},
        {{"99", "", "", SHKOLA}, TSearchMode::Organization, {}},
        {{"", "", "", ""}, TSearchMode::None, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.q.Phone + "' '" + c.q.FullName + "' '" + c.q.Address + "' '" +
                     c.q.Organization + "'");
        TSearchMode mode;
        EXPECT_EQ(Find(c.q, &mode), c.hits);
        EXPECT_EQ(mode, c.mode);
    }
}

TEST_F(SearchTest, ColumnRules) {
    const std::vector<std::string> lines = {
        // 1: an ordinary subscriber line
        "23-45-67 " + K + " STREET 5 NAME A.B.",
        // 2: a К inside the number area: found by the phone search only
        "12-" + K + "4-56 " + K + " STREET 6 NAME A.B.",
        // 3: subscriber with a trailing blank after the name
        "55-55-55 " + K + " ROAD 7 SURNAME C.D. ",
        // 4: fewer than two blanks before the last character: no name part
        "66666666-" + K + "XYZ W",
        // 5: lower-case letters never match upper-case queries
        "77-77-77 " + K + " road 8 surname e.f.",
        // 6: organisation whose name holds the number text
        "88-88-88 " + O + " SHOP 55-55 MAIN 1",
        // 7: a duplicate of line 1
        "23-45-67 " + K + " STREET 5 NAME A.B.",
        // 8: К in column 10 but no blank in columns 1-9
        "123456789" + K + " STREET 5 NAME A.B.",
        // 9: two blanks in a row in the number area
        "12  3456 " + K + " LANE 9 DOUBLE D.D.",
        // 10: only two blanks: the first blank is where the name part begins
        "12345678 " + K + "NAME X.Y.",
    };
    LoadDirectoryFromBytes(Join(lines));
    ASSERT_EQ(DirLineCount, 11);

    struct Case {
        const char* why;
        THistoryRec q;
        std::vector<int32_t> hits;
    };
    const Case cases[] = {
        {"phone beginning in column 9 and running past it", {" " + K + " S", "", "", ""},
         {1, 2, 7}},
        {"phone first beginning in column 10", {K + " S", "", "", ""}, {}},
        {"phone ending in column 10", {"9" + K, "", "", ""}, {8}},
        {"phone search ignores the kind", {"12-" + K, "", "", ""}, {2}},
        {"two blanks in a row in columns 1-9", {"  ", "", "", ""}, {9}},
        {"subscriber needs the first К in column 10", {"", "A.B.", "", ""}, {1, 7}},
        {"subscriber with a phone needs no blank in columns 1-9", {"9", "NAME", "", ""}, {8}},
        {"empty phone: first blank in columns 1-9", {"", " ", "STREET", ""}, {1, 7}},
        {"name only in the address part", {"", "STREET", "", ""}, {}},
        {"address only in the name part", {"", "", "NAME", ""}, {}},
        {"blank address needs three blanks before the last character", {"", ".", "", ""},
         {1, 3, 5, 7, 9}},
        {"address before the name part", {"", ".", "123", ""}, {10}},
        {"address running on into the name part", {"", "", "5 NAME", ""}, {1, 7}},
        {"address beginning at the name part", {"", "", " NAME", ""}, {}},
        {"a trailing blank changes nothing", {"", "SURNAME C.D.", "", ""}, {3}},
        {"line without a name part is found by phone", {"666", "", "", ""}, {4}},
        {"line without a name part is no subscriber hit", {"666", " ", "", ""}, {}},
        {"lower case is not matched", {"", "SURNAME", "", ""}, {3}},
        {"phone with name", {"55-", "SURNAME", "", ""}, {3}},
        {"organisation: phone text anywhere in the line", {"55-55", "", "", "SHOP"}, {6}},
        {"organisation ignores name and address", {"", "NOBODY", "NOWHERE", "MAIN"}, {6}},
        {"organisation with empty phone needs a blank", {"", "", "", "SHOP"}, {6}},
        {"organisation search needs О in column 10", {"", "", "", "STREET"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Find(c.q), c.hits);
    }
}

TEST_F(SearchTest, EmptyOrUnloadedDirectoryFindsNothing) {
    const THistoryRec q{"1", "", "", ""};
    ResetDirectory();  // DirLineCount 0
    TSearchMode mode;
    EXPECT_TRUE(Find(q, &mode).empty());
    EXPECT_EQ(mode, TSearchMode::Phone);
    LoadDirectoryFromBytes("");  // DirLineCount 1
    EXPECT_TRUE(Find(q).empty());
    // A failed load leaves stored lines that must not be found.
    LoadDirectoryFromBytes(Join({Line1}));
    EXPECT_EQ(Find(q), std::vector<int32_t>{});
    EXPECT_EQ(Find({"23", "", "", ""}), std::vector<int32_t>{1});
    EXPECT_ANY_THROW(LoadDirectoryFrom("no such folder/tel.txt"));
    EXPECT_TRUE(Find({"23", "", "", ""}).empty());
}

// A load that fails in the middle of the file leaves nothing to find, in
// any mode, although the lines read before the failure are in the table.
TEST_F(SearchTest, ReadErrorInTheMiddleOfTheLoadLeavesEverySearchEmpty) {
    const std::vector<std::string> lines(500, Line1 + "\r\n" + Line2);
    const std::string bytes = Join(lines);
    // Named for this process: the plain build's test runs the same case at
    // the same time.
    const auto path = std::filesystem::temp_directory_path() /
                      ("kvsearch-fault-tel-" + std::to_string(ProcessId()) + ".txt");
    {
        std::ofstream f(path, std::ios::binary);
        f.write(bytes.data(), std::streamsize(bytes.size()));
    }
    const THistoryRec queries[] = {{"45", "", "", ""}, {"", IVANOV, "", ""},
                                   {"", "", LENINA, ""}, {"", "", "", SHKOLA},
                                   {"2", " ", "", ""}, {"", "", "", "5"}};
    LoadDirectoryFromBytes(bytes);
    for (const THistoryRec& q : queries) ASSERT_FALSE(Find(q).empty()) << q.Phone << q.FullName << q.Address << q.Organization;
    {
        TFaultyFile file(path.string(), bytes.size() / 2);
        EXPECT_THROW(LoadDirectoryFrom(file), EInOutError);
    }
    std::filesystem::remove(path);
    ASSERT_EQ(DirLineCount, 0);
    for (const THistoryRec& q : queries) {
        TSearchMode mode;
        EXPECT_TRUE(Find(q, &mode).empty());
        EXPECT_NE(mode, TSearchMode::None);
    }
}

// An address text may begin anywhere before the name part: in the number
// area (whatever it holds), across the kind letter, or running on into the
// name part.
TEST_F(SearchTest, AddressMayBeginInTheNumberArea) {
    const std::vector<std::string> lines = {
        "12-34-56 " + K + " STREET 5 NAME A.B.",
        "AB-CD-EF " + K + " STREET 6 NAME C.D.",  // letters in columns 1-9
        "77-77-77 " + K + " AB ROAD 7 NAME E.F.",
        "99-99-99 " + O + " AB SHOP 8",
        "12 4 6 8 " + K + "X Y",  // the name part begins in column 9
    };
    LoadDirectoryFromBytes(Join(lines));
    struct Case {
        std::string address;
        std::vector<int32_t> hits;
    };
    const Case cases[] = {
        {"AB", {2, 3}},         // in the number area, and after it
        {"CD-EF " + K, {2}},    // from the number area into the kind letter
        {"56 " + K + " S", {1}},
        {"12", {1, 5}},
        {"6 8 " + K, {5}},      // from the number area into the name part
        {" " + K + "X", {}},    // begins where the name part does
        {K + " STREET", {1, 2}},
        {"STREET 6 N", {2}},    // into the name part
        {"ROAD", {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const THistoryRec q{"", "", c.address, ""};
        TSearchMode mode;
        std::vector<std::string> table(lines.begin(), lines.end());
        EXPECT_EQ(naive::Search(table, q, mode), c.hits);
        EXPECT_EQ(Find(q), c.hits);
    }
}

// Lines near the 130-character limit: the name part is that of the stored
// line, and a line cut inside the name still has its tail searched.
TEST_F(SearchTest, LongLinesAreSearchedAsStored) {
    const std::string head = "10-20-30 " + K + " ";
    std::string longAddress(130 - head.size() - 12, 'A');
    const std::string exact = head + longAddress + " ZORIN Z.Z.";  // 129
    const std::string cut = head + longAddress.substr(2) + " PAVLOV P.P. TAIL";  // past 130
    const std::string cutInName = head + longAddress + "  X QUITELONGNAME Q.Q.";
    LoadDirectoryFromBytes(Join({exact, cut, cutInName}));
    ASSERT_EQ(DirLines[2].size(), 130u);
    ASSERT_EQ(DirLines[3].substr(118), "  X QUITELON");

    EXPECT_EQ(Find({"", "ZORIN", "", ""}), std::vector<int32_t>{1});
    // Stored: "... PAVLOV P.P. T": the name part is now " P.P. T".
    EXPECT_EQ(Find({"", "PAVLOV", "", ""}), std::vector<int32_t>{});
    EXPECT_EQ(Find({"", "P.P. T", "", ""}), std::vector<int32_t>{2});
    EXPECT_EQ(Find({"", "", "PAVLOV", ""}), std::vector<int32_t>{2});
    EXPECT_EQ(Find({"", "TAIL", "", ""}), std::vector<int32_t>{});
    EXPECT_EQ(Find({"", " QUI", "", ""}), std::vector<int32_t>{3});
}


namespace {

// Few distinct characters, so that queries hit often; К and О anywhere.
const char Alphabet[] = {' ', ' ', ' ', '1', '2', '-', 'A', 'B', '\xCA', '\xCE', '.'};

std::string RandomText(std::mt19937& rng, size_t length) {
    std::string s(length, ' ');
    for (char& c : s) c = Alphabet[rng() % sizeof Alphabet];
    return s;
}

std::string RandomLine(std::mt19937& rng) {
    const unsigned shape = rng() % 10;
    size_t length;
    if (shape < 2) length = 120 + rng() % 20;  // near and past 130
    else length = 11 + rng() % 50;
    std::string s = RandomText(rng, length);
    if (shape < 8 && s.size() >= 10) {
        // Mostly shaped like entries: number area, kind letter, blanks.
        for (size_t i = 0; i < 9; ++i)
            if (s[i] == '\xCA' || s[i] == '\xCE') s[i] = '1';
        if (rng() % 5 == 0) s[rng() % 9] = rng() % 2 ? '\xCA' : '\xCE';
        s[8] = rng() % 4 ? ' ' : '2';
        s[9] = rng() % 2 ? '\xCA' : '\xCE';
    }
    return s;
}

std::string RandomField(std::mt19937& rng, const std::vector<std::string>& lines) {
    switch (rng() % 8) {
    case 0:
    case 1:
    case 2: return "";
    case 3: return " ";
    case 4: return RandomText(rng, 1 + rng() % 3);
    default: {
        // A piece of a real line, so that hits are common.
        const std::string& l = lines[rng() % lines.size()];
        const size_t len = std::min(l.size(), size_t(1 + rng() % 12));
        const size_t from = rng() % (l.size() - len + 1);
        return l.substr(from, len);
    }
    }
}

// The builds of the block scan this processor can run; the searches go back
// to the best however a test ends.
struct TScanBuilds {
    kvscan::TScanFn scans[3];
    const char* names[3];
    int available = kvscan::AvailableScans(scans, names);
    ~TScanBuilds() { scanBuild = nullptr; }
};

}  // namespace

// Every build of the block scan that this processor can run must give the
// plain rendering's hits.
TEST_F(SearchTest, AgreesWithThePlainRenderingOnRandomDirectories) {
    TScanBuilds builds;
    for (int variant = 0; variant < builds.available; ++variant) {
        SCOPED_TRACE(builds.names[variant]);
        scanBuild = builds.scans[variant];
        std::mt19937 rng(20240611);
        std::vector<int32_t> hits;
        long long compared = 0, hitsSeen = 0;
        for (int dir = 0; dir < 150; ++dir) {
            std::vector<std::string> lines(1 + rng() % 60);
            for (auto& l : lines) l = RandomLine(rng);
            LoadDirectoryFromBytes(Join(lines));
            std::vector<std::string> table;
            for (const auto& l : lines) table.push_back(l.substr(0, 130));
            ASSERT_EQ(DirLineCount, int32_t(table.size()) + 1);

            for (int query = 0; query < 120; ++query) {
                THistoryRec q{RandomField(rng, table), RandomField(rng, table),
                              RandomField(rng, table), rng() % 3 ? "" : RandomField(rng, table)};
                TSearchMode expectedMode;
                const auto expected = naive::Search(table, q, expectedMode);
                const TSearchMode mode = SearchDirectory(q, hits, scanBuild);
                ASSERT_EQ(mode, expectedMode);
                ASSERT_EQ(hits, expected)
                    << "directory " << dir << " query '" << q.Phone << "' '" << q.FullName
                    << "' '" << q.Address << "' '" << q.Organization << "'";
                ++compared;
                hitsSeen += long(hits.size());
            }
        }
        // The generator must really produce hits in every mode for the
        // comparison to mean something.
        EXPECT_GT(hitsSeen, compared);
    }
}

// The scan reads a copy one block at a time (64 bytes, 32 in the 32-bit
// exe): a text found near the start of a long line whose end lies blocks
// later, several in one block, a line ending on a block's last byte, each
// at every offset, for every build.
TEST_F(SearchTest, HitsAtEveryPlaceOfTheScanBlocksAreReportedOnceEach) {
    std::vector<std::string> lines;
    for (int i = 0; i < 300; ++i) {
        std::string line = "12-34-5" + std::to_string(i % 10) + " " + O + " ";
        const size_t at = size_t(i * 7) % 100;
        line += std::string(at, 'W');
        if (i % 3 != 2) line += "QQQQQ";  // two lines in three hold it
        line.resize(std::max(line.size(), size_t(11 + (i * 13) % 120)), 'W');
        if (i % 5 == 0) line += " Q";
        lines.push_back(line);
    }
    LoadDirectoryFromBytes(Join(lines));
    std::vector<std::string> table;
    for (const auto& l : lines) table.push_back(l.substr(0, 130));

    TScanBuilds builds;
    for (int variant = 0; variant < builds.available; ++variant) {
        SCOPED_TRACE(builds.names[variant]);
        scanBuild = builds.scans[variant];
        for (const char* text : {"Q", "QQ", "QQQ", "QQQQQ", "WQQQQQW", " Q"}) {
            SCOPED_TRACE(text);
            const THistoryRec q{"", "", "", text};
            TSearchMode mode;
            const auto expected = naive::Search(table, q, mode);
            ASSERT_GT(expected.size(), 50u);
            EXPECT_EQ(Find(q), expected);
        }
    }
}

#ifndef _WIN32
// A source of unknown size (a pipe) makes the loader grow the room of what
// the search scans while lines come in; the search must not notice.
TEST_F(SearchTest, DirectoryReadFromAPipeIsSearchedAlike) {
    std::vector<std::string> lines;
    for (int i = 0; i < 4000; ++i) {
        lines.push_back("12-34-5" + std::to_string(i % 10) + " " + K + " STREET " +
                        std::to_string(i) + " NAME" + std::to_string(i % 13) + " N.N.");
        if (i % 5 == 0) lines.push_back("34-56-78 " + O + " SCHOOL " + std::to_string(i) + " MAIN 1");
    }
    const std::string bytes = Join(lines);
    ASSERT_TRUE(LoadDirectoryThroughPipe(bytes));

    const THistoryRec queries[] = {{"", "NAME12", "", ""}, {"", "", "STREET 39", ""},
                                   {"", "", "", "SCHOOL 39"}, {"5 ", "", "", ""}};
    std::vector<int32_t> hits;
    for (const THistoryRec& q : queries) {
        TSearchMode mode;
        const auto expected = naive::Search(lines, q, mode);
        EXPECT_FALSE(expected.empty());
        SearchDirectory(q, hits);
        EXPECT_EQ(hits, expected) << q.FullName << q.Address << q.Organization << q.Phone;
    }
}
#endif

// Repetitive texts in repetitive lines: where comparing from every candidate
// would cost the text's length per start, the searches fall back on a
// single pass; the hits must stay those of the rules, for texts that match
// and for near misses, in every mode and every build of the scan.
TEST_F(SearchTest, RepetitiveTextsInRepetitiveLinesAgreeWithThePlainRendering) {
    std::vector<std::string> lines;
    for (int i = 0; i < 120; ++i) {
        const std::string head = i % 3 ? "12-34-56 " + O + " " : "12-34-56 " + K + " ";
        std::string body(size_t(1 + (i * 37) % 119), 'A');
        if (i % 4 == 1) body[body.size() / 2] = 'B';
        if (i % 5 == 2) body += " A A.";
        lines.push_back((head + body).substr(0, 130));
    }
    LoadDirectoryFromBytes(Join(lines));
    std::vector<std::string> texts;
    for (size_t m : {5, 17, 40, 64, 65, 100, 118, 125}) {
        texts.push_back(std::string(m, 'A'));
        std::string miss(m, 'A');
        miss[m / 2] = 'B';
        texts.push_back(miss);
        texts.push_back(std::string(m, 'A') + "C");
        texts.push_back("B" + std::string(m, 'A'));
    }
    TScanBuilds builds;
    for (int variant = 0; variant < builds.available; ++variant) {
        SCOPED_TRACE(builds.names[variant]);
        scanBuild = builds.scans[variant];
        for (const std::string& t : texts) {
            SCOPED_TRACE(t);
            for (const THistoryRec& q : {THistoryRec{"", "", "", t}, THistoryRec{t, "", "", "A"},
                                         THistoryRec{"", t, "", ""}, THistoryRec{"", "", t, ""},
                                         THistoryRec{"", "", t + " A", ""}}) {
                TSearchMode mode;
                EXPECT_EQ(Find(q), naive::Search(lines, q, mode));
            }
        }
    }
}

// No line is longer than 130 characters: a longer text is found nowhere,
// however much of it every line holds.
TEST_F(SearchTest, TextsLongerThanAnyLineFindNothing) {
    const std::string line = "12-34-56 " + O + " " + std::string(119, 'A');
    LoadDirectoryFromBytes(Join({line, line}));
    ASSERT_EQ(Find({"", "", "", std::string(119, 'A')}), (std::vector<int32_t>{1, 2}));
    for (size_t n : {131, 30000}) {
        const std::string t(n, 'A');
        for (const THistoryRec& q : {THistoryRec{"", "", "", t}, THistoryRec{t, "", "", ""},
                                     THistoryRec{t, "", "", "A"}, THistoryRec{"", t, "", ""},
                                     THistoryRec{"", "", t, ""}}) {
            TSearchMode mode;
            EXPECT_TRUE(Find(q, &mode).empty()) << n;
            EXPECT_NE(mode, TSearchMode::None);
        }
    }
}
