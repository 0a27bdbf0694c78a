// The CSV library reads one row per physical line (a line break inside
// quotes is an unclosed quote of that row, as it should be: a directory
// line cannot hold one), takes a char* per cell, needs its columns' names
// fixed when it is built and knows nothing of encodings. So the tool finds
// the header itself among the first rows, and hands the library UTF-8 from
// a byte source of its own that begins at the header, rewritten into the
// columns' own names.
#define CSV_IO_NO_THREAD
#include <libfccp/csv.h>

#include "CsvRead.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Findings.h"
#include "Text.h"

namespace kvtel {

namespace {

// The header is looked for in the first rows of the first bytes.
constexpr size_t HeadLimit = 1 << 16;
constexpr int HeaderRows = 20;

// The encodings a file is read in, once the byte-order mark is known.
enum class TRead { Utf8, Utf16Le, Utf16Be, Cp1251, Cp866 };

const char* EncodingName(TRead e) {
    switch (e) {
    case TRead::Utf8: return "UTF-8";
    case TRead::Utf16Le: return "UTF-16 LE";
    case TRead::Utf16Be: return "UTF-16 BE";
    case TRead::Cp1251: return "Windows-1251";
    case TRead::Cp866: return "DOS 866";
    }
    return "";
}

const char* EncodingOption(TRead e) {
    switch (e) {
    case TRead::Utf8: return "utf-8";
    case TRead::Utf16Le:
    case TRead::Utf16Be: return "utf-16";
    case TRead::Cp1251: return "cp1251";
    case TRead::Cp866: return "cp866";
    }
    return "";
}

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// More well-formed UTF-8 sequences than bytes that begin none: a UTF-8 file
// with a stray byte is still UTF-8 (the row with it is told so), and text in
// a single-byte code page almost never forms such sequences.
bool MostlyUtf8(std::string_view s) {
    size_t good = 0, bad = 0;
    for (size_t i = 0; i < s.size();) {
        if (uint8_t(s[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t c;
        if (NextUtf8(s, i, c)) ++good;
        else ++bad;
    }
    return good >= bad;
}

// The encoding of a file from its first bytes.
TRead Detect(std::string_view head) {
    if (StartsWith(head, "\xEF\xBB\xBF")) return TRead::Utf8;
    if (StartsWith(head, "\xFF\xFE")) return TRead::Utf16Le;
    if (StartsWith(head, "\xFE\xFF")) return TRead::Utf16Be;
    if (MostlyUtf8(head)) return TRead::Utf8;
    return LooksCp866(head) ? TRead::Cp866 : TRead::Cp1251;
}

// Bytes of one encoding to UTF-8, a piece at a time. A NUL, which the
// library would take for a cell's end, becomes 0xFF, its line noted.
class TDecoder {
public:
    TDecoder(TRead e, std::vector<unsigned>& nulLines) : e_(e), nulLines_(nulLines) {}

    void Append(std::string& out, std::string_view raw) {
        if (e_ == TRead::Utf16Le || e_ == TRead::Utf16Be) {
            AppendUtf16(out, raw);
            return;
        }
        if (e_ == TRead::Utf8 && skip_ == 0 && std::memchr(raw.data(), 0, raw.size()) == nullptr) {
            line_ += unsigned(std::count(raw.begin(), raw.end(), '\n'));
            out += raw;
            return;
        }
        for (char ch : raw) {
            const auto b = uint8_t(ch);
            if (skip_ > 0) {  // UTF-8's byte-order mark
                --skip_;
                continue;
            }
            if (b == '\n') ++line_;
            if (b == 0) Nul(out);
            else if (b < 0x80 || e_ == TRead::Utf8) out += ch;
            else AppendUtf8(out, e_ == TRead::Cp1251 ? FromCp1251(b) : FromCp866(b));
        }
    }

    // What a cut sequence left at the end.
    void Finish(std::string& out) {
        if (half_ >= 0 || high_) Emit(out, 0xFFFD);
        half_ = -1;
        high_ = 0;
    }

    void SkipUtf8Mark() { skip_ = 3; }

private:
    void Nul(std::string& out) {
        if (nulLines_.empty() || nulLines_.back() != line_) nulLines_.push_back(line_);
        out += '\xFF';
    }

    void Emit(std::string& out, char32_t c) {
        if (c == 0) return Nul(out);
        if (c == '\n') ++line_;
        AppendUtf8(out, c);
    }

    void AppendUtf16(std::string& out, std::string_view raw) {
        for (char ch : raw) {
            const auto b = uint8_t(ch);
            if (half_ < 0) {
                half_ = b;
                continue;
            }
            const char16_t unit = e_ == TRead::Utf16Le ? char16_t(b << 8 | half_) : char16_t(half_ << 8 | b);
            half_ = -1;
            if (first_) {
                first_ = false;
                if (unit == 0xFEFF) continue;
            }
            if (high_) {
                const char32_t high = high_;
                high_ = 0;
                if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    Emit(out, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
                    continue;
                }
                Emit(out, 0xFFFD);
            }
            if (unit >= 0xD800 && unit <= 0xDBFF) high_ = unit;
            else if (unit >= 0xDC00 && unit <= 0xDFFF) Emit(out, 0xFFFD);
            else Emit(out, unit);
        }
    }

    TRead e_;
    std::vector<unsigned>& nulLines_;
    unsigned line_ = 1;
    int skip_ = 0, half_ = -1;
    char32_t high_ = 0;
    bool first_ = true;
};

// The file as UTF-8 from its header on, the header given first.
class TUtf8Source final : public io::ByteSourceBase {
public:
    TUtf8Source(kvdir::TByteSource& in, TDecoder& decoder, std::string start)
        : in_(in), decoder_(decoder), pending_(std::move(start)) {}

    int read(char* buffer, int size) override {
        while (!ended_ && pending_.size() - used_ < size_t(size)) {
            char raw[1 << 16];
            const size_t got = in_.Read(raw, sizeof raw);
            pending_.erase(0, used_);
            used_ = 0;
            if (got == 0) {
                decoder_.Finish(pending_);
                // The library's line reader, for a last line without a
                // break, looks at the byte past the data, which it never
                // wrote: with a break there it never needs to.
                if (pending_.empty() || pending_.back() != '\n') pending_ += '\n';
                ended_ = true;
                break;
            }
            decoder_.Append(pending_, std::string_view(raw, got));
        }
        const size_t n = std::min(pending_.size() - used_, size_t(size));
        std::copy_n(pending_.data() + used_, n, buffer);
        used_ += n;
        return int(n);
    }

private:
    kvdir::TByteSource& in_;
    TDecoder& decoder_;
    std::string pending_;
    size_t used_ = 0;
    bool ended_ = false;
};

// The cells of one physical line: split at sep outside quotes, a doubled
// quote inside them one quote, blanks around a cell dropped.
std::vector<std::string> SplitCells(std::string_view line, char sep) {
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') cells.back() += c, ++i;
            else quoted = !quoted;
        } else if (c == sep && !quoted) {
            cells.emplace_back();
        } else {
            cells.back() += c;
        }
    }
    for (std::string& s : cells) {
        const size_t a = s.find_first_not_of(' ');
        s = a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(' ') - a + 1);
    }
    return cells;
}

// A header cell as its name is compared: lower case, without blanks, dots,
// «№» and quotes.
std::string NameKey(std::string_view cell) {
    std::string out;
    for (size_t i = 0; i < cell.size();) {
        char32_t c;
        if (!NextUtf8(cell, i, c)) continue;
        if (c == ' ' || c == '.' || c == 0x2116 || c == '"' || c == '\'' || c == 0xAB || c == 0xBB ||
            c == 0xA0 || c == '\t' || c == '\r')
            continue;
        if (c >= 'A' && c <= 'Z') c += 32;
        else if (c >= 0x410 && c <= 0x42F) c += 0x20;
        else if (c == 0x401 || c == 0x451) c = 0x435;
        AppendUtf8(out, c);
    }
    return out;
}

// «имя» names the first name beside a surname or a full name, else the name.
constexpr int FirstOrName = ColumnCount;

struct TAlias {
    const char* Key;
    int Column;
};
const TAlias Aliases[] = {
    {"номер", ColNumber}, {"телефон", ColNumber}, {"тел", ColNumber}, {"номертелефона", ColNumber},
    {"phone", ColNumber}, {"tel", ColNumber}, {"telephone", ColNumber}, {"number", ColNumber},
    {"вид", ColKind}, {"тип", ColKind}, {"kind", ColKind}, {"type", ColKind},
    {"адрес", ColAddress}, {"address", ColAddress},
    {"фио", ColName}, {"абонент", ColName}, {"name", ColName}, {"fullname", ColName},
    {"имя", FirstOrName},
    {"организация", ColOrganization}, {"наименование", ColOrganization}, {"название", ColOrganization},
    {"organisation", ColOrganization}, {"organization", ColOrganization}, {"company", ColOrganization},
    {"фамилия", ColSurname}, {"surname", ColSurname}, {"lastname", ColSurname},
    {"firstname", ColFirstName},
    {"отчество", ColPatronymic}, {"patronymic", ColPatronymic}, {"middlename", ColPatronymic},
    {"улица", ColStreet}, {"street", ColStreet},
    {"дом", ColHouse}, {"house", ColHouse},
    {"корпус", ColBuilding}, {"корп", ColBuilding}, {"building", ColBuilding},
    {"квартира", ColFlat}, {"кв", ColFlat}, {"flat", ColFlat}, {"apartment", ColFlat},
};

// The names the library is given for the columns, and for any other cell.
const char* const LibraryName[ColumnCount] = {"number", "kind", "address", "name", "organization", "surname",
                                               "firstname", "patronymic", "street", "house", "building", "flat"};

// The columns of a header row: for each cell its column, or -1.
std::vector<int> HeaderColumns(const std::vector<std::string>& cells) {
    std::vector<int> col(cells.size(), -1);
    bool nameLike = false;
    for (size_t i = 0; i < cells.size(); ++i) {
        const std::string key = NameKey(cells[i]);
        for (const TAlias& a : Aliases)
            if (key == a.Key) col[i] = a.Column;
        nameLike |= col[i] == ColSurname || col[i] == ColName;
    }
    for (int& c : col)
        if (c == FirstOrName) c = nameLike ? ColFirstName : ColName;
    return col;
}

bool HasColumn(const std::vector<int>& col, int c) { return std::find(col.begin(), col.end(), c) != col.end(); }

// A header names a number column and one for a name, a surname or an
// organisation.
bool Qualifies(const std::vector<int>& col) {
    return HasColumn(col, ColNumber) &&
           (HasColumn(col, ColName) || HasColumn(col, ColSurname) || HasColumn(col, ColOrganization));
}

int Recognised(const std::vector<int>& col) {
    return int(std::count_if(col.begin(), col.end(), [](int c) { return c >= 0; }));
}

struct THeaderRow {
    int Row = -1;  // 0-based; -1: none of the rows looked at
    char Sep = ',';
    std::vector<std::string> Cells;
    std::vector<int> Columns;
};

// The first rows of a decoded head, each without its break; the last one
// only when it is whole.
std::vector<std::string_view> HeadRows(std::string_view text, bool complete) {
    std::vector<std::string_view> rows;
    size_t at = 0;
    while (rows.size() < size_t(HeaderRows) && at < text.size()) {
        const size_t end = text.find('\n', at);
        if (end == std::string_view::npos && !complete) break;
        std::string_view row = text.substr(at, end == std::string_view::npos ? text.size() - at : end - at);
        if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
        rows.push_back(row);
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    return rows;
}

THeaderRow FindHeader(const std::vector<std::string_view>& rows) {
    THeaderRow h;
    for (size_t r = 0; r < rows.size() && h.Row < 0; ++r)
        for (char sep : {',', ';', '\t'}) {
            std::vector<std::string> cells = SplitCells(rows[r], sep);
            std::vector<int> col = HeaderColumns(cells);
            if (Qualifies(col) && (h.Row < 0 || Recognised(col) > Recognised(h.Columns)))
                h = {int(r), sep, std::move(cells), std::move(col)};
        }
    return h;
}

// At most n characters of UTF-8 text, never half of one.
std::string Prefix(std::string_view s, size_t n) {
    size_t i = 0;
    for (size_t k = 0; k < n && i < s.size(); ++k) {
        char32_t c;
        NextUtf8(s, i, c);
    }
    return std::string(s.substr(0, i)) + (i < s.size() ? "…" : "");
}

// A row's cells for a message: «a» | «b», the empty ones left out.
std::string ShownRow(std::string_view row) {
    std::vector<std::string> cells;
    for (char sep : {',', ';', '\t'}) {
        std::vector<std::string> c = SplitCells(row, sep);
        if (c.size() > cells.size()) cells = std::move(c);
    }
    std::string shown;
    for (const std::string& c : cells)
        if (!c.empty()) shown += (shown.empty() ? "«" : " | «") + Prefix(c, 40) + "»";
    return shown;
}

// The one message for a file with no header among its first rows: the
// columns still missing in the row that came nearest, and what the rows
// hold.
std::string NoHeaderMessage(const std::vector<std::string_view>& rows, const char* encoding) {
    bool number = false, name = false;
    int best = -1;
    std::string shown;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (char sep : {',', ';', '\t'}) {
            const std::vector<int> col = HeaderColumns(SplitCells(rows[r], sep));
            if (Recognised(col) > best) {
                best = Recognised(col);
                number = HasColumn(col, ColNumber);
                name = HasColumn(col, ColName) || HasColumn(col, ColSurname) || HasColumn(col, ColOrganization);
            }
        }
        const std::string row = ShownRow(rows[r]);
        if (!row.empty()) shown += "\n  строка " + std::to_string(r + 1) + ": " + row;
    }
    std::string missing;
    if (!number) missing = "номера («Номер», «Телефон», «Тел», «Phone», «Number»)";
    if (!name)
        missing += std::string(missing.empty() ? "" : " и ") +
                   "имени, фамилии или организации («ФИО», «Имя», «Фамилия», «Наименование», «Организация», "
                   "«Name», «Surname», «Company»)";
    // A spreadsheet that saved in a character set without Russian letters
    // wrote «?» for each of them.
    const bool lost = shown.find("???") != std::string::npos;
    return "в первых " + std::to_string(rows.size()) + " строках нет заголовка: нет столбца " + missing +
           " (файл прочитан в кодировке " + encoding + ")" +
           (lost ? "; вместо русских букв «?»: таблицу сохранили в кодировке без них, сохраните её в UTF-8 "
                   "(LibreOffice: soffice --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76')"
                 : "") +
           (shown.empty() ? "" : "; в строках:" + shown);
}

// Two header cells for one part of a line: «» and «» named.
bool Clash(const THeaderRow& h, std::string& text) {
    static const int same[][2] = {{ColName, ColSurname}, {ColAddress, ColStreet}};
    for (size_t i = 0; i < h.Columns.size(); ++i)
        for (size_t k = i + 1; k < h.Columns.size(); ++k) {
            const int a = h.Columns[i], b = h.Columns[k];
            if (a < 0 || b < 0) continue;
            bool clash = a == b;
            for (const auto& s : same) clash |= (a == s[0] && b == s[1]) || (a == s[1] && b == s[0]);
            if (clash) {
                text = "два столбца для одного: «" + h.Cells[i] + "» и «" + h.Cells[k] + "»; оставьте один";
                return true;
            }
        }
    return false;
}

std::string LibraryError(const io::error::base& e) {
    if (dynamic_cast<const io::error::escaped_string_not_closed*>(&e))
        return "кавычка не закрыта (перевод строки внутри кавычек: строка справочника не может "
               "его содержать)";
    if (dynamic_cast<const io::error::too_few_columns*>(&e)) return "столбцов меньше, чем в заголовке";
    if (dynamic_cast<const io::error::too_many_columns*>(&e)) return "столбцов больше, чем в заголовке";
    return e.what();
}

template <char Sep>
void ReadWith(TUtf8Source* source, unsigned headerLine, const TCsvReader::TRowFn& row,
              const TCsvReader::TMessageFn& error) {
    io::CSVReader<ColumnCount, io::trim_chars<' '>, io::double_quote_escape<Sep, '"'>> csv(
        "csv", std::unique_ptr<io::ByteSourceBase>(source));
    const auto fileLine = [&] { return csv.get_file_line() + headerLine - 1; };
    try {
        csv.read_header(io::ignore_extra_column | io::ignore_missing_column, LibraryName[0], LibraryName[1],
                        LibraryName[2], LibraryName[3], LibraryName[4], LibraryName[5], LibraryName[6],
                        LibraryName[7], LibraryName[8], LibraryName[9], LibraryName[10], LibraryName[11]);
    } catch (const io::error::base& e) {
        error(headerLine, LibraryError(e));
        return;
    }
    for (;;) {
        char* cell[ColumnCount] = {};
        try {
            if (!csv.read_row(cell[0], cell[1], cell[2], cell[3], cell[4], cell[5], cell[6], cell[7], cell[8],
                              cell[9], cell[10], cell[11]))
                return;
        } catch (const io::error::line_length_limit_exceeded&) {
            // The library cannot move past such a row: reading ends here.
            error(fileLine(), "строка длиннее 16 МиБ: это не строка таблицы; дальше файл не читается");
            return;
        } catch (const io::error::base& e) {
            error(fileLine(), LibraryError(e));
            continue;
        }
        TCsvRow r{};
        r.Line = fileLine();
        for (int c = 0; c < ColumnCount; ++c) r.Cell[c] = cell[c] ? std::string_view(cell[c]) : std::string_view();
        if (!row(r)) return;
    }
}

}  // namespace

void TCsvReader::Read(kvdir::TByteSource& in, TEncoding encoding, const TRowFn& row, const TMessageFn& error,
                      const TMessageFn& note) {
    nulLines_.clear();
    table_ = {};
    std::string raw;
    char buffer[4096];
    size_t got = 0;
    while (raw.size() < HeadLimit && (got = in.Read(buffer, std::min(sizeof buffer, HeadLimit - raw.size()))) > 0)
        raw.append(buffer, got);
    const bool complete = raw.size() < HeadLimit;
    const TRead found = Detect(raw);
    TRead e = found;
    switch (encoding) {
    case TEncoding::Auto: break;
    case TEncoding::Utf8: e = TRead::Utf8; break;
    case TEncoding::Utf16: e = StartsWith(raw, "\xFE\xFF") ? TRead::Utf16Be : TRead::Utf16Le; break;
    case TEncoding::Cp1251: e = TRead::Cp1251; break;
    case TEncoding::Cp866: e = TRead::Cp866; break;
    }
    table_.Encoding = EncodingName(e);
    if (StartsWith(raw, "\xEF\xBB\xBF") && e != TRead::Utf8) {
        error(1, "файл начинается с метки UTF-8: он в кодировке UTF-8, уберите --encoding");
        return;
    }
    if ((StartsWith(raw, "\xFF\xFE") || StartsWith(raw, "\xFE\xFF")) && e != TRead::Utf16Le && e != TRead::Utf16Be) {
        error(1, "файл начинается с метки UTF-16 («Текст Юникод» таблицы): уберите --encoding");
        return;
    }
    const auto decode = [&](TRead how, std::vector<unsigned>& nuls, std::string& text) {
        TDecoder d(how, nuls);
        if (how == TRead::Utf8 && StartsWith(raw, "\xEF\xBB\xBF")) d.SkipUtf8Mark();
        d.Append(text, raw);
        if (complete) d.Finish(text);
        return d;
    };
    std::string text;
    TDecoder decoder = decode(e, nulLines_, text);
    if (text.find_first_not_of(" \t\r\n;,") == std::string::npos && complete) {
        error(1, "файл пуст: нет даже заголовка");
        return;
    }
    if (text.find('\n') == std::string::npos && text.find('\r') < text.size() - 1) {
        error(1, "строки разделены одним символом CR, без LF (так пишут старые программы): программа "
                 "CSV видит одну длинную строку; сохраните CSV с концами строк CR LF или LF");
        return;
    }
    const std::vector<std::string_view> rows = HeadRows(text, complete);
    const THeaderRow h = FindHeader(rows);
    if (h.Row < 0) {
        if (encoding != TEncoding::Auto && found != e) {
            // The header may be there in the file's own encoding.
            std::vector<unsigned> nuls;
            std::string other;
            decode(found, nuls, other);
            if (FindHeader(HeadRows(other, complete)).Row >= 0) {
                error(1, std::string("в кодировке ") + EncodingName(e) + " заголовка нет, а в " +
                             EncodingName(found) + " он есть: файл в кодировке " + EncodingName(found) +
                             "; уберите --encoding или укажите --encoding " + EncodingOption(found));
                return;
            }
        }
        error(1, NoHeaderMessage(rows, EncodingName(e)));
        return;
    }
    std::string clash;
    if (Clash(h, clash)) {
        error(unsigned(h.Row + 1), clash);
        return;
    }
    table_.HeaderLine = unsigned(h.Row + 1);
    if (h.Row > 0) {
        std::string first;
        for (int r = 0; r < h.Row && first.empty(); ++r) first = ShownRow(rows[size_t(r)]);
        note(1, (h.Row == 1 ? std::string("строка 1 над заголовком пропущена")
                            : "строки 1–" + std::to_string(h.Row) + " над заголовком пропущены") +
                    (first.empty() ? std::string() : ": " + first));
    }
    // The header in the library's names; the rows after it as they are.
    std::string start;
    int extra = 0;
    for (size_t i = 0; i < h.Cells.size(); ++i) {
        if (i) start += h.Sep;
        if (h.Columns[i] >= 0) {
            start += LibraryName[h.Columns[i]];
            table_.Header[h.Columns[i]] = h.Cells[i];
        } else {
            start += "x" + std::to_string(extra++);
        }
    }
    start += '\n';
    size_t at = 0;
    for (int r = 0; r <= h.Row; ++r) at = text.find('\n', at) + 1;
    if (at == 0) at = text.size();  // the header is the file's last line
    start.append(text, at, std::string::npos);
    // The library owns the source from here.
    auto* source = new TUtf8Source(in, decoder, std::move(start));
    switch (h.Sep) {
    case ';': ReadWith<';'>(source, table_.HeaderLine, row, error); break;
    case '\t': ReadWith<'\t'>(source, table_.HeaderLine, row, error); break;
    default: ReadWith<','>(source, table_.HeaderLine, row, error); break;
    }
}

bool TCsvReader::HadNul(unsigned line) const {
    return std::binary_search(nulLines_.begin(), nulLines_.end(), line);
}

}  // namespace kvtel
