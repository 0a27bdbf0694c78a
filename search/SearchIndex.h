#pragma once
// What the search builds from the directory's table to be fast: the facts of
// each line, compact copies of the parts each mode reads, and the phone
// columns. Built when a search first needs a part after a load and dropped
// when the table changes (DirLoadGeneration). Nothing outside search/
// includes this.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "../common/Isa.h"
#include "Directory.h"

namespace kvsearch {

// Facts of a subscriber piece that decide a blank query text.
enum : uint8_t {
    BlankInNumberArea = 1,  // the first blank is in columns 1-9
    BlankBeforeName = 2,    // the first blank lies before the name part
};

// Facts of an organisation piece.
enum : uint8_t {
    HasBlank = 1,  // the line holds a blank
};

inline constexpr int PrefixBytes = 16;
// Where the street copy of a subscriber line begins: the 0-based column of
// the kind letter, after the number area.
inline constexpr int StreetFrom = 9;

// One block: lines (or parts of lines), each ended by a CR, in slot order,
// then ReadSlack zero bytes. No line holds a CR: no query text found in a
// block runs across two pieces, and counting CRs tells which piece a hit is
// in.
struct TCopy {
    std::unique_ptr<char[]> Bytes;
    size_t Capacity = 0;
    uint32_t Size = 0;  // bytes of the pieces
    int32_t Count = 0;  // pieces
    const char* Data() const { return Bytes.get(); }
};

// The lines of one kind, in slot order: piece -> slot and its facts.
struct TPieces {
    uint32_t Slot[MaxDirLines + 1];
    uint8_t Bits[MaxDirLines + 1];
    int32_t Count = 0;
};

struct TSearchIndex {
    // Built together on the first search that needs the kinds of the lines.
    // 1-based start of the name part (the second blank counted backwards
    // from the next-to-last character), 0 when the line has none.
    uint8_t NameStart[MaxDirLines + 2];
    // The subscriber lines (first К in column 10, with a name part), and the
    // bytes their pieces of every part below take at most.
    TPieces Subscribers;
    size_t SubscriberBytes = 0;
    // The organisation lines (first О in column 10), and a copy of them.
    TPieces Organizations;
    TCopy Orgs;
    // The bytes that occur in columns 1-9 of the subscriber lines (and
    // always the digits, '-' and the blank), as a set of 256 bits: an
    // address text that begins with none of them can only begin from
    // column 10 on.
    uint32_t NumberAreaBytes[8];

    // Piece for piece with Subscribers, each built when first needed: the
    // name parts in Names; the parts before the name part in Address, and
    // the same from column 10 on in Streets (a third less to read for an
    // address text that cannot begin in the number area).
    TCopy Address, Streets, Names;
    // The first PrefixBytes bytes of the lines, zero-padded, in tiles of 16
    // lines: PrefixTile[g][c][k] is byte c of slot 16 g + k + 1. The phone
    // test of short numbers reads only these, 16 lines at a time.
    alignas(64) uint8_t PrefixTile[MaxDirLines / 16 + 1][PrefixBytes][16];

    // Where a scan writes the slots it finds: one per piece at most.
    int32_t HitRoom[MaxDirLines + 1];

    // Fresh memory is dear (each new page costs a fault): what only one
    // kind of search needs is built by its first search after a load.
    uint32_t Generation = 0;
    bool KindsBuilt = false, TileBuilt = false;
    bool AddressBuilt = false, StreetsBuilt = false, NamesBuilt = false;
};

// The index of the table as it is now; what was built from an earlier table
// is dropped first.
TSearchIndex& CurrentIndex();

// The subscriber copy a search needs at once: built in the same pass as the
// kinds, while each line is at hand, instead of in a second pass.
enum class TAlso { Nothing, Names };

void BuildKinds(TSearchIndex& index, TAlso also);
void BuildPrefixTile(TSearchIndex& index);
void BuildAddressCopy(TSearchIndex& index);
void BuildStreetsCopy(TSearchIndex& index);
void BuildNamesCopy(TSearchIndex& index);

inline TSearchIndex& WithKinds(TSearchIndex& index, TAlso also = TAlso::Nothing) {
    if (!index.KindsBuilt) BuildKinds(index, also);
    return index;
}
inline void NeedPrefixTile(TSearchIndex& index) {
    if (!index.TileBuilt) BuildPrefixTile(index);
}
inline const TCopy& AddressCopy(TSearchIndex& index) {
    if (!index.AddressBuilt) BuildAddressCopy(index);
    return index.Address;
}
inline const TCopy& StreetsCopy(TSearchIndex& index) {
    if (!index.StreetsBuilt) BuildStreetsCopy(index);
    return index.Streets;
}
inline const TCopy& NamesCopy(TSearchIndex& index) {
    if (!index.NamesBuilt) BuildNamesCopy(index);
    return index.Names;
}

inline bool InNumberArea(const TSearchIndex& index, char c) {
    const auto b = uint8_t(c);
    return index.NumberAreaBytes[b >> 5] >> (b & 31) & 1;
}

}  // namespace kvsearch
