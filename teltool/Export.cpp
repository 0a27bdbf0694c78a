// Export: each entry split into number, kind, address and name as the
// search reads it (the name part from the search's line facts), from the
// whole line as the loader splits the file, not from the 130-character table.
#include <algorithm>
#include <vector>

#include "../common/Exceptions.h"
#include "Directory.h"
#include "Findings.h"
#include "Import.h"
#include "LineFacts.h"
#include "MemorySource.h"
#include "PiecedFile.h"
#include "Text.h"

namespace kvtel {

namespace {

// Trims blanks (0x20) and nothing else, so a tab at either end stays in the cell. A text of blanks
// alone, or an empty one, comes back empty: the early return keeps npos out of the arithmetic
// below.
std::string_view Trim(std::string_view s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// A text that a spreadsheet would run as a formula gets a leading «'»
// (shown as text, the mark visible); import takes it off again.
void Cell(std::string& csv, std::string_view cp1251, char sep) {
    // The test looks at the Windows-1251 bytes before the conversion. LooksFormula also counts a
    // leading «'», so a text with its own apostrophe gets a second one, and taking one off gives
    // back what was there.
    const std::string text = (LooksFormula(cp1251) ? "'" : "") + Cp1251ToUtf8(cp1251);
    // Quotes go around a cell that holds a quote, CR, LF or the separator in use; with «;» as the
    // separator, a comma alone needs none. Inside the quotes a quote is doubled, so A"B is written
    // "A""B".
    if (text.find_first_of(std::string("\"\r\n") + sep) == std::string::npos) {
        csv += text;
        return;
    }
    csv += '"';
    for (char c : text) {
        if (c == '"') csv += '"';
        csv += c;
    }
    csv += '"';
}

// The order of the four cells is that of the header row ExportSource writes through this same
// function; change both together.
void Row(std::string& csv, char sep, std::string_view number, std::string_view kind,
         std::string_view address, std::string_view name) {
    Cell(csv, number, sep);
    csv += sep;
    Cell(csv, kind, sep);
    csv += sep;
    Cell(csv, address, sep);
    csv += sep;
    Cell(csv, name, sep);
    csv += "\r\n";
}

// Receives the lines from the loader one by one and builds the CSV as they come. Left and Lines
// run in parallel: Lines[i] is the editor's line of Left[i], and Report indexes both with the same
// number, so whatever adds to Left must be followed by a matching push to Lines.
class TExportWatch final : public kvdir::TLineWatch {
public:
    TExportWatch(TPiecedFile& pieces, char sep) : pieces_(pieces), sep_(sep) {}

    void Line(const kvdir::TLineSeen& line) override {
        // One line can add several findings (a break for each LF inside it, then a reason for
        // leaving it out), so the editor's lines are added for all that are new since this mark.
        const size_t before = Left.size();
        ExportLine(line);
        for (size_t i = before; i < Left.size(); ++i) Lines.push_back(pieces_.EditorLine(Left[i].At));
    }

    // Told once loading stops, with the offset where it did. A Ctrl-Z gets a finding when at least
    // one byte follows it; as the file's last byte it cuts nothing off. Findings added here sit at
    // that same offset, which is why the loop below can ask for the line of at.
    void Ended(kvdir::TLoadEnd how, uint64_t at) override {
        if (how == kvdir::TLoadEnd::Full)
            Leave(at, TKind::OverTable, "записи после " + std::to_string(MaxDirLines) +
                                            "-й программа не загружает: с этой строки не выгружено");
        if (how == kvdir::TLoadEnd::CtrlZ && at + 1 < pieces_.ReadTo(at + 2))
            Leave(at, TKind::CtrlZ, "Ctrl-Z: программа дальше не читает; остальное не выгружено");
        while (Lines.size() < Left.size()) Lines.push_back(pieces_.EditorLine(at));
    }

    std::string Csv;
    std::vector<TFinding> Left;
    std::vector<uint64_t> Lines;  // the editor's line of each of Left

private:
    // Writes one row, or gives a reason and writes none. The order of the checks matters: the
    // length and the slot are settled before column 10 is read, and the kind letter before the
    // name is looked for.
    void ExportLine(const kvdir::TLineSeen& line) {
        TPiecedFile::TLine read = pieces_.Line(line.Start, line.Length);
        if (!read.Whole) {
            // With the text not held whole, JudgeBreaks below has nothing complete to search, so
            // the breaks come from the pieced file's own record of them.
            for (TFinding& f : read.Breaks) Left.push_back(std::move(f));
            Leave(line.Start, TKind::Cut, "строка из " + std::to_string(line.Length) + " байт: выгрузка берёт строки не "
                                          "длиннее " + std::to_string(pieces_.LongLine()) + " байт; строка не выгружена");
            return;
        }
        const std::string_view w = read.Text;
        std::vector<TFinding> breaks;
        JudgeBreaks(w, line.Start, breaks);
        for (TFinding& f : breaks) Left.push_back(std::move(f));
        // A line without a slot is no record and may be too short for w[9] and substr(10), so it
        // must leave here.
        if (line.Slot == 0) {
            JudgeShort(w, line.Start, Left);
            return;
        }
        if (const size_t at = w.find('\x98'); at != std::string_view::npos) {
            Leave(line.Start, TKind::Control, "в столбце " + std::to_string(at + 1) + " байт 0x98, которому в "
                                              "Windows-1251 нет символа: строка не выгружена");
            return;
        }
        // Columns count from 1 and offsets from 0: the number is columns 1–9 (offsets 0–8), the
        // kind letter column 10 (offset 9), the text from column 11.
        const std::string_view number = Trim(w.substr(0, 9));
        // An organisation has no address of its own: all the text after the letter goes into the
        // name cell and the address cell stays empty.
        if (w[9] == KindOrganization) {
            Row(Csv, sep_, number, w.substr(9, 1), {}, Trim(w.substr(10)));
            return;
        }
        if (w[9] != KindSubscriber) {
            Leave(line.Start, TKind::Kind, "в столбце 10 нет буквы вида «К» или «О»: строка не выгружена");
            return;
        }
        // The facts are taken from the whole line, so a name beyond column 130 is exported in
        // full, though the table would cut it.
        const kvsearch::TLineFacts f = kvsearch::LineFacts(w.data(), int(w.size()));
        // Covers both no name (0) and a name that begins too early to leave room for the kind
        // letter and a blank. Without this check NameStart - 11 below could go negative and, as a
        // size, take in the rest of the line.
        if (f.NameStart < 11) {
            Leave(line.Start, TKind::NoName, "у строки абонента нет имени (двух последних слов после "
                                             "адреса): строка не выгружена");
            return;
        }
        // The address runs from offset 10 up to the blank before the name, which is left out. With
        // NameStart 16 it is the 5 bytes at offsets 10–14; with NameStart 11 it is empty.
        Row(Csv, sep_, number, w.substr(9, 1), Trim(w.substr(10, f.NameStart - 11)),
            Trim(w.substr(f.NameStart)));
    }

    // What is left out through here counts as an error, so it turns the export's status to 1.
    void Leave(uint64_t at, TKind kind, std::string text) {
        Left.push_back({kind, true, at, std::move(text)});
    }
    TPiecedFile& pieces_;
    char sep_;
};

// The findings in file order (a line's own come after those of the LFs
// inside it), each with its editor's line.
std::string Report(std::string_view name, const std::vector<TFinding>& left, const std::vector<uint64_t>& lines) {
    // Sorts indexes rather than the findings, so that left and lines stay matched. The sort is
    // stable: findings at the same offset keep the order they were made in.
    std::vector<size_t> order(left.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return left[a].At < left[b].At; });
    std::string out;
    for (size_t i : order)
        out += std::string(name) + ":" + std::to_string(lines[i]) + ": " + KindCode(left[i].Kind) + ": " +
               left[i].Text + "\n";
    return out;
}

}  // namespace

TExportOutput ExportSource(std::string_view name, kvdir::TByteSource& file, char separator, const TPiecedLimits& limits) {
    TPiecedFile pieces(file, limits);
    TExportWatch w(pieces, separator);
    // The UTF-8 byte-order mark must be the first bytes of the output, ahead of the header row; it
    // tells a spreadsheet the encoding.
    w.Csv = "\xEF\xBB\xBF";
    Row(w.Csv, separator, "number", "kind", "address", "name");
    // A read error goes on to the caller, and no partial CSV is returned. Its handler has to stand
    // before the general one, which would otherwise swallow it and pass off a half-read file as a
    // finished export.
    try {
        LoadDirectoryFrom(pieces, w);
    } catch (const EInOutError&) {
        throw;
    } catch (const Exception&) {
        // The table's overflow: the watch was told where.
    }
    std::string messages = Report(name, w.Left, w.Lines);
    int status = 0;
    // Findings that are no errors, such as a short line that does not begin with a digit, are
    // reported but leave the status at 0.
    for (const TFinding& f : w.Left) status |= f.Error ? 1 : 0;
    return {std::move(w.Csv), std::move(messages), status};
}

TExportOutput ExportBytes(std::string_view name, std::string_view bytes, char separator) {
    // The source reads from the caller's bytes, and both last for this call; the returned CSV and
    // messages are strings of their own.
    TMemorySource in(bytes);
    // In memory already: every line held whole.
    return ExportSource(name, in, separator, {size_t(-1) / 4, TPiecedLimits{}.Chunk});
}

}  // namespace kvtel
