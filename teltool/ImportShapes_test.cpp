// Import of tables as keepers make them: headers in their own words, title
// rows, split columns, no kind column, any encoding, rows that are no
// entries, numbers a spreadsheet changed, Latin letters that look Cyrillic.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Import.h"
#include "MemorySource.h"
#include "TestText.h"
#include "Text.h"

namespace {

using testing::HasSubstr;

// The import's options laid flat, so that a case names only the leading ones it needs. The cases
// fill it by position: {Auto, 0, true} sets Digits and {Auto, 0, false, true} sets KeepYo, so a
// new member belongs at the end.
struct TOptions {
    kvtel::TEncoding Encoding = kvtel::TEncoding::Auto;
    // 0 leaves the kind to the table's columns; otherwise it is a Windows-1251 byte, such as
    // '\xCE' for the Cyrillic О, not a UTF-8 character.
    char Kind = 0;
    bool Digits = false, KeepYo = false;
};

kvtel::TImportOutput Import(const std::string& csv, const TOptions& o = {}) {
    kvtel::TMemorySource in(csv);
    // The inner braces fill TLineOptions by position too, so they depend on the order of its
    // members. The name in.csv is what the expected messages begin with.
    return kvtel::ImportCsv(in, "in.csv", {o.Encoding, {o.Kind, o.Digits, o.KeepYo}});
}

// UTF-8 to DOS 866 and to UTF-16 (the test's texts are UTF-8).
template <class Put>
std::string Encode(const std::string& utf8, Put put) {
    std::string out;
    // No step in the loop header: NextUtf8 moves i past the character it reads.
    for (size_t i = 0; i < utf8.size();) {
        char32_t c = 0;
        EXPECT_TRUE(kvtel::NextUtf8(utf8, i, c)) << utf8;
        put(out, c);
    }
    return out;
}
using kvtel::testtext::W;
std::string Dos(const std::string& utf8) {
    return Encode(utf8, [](std::string& out, char32_t c) {
        // Finds the byte by trying all 256 against FromCp866, so the test needs no table of its
        // own for the way back. The return leaves the lambda at the first match, and the failure
        // below is reached when no byte gives the character.
        for (int b = 0; b < 256; ++b)
            if (kvtel::FromCp866(uint8_t(b)) == c) return void(out += char(b));
        ADD_FAILURE() << "no 866 byte";
    });
}
std::string Utf16(const std::string& utf8, bool bigEndian) {
    return Encode(utf8, [&](std::string& out, char32_t c) {
        // Two bytes hold a character below U+10000, which covers the texts here; no surrogate
        // pairs are made. Ф, U+0424, becomes 04 24 in big-endian order and 24 04 in little-endian.
        // No byte-order mark is written, so a case that wants one puts it in front.
        const char hi = char(c >> 8), lo = char(c & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    });
}

// The line that many differently shaped tables must all come to. The number fills columns 1–8,
// column 9 is blank, the kind stands in column 10, and a subscriber's address comes before the
// name. It is UTF-8 here and goes through W before it is compared.
const char* const Ivanov = "23-45-67 К СВЕТЛАНСКАЯ 5-12 ИВАНОВ И.И.\r\n";

// Each table must import without an error and give exactly the expected lines. A subscriber's
// given names shrink to initials, and split address columns are joined: Lenina, 5, 2, 12 becomes
// LENINA 5К2-12, while an empty flat leaves just the house, as in МИРА 3. An organisation has its
// name before its address.
TEST(ImportShapes, TablesAsKeepersWriteThem) {
    // The tables use semicolons, commas and tabs, and no option tells the import which: it has to
    // find the separator itself.
    const struct {
        const char* what;
        std::string csv;
        TOptions options;
        // A number shorter than 8 characters is padded so that the kind stays in column 10:
        // 2345678 is followed by two blanks and -12-34 by three.
        std::string lines;  // UTF-8
    } cases[] = {
        {"Russian names, kind as «Тип»", "Телефон;Тип;Адрес;Наименование\n34-56-78;О;Советская 10;Школа № 5\n", {},
         "34-56-78 О ШКОЛА № 5 СОВЕТСКАЯ 10\r\n"},
        {"«Тел.», «ФИО»", "Тел.;Вид;ФИО;Адрес\n23-45-67;К;Иванов Иван Иванович;Светланская 5-12\n", {}, Ivanov},
        {"«Номер телефона», «Абонент»", "Номер телефона,Абонент,Адрес\n23-45-67,Иванов И.И.,Светланская 5-12\n", {}, Ivanov},
        {"English names", "Phone,Type,Full Name,Address\n23-45-67,K,Иванов И.И.,Светланская 5-12\n", {}, Ivanov},
        {"telephone, kind, name", "telephone\tkind\tname\taddress\n23-45-67\tК\tИванов И.И.\tСветланская 5-12\n", {},
         Ivanov},
        {"case, blanks, dots, quotes and «№»", "\"НОМЕР №\";' Ф. И. О. ';«Адрес»\n23-45-67;Иванов И.И.;Светланская 5-12\n",
         {}, Ivanov},
        {"«№» alone is a row count", "№;Телефон;ФИО;Адрес\n1;23-45-67;Иванов И.И.;Светланская 5-12\n", {}, Ivanov},
        {"title rows, a date and an empty row above the header",
         "Телефонный справочник г. Кварнис;;\n01.01.2027;;\n;;\nФИО;Телефон;Адрес\nИванов И.И.;23-45-67;Светланская 5-12\n", {},
         Ivanov},
        {"split columns", "№;Фамилия;Имя;Отчество;Улица;Дом;Квартира;Телефон\n"
                          "1;Иванов;Иван;Иванович;Светланская;5;12;23-45-67\n"
                          "2;Петрова;Анна;;Русская;44А;108;23-45-68\n"
                          "3;Сидоров;Пётр;Петрович;Мира;3;;23-45-69\n",
         {}, std::string(Ivanov) + "23-45-68 К РУССКАЯ 44А-108 ПЕТРОВА А.\r\n23-45-69 К МИРА 3 СИДОРОВ П.П.\r\n"},
        {"split columns in English with a building",
         "Surname,First Name,Middle Name,Street,House,Building,Flat,Phone\nIvanov,Ivan,Ivanovich,Lenina,5,2,12,23-45-67\n", {},
         "23-45-67 К LENINA 5К2-12 IVANOV I.I.\r\n"},
        {"«Имя» beside «ФИО» is a first name", "ФИО;Имя;Телефон;Адрес\nИванов И.И.;Иван;23-45-67;Светланская 5-12\n", {},
         Ivanov},
        {"organisations alone", "Наименование,Адрес,Телефон\nШкола № 5,Советская 10,34-56-78\nIBM,,34-56-79\n", {},
         "34-56-78 О ШКОЛА № 5 СОВЕТСКАЯ 10\r\n34-56-79 О IBM\r\n"},
        {"the kind from the cells", "ФИО;Организация;Телефон;Адрес\nИванов И.И.;;23-45-67;Светланская 5-12\n;Почта;34-56-78;\n",
         {}, std::string(Ivanov) + "34-56-78 О ПОЧТА\r\n"},
        {"--kind О for a table of names", "Name,Phone\nПочта,34-56-78\n", {kvtel::TEncoding::Auto, '\xCE'},
         "34-56-78 О ПОЧТА\r\n"},
        {"a total and a heading skipped", "№;ФИО;Телефон;Адрес\n;;Центральный район;\n1;Иванов И.И.;23-45-67;Светланская 5-12\n"
                                          "Итого:;1;;\n;;Итого:;\n",
         {}, Ivanov},
        {"--digits", "Телефон;ФИО\n234-56-78;Иванов И.И.\n", {kvtel::TEncoding::Auto, 0, true}, "2345678  К ИВАНОВ И.И.\r\n"},
        {"Latin look-alikes in Cyrillic words, a house letter, initials; a Latin word stays",
         "Телефон;Фамилия;Имя;Отчество;Улица;Дом;Квартира\n"
         "23-45-67;MOPOЗOBA;Tатьяна;Cергеевна;Pусская;44A;108\n",
         {}, "23-45-67 К РУССКАЯ 44А-108 МОРОЗОВА Т.С.\r\n"},
        {"a Latin word alone stays", "Наименование,Телефон\nIBM Kvarnis,34-56-79\n", {}, "34-56-79 О IBM KVARNIS\r\n"},
        {"«Ё» written «Е»", "ФИО;Телефон;Адрес\nСемёнов Пётр Ёжевич;23-45-67;Ёлочная 1\n", {},
         "23-45-67 К ЕЛОЧНАЯ 1 СЕМЕНОВ П.Е.\r\n"},
        {"--keep-yo", "ФИО;Телефон;Адрес\nСемёнов Пётр Ёжевич;23-45-67;Ёлочная 1\n", {kvtel::TEncoding::Auto, 0, false, true},
         "23-45-67 К ЁЛОЧНАЯ 1 СЕМЁНОВ П.Ё.\r\n"},
        {"export's mark before a formula-like text taken off",
         "number,kind,address,name\n'-12-34,О,,'=HYPERLINK(1)\n", {}, "-12-34   О =HYPERLINK(1)\r\n"},
    };
    for (const auto& c : cases) {
        const auto out = Import(c.csv, c.options);
        EXPECT_EQ(out.Status, 0) << c.what << "\n" << out.Messages;
        // The whole directory is compared, so a title, heading or total that slipped through as a
        // line would fail its case.
        EXPECT_EQ(out.Directory, W(c.lines)) << c.what << "\n" << out.Messages;
    }
}

TEST(ImportShapes, TheSummaryCountsWhatImportDid) {
    const auto out = Import("Заголовок\nТелефон;ФИО;Адрес\n23-45-67;ИВAНОВ И.И.;Ёлочная 1\nИтого:;1;\n"
                            "34-56-78;Семёнов П.П.;Мира 1\n");
    // Stops here on an error, since the summary checked below is not written then.
    ASSERT_EQ(out.Status, 0) << out.Messages;
    EXPECT_THAT(out.Messages, HasSubstr("in.csv:1: замечание: строка 1 над заголовком пропущена: «Заголовок»"));
    EXPECT_THAT(out.Messages, HasSubstr("in.csv:4: замечание: строка пропущена: "));
    EXPECT_THAT(out.Messages, HasSubstr("in.csv: кодировка UTF-8; строк справочника 2 (абонентов 2, организаций 0); "
                                        "пропущено строк 1; латинских букв заменено русскими 1; «Ё» заменено на «Е» 2\n"));
}

// One table in several encodings, with and without a byte-order mark, found by the import or named
// by the option, must give the same line. UTF-16 without a mark is tried with the option set, and
// is expected to be read as little-endian.
TEST(ImportShapes, EveryEncodingIsFound) {
    const std::string table = "Телефон\tФИО\tАдрес\r\n23-45-67\tИванов Иван Иванович\tСветланская 5-12\r\n";
    const struct {
        std::string bytes;
        TOptions options;
        // Not a label alone: the summary must give the encoding by this name.
        const char* name;
    } cases[] = {
        {table, {}, "UTF-8"},
        {"\xEF\xBB\xBF" + table, {}, "UTF-8"},
        {"\xFF\xFE" + Utf16(table, false), {}, "UTF-16 LE"},
        {"\xFE\xFF" + Utf16(table, true), {}, "UTF-16 BE"},
        {Utf16(table, false), {kvtel::TEncoding::Utf16}, "UTF-16 LE"},
        {W(table), {}, "Windows-1251"},
        {Dos(table), {}, "DOS 866"},
        {W(table), {kvtel::TEncoding::Cp1251}, "Windows-1251"},
    };
    for (const auto& c : cases) {
        const auto out = Import(c.bytes, c.options);
        // The status needs no check of its own, because an error empties the directory and this
        // comparison would fail.
        EXPECT_EQ(out.Directory, W(Ivanov)) << c.name << "\n" << out.Messages;
        EXPECT_THAT(out.Messages, HasSubstr(std::string("in.csv: кодировка ") + c.name + ";"));
    }
}

// Each table must be refused with a message that says what is wrong and, in many cases, what to
// do. Length is not the sole test of a number: 24.09.35 has exactly 8 characters and would fit,
// yet is refused as a date. (4232) 23-45-67 has 15 characters, and --digits still leaves 10, so
// the area code has to go. A Latin N inside a Cyrillic word is an error, whereas a Latin A is
// replaced.
TEST(ImportShapes, RefusalsNameTheCauseAndTheWay) {
    const struct {
        // Several tables hold a header and no rows: two columns for one purpose are refused from
        // the header alone.
        std::string csv;
        TOptions options;
        // A part of the expected messages, so one table can stand in two cases that look at
        // different parts of the same refusal. It also labels a failed case.
        const char* message;
    } cases[] = {
        {"Список\nx;y\nфоо;бар\n", {},
         "in.csv:1: в первых 3 строках нет заголовка: нет столбца номера («Номер», «Телефон», «Тел», «Phone», «Number») и "
         "имени, фамилии или организации"},
        {"Список\nx;y\nфоо;бар\n", {}, "(файл прочитан в кодировке UTF-8); в строках:\n  строка 1: «Список»\n"
                                       "  строка 2: «x» | «y»\n  строка 3: «фоо» | «бар»\n"},
        {"ФИО;Адрес\nИванов И.И.;Мира 1\n", {}, "нет заголовка: нет столбца номера («Номер»"},
        {"?;???????;???\n1;??????;23-45-67\n", {}, "; вместо русских букв «?»: таблицу сохранили в кодировке без них, "
                                                 "сохраните её в UTF-8"},
        {"Телефон;Адрес\n23-45-67;Мира 1\n", {}, "нет заголовка: нет столбца имени, фамилии или организации"},
        {"Телефон;Адрес;Улица;ФИО\n", {}, "in.csv:1: два столбца для одного: «Адрес» и «Улица»; оставьте один"},
        {"Телефон;ФИО;Фамилия\n", {}, "in.csv:1: два столбца для одного: «ФИО» и «Фамилия»"},
        {"Телефон;Номер;ФИО\n", {}, "in.csv:1: два столбца для одного: «Телефон» и «Номер»"},
        {"ФИО;Наименование;Телефон\nИванов И.И.;Почта;23-45-67\n", {},
         "in.csv:2: есть и имя, и организация, а столбца вида нет: добавьте столбец «Вид» (К — абонент, О — организация) "
         "или укажите --kind К или --kind О"},
        {"Фамилия;Телефон\nИванов;23-45-67\n", {},
         "in.csv:2: столбец «Фамилия»: одна фамилия без имени: имя абонента — два слова, фамилия и инициалы"},
        {"Фамилия;Имя;Телефон\nИванов;;23-45-67\n", {}, "in.csv:2: столбец «Фамилия»: одна фамилия без имени"},
        {"ФИО;Телефон\nИванов И.И.;\n", {}, "in.csv:2: столбец «Телефон»: нет номера"},
        {"ФИО;Телефон\nИванов И.И.;234-56-78\n", {},
         "in.csv:2: столбец «Телефон»: номер «234-56-78» — 9 символов, а в столбцах 1–8 помещается 8: пишите «234-5678» "
         "или «2345678» (--digits оставит одни цифры)"},
        {"ФИО;Телефон\nИванов И.И.;(4232) 23-45-67\n", {},
         "in.csv:2: столбец «Телефон»: номер «(4232) 23-45-67» — 15 символов, а в столбцах 1–8 помещается 8: уберите код "
         "города, пишите «23-45-67»"},
        {"ФИО;Телефон\nИванов И.И.;(4232) 23-45-67\n", {kvtel::TEncoding::Auto, 0, true},
         "номер «4232234567» — 10 символов, а в столбцах 1–8 помещается 8: цифр больше 8, уберите код города"},
        {"ФИО;Телефон\nИванов И.И.;1935-09-24\n", {},
         "in.csv:2: столбец «Телефон»: «1935-09-24»: таблица превратила номер в дату; задайте столбцу номера текстовый "
         "формат"},
        {"ФИО;Телефон\nИванов И.И.;24.09.1935\n", {}, "«24.09.1935»: таблица превратила номер в дату"},
        {"ФИО;Телефон\nИванов И.И.;24.09.35\n", {}, "«24.09.35»: таблица превратила номер в дату"},
        {"ФИО;Телефон\nИванов И.И.;2.34568E+06\n", {}, "«2.34568E+06»: таблица превратила номер в число в экспоненциальной записи"},
        {"ФИО;Телефон\nИванов И.И.;2,34568E+06\n", {}, "«2,34568E+06»: таблица превратила номер в число"},
        {"ФИО;Телефон\nИвNнов И.И.;23-45-67\n", {}, "in.csv:2: latin-mix: слово «ИВNНОВ»"},
        {"ФИО;Телефон\rИванов И.И.;23-45-67\r", {}, "in.csv:1: строки разделены одним символом CR, без LF"},
        {W("ФИО;Телефон\nИванов И.И.;23-45-67\n"), {kvtel::TEncoding::Utf8},
         "in.csv:1: в кодировке UTF-8 заголовка нет, а в Windows-1251 он есть: файл в кодировке Windows-1251; уберите "
         "--encoding или укажите --encoding cp1251"},
        {"\xFF\xFE" + Utf16("ФИО\tТелефон\n", false), {kvtel::TEncoding::Cp1251}, "in.csv:1: файл начинается с метки UTF-16"},
    };
    for (const auto& c : cases) {
        const auto out = Import(c.csv, c.options);
        EXPECT_EQ(out.Status, 1) << c.message;
        EXPECT_THAT(out.Messages, HasSubstr(c.message));
        // Whatever the cause, the refusal closes with this line, whether the error came from the
        // reader or from a row.
        EXPECT_THAT(out.Messages, HasSubstr("in.csv: ничего не записано"));
        EXPECT_TRUE(out.Directory.empty()) << c.message;
    }
}

// A row past the CSV library's limit (16 MiB) is one error of its line, and
// the import ends.
TEST(ImportShapes, ARowTooLongForTheLibraryIsOneError) {
    std::string csv = "ФИО;Телефон\nИванов И.И.;23-45-67\n";
    csv += "Петров П.П.;" + std::string(17 << 20, '1') + "\n";
    // A good row after the long one, there to give the reader something to go on to if it did not
    // stop.
    csv += "Сидоров С.С.;23-45-69\n";
    const auto out = Import(csv);
    EXPECT_EQ(out.Status, 1);
    // Compared whole, not by a part: a second error for the long row, or for the rest of the file,
    // would fail here.
    EXPECT_EQ(out.Messages, "in.csv:3: строка длиннее 16 МиБ: это не строка таблицы; дальше файл не читается\n"
                            "in.csv: ничего не записано\n");
}

}  // namespace
