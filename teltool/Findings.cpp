// The judge of one directory line. Each finding says what the program will
// do with the line and how to write it instead; the facts come from the
// search's own LineFacts, so that the check and the search cannot disagree.
#include "Findings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Directory.h"
#include "LineFacts.h"
#include "Text.h"

namespace kvtel {

namespace {

using kvsearch::TLineFacts;

// Windows-1251 leaves 0x98 unassigned: a spreadsheet shows no character for
// it and export could not carry it.
constexpr uint8_t Unassigned = 0x98;

// What a byte is to the judge: one table for the passes over every line.
enum : uint8_t {
    // Bits, so that one byte can be in several classes and the classes of a whole line can be
    // joined with |. JudgeLine does that to skip the judges that have nothing to find.
    Control = 1,   // a control character (an LF is lf-break's)
    Lower = 2,     // a lower-case letter of Windows-1251
    DosLetter = 4, // a letter of DOS Cyrillic
    WinLetter = 8, // a Cyrillic letter of Windows-1251
    Latin = 16,    // a Latin letter
    Yo = 32,       // «Ё»
};
// Filled when the program starts, before main. Code that runs in another source file's static
// initialisers must not call the judges, as the table may still be all zeros then.
struct TByteClass {
    uint8_t Of[256];
    TByteClass() {
        for (int i = 0; i < 256; ++i) {
            const auto b = uint8_t(i);
            // The classes overlap on purpose of the encodings: 0xE0–0xF1 are letters in both, 0xA8
            // is «Ё» in Windows-1251 and also in the DOS range, and 0x98 is a control byte here
            // but a DOS letter. A DosLetter bit alone therefore proves nothing; the tally weighs
            // the runs.
            Of[i] = uint8_t(((b < 0x20 && b != '\n') || b == 0x7F || b == Unassigned ? Control : 0) |
                            ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ? Latin : 0) |
                            (b == 0xA8 ? Yo : 0) |
                            (IsLowerCp1251(b) ? Lower : 0) |
                            ((b >= 0x80 && b <= 0xAF) || (b >= 0xE0 && b <= 0xF1) ? DosLetter : 0) |
                            (b >= 0xC0 || b == 0xA8 || b == 0xB8 ? WinLetter : 0));
        }
    }
};
const TByteClass Class;

std::string Num(uint64_t n) { return std::to_string(n); }

std::string Hex(uint8_t b) {
    char s[8];
    std::snprintf(s, sizeof s, "0x%02X", b);
    return s;
}

std::string Quoted(std::string_view cp1251) { return "«" + Shown(cp1251) + "»"; }

void Add(std::vector<TFinding>& out, TKind kind, bool error, uint64_t at, std::string text) {
    out.push_back({kind, error, at, std::move(text)});
}

}  // namespace

// Takes s as a complete text: a character cut off at its end makes the answer false. So does plain
// ASCII, which reads the same in either encoding and gives no reason to complain.
bool LooksUtf8(std::string_view s) {
    TEncodingTally t;
    t.AddUtf8(s);
    return t.Utf8();
}

bool LooksCp866(std::string_view s) {
    TEncodingTally t;
    t.AddCp866(s);
    return t.Cp866();
}

