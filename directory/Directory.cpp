#include "Directory.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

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

// Bytes past a line that the loader may read (and, in a block, write).
inline constexpr size_t LooseBytes = 160;

#if KV_USE_SSE2
inline __m128i Load16(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

// Bit i: s[i] is c, for i = 0..63.
inline uint64_t Eq64(const void* s, char c) {
    const auto* p = static_cast<const char*>(s);
    const __m128i v = _mm_set1_epi8(c);
    const auto eq = [&](int at) { return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(Load16(p + at), v))); };
    return uint64_t(eq(0) | eq(16) << 16) | uint64_t(eq(32) | eq(48) << 16) << 32;
}

// Bit i: s[i] is a blank, for i = 0..63.
inline uint64_t Blanks64(const unsigned char* s) { return Eq64(s, ' '); }
#endif

// The first CR in [p, end), or nullptr; end may be read up to 63 bytes past.
inline const char* NextCr(const char* p, const char* end) {
#if KV_USE_SSE2
    for (; p < end; p += 64) {
        if (const uint64_t m = Eq64(p, '\r')) {
            const char* at = p + __builtin_ctzll(m);
            return at < end ? at : nullptr;
        }
    }
    return nullptr;
#else
    return static_cast<const char*>(std::memchr(p, '\r', size_t(end - p)));
#endif
}

// The line facts of slot from its stored bytes s[0, len), 11 <= len <= 130;
// s may be read up to LooseBytes past len.
void ComputeColumns(int32_t slot, const char* line, int len) {
    const auto* s = reinterpret_cast<const unsigned char*>(line);
    uint8_t flags = 0;
    {
        const unsigned char k = s[9];
        if (k == uint8_t(KindSubscriber) || k == uint8_t(KindOrganization)) {
            bool first = true;
            for (int i = 0; i < 9; ++i) first &= s[i] != k;
            if (first)
                flags = k == uint8_t(KindSubscriber) ? kvdir::SubscriberAt10
                                                      : kvdir::OrganizationAt10;
        }
    }

    int firstBlank = 0;
    uint8_t nameStart = 0;
#if KV_USE_SSE2
    if (len <= 64) {
        // Most lines: one mask, and no branch that depends on the text.
        const uint64_t m = Blanks64(s) & (~uint64_t(0) >> (64 - len));
        firstBlank = m ? __builtin_ctzll(m) + 1 : 0;
        // The name part: from the next-to-last character backwards, the
        // second blank met. The last character is never looked at.
        uint64_t r = m & ~(uint64_t(1) << (len - 1));
        r &= ~(uint64_t(1) << (63 - __builtin_clzll(r | 1)));  // drop the last blank
        nameStart = r ? uint8_t(64 - __builtin_clzll(r)) : 0;
    } else {
        uint64_t bits[3] = {Blanks64(s), Blanks64(s + 64), Blanks64(s + 128)};
        for (int w = 0; w < 3; ++w) {
            const int from = 64 * w;
            if (len <= from) bits[w] = 0;
            else if (len < from + 64) bits[w] &= (uint64_t(1) << (len - from)) - 1;
        }
        for (int w = 0; w < 3; ++w)
            if (bits[w]) {
                firstBlank = 64 * w + __builtin_ctzll(bits[w]) + 1;
                break;
            }
        const int lastPos = len - 1;
        bits[lastPos >> 6] &= ~(uint64_t(1) << (lastPos & 63));
        int blanks = 0;
        for (int w = 2; w >= 0 && blanks < 2; --w) {
            uint64_t m = bits[w];
            while (m && blanks < 2) {
                const int top = 63 - __builtin_clzll(m);
                m &= ~(uint64_t(1) << top);
                if (++blanks == 2) nameStart = uint8_t(64 * w + top + 1);
            }
        }
    }
#else
    int blank = 0;
    while (blank < len && s[blank] != ' ') ++blank;
    firstBlank = blank < len ? blank + 1 : 0;

    // The name part: from the next-to-last character backwards, the second
    // blank met. The last character is never looked at.
    int blanks = 0;
    for (int i = len - 2; i >= 0; --i) {
        if (s[i] == ' ' && ++blanks == 2) {
            nameStart = uint8_t(i + 1);
            break;
        }
    }
#endif
    Table.FirstBlank[slot] = uint8_t(firstBlank);
    Table.NameStart[slot] = nameStart;
    if (kvdir::InSubscriberCopy(flags, nameStart)) flags |= kvdir::InSubscribers;
    else if (flags & kvdir::OrganizationAt10) flags |= kvdir::InOrganizations;
    Table.Flags[slot] = flags;
}

