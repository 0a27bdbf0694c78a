// The CSV library reads one row per physical line (a line break inside
// quotes is an unclosed quote of that row, as it should be: a directory
// line cannot hold one), takes a char* per cell and knows nothing of
// encodings. So the tool hands it UTF-8 from a byte source of its own, with
// the header row in lower case for the names to be matched as written.
#define CSV_IO_NO_THREAD
#include <libfccp/csv.h>

#include "CsvRead.h"

#include <algorithm>
#include <vector>

#include "Text.h"

namespace kvtel {

namespace {

// The header row is read whole before the library starts; longer is no header.
constexpr size_t HeaderLimit = 1 << 16;

std::string LowerUtf8(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        char32_t c;
        const size_t at = i;
        if (!NextUtf8(s, i, c)) {
            out += s[at];
            continue;
        }
        if (c >= 'A' && c <= 'Z') c += 32;
        else if (c >= 0x410 && c <= 0x42F) c += 0x20;
        else if (c == 0x401) c = 0x451;
        AppendUtf8(out, c);
    }
    return out;
}

// The file as UTF-8, the header row first in lower case.
class TUtf8Source final : public io::ByteSourceBase {
public:
    TUtf8Source(kvdir::TByteSource& in, TEncoding encoding, std::vector<unsigned>& nulLines)
        : in_(in), encoding_(encoding), nulLines_(nulLines) {
        std::string head;
        char buffer[4096];
        size_t got;
        while (head.find('\n') == std::string::npos && head.size() < HeaderLimit &&
               (got = in_.Read(buffer, sizeof buffer)) > 0)
            head.append(buffer, got);
        Utf8Mark = head.compare(0, 3, "\xEF\xBB\xBF") == 0;
        const size_t end = std::min(head.find('\n'), head.size());
        std::string header = Convert(std::string_view(head).substr(0, end));
        if (header.compare(0, 3, "\xEF\xBB\xBF") == 0) header.erase(0, 3);
        Header = LowerUtf8(header);
        pending_ = Header + Convert(std::string_view(head).substr(end));
    }

    int read(char* buffer, int size) override {
        while (!ended_ && pending_.size() - used_ < size_t(size)) {
            char raw[1 << 16];
            const size_t got = in_.Read(raw, sizeof raw);
            pending_.erase(0, used_);
            used_ = 0;
            if (got == 0) {
                // The library's line reader, for a last line without a
                // break, looks at the byte past the data, which it never
                // wrote: with a break there it never needs to.
                if (!endsInBreak_) pending_ += '\n';
                ended_ = true;
                break;
            }
            pending_ += Convert(std::string_view(raw, got));
        }
        const size_t n = std::min(pending_.size() - used_, size_t(size));
        std::copy_n(pending_.data() + used_, n, buffer);
        used_ += n;
        return int(n);
    }

    std::string Header;  // lower case, without the byte-order mark
    bool Utf8Mark = false;  // the file begins with UTF-8's byte-order mark

private:
    // To UTF-8; a NUL, which the library would take for a cell's end,
    // becomes 0xFF.
    std::string Convert(std::string_view raw) {
        std::string out;
        out.reserve(raw.size() + raw.size() / 2);
        for (char ch : raw) {
            const auto b = uint8_t(ch);
            if (b == '\n') ++line_;
            if (b == 0) {
                if (nulLines_.empty() || nulLines_.back() != line_) nulLines_.push_back(line_);
                out += '\xFF';
            } else if (b < 0x80 || encoding_ == TEncoding::Utf8) {
                out += ch;
            } else {
                AppendUtf8(out, encoding_ == TEncoding::Cp1251 ? FromCp1251(b) : FromCp866(b));
            }
        }
        if (!raw.empty()) endsInBreak_ = raw.back() == '\n';
        return out;
    }

