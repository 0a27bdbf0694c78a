#include "Directory.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "DirectoryTable.h"
#include "Exceptions.h"
#include "FileLayer.h"

#if KV_USE_SSE2
#include <emmintrin.h>
#endif


namespace kvdir {
TTable Table;
}  // namespace kvdir

using kvdir::Table;

const TDirLines DirLines;
int32_t DirLineCount = 0;

// "Загружены только первые 200 000 записей справочника"
const char* const DirectoryTruncatedMessage =
    "\xC7\xE0\xE3\xF0\xF3\xE6\xE5\xED\xFB \xF2\xEE\xEB\xFC\xEA\xEE \xEF\xE5\xF0\xE2\xFB\xE5 "
    "200 000 \xE7\xE0\xEF\xE8\xF1\xE5\xE9 \xF1\xEF\xF0\xE0\xE2\xEE\xF7\xED\xE8\xEA\xE0";

std::string_view TDirLines::operator[](int32_t slot) const noexcept {
    if (slot < 1 || slot > MaxDirLines) return {};
    return {kvdir::SlotText(slot), Table.Length[slot]};
}

int TDirLines::Length(int32_t slot) const noexcept {
    if (slot < 1 || slot > MaxDirLines) return 0;
    return Table.Length[slot];
}

namespace {

// Slots written by the previous load; cleared when a new load starts so that
// a slot never filled by this load reads as empty.
int32_t highWater = 0;

void ComputeColumns(int32_t slot) {
    const auto* s = reinterpret_cast<const unsigned char*>(kvdir::SlotText(slot));
    const int len = Table.Length[slot];

    uint8_t flags = 0;
    if (len >= 10) {
        const unsigned char k = s[9];
        if (k == uint8_t(KindSubscriber) || k == uint8_t(KindOrganization)) {
            bool first = true;
            for (int i = 0; i < 9; ++i) first &= s[i] != k;
            if (first)
                flags = k == uint8_t(KindSubscriber) ? kvdir::SubscriberAt10
                                                      : kvdir::OrganizationAt10;
        }
    }
    Table.Flags[slot] = flags;

#if KV_USE_SSE2
    // Blank positions as a bit mask (the line lies in Text, whose slack
    // makes the loads past its end safe; those bits are dropped).
    uint64_t bits[3] = {0, 0, 0};
    const __m128i blankByte = _mm_set1_epi8(' ');
    for (int c = 0; c * 16 < len; ++c) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * c));
        bits[c >> 2] |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, blankByte))))
                        << (16 * (c & 3));
    }
    // Keep positions 0..len-1 only.
    for (int w = 0; w < 3; ++w) {
        const int from = 64 * w;
        if (len <= from) bits[w] = 0;
        else if (len < from + 64) bits[w] &= (uint64_t(1) << (len - from)) - 1;
    }
    int firstBlank = 0;
    for (int w = 0; w < 3; ++w)
        if (bits[w]) {
            firstBlank = 64 * w + __builtin_ctzll(bits[w]) + 1;
            break;
        }
    Table.FirstBlank[slot] = uint8_t(firstBlank);

    // The name part: from the next-to-last character backwards, the second
    // blank met. The last character is never looked at.
    if (len >= 1) {
        const int lastPos = len - 1;
        bits[lastPos >> 6] &= ~(uint64_t(1) << (lastPos & 63));
    }
    uint8_t nameStart = 0;
    int blanks = 0;
    for (int w = 2; w >= 0 && blanks < 2; --w) {
        uint64_t m = bits[w];
        while (m && blanks < 2) {
            const int top = 63 - __builtin_clzll(m);
            m &= ~(uint64_t(1) << top);
            if (++blanks == 2) nameStart = uint8_t(64 * w + top + 1);
        }
    }
