// The line table and its loader: tel.txt split into lines by the line rules
// (LineRules.h), the accepted ones kept one after another in one block.
#include "Directory.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "../common/Exceptions.h"
#include "../common/Isa.h"
#include "FileLayer.h"

namespace {

// The accepted lines one after another in slot order, each followed by a CR,
// then ReadSlack zero bytes.
struct TLineTable {
    std::unique_ptr<char[]> Bytes;
    size_t Capacity = 0;
    uint32_t Size = 0;
    uint32_t Offset[MaxDirLines + 2];  // slot -> start in Bytes
    uint8_t Length[MaxDirLines + 2];
};

TLineTable Table;
uint32_t generation = 0;

}  // namespace

const TDirLines DirLines;
int32_t DirLineCount = 0;

// "Загружены только первые 200 000 записей справочника"
const char* const DirectoryTruncatedMessage =
    "\xC7\xE0\xE3\xF0\xF3\xE6\xE5\xED\xFB \xF2\xEE\xEB\xFC\xEA\xEE \xEF\xE5\xF0\xE2\xFB\xE5 "
    "200 000 \xE7\xE0\xEF\xE8\xF1\xE5\xE9 \xF1\xEF\xF0\xE0\xE2\xEE\xF7\xED\xE8\xEA\xE0";

std::string_view TDirLines::operator[](int32_t slot) const noexcept {
    if (slot < 1 || slot > MaxDirLines) return {};
    return {Table.Bytes.get() + Table.Offset[slot], Table.Length[slot]};
}

int TDirLines::Length(int32_t slot) const noexcept {
    if (slot < 1 || slot > MaxDirLines) return 0;
    return Table.Length[slot];
}

uint32_t DirLoadGeneration() noexcept { return generation; }

namespace {

using Isa = kvisa::TIsaBuild;

// Slots written by the previous load; cleared when a new load starts so that
// a slot never filled by this load reads as empty.
int32_t highWater = 0;

// The first CR in [p, end), or nullptr; end may be read up to ReadSlack - 1
// bytes past.
inline const char* NextCr(const char* p, const char* end) {
    const Isa::Byte cr('\r');
    for (; p < end; p += 64) {
        if (const uint64_t m = kvisa::Eq64<Isa>(p, cr)) {
            const char* at = p + __builtin_ctzll(m);
            return at < end ? at : nullptr;
        }
    }
    return nullptr;
}

// Copies n bytes in pieces of 16, at least 64; from may be read and to
// written up to ReadSlack - 1 bytes past n.
inline void CopyLoose(char* to, const char* from, size_t n) {
    for (size_t i = 0; i < std::max(n, size_t(64)); i += 16) std::memcpy(to + i, from + i, 16);
}

// New room for the lines, left uninitialised: only bytes written are read.
void Reserve(size_t capacity, bool keep) {
    std::unique_ptr<char[]> bytes(new char[capacity]);
    if (keep) std::memcpy(bytes.get(), Table.Bytes.get(), Table.Size);
    Table.Bytes = std::move(bytes);
    Table.Capacity = capacity;
}

// Appends s[0, size) and a CR; returns where the line begins. s may be read
// up to ReadSlack - 1 bytes past size.
uint32_t Append(const char* s, size_t size) {
    // The room comes from the file's size; a file that grew while it was
    // read gets more, doubling.
    if (Table.Size + size + 1 + ReadSlack > Table.Capacity)
        Reserve(2 * Table.Capacity + size + 1 + ReadSlack, true);
    const uint32_t at = Table.Size;
    CopyLoose(Table.Bytes.get() + at, s, size);
    Table.Bytes[at + size] = '\r';
    Table.Size += uint32_t(size + 1);
    return at;
}

// Splits the byte stream into lines and fills the table: a line becomes an
// entry in slot n when it is longer than 10 characters (measured before the
// cut); such a line met when all slots are taken ends the load, and the load
// reports that it was left out.
class TLineLoader {
public:
    // sizeHint: the bytes to be read, if known, so that the table gets its
    // room at once.
    explicit TLineLoader(uint64_t sizeHint = 0, kvdir::TLineWatch* watch = nullptr)
        : watch_(watch) {
        ++generation;
        // Only the accessor's view of a slot must be cleared.
        if (highWater > 0) {
            std::memset(Table.Offset + 1, 0, sizeof(Table.Offset[0]) * size_t(highWater));
            std::memset(Table.Length + 1, 0, size_t(highWater));
        }
        highWater = 0;
        // The lines hold at most the file's bytes and one CR.
        const uint64_t most = uint64_t(MaxDirLines) * (MaxDirLineLength + 1);
        const size_t room = size_t(std::min(most, sizeHint + 1)) + ReadSlack;
        Table.Size = 0;
        if (Table.Capacity < room || Table.Capacity > 2 * room) Reserve(room, false);
    }

