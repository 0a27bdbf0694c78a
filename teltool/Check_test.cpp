// The check on a small fixture per finding kind (testdata/make_fixtures.py),
// on the bundled directory and on a full-size made-up one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "Check.h"
#include "Directory.h"
#include "TestFiles.h"

namespace {

using kvtel::CheckBytes;
using kvtel::testfiles::ReadFile;
using kvtel::testfiles::SourceDir;
using Finding = std::pair<int, std::string>;  // line, kind

std::string Fixture(const std::string& name) { return ReadFile(SourceDir() + "/teltool/testdata/" + name); }

// The findings of the output, without the summary line.
std::set<Finding> Findings(const std::string& text, const std::string& name) {
    // A set, so the order of the output is not compared, and two findings of one kind on one line
    // count as one here. How many there were is told by the summary, which
    // CutAndShortAreErrorsOrNotes reads.
    std::set<Finding> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(name + ":", 0) != 0) continue;
        const size_t colon = line.find(':', name.size() + 1);
        const std::string number = line.substr(name.size() + 1, colon - name.size() - 1);
        // The summary line starts with the name and a colon too. What follows there is « записей 3
        // …» and not digits, so it is dropped here, before std::stoi could throw on it.
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) continue;
        // In "cut.txt:1: name: …" colon is the one after the 1, the kind starts two characters on,
        // past the space, and kindEnd is the colon that closes it.
        const size_t kindEnd = line.find(':', colon + 2);
        out.insert({std::stoi(number), line.substr(colon + 2, kindEnd - colon - 2)});
    }
    return out;
}

// The status stands apart from the findings because a finding may be a note: name.txt has one and
// still ends with 0.
struct TCase {
    const char* file;
    std::set<Finding> findings;
    int status;
};

// ctrl-z.txt must give a finding and ctrl-z-last.txt none: CheckSource reports a Ctrl-Z only where
// more bytes follow it. A new kind needs a fixture and a row here, with the line an editor would
// show.
const TCase Cases[] = {
    {"utf8.txt", {{2, "utf8"}}, 1},
    {"cp866.txt", {{2, "cp866"}}, 1},
    {"lf-break.txt", {{2, "lf-break"}}, 1},
    {"short.txt", {{2, "short"}, {3, "short"}}, 1},
    {"cut.txt", {{1, "cut"}, {1, "name"}, {2, "cut"}}, 1},
    {"kind.txt", {{1, "kind"}, {2, "kind"}, {3, "kind"}, {4, "kind"}}, 1},
    {"kind-early.txt", {{2, "kind-early"}}, 1},
    {"no-name.txt", {{1, "no-name"}, {1, "name"}, {3, "no-name"}}, 1},
    {"trailing-blank.txt", {{1, "trailing-blank"}}, 1},
    {"number-area.txt", {{1, "number-area"}}, 1},
    {"lower-case.txt", {{1, "lower-case"}}, 1},
    {"ctrl-z.txt", {{3, "ctrl-z"}}, 1},
    {"control.txt", {{2, "control"}}, 1},
    {"name.txt", {{1, "name"}}, 0},
    {"duplicate.txt", {{3, "duplicate"}}, 0},
    {"line-ends.txt", {{4, "kind"}}, 1},
    {"clean.txt", {}, 0},
    {"kind-early-org.txt", {{2, "kind-early"}}, 1},
    {"ctrl-z-last.txt", {}, 0},
    {"latin-mix.txt", {{2, "latin-mix"}, {4, "latin-mix"}, {5, "latin-mix"}, {6, "latin-mix"}}, 1},
    {"yo.txt", {{2, "yo"}}, 0},
    {"formula.txt", {{2, "formula"}, {3, "formula"}}, 0},
    {"unassigned.txt", {{2, "control"}}, 1},
    {"number-nine.txt", {{2, "kind"}}, 1},
};

TEST(Check, EachKindOnItsLine) {
    // EXPECT lets the loop go on after a failing fixture, so one run shows the whole list of those
    // that broke.
    for (const TCase& c : Cases) {
        const auto out = CheckBytes(c.file, Fixture(c.file));
        EXPECT_EQ(Findings(out.Text, c.file), c.findings) << c.file << "\n" << out.Text;
        EXPECT_EQ(out.Status, c.status) << c.file;
    }
}

// Errors and notes are told apart where one kind is either.
TEST(Check, CutAndShortAreErrorsOrNotes) {
    // Cases gives this file three findings. A name finding alone leaves status 0, so it is one of
    // the two notes here, and of the two cuts one is an error and the other a note.
    const auto cut = CheckBytes("cut.txt", Fixture("cut.txt")).Text;
    EXPECT_THAT(cut, testing::HasSubstr("ошибок 1, замечаний 2: cut 2, name 1"));
    const auto shortLines = CheckBytes("short.txt", Fixture("short.txt")).Text;
    EXPECT_THAT(shortLines, testing::HasSubstr("ошибок 1, замечаний 1: short 2"));
}

TEST(Check, SummaryCountsEntries) {
    const auto out = CheckBytes("clean.txt", Fixture("clean.txt"));
    // The whole text is compared, so a stray finding line fails the test as well. With no findings
    // the summary ends after the two counts, without the colon and the list of kinds.
    EXPECT_EQ(out.Text, "clean.txt: записей 3 (абонентов 2, организаций 1); ошибок 0, замечаний 0\n");
}