// Takes a text in pieces cut anywhere, even inside a character. Take «И», bytes D0 98, split
// between two pieces: the first call keeps D0 in pending_, the second adds 98 and checks the pair.
// Once a piece is invalid, later ones are ignored.
void TEncodingTally::AddUtf8(std::string_view s) {
    if (!valid_) return;
    size_t i = 0;
    // A character begun at the end of the last piece.
    if (pendingSize_) {
        // Adds continuation bytes until the character has the size its first byte promises. If
        // something else comes first, the unfinished character still goes to AddWhole, which turns
        // it down and ends the matter.
        while (pendingSize_ < sizeof pending_ && i < s.size() && (uint8_t(s[i]) & 0xC0) == 0x80 &&
               pendingSize_ < CharSize(uint8_t(pending_[0])))
            pending_[pendingSize_++] = s[i++];
        // The piece ran out before the character did (a four-byte one can be spread over several
        // pieces): wait for more.
        if (pendingSize_ < CharSize(uint8_t(pending_[0])) && i == s.size()) return;
        const std::string_view c(pending_, pendingSize_);
        pendingSize_ = 0;
        AddWhole(c);
        if (!valid_) return;
    }
    // The bytes that completed the pending character are already checked and must not be read
    // again as the start of a new one.
    s.remove_prefix(i);
    // One cut at the end of this piece waits for the next.
    size_t keep = s.size();
    // Looks back over at most three bytes for the last one that is not a continuation byte. Ending
    // in E2 80, the piece has E2 two bytes back, and E2 begins a character of three: both bytes
    // are kept for the next call. Three continuation bytes in a row need no wait: a four-byte
    // character would be complete with them.
    for (size_t back = 1; back <= 3 && back <= s.size(); ++back) {
        const auto b = uint8_t(s[s.size() - back]);
        if ((b & 0xC0) == 0x80) continue;
        if (CharSize(b) > back) keep = s.size() - back;
        break;
    }
    AddWhole(s.substr(0, keep));
    // At most three bytes are left over here, so they fit pending_, which has room for a character
    // of four.
    pendingSize_ = s.size() - keep;
    std::memcpy(pending_, s.data() + keep, pendingSize_);
}