    // Takes the next bytes of the file (followed by ReadSlack readable bytes).
    // Returns false once nothing more is to be read: a Ctrl-Z was met or the
    // table is full.
    bool Feed(const char* p, size_t size) {
        const char* const begin = p;
        const uint64_t base = fed_;
        fed_ += size;
        const bool ctrlZ = CutAtCtrlZ(p, size, base);
        const char* const end = p + size;
        while (p < end) {
            if (afterCr_) {
                afterCr_ = false;
                if (*p == '\n') {
                    ++p;
                    continue;
                }
            }
            if (!lineOpen_) OpenLine(base + uint64_t(p - begin));
            const char* cr = NextCr(p, end);
            const char* stop = cr ? cr : end;
            const size_t piece = size_t(stop - p);
            if (n_ > MaxDirLines) {
                if (LeftOut(piece, cr != nullptr)) return false;
            } else if (cr && length_ == 0) {
                // The whole line lies here: take it from where it is.
                length_ = piece;
                EndLine(p, std::min(piece, size_t(MaxDirLineLength)));
            } else {
                KeepPiece(p, piece, cr != nullptr);
            }
            p = stop;
            if (cr) {
                ++p;
                afterCr_ = true;
            }
        }
        return !ctrlZ;
    }

    // The physical end of the file (or a Ctrl-Z) was reached, or a line was
    // left out.
    void Finish() {
        if (lineOpen_ && !full_) EndLine(line_, kept_);
        std::memset(Table.Bytes.get() + Table.Size, 0, ReadSlack);
        if (watch_) watch_->Ended(end_, end_ == kvdir::TLoadEnd::End ? fed_ : endAt_);
    }

    // A line that would have been accepted was left out.
    bool Full() const { return full_; }
    int32_t Next() const { return n_; }

private:
    // The bytes end at their first Ctrl-Z, if any: `size` is cut there and
    // the load's end noted. Returns whether there was one.
    bool CutAtCtrlZ(const char* p, size_t& size, uint64_t base) {
        const void* z = std::memchr(p, '\x1A', size);
        if (!z) return false;
        size = size_t(static_cast<const char*>(z) - p);
        end_ = kvdir::TLoadEnd::CtrlZ;
        endAt_ = base + size;
        return true;
    }

    void OpenLine(uint64_t start) {
        lineOpen_ = true;
        kept_ = 0;
        length_ = 0;
        lineStart_ = start;
    }

    // Every slot is taken: a line that would be accepted is left out, which
    // ends the load (returns true); a shorter one is dropped as ever.
    bool LeftOut(size_t piece, bool ends) {
        length_ += piece;
        if (length_ >= uint64_t(MinDirLineLength)) {
            full_ = true;
            end_ = kvdir::TLoadEnd::Full;
            endAt_ = lineStart_;
            return true;
        }
        if (ends) {
            lineOpen_ = false;
            if (watch_) watch_->Line({lineStart_, length_, 0});
        }
        return false;
    }

    // A line across the end of these bytes: keep what the table keeps of it.
    void KeepPiece(const char* p, size_t piece, bool ends) {
        if (kept_ < MaxDirLineLength) {
            const size_t take = std::min(piece, size_t(MaxDirLineLength - kept_));
            std::memcpy(line_ + kept_, p, take);
            kept_ += take;
        }
        length_ += piece;
        if (ends) EndLine(line_, kept_);
    }

    // The current line ends; s[0, kept) is what the table keeps of it (s
    // may be read up to ReadSlack - 1 bytes past that).
    void EndLine(const char* s, size_t kept) {
        lineOpen_ = false;
        if (length_ < uint64_t(MinDirLineLength)) {
            if (watch_) watch_->Line({lineStart_, length_, 0});
            return;
        }
        const int32_t slot = n_++;
        highWater = slot;
        Table.Length[slot] = uint8_t(kept);
        Table.Offset[slot] = Append(s, kept);
        if (watch_) watch_->Line({lineStart_, length_, slot});
    }

