#pragma once
// What the keeper's check says about the lines of a directory: the kinds of
// finding, and the judge of one line, which sees it as the program does (the
// loader's line, the search's line facts).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvtel {

enum class TKind {
    Utf8, Cp866, LfBreak, Short, Cut, Kind, KindEarly, NoName, TrailingBlank,
    NumberArea, LowerCase, CtrlZ, Control, OverTable, Name, Duplicate, LatinMix, Yo, Formula,
};
inline constexpr int KindCount = 19;

// The code a finding is printed with (Latin, for scripts).
const char* KindCode(TKind kind);

struct TFinding {
    TKind Kind;
    bool Error;      // hides or loses an entry; otherwise a note
    uint64_t At;     // the byte of the file it is about
    std::string Text;  // UTF-8
};

// Judges one accepted line: kept is what the table holds of it (at most 130
// characters, readable ReadSlack - 1 bytes past its end), whole the line as
// the file has it, start where it begins in the file. Appends the findings
// of the line itself (not lf-break, short, duplicate, ctrl-z, over-table).
void JudgeLine(std::string_view kept, std::string_view whole, uint64_t start,
               std::vector<TFinding>& out);

// A line too long to hold whole, as the judge needs it: its first bytes
// (the table's 130 characters and what a message shows past them, LongHead),
// its length, and what its whole text looks like (LooksUtf8, LooksCp866).
// Head whole and Size its length: a line held whole, judged as above.
struct TLongLine {
    std::string_view Head;
    uint64_t Size;
    bool Utf8, Cp866;
};
inline constexpr size_t LongHead = 256;
void JudgeLine(std::string_view kept, const TLongLine& line, uint64_t start, std::vector<TFinding>& out);

// LooksUtf8 and LooksCp866 of a text given in pieces, each Add the next
// piece (a character may be cut between two).
class TEncodingTally {
public:
    void AddUtf8(std::string_view piece);
    void AddCp866(std::string_view piece);
    bool Utf8() const;
    bool Cp866() const;

private:
    void AddWhole(std::string_view s);
    static size_t CharSize(uint8_t lead);
    bool valid_ = true, cyrillic_ = false;
    char pending_[4];
    size_t pendingSize_ = 0;
    uint64_t dos_ = 0, win_ = 0, dosRun_ = 0, winRun_ = 0;
};

// The LFs of a line (as the loader split it) that are not after a CR: each
// joins what follows to this line.
void JudgeBreaks(std::string_view whole, uint64_t start, std::vector<TFinding>& out);

// A dropped line (10 characters or fewer): a finding unless it is blank.
void JudgeShort(std::string_view whole, uint64_t start, std::vector<TFinding>& out);

// Valid UTF-8 throughout, with Cyrillic letters or a byte-order mark in it.
bool LooksUtf8(std::string_view s);
// More of the text's letters form words in DOS Cyrillic (866) than in
// Windows-1251.
bool LooksCp866(std::string_view s);

// A text a spreadsheet would take for a formula: it begins with =, +, -, @,
// ', a tab or a CR.
bool LooksFormula(std::string_view s);

// A line's text for a message: UTF-8, at most about max characters.
std::string Shown(std::string_view cp1251, size_t max = 60);

// The last word of a subscriber's name is initials, such as «И.И.».
bool IsInitials(std::string_view word);

}  // namespace kvtel
