/*
 * Makes a directory from a CSV in one pass: the reader hands over a row at a time, WriteLine turns
 * it into a line in made, and the line is appended with CR LF. The row, error and note callbacks
 * share one output, so messages stand in the order they arose. After the first error no more lines
 * are collected, but later rows still go through WriteLine, so one run can report several bad
 * rows.
 */
#include "Import.h"

#include "Directory.h"
#include "LineWriter.h"

namespace kvtel {

namespace {

std::string Where(std::string_view name, unsigned line) {
    return std::string(name) + ":" + std::to_string(line) + ": ";
}

}  // namespace

TImportOutput ImportCsv(kvdir::TByteSource& in, std::string_view name, const TImportOptions& options) {
    TImportOutput out{{}, {}, 0};
    TCsvReader reader;
    size_t rows = 0, subscribers = 0, skipped = 0, lookAlikes = 0, yo = 0;
    const auto error = [&](unsigned line, const std::string& text) {
        out.Messages += Where(name, line) + text + "\n";
        out.Status = 1;
    };
    const auto note = [&](unsigned line, const std::string& text) {
        out.Messages += Where(name, line) + "замечание: " + text + "\n";
    };
    TLineMade made;
    const auto row = [&](const TCsvRow& r) {
        TRowError e;
        const TRowResult result = WriteLine(r, reader.Table(), options.Line, reader.HadNul(r.Line), made, e);
        if (result == TRowResult::Skipped) {
            if (!made.Skipped.empty()) {
                ++skipped;
                note(r.Line, "строка пропущена: " + made.Skipped);
            }
            return true;
        }
        // Counts bad rows as well as good ones, but not skipped ones; row MaxDirLines + 1 is an
        // error, and false goes back to the reader.
        if (++rows > size_t(MaxDirLines)) {
            error(r.Line, "строк больше " + std::to_string(MaxDirLines) +
                              ": программа загрузит только первые " + std::to_string(MaxDirLines));
            return false;
        }
        if (result == TRowResult::Error) {
            const std::string& column = e.Column >= 0 ? reader.Table().Header[e.Column] : std::string();
            error(r.Line, (column.empty() ? std::string() : "столбец «" + column + "»: ") + e.Text);
        } else if (out.Status == 0) {
            out.Directory += made.Line;
            out.Directory += "\r\n";
            subscribers += made.Kind == TLineKind::Subscriber;
            lookAlikes += size_t(made.LookAlikes);
            yo += size_t(made.Yo);
        }
        return true;
    };
    reader.Read(in, options.Encoding, row, error, note);
    if (out.Status != 0) {
        // Lines taken before the first error are still here; clearing them keeps a partial
        // directory from being handed over.
        out.Directory.clear();
        out.Messages += std::string(name) + ": ничего не записано\n";
        return out;
    }
    // Reached without an error, so each counted row gave a line and rows - subscribers is the
    // number of organisations.
    std::string summary = std::string(name) + ": кодировка " + reader.Table().Encoding + "; строк справочника " +
                          std::to_string(rows) + " (абонентов " + std::to_string(subscribers) + ", организаций " +
                          std::to_string(rows - subscribers) + ")";
    if (skipped) summary += "; пропущено строк " + std::to_string(skipped);
    if (lookAlikes) summary += "; латинских букв заменено русскими " + std::to_string(lookAlikes);
    if (yo) summary += "; «Ё» заменено на «Е» " + std::to_string(yo);
    out.Messages += summary + "\n";
    return out;
}

}  // namespace kvtel