    int32_t n_ = 1;
    char line_[MaxDirLineLength + ReadSlack];  // a line that runs across two Feeds
    size_t kept_ = 0;       // bytes of it in line_ (<= 130)
    uint64_t length_ = 0;   // the current line's full length so far
    bool lineOpen_ = true;  // the first line exists even in an empty file
    bool afterCr_ = false;  // an LF now still belongs to the last break
    bool full_ = false;
    kvdir::TLineWatch* watch_;
    uint64_t fed_ = 0;        // bytes fed so far
    uint64_t lineStart_ = 0;  // where the current line begins in them
    kvdir::TLoadEnd end_ = kvdir::TLoadEnd::End;
    uint64_t endAt_ = 0;
};

// The pieces a load reads: big reads of the file, but a buffer small enough
// to stay in the cache (fresh memory is dear here: each new page costs a
// fault); smaller pieces of bytes already in memory. The fuzz build makes
// both tiny (KV_READ_CHUNK), so that its small inputs meet lines and breaks
// across the edges of pieces.
#ifdef KV_READ_CHUNK
constexpr size_t FileChunk = KV_READ_CHUNK, MemoryChunk = KV_READ_CHUNK;
#else
constexpr size_t FileChunk = size_t(1) << 18, MemoryChunk = size_t(1) << 16;
#endif

[[noreturn]] void RaiseTruncated() { throw Exception(DirectoryTruncatedMessage); }

void LoadWatched(kvdir::TByteSource& file, kvdir::TLineWatch* watch);

}  // namespace

void LoadDirectoryFrom(const std::string& fileName) {
    DirLineCount = 0;
    const std::unique_ptr<kvdir::TByteSource> file = kvdir::OpenSource(fileName);
    LoadDirectoryFrom(*file);
}

void LoadDirectoryFrom(kvdir::TByteSource& file) { LoadWatched(file, nullptr); }

void LoadDirectoryFrom(kvdir::TByteSource& file, kvdir::TLineWatch& watch) { LoadWatched(file, &watch); }

namespace {

void LoadWatched(kvdir::TByteSource& file, kvdir::TLineWatch* watch) {
    DirLineCount = 0;
    TLineLoader loader(file.SizeHint(), watch);
    std::unique_ptr<char[]> buffer(new char[FileChunk + ReadSlack]);
    for (;;) {
        const size_t got = file.Read(buffer.get(), FileChunk);
        if (got == 0 || !loader.Feed(buffer.get(), got)) break;
    }
    loader.Finish();
    DirLineCount = loader.Next();
    // The table is in use even when the close fails.
    if (loader.Full()) {
        try {
            file.Close();
        } catch (const EInOutError&) {
        }
        RaiseTruncated();
    }
    file.Close();
}

}  // namespace

void LoadDirectory() { LoadDirectoryFrom("tel.txt"); }

namespace {

void LoadWatched(std::string_view bytes, kvdir::TLineWatch* watch) {
    DirLineCount = 0;
    TLineLoader loader(bytes.size(), watch);
    // The loader reads a little past the bytes it is given: hand them over
    // in pieces copied to a buffer with that room.
    std::unique_ptr<char[]> buffer(new char[MemoryChunk + ReadSlack]);
    for (size_t at = 0; at < bytes.size(); at += MemoryChunk) {
        const size_t size = std::min(MemoryChunk, bytes.size() - at);
        std::memcpy(buffer.get(), bytes.data() + at, size);
        if (!loader.Feed(buffer.get(), size)) break;
    }
    loader.Finish();
    DirLineCount = loader.Next();
    if (loader.Full()) RaiseTruncated();
}

}  // namespace

void LoadDirectoryFromBytes(std::string_view bytes) {
    LoadWatched(bytes, nullptr);
}

void LoadDirectoryFromBytes(std::string_view bytes, kvdir::TLineWatch& watch) {
    LoadWatched(bytes, &watch);
}

void ResetDirectory() {
    {
        TLineLoader clear;
        clear.Finish();
    }
    highWater = 0;
    DirLineCount = 0;
}
