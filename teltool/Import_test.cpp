// Import: what it writes is what the program finds; bad CSVs get their
// message and nothing is written; export and import give a directory back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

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

// Wraps the text in a memory source and imports it under the fixed name "in.csv", which is why the
// messages expected below begin with that name. Left at Auto, the encoding is worked out by the
// import itself.
kvtel::TImportOutput Import(const std::string& csv, kvtel::TEncoding e = kvtel::TEncoding::Auto,
                            kvtel::TLineOptions line = {}) {
    kvtel::TMemorySource in(csv);
    return kvtel::ImportCsv(in, "in.csv", {e, line});
}

using kvtel::testfiles::ReadFile;
using kvtel::testfiles::SourceDir;

using kvtel::testtext::W;

// Searches whatever directory LoadDirectoryFromBytes loaded last, since the table is shared
// program state and not an argument. The words are turned into Windows-1251 first, as the
// directory's bytes are.
std::vector<int32_t> Find(const char* phone, const char* name, const char* address, const char* org) {
    std::vector<int32_t> hits;
    SearchDirectory({W(phone), W(name), W(address), W(org)}, hits);
    return hits;
}

// A row of every shape, and what the program must find it by.
struct TRow {
    // A null surname marks an organization, and ExpectFound then searches by orgWord. A null
    // street means that the row has no address to search by.
    const char *number, *kind, *address, *name;
    const char *surname, *street, *orgWord;  // upper case, as typed into the fields
};
// The kinds run through Cyrillic and Latin letters in both cases and the whole words.
// EveryRowIsFoundByTheProgram compares the array's size with the loaded line count, so a new row
// must be one that import accepts.
const TRow Rows[] = {
    {"23-45-67", "К", "ул. Ленина 5-12", "Иванов И.И.", "ИВАНОВ", "ЛЕНИНА", nullptr},
    {"23-45-68", "к", "Мира  7", "Петров   П. С.", "ПЕТРОВ", "МИРА", nullptr},
    {"23-45-69", "K", "Садовая 1", "Сидорова Анна Петровна", "СИДОРОВА", "САДОВАЯ", nullptr},
    {"2-34-70", "k", "", "Ёлкин Ё.Ё.", "ЕЛКИН", nullptr, nullptr},
    {"23-45-71", "subscriber", "Лесная 3, кв. 4", "Кузнецов И.К.", "КУЗНЕЦОВ", "ЛЕСНАЯ", nullptr},
    {"23-45-72", "Абонент", "Гагарина 2", "Орлов О.О.", "ОРЛОВ", "ГАГАРИНА", nullptr},
    {"34-56-78", "О", "Советская 10", "Школа № 5", nullptr, nullptr, "ШКОЛА"},
    {"34-56-79", "о", "", "Кинотеатр \"Заря\"", nullptr, nullptr, "ЗАРЯ"},
    {"34-56-80", "O", "Мира 1", "Аптека; дежурная", nullptr, nullptr, "АПТЕКА"},
    {"34-56-81", "o", "", "Баня городская", nullptr, nullptr, "БАНЯ"},
    {"34-56-82", "organisation", "", "Горгаз, аварийная", nullptr, nullptr, "ГОРГАЗ"},
    {"34-56-83", "organization", "", "Водоканал", nullptr, nullptr, "ВОДОКАНАЛ"},
    {"34-56-84", "Организация", "Кирова 3", "Почта", nullptr, nullptr, "ПОЧТА"},
};

