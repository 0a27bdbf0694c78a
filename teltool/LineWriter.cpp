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
            error = nul ? "символ NUL (0x00)" : "байты не в кодировке UTF-8 (укажите --encoding cp1251 или cp866)";
            return false;
        }
        uint8_t b;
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
        if (b == ' ' || b == 0xA0) {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += char(UpperCp1251(b));
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return true;
}

std::string Join(const TWords& words) {
    std::string s;
    for (const std::string& w : words) {
        if (!s.empty()) s += ' ';
        s += w;
    }
    return s;
}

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

bool Fail(TRowError& error, int column, std::string text) {
    error = {column, std::move(text)};
    return false;
}

// The line's own check, as `check` would make it: none of its errors.
bool PassesCheck(const std::string& line, TRowError& error) {
    std::string padded = line;
    padded.append(ReadSlack, '\0');
    const std::string_view s(padded.data(), line.size());
    std::vector<TFinding> found;
    if (line.size() < size_t(MinDirLineLength)) return Fail(error, ColName, "строка из 10 символов или короче");
    JudgeLine(s.substr(0, std::min(s.size(), size_t(MaxDirLineLength))), s, 0, found);
    for (const TFinding& f : found)
        if (f.Error) return Fail(error, -1, std::string(KindCode(f.Kind)) + ": " + f.Text);
    return true;
}

}  // namespace

bool WriteLine(const TCsvRow& row, bool nul, std::string& line, TLineKind& kind, TRowError& error) {
    TWords cell[ColumnCount];
    for (int c = 0; c < ColumnCount; ++c) {
        std::string text;
        if (!CellWords(row.Cell[c], nul, cell[c], text)) return Fail(error, c, text);
    }
    if (!KindOf(Join(cell[ColKind]), kind))
        return Fail(error, ColKind, "неизвестный вид «" + Cp1251ToUtf8(Join(cell[ColKind])) +
                                        "»: абонент — К, организация — О");
    const std::string number = Join(cell[ColNumber]);
    if (number.size() > 8) return Fail(error, ColNumber, "номер длиннее 8 символов");
    const char letter = kind == TLineKind::Subscriber ? KindSubscriber : KindOrganization;
    if (number.find(letter) != std::string::npos)
        return Fail(error, ColNumber, "в номере буква вида: поиск по виду не нашёл бы строку");
    if (cell[ColName].empty()) return Fail(error, ColName, "имя пусто");
    const std::string address = Join(cell[ColAddress]);
    line = number + std::string(9 - number.size(), ' ') + letter + ' ';
    if (kind == TLineKind::Subscriber) {
        std::string name, text;
        if (!SubscriberName(cell[ColName], name, text)) return Fail(error, ColName, text);
        line += address.empty() ? name : address + ' ' + name;
        if (line.size() > size_t(MaxDirLineLength))
            return Fail(error, address.empty() ? ColName : ColAddress,
                        "строка абонента длиннее 130 символов (" + std::to_string(line.size()) +
                            "): программа взяла бы имя из обрезанной строки");
    } else {
        line += Join(cell[ColName]);
        if (!address.empty()) line += ' ' + address;
    }
    return PassesCheck(line, error);
}

}  // namespace kvtel
