// Tables exported by a real spreadsheet program (testdata/spreadsheet/make.py:
// LibreOffice Calc, in the forms Excel and Calc write) go in at the first
// try, and the program finds every entry by number, surname and street; the
// tables a spreadsheet spoilt are refused once, with the way out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Check.h"
#include "Directory.h"
#include "Import.h"
#include "MemorySource.h"
#include "Search.h"
#include "TestFiles.h"
#include "TestText.h"
#include "Text.h"

namespace {

using testing::HasSubstr;
using kvtel::testfiles::ReadFile;
using kvtel::testfiles::SourceDir;

using kvtel::testtext::W;

// Searches whatever directory was loaded last, so LoadDirectoryFromBytes must run first. The
// fields go through the same W as the expected lines, so query and directory are in one encoding.
size_t Hits(const char* phone, const char* name, const char* address, const char* org) {
    std::vector<int32_t> hits;
    SearchDirectory({W(phone), W(name), W(address), W(org)}, hits);
    return hits.size();
}

// The source only views bytes, so the local string has to live until ImportCsv returns. The bare
// file name is passed on, without its path, which is why expected messages begin like
// "city-1251.csv:1:".
kvtel::TImportOutput ImportFile(const std::string& file) {
    const std::string bytes = ReadFile(SourceDir() + "/teltool/testdata/spreadsheet/" + file);
    kvtel::TMemorySource in(bytes);
    return kvtel::ImportCsv(in, file, {});
}

// An entry and what the program must find it by (a street of a subscriber,
// a word of an organisation).
struct TEntry {
    // A null surname marks an organisation: then orgWord must be set and street is not read. With
    // a surname, street must be set too. line carries no break; the test adds CR LF.
    const char *line, *number, *surname, *street, *orgWord;
};

// The ending joined to a table's name, and the encoding the import must report for it: "city" and
// "-1251.csv" give city-1251.csv, told as Windows-1251.
const char* const Forms[][2] = {
    {"-utf8.csv", "UTF-8"}, {"-1251.csv", "Windows-1251"}, {"-tab.csv", "UTF-8"}, {"-utf16.txt", "UTF-16 LE"}};

// Four tables in four forms make 16 imports, each held to the same lines whatever its encoding or
// separator.
TEST(Spreadsheet, TablesGoInAtTheFirstTry) {
    const struct {
        const char* table;
        // In the order of the table's rows, since the directory is compared as one string.
        std::vector<TEntry> entries;
    } tables[] = {
        {"city",
         {{"23-45-67 К УЛ. СВЕТЛАНСКАЯ 5-12 ИВАНОВ И.И.", "23-45-67", "ИВАНОВ", "СВЕТЛАНСКАЯ", nullptr},
          {"23-45-68 К РУССКАЯ 44А-108 МОРОЗОВА Т.С.", "23-45-68", "МОРОЗОВА", "РУССКАЯ 44А", nullptr},
          {"34-56-78 О ШКОЛА № 5 СОВЕТСКАЯ 10", "34-56-78", nullptr, nullptr, "ШКОЛА"}}},
        {"split",
         {{"23-45-67 К СВЕТЛАНСКАЯ 5-12 ИВАНОВ И.И.", "23-45-67", "ИВАНОВ", "СВЕТЛАНСКАЯ 5-12", nullptr},
          {"23-45-68 К РУССКАЯ 44А-108 МОРОЗОВА Т.С.", "23-45-68", "МОРОЗОВА", "РУССКАЯ", nullptr},
          {"23-45-69 К МИРА 3К2-7 СЕМЕНОВ П.", "23-45-69", "СЕМЕНОВ", "МИРА 3", nullptr}}},
        {"orgs",
         {{"34-56-78 О ШКОЛА № 5 СОВЕТСКАЯ 10", "34-56-78", nullptr, nullptr, "ШКОЛА"},
          {"34-56-79 О АПТЕКА «ЗАРЯ» МИРА 1", "34-56-79", nullptr, nullptr, "ЗАРЯ"},
          {"34-56-80 О IBM", "34-56-80", nullptr, nullptr, "IBM"}}},
        {"english",
         {{"23-45-67 К LENINA 5-12 IVANOV I.I.", "23-45-67", "IVANOV", "LENINA", nullptr},
          {"23-45-68 К ЛЕНИНА 7 ПЕТРОВ П.П.", "23-45-68", "ПЕТРОВ", "ЛЕНИНА 7", nullptr},
          {"34-56-78 О POST OFFICE LENINA 1", "34-56-78", nullptr, nullptr, "POST"}}},
    };
    for (const auto& t : tables)
        for (const auto& form : Forms) {
            const std::string file = std::string(t.table) + form[0];
            SCOPED_TRACE(file);
            const auto out = ImportFile(file);
            // Ends the whole test at the first table refused, as the steps below need its
            // directory.
            ASSERT_EQ(out.Status, 0) << out.Messages;
            EXPECT_THAT(out.Messages, HasSubstr(file + ": кодировка " + form[1] + ";"));
            std::string want;
            for (const TEntry& e : t.entries) want += W(e.line) + "\r\n";
            EXPECT_EQ(out.Directory, want) << out.Messages;
            EXPECT_EQ(kvtel::CheckBytes("tel.txt", out.Directory).Status, 0);
            // Each load must replace the one before: 23-45-67 is in city, split and english, and a
            // number must give exactly one hit.
            LoadDirectoryFromBytes(out.Directory);
            for (const TEntry& e : t.entries) {
                EXPECT_EQ(Hits(e.number, "", "", ""), 1u) << e.number;
                if (e.surname) {
                    EXPECT_EQ(Hits("", e.surname, "", ""), 1u) << e.surname;
                    // A street may be shared by several entries, so one hit or more will do.
                    EXPECT_GE(Hits("", "", e.street, ""), 1u) << e.street;
                } else {
                    EXPECT_EQ(Hits("", "", "", e.orgWord), 1u) << e.orgWord;
                }
            }
        }
}

TEST(Spreadsheet, TheCityListsTitleRowsAndTotalAreNamed) {
    const auto out = ImportFile("city-1251.csv");
    // With rows 1–3 above it, the heading is row 4, the three entries are rows 5–7 and the total
    // is row 8.
    EXPECT_THAT(out.Messages, HasSubstr("city-1251.csv:1: замечание: строки 1–3 над заголовком пропущены: "
                                        "«Телефонный справочник г. Кварнис»"));
    EXPECT_THAT(out.Messages, HasSubstr("city-1251.csv:8: замечание: строка пропущена: в столбце номера текст «ИТОГО:»"));
    // The count takes in the total alone; the three title rows are told apart from it.
    EXPECT_THAT(out.Messages, HasSubstr("пропущено строк 1"));
}

TEST(Spreadsheet, SpoiltNumbersAreRefusedOnceWithTheWay) {
    for (const auto& form : Forms) {
        const std::string numbers = std::string("numbers") + form[0], dates = std::string("dates") + form[0];
        auto out = ImportFile(numbers);
        EXPECT_EQ(out.Status, 1);
        // One bad number withholds the whole directory, not just its own row.
        EXPECT_TRUE(out.Directory.empty());
        // 3+1+2+1+2 characters make 9; with one hyphen fewer, 234-5678 is 8 and fits.
        EXPECT_THAT(out.Messages, HasSubstr(numbers + ":2: столбец «Телефон»: номер «234-56-78» — 9 символов, а в "
                                                      "столбцах 1–8 помещается 8: пишите «234-5678» или «2345678»"));
        // Found in the same output as row 2's error, so the import must go on past the first bad
        // row. The length counts blanks and brackets: 1+1+6+1+8 is 17.
        EXPECT_THAT(out.Messages, HasSubstr(numbers + ":4: столбец «Телефон»: номер «8 (4232) 23-45-69» — 17 символов, а "
                                                      "в столбцах 1–8 помещается 8: уберите код города, пишите «23-45-69»"));
        out = ImportFile(dates);
        EXPECT_EQ(out.Status, 1);
        // At 10 characters the date is too long as well, but the message must name the cause, not
        // the length.
        EXPECT_THAT(out.Messages, HasSubstr(dates + ":2: столбец «Телефон»: «24.09.1935»: таблица превратила номер в дату; "
                                                    "задайте столбцу номера текстовый формат"));
    }
}

}  // namespace
