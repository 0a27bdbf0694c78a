#pragma once
// The directory: the lines of tel.txt held in one fixed table, read once at
// start-up and only read afterwards. What makes the search fast is the
// search's own (search/), built from this table.
#include <cstdint>
#include <string>
#include <string_view>

// Slots 1..MaxDirLines. The fuzz build makes the table small
// (KV_TABLE_LINES), so that small inputs fill it.
#ifdef KV_TABLE_LINES
inline constexpr int32_t MaxDirLines = KV_TABLE_LINES;
#else
inline constexpr int32_t MaxDirLines = 200000;
#endif
inline constexpr int MaxDirLineLength = 130;     // characters kept of a line
inline constexpr int MinDirLineLength = 11;      // shorter lines are no entries

// Kind letters in column 10 (Windows-1251 Cyrillic capitals, not Latin K/O).
inline constexpr char KindSubscriber = '\xCA';    // К
inline constexpr char KindOrganization = '\xCE';  // О

// Read-only view of the table. Slots are 1-based; a slot outside
// 1..MaxDirLines, or never filled, reads as an empty string. The text of a
// filled slot may be read up to ReadSlack - 1 bytes past its end (common/Isa.h).
class TDirLines {
public:
    std::string_view operator[](int32_t slot) const noexcept;
    int Length(int32_t slot) const noexcept;
};

extern const TDirLines DirLines;

// 0 until a load completes; then the next free slot (accepted lines + 1).
// The accepted lines are slots 1..DirLineCount-1, in file order.
extern int32_t DirLineCount;

// Reads "tel.txt" in the current directory into the table.
// Raises EInOutError ("File not found", "File access denied",
// "I/O error N" with the platform's error code); a failure before the
// count is set leaves DirLineCount 0. More entries than the table holds
// keep the first MaxDirLines, set DirLineCount to MaxDirLines + 1 and raise
// Exception with DirectoryTruncatedMessage; lines after a full table that
// would be dropped anyway (short or blank) are no reason for it.
void LoadDirectory();

// The same from another file name (UTF-8), for tests and tools.
void LoadDirectoryFrom(const std::string& fileName);

// The same from any source of the file layer (FileLayer.h), for tests: an
// EInOutError its Read raises in the middle of the load leaves DirLineCount
// 0, as one at the open does.
namespace kvdir {
class TByteSource;
}
void LoadDirectoryFrom(kvdir::TByteSource& source);

// The same rules applied to bytes already in memory (no I/O errors).
void LoadDirectoryFromBytes(std::string_view bytes);

// What a load of bytes in memory saw, line by line, for the keeper's tool
// (teltool/), which judges a file by the loader's own splitting: where each
// line begins, its length before the cut, the slot it went to (told once
// the slot is filled) and how the load ended.
namespace kvdir {
struct TLineSeen {
    uint64_t Start;   // offset of the line's first byte
    uint64_t Length;  // before the cut to MaxDirLineLength
    int32_t Slot;     // 0: dropped, or met with every slot taken
};
enum class TLoadEnd {
    End,    // the end of the bytes
    CtrlZ,  // at: the Ctrl-Z
    Full,   // at: the start of the first entry left out
};
class TLineWatch {
public:
    virtual ~TLineWatch() = default;
    virtual void Line(const TLineSeen& line) = 0;
    virtual void Ended(TLoadEnd how, uint64_t at) = 0;
};
}  // namespace kvdir
void LoadDirectoryFromBytes(std::string_view bytes, kvdir::TLineWatch& watch);
// The same from a source read in pieces (the keeper's tool on a file too
// large to hold).
void LoadDirectoryFrom(kvdir::TByteSource& source, kvdir::TLineWatch& watch);

// Back to the state at process start: every slot empty, DirLineCount 0.
void ResetDirectory();

// Changes whenever the table does (each load begun, each reset): whatever was
// built from the table under another value is stale. The search's one hand-over.
uint32_t DirLoadGeneration() noexcept;

// The message of the error raised when the file holds more entries than the
// table (Windows-1251).
extern const char* const DirectoryTruncatedMessage;