// The first PrefixBytes bytes of a line, zero-padded; s may be read up to 15
// bytes past len.
void LineHead(const char* s, int len, uint8_t* head) {
#if KV_USE_SSE2
    static const uint8_t keep[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    _mm_storeu_si128(reinterpret_cast<__m128i*>(head),
                     _mm_and_si128(Load16(s), Load16(keep + 16 - std::min(len, 16))));
#else
    for (int c = 0; c < kvdir::PrefixBytes; ++c) head[c] = c < len ? uint8_t(s[c]) : 0;
#endif
}

// Writes the heads of 16 lines (one row each) as the tile of their columns.
void StoreTile(const uint8_t (&rows)[16][kvdir::PrefixBytes], uint8_t (&tile)[16][16]) {
#if KV_USE_SSE2
    // Four rounds of interleaving, each doubling the run of one column's
    // bytes: 1, 2, 4, 8 and then 16 lines.
    __m128i a[16], b[16];
    for (int i = 0; i < 16; ++i) a[i] = Load16(rows[i]);
    for (int j = 0; j < 8; ++j) {
        b[j] = _mm_unpacklo_epi8(a[2 * j], a[2 * j + 1]);      // columns 0-7
        b[8 + j] = _mm_unpackhi_epi8(a[2 * j], a[2 * j + 1]);  // columns 8-15
    }
    for (int h = 0; h < 2; ++h)
        for (int k = 0; k < 4; ++k) {
            a[h * 8 + k] = _mm_unpacklo_epi16(b[h * 8 + 2 * k], b[h * 8 + 2 * k + 1]);
            a[h * 8 + 4 + k] = _mm_unpackhi_epi16(b[h * 8 + 2 * k], b[h * 8 + 2 * k + 1]);
        }
    // a[4 g + k]: columns 4g..4g+3 of lines 4k..4k+3.
    for (int g = 0; g < 4; ++g)
        for (int m = 0; m < 2; ++m) {
            b[g * 4 + 2 * m] = _mm_unpacklo_epi32(a[g * 4 + 2 * m], a[g * 4 + 2 * m + 1]);
            b[g * 4 + 2 * m + 1] = _mm_unpackhi_epi32(a[g * 4 + 2 * m], a[g * 4 + 2 * m + 1]);
        }
    // b[4 g + 2 m + q]: columns 4g+2q, 4g+2q+1 of lines 8m..8m+7.
    for (int g = 0; g < 4; ++g)
        for (int q = 0; q < 2; ++q) {
            _mm_store_si128(reinterpret_cast<__m128i*>(tile[4 * g + 2 * q]),
                            _mm_unpacklo_epi64(b[g * 4 + q], b[g * 4 + 2 + q]));
            _mm_store_si128(reinterpret_cast<__m128i*>(tile[4 * g + 2 * q + 1]),
                            _mm_unpackhi_epi64(b[g * 4 + q], b[g * 4 + 2 + q]));
        }
#else
    for (int c = 0; c < kvdir::PrefixBytes; ++c)
        for (int lane = 0; lane < 16; ++lane) tile[c][lane] = rows[lane][c];
#endif
}

// Copies n bytes; from may be read and to written up to LooseBytes past n.
inline void CopyLoose(char* to, const char* from, size_t n) {
#if KV_USE_SSE2
    const auto copy16 = [&](size_t at) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), Load16(from + at));
    };
    copy16(0);
    copy16(16);
    copy16(32);
    copy16(48);
    for (size_t i = 64; i < n; i += 16) copy16(i);