// Quotes a cell that holds a quote, the separator or a blank, and doubles the quotes inside:
// Кинотеатр "Заря" becomes "Кинотеатр ""Заря""". Blanks alone would not need it, but this way the
// quoted path is taken by many cells.
std::string Quote(const std::string& s, char sep) {
    if (s.find_first_of(std::string("\"") + sep) == std::string::npos && s.find(' ') == std::string::npos)
        return s;
    std::string q = "\"";
    for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

// The rows as a spreadsheet writes them: a byte-order mark, the header in
// either language, the columns in another order, quotes where needed.
std::string Csv(char sep, bool russian) {
    // The three bytes of the UTF-8 mark. The Cp1251 case cuts exactly these three off again, so
    // nothing may be put before them.
    std::string s = "\xEF\xBB\xBF";
    // The order here is name, kind, number, address, so a row comes out right only if import finds
    // its columns by the header and not by position.
    s += russian ? std::string("Имя") + sep + "Вид" + sep + "Номер" + sep + "Адрес\r\n"
                 : std::string("name") + sep + "kind" + sep + "number" + sep + "address\r\n";
    for (const TRow& r : Rows)
        s += Quote(r.name, sep) + sep + Quote(r.kind, sep) + sep + r.number + sep +
             Quote(r.address, sep) + "\r\n";
    return s;
}

// Searches by one field at a time, with the others empty, so that a hit proves that very field was
// written where the program looks for it. The directory must be loaded before the call.
void ExpectFound(const std::string& what) {
    SCOPED_TRACE(what);
    for (const TRow& r : Rows) {
        if (r.surname) {
            EXPECT_THAT(Find(r.number, "", "", ""), testing::Not(testing::IsEmpty())) << r.number;
            EXPECT_THAT(Find("", r.surname, "", ""), testing::Not(testing::IsEmpty())) << r.surname;
            if (r.street) {
                EXPECT_THAT(Find("", "", r.street, ""), testing::Not(testing::IsEmpty())) << r.street;
            }
        } else {
            EXPECT_THAT(Find("", "", "", r.orgWord), testing::Not(testing::IsEmpty())) << r.orgWord;
        }
    }
}

TEST(Import, EveryRowIsFoundByTheProgram) {
    struct {
        char sep;
        bool russian;
        kvtel::TEncoding encoding;
    } ways[] = {{',', false, kvtel::TEncoding::Utf8},
                {';', true, kvtel::TEncoding::Utf8},
                {'\t', true, kvtel::TEncoding::Utf8},
                {';', true, kvtel::TEncoding::Cp1251}};
    for (const auto& way : ways) {
        std::string csv = Csv(way.sep, way.russian);
        // A UTF-8 mark together with another declared encoding is refused, so the mark is cut off
        // before the text is converted.
        if (way.encoding == kvtel::TEncoding::Cp1251) csv = W(csv.substr(3));
        const auto out = Import(csv, way.encoding);
        ASSERT_EQ(out.Status, 0) << out.Messages;
        // This replaces the shared table that DirLineCount and Find read, so it has to come before
        // the count and the searches.
        LoadDirectoryFromBytes(out.Directory);
        // DirLineCount is one more than the number of entries: the 13 rows give 14. Without this
        // check a lost row could hide behind a hit on another.
        ASSERT_EQ(DirLineCount - 1, int32_t(std::size(Rows)));
        ExpectFound(std::string("separator ") + way.sep);
        const auto check = kvtel::CheckBytes("tel.txt", out.Directory);
        EXPECT_EQ(check.Status, 0) << check.Text;
    }
}

TEST(Import, LinesHaveTheBundledShape) {
    // The comma form with the English header is enough here, as the separators are covered above.
    // What matters is the exact bytes of each line.
    const auto out = Import(Csv(',', false));
    std::istringstream lines(out.Directory);
    std::string first, second, third, fourth;
    std::getline(lines, first);
    std::getline(lines, second);
    std::getline(lines, third);
    std::getline(lines, fourth);
    // getline takes off the LF but leaves the CR, so the expected text ends in one. That also
    // proves the CR LF line end.
    EXPECT_EQ(first, W("23-45-67 К УЛ. ЛЕНИНА 5-12 ИВАНОВ И.И.\r"));
    // The blanks inside «П. С.» make three words of the name, so it takes the path for surname,
    // first name and patronymic and comes out as «П.С.».
    EXPECT_EQ(second, W("23-45-68 К МИРА 7 ПЕТРОВ П.С.\r"));
    EXPECT_EQ(third, W("23-45-69 К САДОВАЯ 1 СИДОРОВА А.П.\r"));
    // The number has 7 characters, so two blanks follow it and the kind letter stays in the tenth
    // column. «Ё» becomes «Е» because KeepYo is off.
    EXPECT_EQ(fourth, W("2-34-70  К ЕЛКИН Е.Е.\r"));
    EXPECT_THAT(out.Directory, HasSubstr(W("34-56-79 О КИНОТЕАТР \"ЗАРЯ\"\r\n")));
    // An organization's name goes before its address, the other way round from a subscriber's
    // line.
    EXPECT_THAT(out.Directory, HasSubstr(W("34-56-84 О ПОЧТА КИРОВА 3\r\n")));
}

TEST(Import, Cp866) {
    // In code page 866 the letter «К» is 0x8A, while Windows-1251 has it at 0xCA, so reading these
    // bytes with the wrong table could not give the expected line.
    const std::string csv = "number;kind;address;name\r\n23-45-67;\x8A;\x8C\x88\x90\x80 1;\x88\x82\x80\x8D\x8E\x82 \x88.\x88.\r\n";
    const auto out = Import(csv, kvtel::TEncoding::Cp866);
    ASSERT_EQ(out.Status, 0) << out.Messages;
    EXPECT_EQ(out.Directory, W("23-45-67 К МИРА 1 ИВАНОВ И.И.\r\n"));
}

TEST(Import, BadCsvGetsItsMessageAndNothingIsWritten) {
    std::string tooMany = "number,kind,address,name\n";
    for (int i = 0; i <= 200000; ++i) tooMany += "23-45-67,К,Мира 1,Иванов И.И.\n";
    const struct {
        std::string csv, message;
    } cases[] = {
        {"number,kind,address,name\n1,К,\"Мира 5,Иванов И.И.\n", "in.csv:2: кавычка не закрыта"},
        {"number,kind,address,name\n1,К,Мира,Иванов \xFF.\n", "in.csv:2: столбец «name»: байты не в кодировке UTF-8"},
        {"", "in.csv:1: файл пуст"},
        {"23-45-67,К,Мира 1,Иванов И.И.\n", "in.csv:1: в первых 1 строках нет заголовка"},
        {"number,kind,address,name\n1,К,Мира,Иванов Ли\xE6\x9D\x8E\n", "in.csv:2: столбец «name»: символ «李» (U+674E) не входит в Windows-1251"},
        {tooMany, "in.csv:200002: строк больше 200000"},
        {"number,kind,address,name\n1,К,Мира,Иванов\n", "in.csv:2: столбец «name»: имя абонента"},
        {"number,kind,address,name\n1,К,Мира,Иванов Иван Иванович Младший\n", "здесь слов: 4"},
        {"number,kind,address,name\n123-456-78,К,Мира,Иванов И.И.\n", "in.csv:2: столбец «number»: номер «123-456-78» — 10 символов"},
        {"number,kind,address,name\n1,Ж,Мира,Иванов И.И.\n", "in.csv:2: столбец «kind»: неизвестный вид «Ж»"},
        {"number,kind,address,name\n1,К,Мира,\n", "in.csv:2: столбец «name»: имя пусто"},
        {"number,kind,address,name\n1,К," + std::string(120, 'A') + ",Иванов И.И.\n", "in.csv:2: столбец «address»: строка абонента длиннее 130"},
        {"number,kind,address,name\n1,К,Мира 1,Иванов И.И.,лишний\n", "in.csv:2: столбцов больше"},
        {"number,kind,address,name\n1,К,Мира\tИванов И.И.\n", "in.csv:2: столбцов меньше"},
    };
    // One bad row must spoil the whole import: besides its own message there is the closing one,
    // the status is 1 and the directory is empty, not cut short.
    for (const auto& c : cases) {
        const auto out = Import(c.csv);
        EXPECT_EQ(out.Status, 1) << c.message;
        EXPECT_THAT(out.Messages, HasSubstr(c.message));
        EXPECT_THAT(out.Messages, HasSubstr("in.csv: ничего не записано"));
        EXPECT_TRUE(out.Directory.empty()) << c.message;
    }
}

TEST(Import, Utf8MarkWithAnotherEncodingIsRefused) {
    const auto out = Import("\xEF\xBB\xBFnumber,kind,address,name\n1,К,Мира,Иванов И.И.\n",
                            kvtel::TEncoding::Cp1251);
    EXPECT_EQ(out.Status, 1);
    EXPECT_THAT(out.Messages, HasSubstr("in.csv:1: файл начинается с метки UTF-8"));
    EXPECT_TRUE(out.Directory.empty());
}

TEST(Import, NulInACell) {
    static const char text[] = "number,kind,address,name\n1,К,Мира,Иванов \0И.\n";
    // The length comes from the array, less its closing NUL. Built from the bare pointer, the
    // string would end at the NUL inside the name and the test would check something else.
    const std::string csv(text, sizeof text - 1);
    const auto out = Import(csv);
    EXPECT_EQ(out.Status, 1);
    EXPECT_THAT(out.Messages, HasSubstr("in.csv:2: столбец «name»: символ NUL"));
}

// The 64 NULs lie behind the view that the callers pass on, which keeps the original size. Code
// that reads a little past a line's end then stays inside the buffer, as long as the padded string
// lives.
std::string Padded(std::string s) {
    s.append(64, '\0');
    return s;
}

// Exports with ';' and imports the result with default options, then compares byte for byte.
// Export must have nothing to say, since a line it left out could not come back.
void ExpectRoundTrip(const std::string& path) {
    const std::string bytes = ReadFile(path);
    const std::string padded = Padded(bytes);
    const auto csv = kvtel::ExportBytes("tel.txt", std::string_view(padded.data(), bytes.size()), ';');
    ASSERT_EQ(csv.Status, 0) << csv.Messages;
    EXPECT_EQ(csv.Messages, "");
    const auto back = Import(csv.Csv);
    // A full-size directory could give a message for each row, so the failure text is cut to 2000
    // bytes.
    ASSERT_EQ(back.Status, 0) << back.Messages.substr(0, 2000);
    // Compared inside EXPECT_TRUE so that a mismatch prints the path and not two whole
    // directories.
    EXPECT_TRUE(back.Directory == bytes) << path;
}

TEST(Export, ImportOfExportGivesTheBundledDirectoryBack) { ExpectRoundTrip(SourceDir() + "/data/tel.txt"); }

TEST(Export, ImportOfExportGivesAFullSizeDirectoryBack) { ExpectRoundTrip(KV_TEL_DIR200K); }

// Export reads whole lines: a subscriber line past 130 characters keeps its
// own last two words as the name, not those of the table's cut text.
TEST(Export, WholeLinesPastTheTablesLength) {
    // Each step adds two characters, so the shortest address has 120. After the 11 characters of
    // number and kind the name begins at index 131, past a cut at 130, in all four cases.
    for (size_t blanks : {60, 70, 130, 200}) {
        std::string address;
        for (size_t i = 0; i < blanks; ++i) address += "A ";
        const std::string bytes = "23-45-67 \xCA " + address + "\xC8\xC2\xC0\xCD\xCE\xC2 \xC8.\xC8.\r\n";
        const std::string padded = Padded(bytes);
        const auto out = kvtel::ExportBytes("t.txt", std::string_view(padded.data(), bytes.size()), ',');
        // The last blank parts the address from the name and belongs to neither cell.
        address.pop_back();
        EXPECT_EQ(out.Csv, "\xEF\xBB\xBFnumber,kind,address,name\r\n23-45-67,К," + address +
                               ",ИВАНОВ И.И.\r\n") << blanks;
    }
}

TEST(Export, RowsAndLinesLeftOut) {
    const std::string bytes = W("23-45-67 К ЛЕНИНА 5 ИВАНОВ И.И.\r\n----\r\n23-45-67 Ж ЛЕНИНА\r\n"
                                "34-56-78 О ШКОЛА, 5 \"Б\"\r\n23-45-69 К ПЕТРОВ П.П.\r\n");
    const std::string padded = Padded(bytes);
    const auto out = kvtel::ExportBytes("t.txt", std::string_view(padded.data(), bytes.size()), ',');
    // The lines that could be read still go out, unlike import, which writes nothing after an
    // error; status 1 tells that some are missing. An organization's text goes whole into the
    // name, as the line does not mark where an address would begin.
    EXPECT_EQ(out.Csv, "\xEF\xBB\xBFnumber,kind,address,name\r\n"
                       "23-45-67,К,ЛЕНИНА 5,ИВАНОВ И.И.\r\n"
                       "34-56-78,О,,\"ШКОЛА, 5 \"\"Б\"\"\"\r\n"
                       "23-45-69,К,,ПЕТРОВ П.П.\r\n");
    EXPECT_THAT(out.Messages, HasSubstr("t.txt:2: short:"));
    EXPECT_THAT(out.Messages, HasSubstr("t.txt:3: kind:"));
    EXPECT_EQ(out.Status, 1);
}

// A line left out is named by the editor's line it begins on, also when
// LFs that are no breaks of the program's come before its end.
TEST(Export, ALineLeftOutIsNamedByTheLineItBeginsOn) {
    const std::string bytes = W("23-45-67 Х МИРА 1\nМИРА 2\nМИРА 3\r\n12-34-56 К МИРА 2 ИВАНОВ И.И.\r\n"
                                "12-34-57 Ж\nМИРА 4\nМИРА 5\r\n");
    const std::string padded = Padded(bytes);
    const auto out = kvtel::ExportBytes("t.txt", std::string_view(padded.data(), bytes.size()), ',');
    // Each message's file, line and kind.
    std::vector<std::string> where;
    std::istringstream lines(out.Messages);
    // Position 6 is just past the colon of "t.txt:", so the inner find stops at the colon after
    // the line number. Two more characters skip it and the blank, and the next colon ends the
    // kind. A file name of another length would need another start.
    for (std::string m; std::getline(lines, m);) where.push_back(m.substr(0, m.find(':', m.find(':', 6) + 2)));
    EXPECT_EQ(where, (std::vector<std::string>{"t.txt:1: kind", "t.txt:1: lf-break", "t.txt:2: lf-break",
                                               "t.txt:5: kind", "t.txt:5: lf-break", "t.txt:6: lf-break"}))
        << out.Messages;
}

// A text a spreadsheet would run as a formula goes out with a leading «'»
// and comes back as it was.
TEST(Export, FormulasAreWrittenAsTextAndComeBack) {
    const std::string bytes = W("=1+1     О =HYPERLINK(\"X\")\r\n34-56-80 О @SUM\r\n34-56-81 О 'ЗАРЯ'\r\n"
                                "34-56-82 О +7 ПОЧТА\r\n23-45-68 К -5 ПЕТРОВ П.П.\r\n23-45-69 К МИРА 1 -ПЕТРОВ П.П.\r\n");
    const std::string padded = Padded(bytes);
    const auto csv = kvtel::ExportBytes("t.txt", std::string_view(padded.data(), bytes.size()), ',');
    ASSERT_EQ(csv.Status, 0) << csv.Messages;
    // The name 'ЗАРЯ' already begins with an apostrophe and still gets another. Import takes one
    // off, so without the second its own would be lost.
    EXPECT_EQ(csv.Csv, "\xEF\xBB\xBFnumber,kind,address,name\r\n"
                       "'=1+1,О,,\"'=HYPERLINK(\"\"X\"\")\"\r\n"
                       "34-56-80,О,,'@SUM\r\n"
                       "34-56-81,О,,''ЗАРЯ'\r\n"
                       "34-56-82,О,,'+7 ПОЧТА\r\n"
                       "23-45-68,К,'-5,ПЕТРОВ П.П.\r\n"
                       "23-45-69,К,МИРА 1,'-ПЕТРОВ П.П.\r\n");
    const auto back = Import(csv.Csv);
    ASSERT_EQ(back.Status, 0) << back.Messages;
    EXPECT_EQ(back.Directory, bytes);
}

// A byte that Windows-1251 leaves unassigned has no character in a CSV: the
// line is left out and named, not changed.
TEST(Export, AnUnassignedByteLeavesItsLineOut) {
    // The byte is joined on outside W because no character stands for it. The 17 characters before
    // it put it in column 18, which the message must name.
    const std::string bytes = W("23-45-67 К ЛЕНИНА 5 ИВАНОВ И.И.\r\n23-45-68 К ЛЕНИНА") + "\x98" + W("5 ПЕТРОВ П.П.\r\n");
    const std::string padded = Padded(bytes);
    const auto out = kvtel::ExportBytes("t.txt", std::string_view(padded.data(), bytes.size()), ',');
    EXPECT_EQ(out.Status, 1);
    EXPECT_EQ(out.Csv, "\xEF\xBB\xBFnumber,kind,address,name\r\n23-45-67,К,ЛЕНИНА 5,ИВАНОВ И.И.\r\n");
    EXPECT_THAT(out.Messages, HasSubstr("t.txt:2: control: в столбце 18 байт 0x98"));
}

// «Ё» comes back with --keep-yo; without it import writes «Е».
TEST(Export, YoComesBackWithKeepYo) {
    const std::string bytes = W("23-45-67 К ЁЛОЧНАЯ 5 СЕМЁНОВ П.П.\r\n");
    const std::string padded = Padded(bytes);
    const auto csv = kvtel::ExportBytes("t.txt", std::string_view(padded.data(), bytes.size()), ';');
    // The third option is KeepYo; the zero leaves the kind to the CSV's own cell.
    EXPECT_EQ(Import(csv.Csv, kvtel::TEncoding::Auto, {0, false, true}).Directory, bytes);
    EXPECT_EQ(Import(csv.Csv).Directory, W("23-45-67 К ЕЛОЧНАЯ 5 СЕМЕНОВ П.П.\r\n"));
}

}  // namespace
