#pragma once
// The table's storage, shared with the search, which reads the columns
// directly. Nothing outside directory/ and search/ includes this.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Directory.h"

// SSE2 paths, with a plain fallback (built and tested too, with KV_NO_SIMD).
#if defined(__SSE2__) && !defined(KV_NO_SIMD)
#define KV_USE_SSE2 1
#else
#define KV_USE_SSE2 0
#endif

namespace kvdir {

// Per-slot facts computed once at load so that the first tests of a search
// touch a few compact bytes per line instead of the line itself.
enum : uint8_t {
    SubscriberAt10 = 1,    // the first К of the line is in column 10
    OrganizationAt10 = 2,  // the first О of the line is in column 10
    // Which block holds the line (none of the two: Others).
    InSubscribers = 4,
    InOrganizations = 8,
};

// Facts of a line in the subscriber block that decide a blank query text.
enum : uint8_t {
    BlankInNumberArea = 1,  // the first blank is in columns 1-9
    BlankBeforeName = 2,    // the first blank lies before the name part
};

// Facts of a line in the organisation block.
enum : uint8_t {
    HasBlank = 1,  // the line holds a blank
};

inline constexpr int PrefixBytes = 16;
// Where the street copy of a subscriber line begins: the 0-based column of
// the kind letter, after the number area.
inline constexpr int StreetFrom = 9;
// Zero bytes after the last piece of a block, so that SIMD loads at any
// place in it stay inside.
inline constexpr int TextSlack = 64;  // SIMD loads run up to 63 bytes past an end

// One block: lines (or parts of lines), each ended by a CR, in slot order.
// Its room is reserved once per load from the file's size; TextSlack zero
// bytes follow the last piece.
struct TCopy {
    std::unique_ptr<char[]> Bytes;
    size_t Capacity = 0;
    uint32_t Size = 0;  // bytes of the pieces
    int32_t Count = 0;  // pieces
    const char* Data() const { return Bytes.get(); }
};

struct TTable {
    uint32_t Offset[MaxDirLines + 2];  // slot -> start in the block that holds it
    uint8_t Length[MaxDirLines + 2];
    uint8_t Flags[MaxDirLines + 2];
    uint8_t FirstBlank[MaxDirLines + 2];  // 1-based column, 0 when none
    // 1-based start of the name part (the second blank counted backwards
    // from the next-to-last character), 0 when the line has none.
    uint8_t NameStart[MaxDirLines + 2];
    // The first PrefixBytes bytes of the lines, zero-padded, in tiles of 16
    // lines: PrefixTile[g][c][k] is byte c of slot 16 g + k + 1. The phone
    // test of short numbers reads only these, 16 lines at a time.
    alignas(64) uint8_t PrefixTile[MaxDirLines / 16 + 1][PrefixBytes][16];

    // Each accepted line is held in the block of its kind, so that a search
    // streams through a compact block the way grep does, instead of
    // stepping from line to line. No line holds a CR: no query text found
    // in a block runs across two pieces, and counting CRs tells which piece
    // a hit is in.
    // - Subscribers: the subscriber lines (first К in column 10, with a name
    //   part). Piece for piece, built when first needed: the name parts in
    //   Names; the parts before the name part in Address, and the same from
    //   column 10 on in Streets (a third less to read for an address text
    //   that cannot begin in the number area).
    // - Orgs: the organisation lines (first О in column 10).
    // - Others: every other accepted line.
    TCopy Subscribers, Address, Streets, Names, Orgs, Others;
    uint32_t SubscriberSlot[MaxDirLines + 1];  // piece -> slot
    uint8_t SubscriberBits[MaxDirLines + 1];   // piece -> BlankInNumberArea | BlankBeforeName
    uint32_t OrgSlot[MaxDirLines + 1];
    uint8_t OrgBits[MaxDirLines + 1];  // piece -> HasBlank
    // The bytes that occur in columns 1-9 of the subscriber lines (and
    // always the digits, '-' and the blank), as a set of 256 bits: an
    // address text that begins with none of them can only begin from
    // column 10 on.
    uint32_t NumberAreaBytes[8];
    // Fresh memory is dear (each new page costs a fault): what only one
    // kind of search needs is built by its first search after a load.
    bool TileBuilt = false;  // PrefixTile
    bool AddressBuilt = false, StreetsBuilt = false, NamesBuilt = false;
};

// Whether a line with these facts goes to the subscriber block.
inline bool InSubscriberCopy(uint8_t flags, uint8_t nameStart) {
    return (flags & SubscriberAt10) && nameStart != 0;
}

extern TTable Table;

inline bool InNumberArea(char c) {
    const auto b = uint8_t(c);
    return Table.NumberAreaBytes[b >> 5] >> (b & 31) & 1;
}

void BuildPrefixTile();
void BuildAddressCopy();
void BuildStreetsCopy();
void BuildNamesCopy();

// The phone tile and the copies of the loaded lines.
inline void NeedPrefixTile() {
    if (!Table.TileBuilt) BuildPrefixTile();
}
inline const TCopy& AddressCopy() {
    if (!Table.AddressBuilt) BuildAddressCopy();
    return Table.Address;
}
inline const TCopy& StreetsCopy() {
    if (!Table.StreetsBuilt) BuildStreetsCopy();
    return Table.Streets;
}
inline const TCopy& NamesCopy() {
    if (!Table.NamesBuilt) BuildNamesCopy();
    return Table.Names;
}

inline const char* SlotText(int32_t slot) noexcept {
    const uint8_t flags = Table.Flags[slot];
    const TCopy& block = flags & InSubscribers     ? Table.Subscribers
                         : flags & InOrganizations ? Table.Orgs
                                                   : Table.Others;
    return block.Data() + Table.Offset[slot];
}

}  // namespace kvdir