TEST(Check, KindFindingSaysWhatColumnTenHolds) {
    const auto out = CheckBytes("kind.txt", Fixture("kind.txt")).Text;
    EXPECT_THAT(out, testing::HasSubstr("kind.txt:1: kind: в столбце 10 латинская «K»"));
    EXPECT_THAT(out, testing::HasSubstr("kind.txt:2: kind: в столбце 10 строчная буква"));
    EXPECT_THAT(out, testing::HasSubstr("kind.txt:3: kind: в столбце 10 латинская «O»"));
    EXPECT_THAT(out, testing::HasSubstr("kind.txt:4: kind: в столбце 10 «Ж» вместо буквы вида"));
}

// What the findings of letters and numbers name: the word and its column,
// the number's length and the way to write it.
TEST(Check, FindingsNameTheWordAndTheWay) {
    // A text given here may be just the beginning of the message: the output has to contain it and
    // may go on after it.
    const struct {
        const char *file, *text;
    } cases[] = {
        {"latin-mix.txt", "latin-mix.txt:2: latin-mix: латинская «A» в «ИВAНОВ» (столбец 24), похожая на русскую: "
                          "запрос русскими буквами строку не найдёт; пишите русские буквы (kvarnis-tel fix их заменит)"},
        {"latin-mix.txt", "latin-mix.txt:4: latin-mix: латинская «A» в «44A-108» (столбец 20)"},
        {"latin-mix.txt", "latin-mix.txt:5: latin-mix: латинская «T» в «T.C.» (столбец 32)"},
        {"latin-mix.txt", "latin-mix.txt:6: latin-mix: слово «ИВNНОВ» в столбце 24 смешивает латинские и русские буквы"},
        {"yo.txt", "yo.txt:2: yo: буква «Ё» в столбце 27: запрос, набранный с «Е», строку не найдёт"},
        {"formula.txt", "formula.txt:2: formula: текст «=HYPERLINK(1)» начинается с «=»"},
        {"formula.txt", "formula.txt:3: formula: текст «-5» начинается с «-»"},
        {"unassigned.txt", "unassigned.txt:2: control: байт 0x98 (в Windows-1251 это не символ"},
        {"number-nine.txt", "number-nine.txt:2: kind: номер «234-56-78» длиной 9 символов, и буква вида попала в "
                            "столбец 11: поиск абонентов и организаций строку не находит; в столбцах 1–8 помещается 8: "
                            "пишите «234-5678» или «2345678»"},
        {"kind-early-org.txt", "kind-early-org.txt:2: kind-early: буква вида «О» есть уже в столбце 4: поиск организаций"},
    };
    for (const auto& c : cases) EXPECT_THAT(CheckBytes(c.file, Fixture(c.file)).Text, testing::HasSubstr(c.text));
}

TEST(Check, BundledAndFullSizeDirectoriesHaveNoError) {
    // Both files are checked under the name tel.txt, so the path in the failure message is what
    // tells them apart. Status 0 still allows notes.
    for (const std::string& path : {SourceDir() + "/data/tel.txt", std::string(KV_TEL_DIR200K)}) {
        const auto out = CheckBytes("tel.txt", ReadFile(path));
        EXPECT_EQ(out.Status, 0) << path;
        EXPECT_THAT(out.Text, testing::HasSubstr("ошибок 0,")) << path;
    }
}

TEST(Check, EntriesPastTheTable) {
    std::string bytes = ReadFile(KV_TEL_DIR200K);
    // The expected texts below spell out 200001 and 200 000, so another table size stops the test
    // here instead of failing on them.
    ASSERT_EQ(MaxDirLines, 200000);
    // The text is in Windows-1251. The number and a space fill nine bytes, which puts the letter
    // \xCA at index 9, where the check looks for the kind.
    bytes += "23-45-67 \xCA \xCB\xC5\xCD\xC8\xCD\xC0 5 \xC8\xC2\xC0\xCD\xCE\xC2 \xC8.\xC8.\r\n";
    bytes += "----\r\n";  // dropped anyway: not counted
    bytes += "23-45-68 \xCA \xCB\xC5\xCD\xC8\xCD\xC0 5 \xC8\xC2\xC0\xCD\xCE\xC2 \xC8.\xC8.\r\n";
    const auto out = CheckBytes("big.txt", bytes);
    EXPECT_EQ(out.Status, 1);
    // Two entries lie past the table. The message stands at the first of them and counts the rest,
    // 2 - 1 = 1, so the dropped line of dashes would show as «ещё 2» if it were counted.
    EXPECT_THAT(out.Text, testing::HasSubstr("big.txt:200001: over-table: записи после 200000-й не "
                                             "загружаются: эта и ещё 1;"));
    EXPECT_THAT(out.Text, testing::HasSubstr("«Загружены только первые 200 000 записей справочника»"));
    // The entries past the table are counted by a watch of their own and do not raise the
    // summary's number.
    EXPECT_THAT(out.Text, testing::HasSubstr("big.txt: записей 200000"));
}

}  // namespace