// Expects no character cut at the end; AddUtf8 sees to that. ASCII is skipped quickly. The first
// bad sequence makes valid_ false for good.
void TEncodingTally::AddWhole(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        if (uint8_t(s[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t c;
        if (!NextUtf8(s, i, c)) {
            valid_ = false;
            return;
        }
        // Being valid is not enough for Utf8(): at least one Cyrillic letter (U+0400–U+04FF) or a
        // byte-order mark must turn up. A line whose one non-ASCII character is a dash is not
        // called UTF-8.
        cyrillic_ |= (c >= 0x400 && c <= 0x4FF) || c == 0xFEFF;
    }
}

// Goes by the first byte alone and does not check it: a stray continuation byte gives 1, and it is
// NextUtf8 that rejects it.
size_t TEncodingTally::CharSize(uint8_t lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }

// A character still waiting for its bytes counts against UTF-8, so ask this after the last piece.
bool TEncodingTally::Utf8() const { return valid_ && pendingSize_ == 0 && cyrillic_; }

// Runs of at least four bytes that are letters in 866 (0x80-0xAF,
// 0xE0-0xF1) against runs of two that are letters in 1251.
void TEncodingTally::AddCp866(std::string_view s) {
    // Counts both kinds of run side by side, as a byte may belong to both. A run is added to its
    // total when it ends, and the open runs live in members, so a word split between two pieces
    // counts as one run.
    for (char ch : s) {
        const uint8_t c = Class.Of[uint8_t(ch)];
        if (c & DosLetter) {
            ++dosRun_;
        } else {
            if (dosRun_ >= 4) dos_ += dosRun_;
            dosRun_ = 0;
        }
        if (c & WinLetter) {
            ++winRun_;
        } else {
            if (winRun_ >= 2) win_ += winRun_;
            winRun_ = 0;
        }
    }
}

// Adds the runs still open at the end without closing them, so more pieces may follow. «ИВАНОВ» in
// DOS bytes (88 82 80 8D 8E 82) gives 6 against 0: DOS. «Иванов» in Windows-1251 (C8 E2 E0 ED EE
// E2) gives 5 against 6: not DOS. A tie goes to Windows-1251.
bool TEncodingTally::Cp866() const {
    const uint64_t dos = dos_ + (dosRun_ >= 4 ? dosRun_ : 0), win = win_ + (winRun_ >= 2 ? winRun_ : 0);
    return dos > 0 && dos > win;
}

// The first byte decides, so a caller that wants leading blanks ignored trims them first. The
// apostrophe is in the list so that export doubles a text's own mark instead of letting import
// take it for the added one.
bool LooksFormula(std::string_view s) {
    return !s.empty() && std::string_view("=+-@'\t\r").find(s[0]) != std::string_view::npos;
}

namespace {

// whole: the line, or its first bytes when size says it is longer.
void JudgeCut(std::string_view kept, std::string_view whole, uint64_t size, uint64_t start,
              std::vector<TFinding>& out) {
    if (size <= uint64_t(MaxDirLineLength)) return;
    // whole must reach past the table's length whenever size does: substr throws if it starts
    // beyond the end. The number shown is the full size, even if whole is just the beginning of
    // the line.
    std::string text = "строка длиннее 130 символов (" + Num(size) +
                       "): программа хранит первые 130, теряется " +
                       Quoted(whole.substr(size_t(MaxDirLineLength)));
    // An organisation that is cut gets a warning, as its name is still found by what was kept.
    // With a wrong letter in column 10 it is an error.
    if (kept[9] != KindSubscriber) {
        Add(out, TKind::Cut, kept[9] != KindOrganization, start,
            text + "; поиск по организации этого текста не видит");
        return;
    }
    // Read from the kept text, not the whole line: the search sees just those characters, so the
    // two words it takes for the name may be pieces of the address. The message shows them.
    const TLineFacts f = kvsearch::LineFacts(kept.data(), int(kept.size()));
    text += "; имя абонента берётся из обрезанного текста";
    if (f.NameStart) text += ": " + Quoted(kept.substr(f.NameStart));
    Add(out, TKind::Cut, true, start, text + "; сократите адрес");
}

std::string ControlName(uint8_t b) {
    if (b == 0) return "управляющий символ NUL (0x00)";
    if (b == '\t') return "управляющий символ табуляция (0x09)";
    if (b == Unassigned) return "байт 0x98 (в Windows-1251 это не символ, выгрузка его не перенесёт)";
    return "управляющий символ " + Hex(b);
}

// unassigned: 0x98 counts (not in a line of another encoding, where it is
// part of a letter).
void JudgeControl(std::string_view kept, bool unassigned, uint64_t start, std::vector<TFinding>& out) {
    // The counter goes up for bytes that pass both tests, and first is set at the first of them.
    // Control bytes at offsets 4 and 7 give first 4 and count 2, reported as column 5, two in all.
    size_t first = kept.size(), count = 0;
    for (size_t i = 0; i < kept.size(); ++i)
        if (Class.Of[uint8_t(kept[i])] & Control && (unassigned || uint8_t(kept[i]) != Unassigned) && !count++)
            first = i;
    if (!count) return;
    std::string text = ControlName(uint8_t(kept[first])) + " в столбце " + Num(first + 1);
    if (count > 1) text += " (всего таких " + Num(count) + ")";
    Add(out, TKind::Control, true, start,
        text + ": в окне его не видно, и запрос его не наберёт; замените пробелом или уберите");
}

// Column 10 holds no kind letter: what it holds instead.
void JudgeKind(std::string_view kept, uint64_t start, std::vector<TFinding>& out) {
    // Tells the likely slips apart, to name the right cure: a Latin look-alike, a small letter
    // (0xEA and 0xEE are the Cyrillic ones), a blank, or anything else, which is quoted as it
    // stands.
    const char k = kept[9];
    if (k == KindSubscriber || k == KindOrganization) return;
    std::string what = Quoted(kept.substr(9, 1)) + " вместо буквы вида";
    std::string write = "«К» (абонент) или «О» (организация)";
    if (k == 'K' || k == 'O') {
        what = k == 'K' ? "латинская «K», а не русская «К»" : "латинская «O», а не русская «О»";
        write = k == 'K' ? "русскую «К»" : "русскую «О»";
    } else if (k == 'k' || k == 'o' || k == '\xEA' || k == '\xEE') {
        what = "строчная буква, а не прописная русская";
        write = k == 'k' || k == '\xEA' ? "прописную русскую «К»" : "прописную русскую «О»";
    } else if (k == ' ') {
        what = "пробел, а не буква вида";
        // No blank in columns 1–9 and a kind letter in column 11 mean that the number is one
        // character too long and pushed the rest along. This case has a message of its own and
        // returns, since advice to write a letter in column 10 would spoil the line.
        const std::string_view number = kept.substr(0, 9);
        if (number.find(' ') == std::string_view::npos && kept.size() > 10 &&
            (kept[10] == KindSubscriber || kept[10] == KindOrganization)) {
            // The advice is built from the digits. «123-45-67» has 9 characters and 7 digits, so
            // it suggests «123-4567», which is 8 long, or «1234567». With 9 digits nothing fits,
            // and the message asks for the number without its area code.
            std::string digits;
            for (char c : number)
                if (c >= '0' && c <= '9') digits += c;
            const std::string way = digits.size() == 7 ? "«" + digits.substr(0, 3) + "-" + digits.substr(3) + "» или «" + digits + "»"
                                    : digits.size() <= 8 ? "«" + digits + "»" : std::string("номер без кода города");
            Add(out, TKind::Kind, true, start,
                "номер " + Quoted(number) + " длиной 9 символов, и буква вида попала в столбец 11: "
                "поиск абонентов и организаций строку не находит; в столбцах 1–8 помещается 8: пишите " +
                    way + ", в столбце 9 пробел, в столбце 10 буква вида");
            return;
        }
    }
    Add(out, TKind::Kind, true, start,
        "в столбце 10 " + what +
            ": поиск абонентов и организаций строку не находит, только поиск по телефону; "
            "напишите в столбце 10 " + write);
}

// Latin letters a query typed in Russian never finds: those import and fix
// write Cyrillic (a look-alike in a Cyrillic word, a house letter after a
// digit, the initials after a Cyrillic surname), or else a word that mixes
// Latin and Cyrillic letters. The first one named, with its column.
void JudgeLatinMix(std::string_view kept, const TLineFacts& f, uint64_t start, std::vector<TFinding>& out) {
    // Finds the letters by mending a copy and comparing it with the line. The comparison below
    // needs the copy to keep the line's length, so a mend must replace a byte with one byte.
    std::string mended(kept);
    int n = MendLookAlikes(mended, 10);
    if (kept[9] == KindSubscriber && f.NameStart) n += MendInitials(mended, size_t(f.NameStart - 1));
    const auto isLetter = [&](size_t k) {
        return Class.Of[uint8_t(mended[k])] & Latin || IsLetterCp1251(uint8_t(mended[k]));
    };
    // The blank-separated text around position at: «44A-108», «T.C.».
    const auto word = [&](size_t at, size_t& a) {
        // at is the offset of a letter, not of a blank. In «УЛ 44A-108» with at 5, the blank
        // before is at 2, so a is 3 and the word is «44A-108». The first word has no blank before
        // it and the last none after, hence the two special cases.
        a = kept.rfind(' ', at);
        a = a == std::string_view::npos ? 0 : a + 1;
        const size_t e = std::min(kept.find(' ', at), kept.size());
        return kept.substr(a, e - a);
    };
    if (n) {
        // The first byte that differs is the letter to name. The column in the message is that of
        // its word, not of the letter.
        const size_t at = size_t(std::mismatch(kept.begin(), kept.end(), mended.begin()).first - kept.begin());
        size_t a;
        const std::string_view w = word(at, a);
        Add(out, TKind::LatinMix, true, start,
            "латинская «" + Shown(kept.substr(at, 1)) + "» в " + Quoted(w) + " (столбец " + Num(a + 1) +
                "), похожая на русскую: запрос русскими буквами строку не найдёт" +
                (n > 1 ? " (всего таких букв " + Num(uint64_t(n)) + ")" : std::string()) +
                "; пишите русские буквы (kvarnis-tel fix их заменит)");
        return;
    }
    // Reached when nothing could be mended, so these are mixes with no known replacement. Goes
    // through the runs of letters: bit 1 marks a Latin letter, bit 2 a Cyrillic one, and 3 means
    // both. A digit or a hyphen ends a run, so «44Z» is not a mix.
    for (size_t i = 0; i < kept.size();) {
        if (!isLetter(i)) {
            ++i;
            continue;
        }
        const size_t a = i;
        uint8_t seen = 0;
        for (; i < kept.size() && isLetter(i); ++i) seen |= Class.Of[uint8_t(kept[i])] & Latin ? 1 : 2;
        if (seen == 3) {
            Add(out, TKind::LatinMix, true, start,
                "слово " + Quoted(kept.substr(a, i - a)) + " в столбце " + Num(a + 1) +
                    " смешивает латинские и русские буквы: запрос русскими буквами его не найдёт; пишите "
                    "русские буквы");
            return;
        }
    }
}

void JudgeYo(std::string_view kept, uint64_t start, std::vector<TFinding>& out) {
    const size_t at = kept.find('\xA8');
    if (at == std::string_view::npos) return;  // past the table's 130 characters
    // A warning, not an error. The small «ё» (0xB8) is another byte, which this judge does not
    // look for.
    Add(out, TKind::Yo, false, start,
        "буква «Ё» в столбце " + Num(at + 1) + ": запрос, набранный с «Е», строку не найдёт; "
        "в справочнике принято «Е»");
}

// A text that a spreadsheet would run as a formula (export marks it).
void JudgeFormula(std::string_view kept, const TLineFacts& f, uint64_t start,
                  std::vector<TFinding>& out) {
    const auto trimmed = [](std::string_view s) {
        const size_t a = s.find_first_not_of(' ');
        return a == std::string_view::npos ? std::string_view() : s.substr(a, s.find_last_not_of(' ') - a + 1);
    };
    // An organisation, or a line with a wrong kind letter, is judged as one text from column 11. A
    // subscriber has two, address and name, as they go to separate cells in the export.
    std::string_view texts[2] = {trimmed(kept.substr(10)), {}};
    if (kept[9] == KindSubscriber && f.NameStart > 10) {
        texts[0] = trimmed(kept.substr(10, f.NameStart - 10));
        texts[1] = trimmed(kept.substr(f.NameStart));
    }
    // The first such text is reported and the name is not looked at after a bad address: one
    // finding per line. An empty text passes.
    for (std::string_view t : texts)
        if (LooksFormula(t)) {
            Add(out, TKind::Formula, false, start,
                "текст " + Quoted(t.substr(0, 20)) + " начинается с «" + Shown(t.substr(0, 1)) +
                    "»: таблица приняла бы его за формулу; выгрузка пишет перед ним «'»");
            return;
        }
}

void JudgeKindEarly(std::string_view kept, const TLineFacts& f, uint64_t start,
                    std::vector<TFinding>& out) {
    const char k = kept[9];
    // Speaks up when column 10 holds a right letter and yet the search's facts have no kind. That
    // happens when the same letter stands earlier, as the search stops at the first one it meets.
    // The find below relies on this: it must hit within columns 1–9 for the column to make sense.
    if ((k != KindSubscriber && k != KindOrganization) || f.Kind) return;
    const size_t at = kept.substr(0, 9).find(k);
    const bool sub = k == KindSubscriber;
    Add(out, TKind::KindEarly, true, start,
        std::string("буква вида ") + (sub ? "«К»" : "«О»") + " есть уже в столбце " + Num(at + 1) +
            ": поиск " + (sub ? "абонентов" : "организаций") +
            " ищет первую такую букву строки в столбце 10 и строку не находит; "
            "уберите её из столбцов 1–9");
}

void JudgeLowerCase(std::string_view kept, uint64_t start, std::vector<TFinding>& out) {
    // Column 10 (offset 9) is passed over because JudgeKind already reports a small kind letter
    // there. The first small letter stands for all of them.
    for (size_t i = 0; i < kept.size(); ++i)
        if (i != 9 && Class.Of[uint8_t(kept[i])] & Lower) {
            Add(out, TKind::LowerCase, true, start,
                "строчные буквы (" + Quoted(kept.substr(i, 1)) + " в столбце " + Num(i + 1) +
                    "): поля запроса вводят прописные, и эти буквы не совпадут; пишите прописными");
            return;
        }
}

// The last blank-separated word of s (one blank at its end is no word).
std::string_view LastWord(std::string_view s) {
    // «ИВАНОВ И.И. » gives «И.И.», but two blanks at the end give an empty word, so the caller
    // below strips them or rules them out before asking.
    if (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    const size_t blank = s.rfind(' ');
    return blank == std::string_view::npos ? s : s.substr(blank + 1);
}

void JudgeSubscriber(std::string_view kept, const TLineFacts& f, uint64_t start,
                     std::vector<TFinding>& out) {
    // Two degrees of the same trouble, so at most one is reported: no name at all, or a name with
    // no blank left before it for the search with an empty address field to match.
    if (f.NameStart == 0) {
        Add(out, TKind::NoName, true, start,
            "меньше двух пробелов перед последним символом: у строки нет имени (два последних "
            "слова), и поиск абонентов её не находит; пишите «НОМЕР К АДРЕС ФАМИЛИЯ И.И.»");
    } else if (!kvsearch::FirstBlankBeforeName(f)) {
        Add(out, TKind::NoName, true, start,
            "только два пробела перед последним символом: поиск с пустым полем адреса её не "
            "находит; между номером, буквой вида, адресом и именем ставьте по пробелу");
    }
    size_t trailing = 0;
    while (trailing < kept.size() && kept[kept.size() - 1 - trailing] == ' ') ++trailing;
    // One blank at the end does no harm, as blanks are counted before the last character. With
    // two, as in «ИВАНОВ И.И.  », one of them counts, and the name the search takes starts at
    // «И.И.» without the surname.
    if (trailing >= 2) {
        Add(out, TKind::TrailingBlank, true, start,
            "строка кончается пробелами (" + Num(trailing) + "): частью имени программа считает "
            "только последнее слово " + Quoted(LastWord(kept.substr(0, kept.size() - trailing))) +
            ", и фамилию не найдёт; уберите пробелы в конце");
    }
    // FirstBlank is a column counted from 1, with 0 for a line without a blank; the message needs
    // both forms.
    if (!kvsearch::FirstBlankInNumberArea(f)) {
        Add(out, TKind::NumberArea, true, start,
            (f.FirstBlank ? "первый пробел строки в столбце " + Num(f.FirstBlank) + ", не в 1–9"
                          : std::string("в строке нет пробела")) +
                ": поиск с пустым полем телефона её не находит; номер не длиннее 8 символов, "
                "в столбце 9 пробел");
    }
    // Skipped where there is no name or where blanks at the end have shifted it: those lines have
    // their finding already, and the word looked at here would be the wrong one. It is a warning,
    // since a name may be rightly written without initials.
    if (f.NameStart != 0 && trailing < 2) {
        const std::string_view last = LastWord(kept);
        if (!IsInitials(last))
            Add(out, TKind::Name, false, start,
                "последнее слово " + Quoted(last) + " — не инициалы вроде «И.И.»: имя абонента — "
                "два последних слова " + Quoted(kept.substr(f.NameStart)) +
                    ", и фамилии в них может не быть");
    }
}

}  // namespace

const char* KindCode(TKind kind) {
    // Indexed by the value of TKind, so the order must follow the enum. A kind added there needs
    // its code here at the same place; a code missing at the end would be a null pointer, which
    // Report joins to a string.
    static const char* const codes[KindCount] = {
        "utf8", "cp866", "lf-break", "short", "cut", "kind", "kind-early", "no-name",
        "trailing-blank", "number-area", "lower-case", "ctrl-z", "control", "over-table",
        "name", "duplicate", "latin-mix", "yo", "formula",
    };
    return codes[int(kind)];
}

// max counts bytes, and a Windows-1251 byte is one character. Control characters become blanks, so
// that a tab or an LF in the line cannot break up the message. The «…» shows that something was
// cut and comes on top of max.
std::string Shown(std::string_view cp1251, size_t max) {
    std::string out;
    const size_t n = std::min(cp1251.size(), max);
    for (size_t i = 0; i < n; ++i) {
        const auto b = uint8_t(cp1251[i]);
        AppendUtf8(out, b < 0x20 || b == 0x7F ? char32_t(' ') : FromCp1251(b));
    }
    if (n < cp1251.size()) out += "…";
    return out;
}

// Letter and dot in pairs, one pair or two: «И.» and «И.И.» pass, «И.и.» fails on the small letter
// and «ИВАН» on the missing dot. The size is checked first, so w[i + 1] is always there.
bool IsInitials(std::string_view w) {
    if (w.size() != 2 && w.size() != 4) return false;
    for (size_t i = 0; i < w.size(); i += 2) {
        const auto b = uint8_t(w[i]);
        if (!IsLetterCp1251(b) || IsLowerCp1251(b) || w[i + 1] != '.') return false;
    }
    return true;
}

void JudgeLine(std::string_view kept, std::string_view whole, uint64_t start,
               std::vector<TFinding>& out) {
    // For a line held in full: Size equals the length of Head, so the overload below works out the
    // encoding itself and does not read the two empty flags.
    JudgeLine(kept, {whole, whole.size(), {}, {}}, start, out);
}

// kept is what the table holds of the line and must have more than 10 characters: column 10 and
// the text after it are read without a check. JudgeShort is for the shorter ones. Findings are
// added to out in the order of the calls here.
void JudgeLine(std::string_view kept, const TLongLine& line, uint64_t start, std::vector<TFinding>& out) {
    const std::string_view whole = line.Head;
    const bool held = line.Size == whole.size();
    // What kinds of byte the line holds, in one pass: most lines need no
    // closer look (a directory in upper case holds no letter of DOS 866).
    uint8_t any = 0;
    for (char ch : whole) any |= Class.Of[uint8_t(ch)];
    // If just the head of a long line is held, it may end inside a character, and its letters need
    // not speak for the rest. The answers tallied for the line are used then.
    const bool utf8 = held ? LooksUtf8(whole) : line.Utf8;
    // UTF-8 is asked first and rules DOS out, because the bytes of Cyrillic UTF-8 text can also
    // look like letters of 866.
    const bool dos = !utf8 && (held ? any & DosLetter && LooksCp866(whole) : line.Cp866);
    if (utf8)
        Add(out, TKind::Utf8, true, start,
            "строка в кодировке UTF-8: программа читает её как Windows-1251 (" +
                Quoted(whole.substr(0, 40)) + ") и не найдёт по русскому тексту; сохраните файл "
                "в кодировке Windows-1251");
    if (dos)
        Add(out, TKind::Cp866, true, start,
            "строка в кодировке DOS (866): «" + Cp866ToUtf8(whole.substr(0, 60)) +
                "»; программа читает Windows-1251 и не найдёт её по русскому тексту; сохраните "
                "файл в кодировке Windows-1251");
    JudgeCut(kept, whole, line.Size, start, out);
    // any covers all of whole, kept just the table's part. A control byte past the cut brings the
    // call about, but JudgeControl finds none in kept and adds nothing.
    if (any & Control) JudgeControl(kept, !utf8 && !dos, start, out);
    // The judges below read the bytes as Windows-1251 letters. On a line in another encoding they
    // would add a string of false findings to the one that matters. The cut and the control
    // characters were judged before this, as they go by bytes.
    if (utf8 || dos) return;
    JudgeKind(kept, start, out);
    if (any & Lower) JudgeLowerCase(kept, start, out);
    if (any & Yo) JudgeYo(kept, start, out);
    // Worked out once from the kept text and shared by the judges below, so they agree with each
    // other on where the name starts.
    const TLineFacts f = kvsearch::LineFacts(kept.data(), int(kept.size()));
    if (any & Latin) JudgeLatinMix(kept, f, start, out);
    JudgeKindEarly(kept, f, start, out);
    if (kept[9] == KindSubscriber) JudgeSubscriber(kept, f, start, out);
    JudgeFormula(kept, f, start, out);
}

void JudgeBreaks(std::string_view whole, uint64_t start, std::vector<TFinding>& out) {
    // Each LF has a finding at its own offset, not at the start of the line, so a jump goes to the
    // break itself. A loaded line that swallowed three LFs gives three.
    for (size_t at = whole.find('\n'); at != std::string_view::npos; at = whole.find('\n', at + 1))
        Add(out, TKind::LfBreak, true, start + at,
            "перевод строки LF без CR: программа делит строки только по CR, и следующая строка "
            "продолжает эту; сохраните файл с концами строк CR LF");
}

void JudgeShort(std::string_view whole, uint64_t start, std::vector<TFinding>& out) {
    // Blank lines, including an empty one, pass in silence. The check also makes sure that
    // whole[0] exists.
    if (whole.find_first_not_of(" \t\n") == std::string_view::npos) return;
    // A short line that begins with a digit is probably a record that lost its text, so it is an
    // error and gets advice on the form. Any other, such as a heading, is just mentioned.
    const bool number = whole[0] >= '0' && whole[0] <= '9';
    Add(out, TKind::Short, number, start,
        "строка из " + Num(whole.size()) + " символов (не длиннее 10) не считается записью и "
        "пропускается" + (number ? std::string("; у записи номер, буква вида и текст: «НОМЕР К АДРЕС "
                                               "ФАМИЛИЯ И.И.» или «НОМЕР О ОРГАНИЗАЦИЯ»")
                                 : std::string()));
}

}  // namespace kvtel
