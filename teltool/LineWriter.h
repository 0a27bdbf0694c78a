#pragma once
// One CSV row made a directory line in the shape of the bundled directory:
// the number in columns 1-8, blanks in 9 and 11, the kind letter in 10,
// single blanks between words, upper case, no blank at the end.
#include <string>

#include "CsvRead.h"

namespace kvtel {

struct TRowError {
    int Column;  // TColumn, or -1 for the row as a whole
    std::string Text;
};

enum class TLineKind { Subscriber, Organization };

// Makes the line of a row (Windows-1251, without a break); false and the
// error when the row cannot give a line that the program reads right.
// nul: the row had a NUL byte (which reads as 0xFF).
bool WriteLine(const TCsvRow& row, bool nul, std::string& line, TLineKind& kind, TRowError& error);

}  // namespace kvtel