#else
    std::memcpy(to, from, n);
#endif
}

// New room for a block, left uninitialised: only bytes written are read.
void Reserve(kvdir::TCopy& copy, size_t capacity, bool keep) {
    std::unique_ptr<char[]> bytes(new char[capacity]);
    if (keep) std::memcpy(bytes.get(), copy.Bytes.get(), copy.Size);
    copy.Bytes = std::move(bytes);
    copy.Capacity = capacity;
}

// Appends s[0, size) and a CR to a block; returns where the piece begins.
// s may be read up to 15 bytes past size.
uint32_t Append(kvdir::TCopy& copy, const char* s, size_t size) {
    // The room comes from the file's size; a file that grew while it was
    // read gets more, doubling.
    if (copy.Size + size + 1 + LooseBytes > copy.Capacity)
        Reserve(copy, 2 * copy.Capacity + size + 1 + LooseBytes, true);
    const uint32_t at = copy.Size;
    CopyLoose(copy.Bytes.get() + at, s, size);
    copy.Bytes[at + size] = '\r';
    copy.Size += uint32_t(size + 1);
    ++copy.Count;
    return at;
}

// Adds the bytes of a subscriber line's columns 1-9 to NumberAreaBytes. The
// usual ones (digits, '-', blank) are in the set from the first line on;
// only a line with others is looked at byte by byte.
void NoteNumberArea(const char* s) {
    uint32_t* set = Table.NumberAreaBytes;
    const auto add = [set](unsigned char b) { set[b >> 5] |= uint32_t(1) << (b & 31); };
    if (!(set[0] | set[1])) {
        for (char c = '0'; c <= '9'; ++c) add(uint8_t(c));
        add('-');
        add(' ');
    }
#if KV_USE_SSE2
    const __m128i v = Load16(s);
    const __m128i digit = _mm_cmpeq_epi8(
        _mm_min_epu8(_mm_max_epu8(v, _mm_set1_epi8('0')), _mm_set1_epi8('9')), v);
    const __m128i usual = _mm_or_si128(
        digit,
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('-')), _mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
    if ((_mm_movemask_epi8(usual) & 0x1FF) == 0x1FF) return;
#endif
    for (int i = 0; i < kvdir::StreetFrom; ++i) add(uint8_t(s[i]));
}

// The blocks a load fills (the copies of parts of the subscriber lines are
// built when first needed).
kvdir::TCopy* const Blocks[] = {&Table.Subscribers, &Table.Orgs, &Table.Others};

// Splits the byte stream into lines and fills the table: a line becomes an
// entry in slot n when it is longer than 10 characters (measured before the
// cut), and a line that begins while all slots are taken ends the load, even
// one that would be dropped.
class TLineLoader {
public:
    // Bytes handed to Feed must be followed by this many readable bytes.
    static constexpr size_t Slack = LooseBytes;

    // sizeHint: the bytes to be read, if known, so that the blocks get
    // their room at once.
    explicit TLineLoader(uint64_t sizeHint = 0) {
        // Only the accessor's view of a slot must be cleared: every other
        // column is read for slots of this load alone, which it rewrites.
        if (highWater > 0) {
            std::memset(Table.Offset + 1, 0, sizeof(Table.Offset[0]) * size_t(highWater));
            std::memset(Table.Length + 1, 0, size_t(highWater));
            std::memset(Table.Flags + 1, 0, size_t(highWater));
        }
        highWater = 0;
        std::memset(Table.NumberAreaBytes, 0, sizeof Table.NumberAreaBytes);
        Table.TileBuilt = Table.AddressBuilt = Table.StreetsBuilt = Table.NamesBuilt = false;
        // Every block together holds at most the file's bytes and one CR.
        const uint64_t most = uint64_t(MaxDirLines) * (MaxDirLineLength + 1);
        const size_t room = size_t(std::min(most, sizeHint + 1)) + LooseBytes;
        for (kvdir::TCopy* copy : Blocks) {
            copy->Size = 0;
            copy->Count = 0;
            if (copy->Capacity < room || copy->Capacity > 2 * room) Reserve(*copy, room, false);
        }
    }

