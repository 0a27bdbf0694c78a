#include "Import.h"

#include "Directory.h"
#include "LineWriter.h"

namespace kvtel {

namespace {

std::string Where(std::string_view name, unsigned line) {
    return std::string(name) + ":" + std::to_string(line) + ": ";
}

}  // namespace

TImportOutput ImportCsv(kvdir::TByteSource& in, std::string_view name, TEncoding encoding) {
    TImportOutput out{{}, {}, 0};
    TCsvReader reader;
    size_t rows = 0, subscribers = 0;
    const auto error = [&](unsigned line, const std::string& text) {
        out.Messages += Where(name, line) + text + "\n";
        out.Status = 1;
    };
    const auto row = [&](const TCsvRow& r) {
        if (r.Cell[0].empty() && r.Cell[1].empty() && r.Cell[2].empty() && r.Cell[3].empty())
            return true;  // a spreadsheet's empty row
        if (++rows > size_t(MaxDirLines)) {
            error(r.Line, "строк больше " + std::to_string(MaxDirLines) +
                              ": программа загрузит только первые " + std::to_string(MaxDirLines));
            return false;
        }
        std::string line;
        TLineKind kind;
        TRowError e;
        if (!WriteLine(r, reader.HadNul(r.Line), line, kind, e)) {
            error(r.Line, (e.Column >= 0 ? "столбец «" + std::string(r.Header[e.Column]) + "»: "
                                         : std::string()) + e.Text);
        } else if (out.Status == 0) {
            out.Directory += line;
            out.Directory += "\r\n";
            subscribers += kind == TLineKind::Subscriber;
        }
        return true;
    };
    reader.Read(in, encoding, row, error);
    if (out.Status != 0) {
        out.Directory.clear();
        out.Messages += std::string(name) + ": ничего не записано\n";
    } else {
        out.Messages += std::string(name) + ": строк справочника " + std::to_string(rows) +
                        " (абонентов " + std::to_string(subscribers) + ", организаций " +
                        std::to_string(rows - subscribers) + ")\n";
    }
    return out;
}

}  // namespace kvtel