    kvdir::TByteSource& in_;
    TEncoding encoding_;
    std::vector<unsigned>& nulLines_;
    unsigned line_ = 1;
    std::string pending_;
    size_t used_ = 0;
    bool endsInBreak_ = false, ended_ = false;
};

// The first comma, semicolon or tab of the header outside quotes; a comma
// when there is none.
char Separator(std::string_view header) {
    bool quoted = false;
    for (char c : header) {
        if (c == '"') quoted = !quoted;
        else if (!quoted && (c == ',' || c == ';' || c == '\t')) return c;
    }
    return ',';
}

// The names a column may have, English and Russian, in lower case.
constexpr int AliasCount = 10;
const char* const Alias[AliasCount] = {"number", "номер", "kind", "вид", "address", "адрес",
                                       "name", "имя", "фио", "организация"};
constexpr TColumn AliasColumn[AliasCount] = {ColNumber, ColNumber, ColKind, ColKind, ColAddress,
                                             ColAddress, ColName, ColName, ColName, ColName};

std::string LibraryError(const io::error::base& e) {
    if (dynamic_cast<const io::error::escaped_string_not_closed*>(&e))
        return "кавычка не закрыта (перевод строки внутри кавычек: строка справочника не может "
               "его содержать)";
    if (dynamic_cast<const io::error::too_few_columns*>(&e)) return "столбцов меньше, чем в заголовке";
    if (dynamic_cast<const io::error::too_many_columns*>(&e)) return "столбцов больше, чем в заголовке";
    if (dynamic_cast<const io::error::line_length_limit_exceeded*>(&e)) return "слишком длинная строка";
    if (const auto* d = dynamic_cast<const io::error::duplicated_column_in_header*>(&e))
        return std::string("столбец «") + d->column_name + "» назван в заголовке дважды";
    return e.what();
}

template <char Sep>
void ReadWith(TUtf8Source* source, const TCsvReader::TRowFn& row,
              const TCsvReader::TErrorFn& error) {
    io::CSVReader<AliasCount, io::trim_chars<' '>, io::double_quote_escape<Sep, '"'>> csv(
        "csv", std::unique_ptr<io::ByteSourceBase>(source));
    try {
        csv.read_header(io::ignore_extra_column | io::ignore_missing_column, Alias[0], Alias[1],
                        Alias[2], Alias[3], Alias[4], Alias[5], Alias[6], Alias[7], Alias[8],
                        Alias[9]);
    } catch (const io::error::base& e) {
        error(1, LibraryError(e));
        return;
    }
    TCsvRow r{};
    int chosen[ColumnCount] = {-1, -1, -1, -1};
    for (int a = 0; a < AliasCount; ++a) {
        if (!csv.has_column(Alias[a])) continue;
        int& c = chosen[AliasColumn[a]];
        if (c >= 0) {
            error(1, std::string("два столбца для одного: «") + Alias[c] + "» и «" + Alias[a] + "»");
            return;
        }
        c = a;
        r.Header[AliasColumn[a]] = Alias[a];
    }
    static const char* const need[ColumnCount] = {"number/номер", "kind/вид", "address/адрес",
                                                  "name/имя/фио/организация"};
    for (int c = 0; c < ColumnCount; ++c)
        if (chosen[c] < 0) {
            error(1, std::string("нет заголовка с названиями столбцов или в нём нет столбца ") +
                         need[c] + " (столбцы: number, kind, address, name или номер, вид, адрес, имя)");
            return;
        }
    for (;;) {
        char* cell[AliasCount] = {};
        try {
            if (!csv.read_row(cell[0], cell[1], cell[2], cell[3], cell[4], cell[5], cell[6], cell[7],
                              cell[8], cell[9]))
                return;
        } catch (const io::error::base& e) {
            error(csv.get_file_line(), LibraryError(e));
            continue;
        }
        r.Line = csv.get_file_line();
        for (int c = 0; c < ColumnCount; ++c) r.Cell[c] = cell[chosen[c]];
        if (!row(r)) return;
    }
}

}  // namespace

void TCsvReader::Read(kvdir::TByteSource& in, TEncoding encoding, const TRowFn& row,
                      const TErrorFn& error) {
    nulLines_.clear();
    auto* source = new TUtf8Source(in, encoding, nulLines_);
    if (source->Header.find_first_not_of(" \t\r") == std::string::npos) {
        delete source;
        error(1, "файл пуст: нет даже заголовка");
        return;
    }
    if (source->Utf8Mark && encoding != TEncoding::Utf8) {
        delete source;
        error(1, "файл начинается с метки UTF-8: он в кодировке UTF-8, уберите --encoding");
        return;
    }
    // The library owns the source from here.
    switch (Separator(source->Header)) {
    case ';': ReadWith<';'>(source, row, error); break;
    case '\t': ReadWith<'\t'>(source, row, error); break;
    default: ReadWith<','>(source, row, error); break;
    }
}

bool TCsvReader::HadNul(unsigned line) const {
    return std::binary_search(nulLines_.begin(), nulLines_.end(), line);
}

}  // namespace kvtel
