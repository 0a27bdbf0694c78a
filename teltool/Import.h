#pragma once
// kvarnis-tel import and export: a directory from a keeper's CSV, and a
// directory as a CSV for a spreadsheet.
#include <string>
#include <string_view>

#include "CsvRead.h"
#include "FileLayer.h"
#include "LineWriter.h"
#include "PiecedFile.h"

namespace kvtel {

struct TImportOutput {
    std::string Directory;  // Windows-1251, CR LF after each line; empty on error
    std::string Messages;   // UTF-8, for standard error
    int Status;             // 0, or 1 when a row had an error (nothing to write then)
};

struct TImportOptions {
    TEncoding Encoding = TEncoding::Auto;
    TLineOptions Line;
};

TImportOutput ImportCsv(kvdir::TByteSource& in, std::string_view name, const TImportOptions& options);

struct TExportOutput {
    std::string Csv;       // UTF-8 with a byte-order mark
    std::string Messages;  // the lines left out, for standard error
    int Status;            // 1 when a line was left out
};

// bytes: the directory file, readable ReadSlack bytes past its end.
TExportOutput ExportBytes(std::string_view name, std::string_view bytes, char separator);
// The same of a file read in pieces (a line longer than limits.LongLine is
// left out and named). Raises EInOutError where reading fails.
TExportOutput ExportSource(std::string_view name, kvdir::TByteSource& file, char separator,
                           const TPiecedLimits& limits = {});

}  // namespace kvtel