    // Takes the next bytes of the file (followed by Slack readable bytes).
    // Returns false once nothing more is to be read: a Ctrl-Z was met or the
    // table is full.
    bool Feed(const char* p, size_t size) {
        bool ctrlZ = false;
        if (const void* z = std::memchr(p, '\x1A', size)) {
            size = size_t(static_cast<const char*>(z) - p);
            ctrlZ = true;
        }
        const char* const end = p + size;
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
                kept_ = 0;
                length_ = 0;
            }
            const char* cr = NextCr(p, end);
            const char* stop = cr ? cr : end;
            const size_t piece = size_t(stop - p);
            if (cr && length_ == 0) {
                // The whole line lies here: take it from where it is.
                length_ = piece;
                EndLine(p, std::min(piece, size_t(MaxDirLineLength)));
            } else {
                // A line across the end of these bytes: keep what the table
                // keeps of it.
                if (kept_ < MaxDirLineLength) {
                    const size_t take = std::min(piece, size_t(MaxDirLineLength - kept_));
                    std::memcpy(line_ + kept_, p, take);
                    kept_ += take;
                }
                length_ += piece;
                if (cr) EndLine(line_, kept_);
            }
            p = stop;
            if (cr) {
                ++p;
                afterCr_ = true;
            }
        }
        return !ctrlZ;
    }

    // The physical end of the file (or a Ctrl-Z) was reached, or the table
    // is full.
    void Finish() {
        if (lineOpen_ && !full_) EndLine(line_, kept_);
        for (kvdir::TCopy* copy : Blocks)
            std::memset(copy->Bytes.get() + copy->Size, 0, kvdir::TextSlack);
    }

    bool Full() const { return full_; }
    int32_t Next() const { return n_; }

private:
    // The current line ends; s[0, kept) is what the table keeps of it (s
    // may be read up to Slack bytes past that).
    void EndLine(const char* s, size_t kept) {
        lineOpen_ = false;
        if (length_ < uint64_t(MinDirLineLength)) return;
        const int32_t slot = n_++;
        highWater = slot;
        const int len = int(kept);
        Table.Length[slot] = uint8_t(len);
        ComputeColumns(slot, s, len);
        const uint8_t flags = Table.Flags[slot];
        if (flags & kvdir::InSubscribers) {
            const int firstBlank = Table.FirstBlank[slot];
            const int nameStart = Table.NameStart[slot];
            const int32_t piece = Table.Subscribers.Count;
            Table.SubscriberBits[piece] = uint8_t(
                (firstBlank != 0 && firstBlank <= 9 ? kvdir::BlankInNumberArea : 0) |
                (firstBlank < nameStart ? kvdir::BlankBeforeName : 0));
            Table.SubscriberSlot[piece] = uint32_t(slot);
            Table.Offset[slot] = Append(Table.Subscribers, s, size_t(len));
            NoteNumberArea(s);
        } else if (flags & kvdir::InOrganizations) {
            const int32_t piece = Table.Orgs.Count;
            Table.OrgSlot[piece] = uint32_t(slot);
            Table.OrgBits[piece] = Table.FirstBlank[slot] != 0 ? kvdir::HasBlank : 0;
            Table.Offset[slot] = Append(Table.Orgs, s, size_t(len));
        } else {
            Table.Offset[slot] = Append(Table.Others, s, size_t(len));
        }
    }

    int32_t n_ = 1;
    char line_[MaxDirLineLength + Slack];  // a line that runs across two Feeds
    size_t kept_ = 0;       // bytes of it in line_ (<= 130)
    uint64_t length_ = 0;   // the current line's full length so far
    bool lineOpen_ = true;  // the first line exists even in an empty file
    bool afterCr_ = false;  // an LF now still belongs to the last break
    bool full_ = false;
};