#else
    int blank = 0;
    while (blank < len && s[blank] != ' ') ++blank;
    Table.FirstBlank[slot] = blank < len ? uint8_t(blank + 1) : uint8_t(0);

    // The name part: from the next-to-last character backwards, the second
    // blank met. The last character is never looked at.
    uint8_t nameStart = 0;
    int blanks = 0;
    for (int i = len - 2; i >= 0; --i) {
        if (s[i] == ' ' && ++blanks == 2) {
            nameStart = uint8_t(i + 1);
            break;
        }
    }
#endif
    Table.NameStart[slot] = nameStart;

    auto& tile = Table.PrefixTile[(slot - 1) / 16];
    const int lane = (slot - 1) % 16;
    for (int c = 0; c < kvdir::PrefixBytes; ++c) tile[c][lane] = c < len ? s[c] : 0;
}

// Splits the byte stream into lines and fills the table with the
// store-then-count method: every line is stored in slot n, and n moves on
// only when the line (measured before the cut) is an entry.
class TLineLoader {
public:
    // sizeHint: the bytes to be read, if known, so that the copies get
    // their room at once.
    explicit TLineLoader(uint64_t sizeHint = 0) {
        // Only the accessor's view of a slot must be cleared: every other
        // column is read for slots of this load alone, which it rewrites.
        if (highWater > 0) {
            std::memset(Table.Offset + 1, 0, sizeof(Table.Offset[0]) * size_t(highWater));
            std::memset(Table.Length + 1, 0, size_t(highWater));
        }
        highWater = 0;
        // Each piece holds more than 10 bytes of the file and adds one CR.
        const uint64_t most = uint64_t(MaxDirLines) * (MaxDirLineLength + 1);
        const size_t room =
            size_t(std::min(most, sizeHint + sizeHint / 10 + 1)) + kvdir::TextSlack;
        for (kvdir::TCopy* copy : {&Table.Address, &Table.Names, &Table.Orgs}) {
            copy->Size = 0;
            copy->Count = 0;
            if (copy->Capacity < room || copy->Capacity > 2 * room) Reserve(*copy, room, false);
        }
        Table.Offset[1] = 0;
        Table.Length[1] = 0;
        Touch(1);
    }

    // Takes the next bytes of the file. Returns false once nothing more is
    // to be read: a Ctrl-Z was met or the table is full.
    bool Feed(const char* p, size_t size) {
        bool ctrlZ = false;
        if (const void* z = std::memchr(p, '\x1A', size)) {
            size = size_t(static_cast<const char*>(z) - p);
            ctrlZ = true;
        }
        const char* end = p + size;
        while (p < end) {
            if (afterCr_) {
                afterCr_ = false;
                if (*p == '\n') {
                    ++p;
                    continue;
                }
            }
            if (!lineOpen_) {
                if (n_ > MaxDirLines) {
                    full_ = true;
                    return false;
                }
                lineOpen_ = true;
                stored_ = 0;
                length_ = 0;
                Table.Offset[n_] = writeAt_;
                Touch(n_);
            }
            const char* cr = static_cast<const char*>(std::memchr(p, '\r', size_t(end - p)));
            const char* stop = cr ? cr : end;
            const size_t piece = size_t(stop - p);
            if (stored_ < MaxDirLineLength) {
                const size_t take = std::min(piece, size_t(MaxDirLineLength - stored_));
                std::memcpy(Table.Text + writeAt_ + stored_, p, take);
                stored_ += uint32_t(take);
            }
            length_ += piece;
            p = stop;
            if (cr) {
                ++p;
                EndLine();
                afterCr_ = true;
            }
        }
        return !ctrlZ;
    }

    // The physical end of the file (or a Ctrl-Z) was reached, or the table
    // is full.
    void Finish() {
        if (lineOpen_ && !full_) EndLine();
        for (kvdir::TCopy* copy : {&Table.Address, &Table.Names, &Table.Orgs})
            std::memset(copy->Bytes.get() + copy->Size, 0, kvdir::TextSlack);
    }

    bool Full() const { return full_; }
    int32_t Next() const { return n_; }

private:
    void Touch(int32_t slot) { highWater = std::max(highWater, slot); }

