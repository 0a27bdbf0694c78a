#pragma once
// Reading a keeper's CSV with the CSV library (fccp): the separator from the
// header row, the columns by their English or Russian names in any order,
// the bytes turned into UTF-8 on the way in.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "FileLayer.h"

namespace kvtel {

enum class TEncoding { Utf8, Cp1251, Cp866 };

enum TColumn { ColNumber, ColKind, ColAddress, ColName, ColumnCount };

struct TCsvRow {
    unsigned Line;                         // the row's line in the file (the header is 1)
    std::string_view Cell[ColumnCount];    // UTF-8 as read (not checked yet)
    std::string_view Header[ColumnCount];  // the header's names of the columns
};

// Reads the rows after the header in order. row returns false to stop.
// error(line, text) is told each malformed row (and what is wrong with the
// header, line 1), in Russian; reading goes on with the next row. A NUL byte
// reads as 0xFF (never UTF-8), its line noted for the messages (NulLines).
class TCsvReader {
public:
    using TRowFn = std::function<bool(const TCsvRow&)>;
    using TErrorFn = std::function<void(unsigned line, const std::string& text)>;
    void Read(kvdir::TByteSource& in, TEncoding encoding, const TRowFn& row, const TErrorFn& error);
    bool HadNul(unsigned line) const;

private:
    std::vector<unsigned> nulLines_;
};

}  // namespace kvtel
