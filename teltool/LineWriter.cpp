/*
 * Turns one CSV row into one Windows-1251 directory line: the number padded to nine columns, the
 * kind letter, a blank and the text. WriteLine is the way in. It splits the cells into upper-case
 * words, drops rows that are no entries, settles number, kind, address and name in that order,
 * mends letters in the finished line and has the directory's own checker judge it. The helpers
 * report through an error text or a TRowError, whose column is -1 when no single column is to
 * blame. Working buffers are kept per thread from row to row, so each is emptied or overwritten
 * before use.
 */
#include "LineWriter.h"

#include <cstdio>
#include <vector>

#include "../common/Isa.h"
#include "Directory.h"
#include "Findings.h"
#include "Text.h"

namespace kvtel {

namespace {

using TWords = std::vector<std::string>;

// Pads to at least four hexadecimal digits, as in U+674E. The buffer has room for the eight digits
// that the widest value needs.
std::string CodePoint(char32_t c) {
    char s[16];
    std::snprintf(s, sizeof s, "U+%04X", unsigned(c));
    return s;
}

// A cell in Windows-1251 upper case, split into words at blanks (a
// no-break space is a blank too).
bool CellWords(std::string_view utf8, bool nul, TWords& words, std::string& error) {
    words.clear();
    std::string word;
    for (size_t i = 0; i < utf8.size();) {
        char32_t c;
        if (!NextUtf8(utf8, i, c)) {
            // The flag does not find the NUL itself; it decides whether a failed decode is
            // reported as a NUL or as a wrong encoding.
            error = nul ? "символ NUL (0x00)" : "байты не в кодировке UTF-8 (укажите --encoding cp1251 или cp866)";
            return false;
        }
        uint8_t b;
        // Tested before the conversion, so a line break or tab inside a quoted cell is refused
        // here and cannot split the directory line.
        if (c < 0x20 || c == 0x7F) {
            error = "управляющий символ " + CodePoint(c);
            return false;
        }
        if (!ToCp1251(c, b)) {
            std::string shown;
            AppendUtf8(shown, c);
            error = "символ «" + shown + "» (" + CodePoint(c) + ") не входит в Windows-1251";
            return false;
        }
        // Words are stored when they have at least one character, so runs of blanks leave no empty
        // ones. Code below that takes a word's first character relies on this.
        if (b == ' ' || b == 0xA0) {
            if (!word.empty()) words.push_back(std::move(word));
            // A string that was moved from has no specified content, so it is emptied before the
            // next word starts.
            word.clear();
        } else {
            word += char(UpperCp1251(b));
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return true;
}

// Puts exactly one blank between words, whatever stood in the cell: «Мира  7» comes out as «МИРА
// 7».
std::string Join(const TWords& words) {
    std::string s;
    for (const std::string& w : words) {
        if (!s.empty()) s += ' ';
        s += w;
    }
    return s;
}

// The text must already be upper-case Windows-1251, as CellWords leaves it, so one spelling covers
// both cases. The Cyrillic and the Latin letter are separate entries. When nothing matches, kind
// is left unset.
bool KindOf(const std::string& text, TLineKind& kind) {
    static const char* const subscriber[] = {"\xCA", "K", "SUBSCRIBER", "\xC0\xC1\xCE\xCD\xC5\xCD\xD2"};
    static const char* const organization[] = {"\xCE", "O", "ORGANISATION", "ORGANIZATION",
                                               "\xCE\xD0\xC3\xC0\xCD\xC8\xC7\xC0\xD6\xC8\xDF"};
    for (const char* s : subscriber)
        if (text == s) return kind = TLineKind::Subscriber, true;
    for (const char* s : organization)
        if (text == s) return kind = TLineKind::Organization, true;
    return false;
}

// The subscriber's name: two words as they stand; surname, first name and
// patronymic (or their initials) as the surname and the initials.
bool SubscriberName(const TWords& w, std::string& name, std::string& error) {
    if (w.size() == 2) {
        name = w[0] + ' ' + w[1];
        return true;
    }
    // Takes the first character of the second and third words, so «СИДОРОВА АННА ПЕТРОВНА» gives
    // «СИДОРОВА А.П.», and «ПЕТРОВ П. С.» with its blank gives «ПЕТРОВ П.С.».
    if (w.size() == 3) {
        if (!IsLetterCp1251(uint8_t(w[1][0])) || !IsLetterCp1251(uint8_t(w[2][0]))) {
            error = "имя и отчество должны начинаться с буквы";
            return false;
        }
        name = w[0] + ' ' + w[1][0] + '.' + w[2][0] + '.';
        return true;
    }
    error = "имя абонента — фамилия и инициалы («Иванов И.И.») или фамилия, имя и отчество; "
            "здесь слов: " + std::to_string(w.size());
    return false;
}

// Returns false in every case, so that a helper can fill in the error and leave in one statement.
// Refuse does the same for functions that return a TRowResult.
bool Fail(TRowError& error, int column, std::string text) {
    error = {column, std::move(text)};
    return false;
}

TRowResult Refuse(TRowError& error, int column, std::string text) {
    error = {column, std::move(text)};
    return TRowResult::Error;
}

// The line's own check, as `check` would make it: none of its errors.
bool PassesCheck(const std::string& line, TRowError& error) {
    // The judge reads past the line's end: a buffer kept from row to row.
    static thread_local std::string padded;
    padded.assign(line);
    // The slack is part of the buffer but not of the view, so the judge sees the line's true
    // length and its reads past the end still hit owned bytes.
    padded.append(ReadSlack, '\0');
    const std::string_view s(padded.data(), line.size());
    static thread_local std::vector<TFinding> found;
    found.clear();
    // Must come before JudgeLine, which is called with lines of at least the minimum length.
    if (line.size() < size_t(MinDirLineLength)) return Fail(error, ColName, "строка из 10 символов или короче");
    // The judge gets both the line as cut to the table's length and the whole line. The two differ
    // for a long organization, whose length WriteLine does not limit.
    JudgeLine(s.substr(0, std::min(s.size(), size_t(MaxDirLineLength))), s, 0, found);
    // Findings that are not errors let the line pass; the first error refuses it.
    for (const TFinding& f : found)
        if (f.Error) return Fail(error, -1, std::string(KindCode(f.Kind)) + ": " + f.Text);
    return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// s is digits and the separators of pattern, where pattern has 'd' for a
// digit; the numbers it holds, in order.
bool Shaped(std::string_view s, std::string_view pattern, int (&n)[3]) {
    // With equal lengths one index serves both strings.
    if (s.size() != pattern.size()) return false;
    int k = -1;
    bool inNumber = false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (pattern[i] == 'd') {
            if (!IsDigit(s[i])) return false;
            // The first digit of each run opens the next slot, so 12.3.2024 against "dd.d.dddd"
            // gives 12, 3 and 2024. A pattern may have at most three runs, as n has three places.
            if (!inNumber) n[++k] = 0;
            n[k] = n[k] * 10 + (s[i] - '0');
            inNumber = true;
        } else {
            if (s[i] != pattern[i]) return false;
            inNumber = false;
        }
    }
    return true;
}

// A number cell that a spreadsheet turned into a date or a number: the
// cause, for the message; empty otherwise.
std::string SpreadsheetMade(std::string_view s) {
    // A date may come with a time after a blank; the part before the blank is what gets matched.
    const size_t time = s.find(' ');
    const std::string_view date = time == std::string_view::npos ? s : s.substr(0, time);
    int n[3] = {};
    // The ranges keep real numbers written with dots from being taken for dates: 23.45.67 has the
    // shape dd.dd.dd, but there is no month 45.
    const auto day = [](int d, int m) { return d >= 1 && d <= 31 && m >= 1 && m <= 12; };
    if (Shaped(date, "dddd-dd-dd", n) && day(n[2], n[1])) return "дату";
    for (const char* p : {"dd.dd.dddd", "d.dd.dddd", "dd.d.dddd", "d.d.dddd", "dd.dd.dd", "d.dd.dd", "dd.d.dd", "d.d.dd"})
        if (Shaped(date, p, n) && day(n[0], n[1])) return "дату";
    // A number in exponent form: 2.34568E+06, 2,34568E+06, 2E6.
    size_t i = 0;
    if (i < s.size() && IsDigit(s[i])) {
        while (i < s.size() && IsDigit(s[i])) ++i;
        if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
            ++i;
            while (i < s.size() && IsDigit(s[i])) ++i;
        }
        if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
            ++i;
            if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
            const size_t digits = i;
            while (i < s.size() && IsDigit(s[i])) ++i;
            // The whole cell must be used up and at least one digit must follow the E, so
            // 2.34568E+06 matches and 2E does not.
            if (i == s.size() && i > digits) return "число в экспоненциальной записи";
        }
    }
    return {};
}

std::string Digits(std::string_view s) {
    std::string d;
    for (char c : s)
        if (IsDigit(c)) d += c;
    return d;
}

// A number too long for columns 1-8: its value and how to write it.
std::string TooLong(const std::string& number) {
    std::string text = "номер «" + Cp1251ToUtf8(number) + "» — " + std::to_string(number.size()) +
                       " символов, а в столбцах 1–8 помещается 8";
    // Looks behind the last bracket: «(4232) 23-45-67» leaves «23-45-67», which has 8 characters
    // and fits.
    const size_t paren = number.rfind(')');
    if (paren != std::string::npos) {
        const size_t a = number.find_first_not_of(' ', paren + 1);
        const std::string rest = a == std::string::npos ? std::string() : number.substr(a);
        if (!rest.empty() && rest.size() <= 8)
            return text + ": уберите код города, пишите «" + Cp1251ToUtf8(rest) + "»";
    }
    // For «123-45-67», 9 characters with 7 digits, the advice is «123-4567» or «1234567». For
    // «123-456-78», with 8 digits, it is the digits alone, since a separator would make it too
    // long again.
    const std::string d = Digits(number);
    if (d.size() == 7)
        return text + ": пишите «" + d.substr(0, 3) + "-" + d.substr(3) + "» или «" + d + "» (--digits оставит одни цифры)";
    if (!d.empty() && d.size() <= 8) return text + ": пишите «" + d + "» (--digits оставит одни цифры)";
    return text + ": цифр больше 8, уберите код города";
}

// The cell's words without blanks between them: a house «44 А», a flat.
std::string Tight(const TWords& w) {
    std::string s;
    for (const std::string& x : w) s += x;
    return s;
}

// The address from its parts, as the bundled directory writes it: the
// street, a blank, the house with its building after a «К», «-» and the
// flat: «СВЕТЛАНСКАЯ 5К2-12».
bool Address(const TWords (&cell)[ColumnCount], std::string& address, TRowError& error) {
    // A filled address cell wins, and the street, house, building and flat are then not looked at.
    address = Join(cell[ColAddress]);
    if (!address.empty()) return true;
    // For house 5, building 2 and flat 12 this grows from «5» to «5К2» to «5К2-12». A building or
    // a flat without a house is refused, as it would have nothing to hang on.
    std::string house = Tight(cell[ColHouse]);
    if (!cell[ColBuilding].empty()) {
        if (house.empty()) return Fail(error, ColBuilding, "корпус без дома");
        house += KindSubscriber + Tight(cell[ColBuilding]);
    }
    if (!cell[ColFlat].empty()) {
        if (house.empty()) return Fail(error, ColFlat, "квартира без дома");
        house += '-' + Tight(cell[ColFlat]);
    }
    address = Join(cell[ColStreet]);
    // The blank goes in when there is a street, so a house alone does not start with one.
    if (!house.empty()) address += (address.empty() ? "" : " ") + house;
    return true;
}

// A subscriber's name from the surname, first name and patronymic: the
// surname and the initials.
bool NameFromParts(const TWords (&cell)[ColumnCount], std::string& name, TRowError& error) {
    const TWords& surname = cell[ColSurname];
    // The name is read back as the line's last two words. With a surname of two words, the first
    // of them would fall into the address.
    if (surname.size() != 1)
        return Fail(error, ColSurname, surname.empty() ? "фамилия пуста" : "фамилия из нескольких слов: имя абонента — "
                                                                          "фамилия и инициалы, два слова");
    if (cell[ColFirstName].empty())
        return Fail(error, ColSurname, "одна фамилия без имени: имя абонента — два слова, фамилия и инициалы "
                                         "(«ИВАНОВ И.И.»)");
    name = surname[0] + ' ';
    // A missing patronymic is passed over and gives «ИВАНОВ И.», still two words. The first name
    // was required above.
    for (int c : {ColFirstName, ColPatronymic}) {
        if (cell[c].empty()) continue;
        if (!IsLetterCp1251(uint8_t(cell[c][0][0]))) return Fail(error, c, "имя и отчество должны начинаться с буквы");
        name += cell[c][0][0];
        name += '.';
    }
    return true;
}

// Knows Latin letters and the Cyrillic block. It is called with cells that CellWords has already
// decoded without an error.
bool HasLetter(std::string_view utf8) {
    for (size_t i = 0; i < utf8.size();) {
        char32_t c;
        if (!NextUtf8(utf8, i, c)) continue;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x400 && c <= 0x4FF)) return true;
    }
    return false;
}

