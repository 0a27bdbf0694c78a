#pragma once
// One CSV row made a directory line in the shape of the bundled directory:
// the number in columns 1-8, blanks in 9 and 11, the kind letter in 10,
// single blanks between words, upper case, no blank at the end, Cyrillic
// letters where a Latin one looks the same.
#include <string>

#include "CsvRead.h"

namespace kvtel {

struct TRowError {
    int Column;  // TColumn, or -1 for the row as a whole
    std::string Text;
};

enum class TLineKind { Subscriber, Organization };

struct TLineOptions {
    char Kind = 0;        // 'К' or 'О' (Windows-1251) for a row whose table says none; 0: by its cells
    bool Digits = false;  // a number's digits alone
    bool KeepYo = false;  // «Ё» stays
};

// What a row gave.
enum class TRowResult { Line, Skipped, Error };

struct TLineMade {
    std::string Line;  // Windows-1251, without a break
    TLineKind Kind;
    int LookAlikes = 0, Yo = 0;  // letters made Cyrillic, «Ё» made «Е»
    std::string Skipped;         // why a row is no entry (UTF-8)
};

// Makes the line of a row; Skipped for a row that is no entry (a total, a
// heading, a remark); Error and the error when the row cannot give a line
// that the program reads right. nul: the row had a NUL byte (which reads as
// 0xFF).
TRowResult WriteLine(const TCsvRow& row, const TCsvTable& table, const TLineOptions& options, bool nul,
                     TLineMade& made, TRowError& error);

}  // namespace kvtel
