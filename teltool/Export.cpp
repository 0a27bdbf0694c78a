// Export: each entry split into number, kind, address and name as the
// search reads it (the name part from the search's line facts), from the
// whole line as the loader splits the file, not from the 130-character table.
#include <algorithm>
#include <vector>

#include "../common/Exceptions.h"
#include "Directory.h"
#include "EditorLines.h"
#include "Findings.h"
#include "Import.h"
#include "LineFacts.h"
#include "Text.h"

namespace kvtel {

namespace {

std::string_view Trim(std::string_view s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// A text that a spreadsheet would run as a formula gets a leading «'»
// (shown as text, the mark visible); import takes it off again.
void Cell(std::string& csv, std::string_view cp1251, char sep) {
    const std::string text = (LooksFormula(cp1251) ? "'" : "") + Cp1251ToUtf8(cp1251);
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

class TExportWatch final : public kvdir::TLineWatch {
public:
    TExportWatch(std::string_view bytes, char sep) : bytes_(bytes), sep_(sep) {}

    void Line(const kvdir::TLineSeen& line) override {
        const std::string_view w = bytes_.substr(line.Start, line.Length);
        std::vector<TFinding> breaks;
        JudgeBreaks(w, line.Start, breaks);
        for (TFinding& f : breaks) Left.push_back(std::move(f));
        if (line.Slot == 0) {
            JudgeShort(w, line.Start, Left);
            return;
        }
        if (const size_t at = w.find('\x98'); at != std::string_view::npos) {
            Leave(line.Start, TKind::Control, "в столбце " + std::to_string(at + 1) + " байт 0x98, которому в "
                                              "Windows-1251 нет символа: строка не выгружена");
            return;
        }
        const std::string_view number = Trim(w.substr(0, 9));
        if (w[9] == KindOrganization) {
            Row(Csv, sep_, number, w.substr(9, 1), {}, Trim(w.substr(10)));
            return;
        }
        if (w[9] != KindSubscriber) {
            Leave(line.Start, TKind::Kind, "в столбце 10 нет буквы вида «К» или «О»: строка не выгружена");
            return;
        }
        const kvsearch::TLineFacts f = kvsearch::LineFacts(w.data(), int(w.size()));
        if (f.NameStart < 11) {
            Leave(line.Start, TKind::NoName, "у строки абонента нет имени (двух последних слов после "
                                             "адреса): строка не выгружена");
            return;
        }
        Row(Csv, sep_, number, w.substr(9, 1), Trim(w.substr(10, f.NameStart - 11)),
            Trim(w.substr(f.NameStart)));
    }

    void Ended(kvdir::TLoadEnd how, uint64_t at) override {
        if (how == kvdir::TLoadEnd::Full)
            Leave(at, TKind::OverTable, "записи после " + std::to_string(MaxDirLines) +
                                            "-й программа не загружает: с этой строки не выгружено");
        if (how == kvdir::TLoadEnd::CtrlZ && at + 1 < bytes_.size())
            Leave(at, TKind::CtrlZ, "Ctrl-Z: программа дальше не читает; остальное не выгружено");
    }

    std::string Csv;
    std::vector<TFinding> Left;

private:
    void Leave(uint64_t at, TKind kind, std::string text) {
        Left.push_back({kind, true, at, std::move(text)});
    }
    std::string_view bytes_;
    char sep_;
};

// The findings in file order (a line's own come after those of the LFs
// inside it), each with its editor's line.
std::string Report(std::string_view name, std::string_view bytes, std::vector<TFinding>& left) {
    std::stable_sort(left.begin(), left.end(), [](const TFinding& a, const TFinding& b) { return a.At < b.At; });
    TEditorLines lines(bytes);
    std::string out;
    for (const TFinding& f : left)
        out += std::string(name) + ":" + std::to_string(lines.At(f.At)) + ": " + KindCode(f.Kind) + ": " +
               f.Text + "\n";
    return out;
}

}  // namespace

TExportOutput ExportBytes(std::string_view name, std::string_view bytes, char separator) {
    TExportWatch w(bytes, separator);
    w.Csv = "\xEF\xBB\xBF";
    Row(w.Csv, separator, "number", "kind", "address", "name");
    try {
        LoadDirectoryFromBytes(bytes, w);
    } catch (const Exception&) {
        // The table's overflow: the watch was told where.
    }
    std::string messages = Report(name, bytes, w.Left);
    int status = 0;
    for (const TFinding& f : w.Left) status |= f.Error ? 1 : 0;
    return {std::move(w.Csv), std::move(messages), status};
}

}  // namespace kvtel