// Compares the beginning, so «Итого: 25» counts too. The three spellings of each word are needed
// because the cell comes in as typed, not in upper case.
bool IsTotal(std::string_view utf8) {
    for (std::string_view w : {"Итого", "ИТОГО", "итого", "Всего", "ВСЕГО", "всего", "Total", "TOTAL", "total"})
        if (utf8.substr(0, w.size()) == w) return true;
    return false;
}

}  // namespace

// made.Line is ready for use when the result is Line; after an error it may hold a half-built
// text. Skipped comes with a reason in made.Skipped, except for a wholly empty row, which is
// dropped without a word.
TRowResult WriteLine(const TCsvRow& row, const TCsvTable& table, const TLineOptions& options, bool nul,
                     TLineMade& made, TRowError& error) {
    made.Line.clear();
    made.Skipped.clear();
    made.LookAlikes = made.Yo = 0;
    // Kept from row to row: their room is made once.
    static thread_local TWords cell[ColumnCount];
    std::string_view raw[ColumnCount];
    bool anything = false;
    for (int c = 0; c < ColumnCount; ++c) {
        raw[c] = row.Cell[c];
        // Export writes a mark before a text a spreadsheet would run.
        if (!raw[c].empty() && raw[c][0] == '\'') raw[c].remove_prefix(1);
        // One apostrophe has been taken off at most, so a text that had its own before export
        // keeps it.
        std::string text;
        if (!CellWords(raw[c], nul, cell[c], text)) return Refuse(error, c, text);
        anything |= !cell[c].empty();
    }
    const bool named = !cell[ColName].empty() || !cell[ColSurname].empty() || !cell[ColFirstName].empty() ||
                       !cell[ColPatronymic].empty();
    const bool organization = !cell[ColOrganization].empty();
    if (!anything) return TRowResult::Skipped;  // a spreadsheet's empty row
    // Words without a digit in the number column, such as a heading repeated further down, mark a
    // row that is no entry. Letters together with digits go on to the checks below.
    if (!cell[ColNumber].empty() && HasLetter(raw[ColNumber]) && Digits(raw[ColNumber]).empty()) {
        made.Skipped = "в столбце номера текст «" + Cp1251ToUtf8(Join(cell[ColNumber]).substr(0, 40)) + "»: не запись";
        return TRowResult::Skipped;
    }
    if (cell[ColNumber].empty() && !named && !organization) {
        made.Skipped = "нет ни номера, ни имени, ни организации: не запись";
        return TRowResult::Skipped;
    }
    if (cell[ColNumber].empty()) {
        // A total row: its count stands where a name would, or its word.
        bool letters = false;
        std::string_view first;
        for (int c : {ColName, ColOrganization, ColSurname, ColFirstName, ColPatronymic}) {
            letters |= HasLetter(raw[c]);
            if (first.empty()) first = raw[c];
        }
        // A bare count has no letters, and a total begins with its word; both are skipped. Any
        // other name without a number is an error, so that an entry is not lost unnoticed.
        if (!letters || IsTotal(first)) {
            made.Skipped = "нет номера, а вместо имени «" + Cp1251ToUtf8(std::string_view(Join(cell[ColName].empty() ? cell[ColOrganization] : cell[ColName])).substr(0, 40)) + "»: итог, не запись";
            return TRowResult::Skipped;
        }
        return Refuse(error, ColNumber, "нет номера");
    }
    // Has to look at the cell before the digits are picked out: with the Digits option 12.03.2024
    // would become 12032024, which has 8 characters and would pass as a number.
    const std::string made1 = SpreadsheetMade(raw[ColNumber]);
    if (!made1.empty())
        return Refuse(error, ColNumber,
                      "«" + std::string(raw[ColNumber]) + "»: таблица превратила номер в " + made1 +
                          "; задайте столбцу номера текстовый формат, впишите номера заново и выгрузите снова");
    std::string number = Join(cell[ColNumber]);
    if (options.Digits) number = Digits(number);
    // The padding further down subtracts this length from 9, so the limit also keeps that
    // difference at 1 or more.
    if (number.size() > 8) return Refuse(error, ColNumber, TooLong(number));

    TLineKind kind;
    // The kind is settled by the first source that has one: the cell, then the option, then
    // whichever of name and organization is filled. A row with both filled is refused rather than
    // guessed.
    const std::string kindText = Join(cell[ColKind]);
    if (!kindText.empty()) {
        if (!KindOf(kindText, kind))
            return Refuse(error, ColKind, "неизвестный вид «" + Cp1251ToUtf8(kindText) + "»: абонент — К, организация — О");
    } else if (options.Kind) {
        kind = options.Kind == KindSubscriber ? TLineKind::Subscriber : TLineKind::Organization;
    } else if (named && organization) {
        return Refuse(error, -1, "есть и имя, и организация, а столбца вида нет: добавьте столбец «Вид» "
                                 "(К — абонент, О — организация) или укажите --kind К или --kind О");
    } else if (named || organization) {
        kind = named ? TLineKind::Subscriber : TLineKind::Organization;
    } else {
        return Refuse(error, table.Has(ColKind) ? ColKind : -1, "неизвестный вид «»: абонент — К, организация — О");
    }
    made.Kind = kind;
    const char letter = kind == TLineKind::Subscriber ? KindSubscriber : KindOrganization;
    // The number is in upper case by now, so a small letter is caught as well.
    if (number.find(letter) != std::string::npos)
        return Refuse(error, ColNumber, "в номере буква вида: поиск по виду не нашёл бы строку");
    std::string address;
    if (!Address(cell, address, error)) return TRowResult::Error;
    std::string& line = made.Line;
    // A number of 7 characters gets two blanks and one of 8 gets one, so the kind letter is at
    // index 9 and the text starts at index 11.
    line = number + std::string(9 - number.size(), ' ') + letter + ' ';
    if (kind == TLineKind::Subscriber) {
        std::string name, text;
        if (!cell[ColName].empty()) {
            if (!SubscriberName(cell[ColName], name, text)) return Refuse(error, ColName, text);
        } else if (!cell[ColSurname].empty() || !cell[ColFirstName].empty()) {
            if (!NameFromParts(cell, name, error)) return TRowResult::Error;
        } else {
            return Refuse(error, table.Has(ColName) ? ColName : ColSurname, "имя пусто");
        }
        line += address.empty() ? name : address + ' ' + name;
        made.LookAlikes = MendLookAlikes(line, 10);
        // The index is that of the blank before the name. It counts back from the line's end, so
        // the name must still be the last thing in the line.
        made.LookAlikes += MendInitials(line, line.size() - name.size() - 1);
        // An address of 120 characters with «ИВАНОВ И.И.» makes 11 + 120 + 1 + 11 = 143 and is
        // refused. The address is blamed when there is one, as it is the part that can be
        // shortened.
        if (line.size() > size_t(MaxDirLineLength))
            return Refuse(error, address.empty() ? ColName : ColAddress,
                          "строка абонента длиннее 130 символов (" + std::to_string(line.size()) +
                              "): программа взяла бы имя из обрезанной строки");
    } else {
        // The name column serves for an organization when it has no column of its own or that cell
        // is empty.
        const TWords& text = cell[ColOrganization].empty() ? cell[ColName] : cell[ColOrganization];
        if (text.empty()) return Refuse(error, table.Has(ColOrganization) ? ColOrganization : ColName, "имя пусто");
        line += Join(text);
        if (!address.empty()) line += ' ' + address;
        made.LookAlikes = MendLookAlikes(line, 10);
    }
    if (!options.KeepYo) made.Yo = MendYo(line, 10);
    // Runs after all the mending, so what is judged is the very text that goes into the directory.
    return PassesCheck(line, error) ? TRowResult::Line : TRowResult::Error;
}

}  // namespace kvtel