[[noreturn]] void RaiseTruncated() { throw Exception(DirectoryTruncatedMessage); }

}  // namespace

namespace kvdir {

void BuildPrefixTile() {
    const int32_t last = DirLineCount - 1;
    alignas(16) uint8_t rows[16][PrefixBytes];
    for (int32_t first = 1; first <= last; first += 16) {
        for (int32_t lane = 0; lane < 16; ++lane) {
            const int32_t slot = first + lane;
            if (slot <= last) LineHead(SlotText(slot), Table.Length[slot], rows[lane]);
            else std::memset(rows[lane], 0, sizeof rows[lane]);
        }
        StoreTile(rows, Table.PrefixTile[(first - 1) / 16]);
    }
    Table.TileBuilt = true;
}

// A copy of one part of every subscriber line, piece for piece.
template <class Part>
void BuildSubscriberCopy(TCopy& copy, bool& built, Part part) {
    copy.Size = 0;
    copy.Count = 0;
    const size_t room = size_t(Table.Subscribers.Size) + LooseBytes;
    if (copy.Capacity < room || copy.Capacity > 2 * room) Reserve(copy, room, false);
    for (int32_t piece = 0; piece < Table.Subscribers.Count; ++piece) {
        const auto slot = int32_t(Table.SubscriberSlot[piece]);
        const int nameStart = Table.NameStart[slot];
        const auto [from, size] = part(nameStart, int(Table.Length[slot]));
        Append(copy, SlotText(slot) + from, size_t(size));
    }
    std::memset(copy.Bytes.get() + copy.Size, 0, TextSlack);
    built = true;
}

void BuildAddressCopy() {
    BuildSubscriberCopy(Table.Address, Table.AddressBuilt,
                        [](int nameStart, int) { return std::pair(0, nameStart - 1); });
}

void BuildStreetsCopy() {
    BuildSubscriberCopy(Table.Streets, Table.StreetsBuilt, [](int nameStart, int) {
        return std::pair(StreetFrom, std::max(nameStart - 1 - StreetFrom, 0));
    });
}

void BuildNamesCopy() {
    BuildSubscriberCopy(Table.Names, Table.NamesBuilt, [](int nameStart, int len) {
        return std::pair(nameStart - 1, len - nameStart + 1);
    });
}

}  // namespace kvdir

void LoadDirectoryFrom(const std::string& fileName) {
    DirLineCount = 0;
    kvdir::TReadFile file(fileName);
    TLineLoader loader(file.SizeHint());
    // Big reads, but a buffer small enough to stay in the cache: fresh
    // memory is dear here (each new page costs a fault).
    constexpr size_t ChunkSize = size_t(1) << 18;
    std::unique_ptr<char[]> buffer(new char[ChunkSize + TLineLoader::Slack]);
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
    // The loader reads a little past the bytes it is given: hand them over
    // in pieces copied to a buffer with that room.
    constexpr size_t ChunkSize = size_t(1) << 16;
    std::unique_ptr<char[]> buffer(new char[ChunkSize + TLineLoader::Slack]);
    for (size_t at = 0; at < bytes.size(); at += ChunkSize) {
        const size_t size = std::min(ChunkSize, bytes.size() - at);
        std::memcpy(buffer.get(), bytes.data() + at, size);
        if (!loader.Feed(buffer.get(), size)) break;
    }
    loader.Finish();
    DirLineCount = loader.Next();
    if (loader.Full()) RaiseTruncated();
}

void ResetDirectory() {
    {
        TLineLoader clear;
        clear.Finish();
    }
    highWater = 0;
    DirLineCount = 0;
}
