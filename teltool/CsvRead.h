#pragma once
// Reading a keeper's CSV with the CSV library (fccp): the encoding found
// (or given), the header row found among the first rows by the names people
// give their columns, its separator, the bytes turned into UTF-8 on the way
// in.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "FileLayer.h"

namespace kvtel {

// Auto: UTF-8 or UTF-16 by a byte-order mark, else UTF-8 where the bytes are
// UTF-8, else Windows-1251 or DOS 866 by their letters. Utf16: LE, or BE by
// its mark.
enum class TEncoding { Auto, Utf8, Utf16, Cp1251, Cp866 };

// The columns of a keeper's table: a directory line's own four (with the
// organisation apart from the subscriber's name) and the parts of a name and
// of an address that a list of people splits them into.
enum TColumn {
    ColNumber, ColKind, ColAddress, ColName, ColOrganization, ColSurname, ColFirstName,
    ColPatronymic, ColStreet, ColHouse, ColBuilding, ColFlat, ColumnCount
};

struct TCsvRow {
    unsigned Line;                       // the row's line in the file
    std::string_view Cell[ColumnCount];  // UTF-8 as read (not checked yet); empty without a column
};

// What the reader found out about the file.
struct TCsvTable {
    std::string Header[ColumnCount];  // each column's name as the header writes it; empty: none
    const char* Encoding = "";        // the encoding read, for the summary
    unsigned HeaderLine = 0;
    bool Has(TColumn c) const { return !Header[c].empty(); }
};

// Reads the rows after the header in order. row returns false to stop.
// error(line, text) is told each malformed row (and what is wrong with the
// header), in Russian; reading goes on with the next row. note(line, text)
// is told the rows above the header. A NUL byte reads as 0xFF (never
// UTF-8), its line noted for the messages (HadNul).
class TCsvReader {
public:
    using TRowFn = std::function<bool(const TCsvRow&)>;
    using TMessageFn = std::function<void(unsigned line, const std::string& text)>;
    void Read(kvdir::TByteSource& in, TEncoding encoding, const TRowFn& row, const TMessageFn& error,
              const TMessageFn& note);
    bool HadNul(unsigned line) const;
    const TCsvTable& Table() const { return table_; }

private:
    std::vector<unsigned> nulLines_;
    TCsvTable table_;
};

}  // namespace kvtel