    void EndLine() {
        lineOpen_ = false;
        Table.Length[n_] = uint8_t(stored_);
        ComputeColumns(n_);
        if (length_ >= uint64_t(MinDirLineLength)) {
            AddToCopies(n_);
            writeAt_ += stored_;
            ++n_;
        }
    }

    // New room for a copy, left uninitialised: only bytes written are read.
    static void Reserve(kvdir::TCopy& copy, size_t capacity, bool keep) {
        std::unique_ptr<char[]> bytes(new char[capacity]);
        if (keep) std::memcpy(bytes.get(), copy.Bytes.get(), copy.Size);
        copy.Bytes = std::move(bytes);
        copy.Capacity = capacity;
    }

    static void Append(kvdir::TCopy& copy, const char* s, size_t size) {
        copy.Start[copy.Count++] = copy.Size;
        // The room comes from the file's size; a file that grew while it was
        // read gets more, doubling.
        if (copy.Size + size + 1 + kvdir::TextSlack > copy.Capacity)
            Reserve(copy, 2 * copy.Capacity + size + 1 + kvdir::TextSlack, true);
        std::memcpy(copy.Bytes.get() + copy.Size, s, size);
        copy.Bytes[copy.Size + size] = '\r';
        copy.Size += uint32_t(size + 1);
    }

    static void AddToCopies(int32_t slot) {
        const char* s = kvdir::SlotText(slot);
        const size_t len = Table.Length[slot];
        const size_t p1 = size_t(Table.NameStart[slot]) - 1;
        if (kvdir::InSubscriberCopy(Table.Flags[slot], Table.NameStart[slot])) {
            const int firstBlank = Table.FirstBlank[slot];
            Table.SubscriberBits[Table.Names.Count] = uint8_t(
                (firstBlank != 0 && firstBlank <= 9 ? kvdir::BlankInNumberArea : 0) |
                (size_t(firstBlank) < p1 + 1 ? kvdir::BlankBeforeName : 0));
            Table.SubscriberSlot[Table.Names.Count] = uint32_t(slot);
            Append(Table.Address, s, p1);
            Append(Table.Names, s + p1, len - p1);
        } else if (Table.Flags[slot] & kvdir::OrganizationAt10) {
            Table.OrgSlot[Table.Orgs.Count] = uint32_t(slot);
            Table.OrgBits[Table.Orgs.Count] = Table.FirstBlank[slot] != 0 ? kvdir::HasBlank : 0;
            Append(Table.Orgs, s, len);
        }
    }

    int32_t n_ = 1;
    uint32_t writeAt_ = 0;  // where slot n_'s bytes begin
    uint32_t stored_ = 0;   // bytes of the current line kept (<= 130)
    uint64_t length_ = 0;   // its full length
    bool lineOpen_ = true;  // the first line exists even in an empty file
    bool afterCr_ = false;  // an LF now still belongs to the last break
    bool full_ = false;
};

[[noreturn]] void RaiseTruncated() { throw Exception(DirectoryTruncatedMessage); }

}  // namespace

void LoadDirectoryFrom(const std::string& fileName) {
    DirLineCount = 0;
    kvdir::TReadFile file(fileName);
    TLineLoader loader(file.SizeHint());
    constexpr size_t ChunkSize = size_t(1) << 20;
    std::unique_ptr<char[]> buffer(new char[ChunkSize]);
    for (;;) {
        const size_t got = file.Read(buffer.get(), ChunkSize);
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

void LoadDirectory() { LoadDirectoryFrom("tel.txt"); }

void LoadDirectoryFromBytes(std::string_view bytes) {
    DirLineCount = 0;
    TLineLoader loader(bytes.size());
    loader.Feed(bytes.data(), bytes.size());
    loader.Finish();
    DirLineCount = loader.Next();
    if (loader.Full()) RaiseTruncated();
}

void ResetDirectory() {
    {
        TLineLoader clear;
        clear.Finish();
    }
    Table.Length[1] = 0;
    highWater = 0;
    DirLineCount = 0;
}
