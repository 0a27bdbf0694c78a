#include "SearchIndex.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "LineFacts.h"

namespace kvsearch {

namespace {

using Isa = kvisa::TIsaBuild;

TSearchIndex index;

// New room for a block, left uninitialised: only bytes written are read.
void Reserve(TCopy& copy, size_t room) {
    copy.Size = 0;
    copy.Count = 0;
    if (copy.Capacity >= room && copy.Capacity <= 2 * room) return;
    copy.Bytes.reset(new char[room]);
    copy.Capacity = room;
}

// Appends s[0, size) and a CR to a block whose room was reserved for it; s
// may be read up to ReadSlack - 1 bytes past size.
void Append(TCopy& copy, const char* s, size_t size) {
    char* to = copy.Bytes.get() + copy.Size;
    for (size_t i = 0; i < std::max(size, size_t(64)); i += 16) std::memcpy(to + i, s + i, 16);
    to[size] = '\r';
    copy.Size += uint32_t(size + 1);
    ++copy.Count;
}

void EndCopy(TCopy& copy) { std::memset(copy.Bytes.get() + copy.Size, 0, ReadSlack); }

// The bytes of a set of 256 bits.
bool InSet(const uint32_t (&set)[8], uint8_t b) { return set[b >> 5] >> (b & 31) & 1; }
void AddToSet(uint32_t (&set)[8], uint8_t b) { set[b >> 5] |= uint32_t(1) << (b & 31); }

// The bytes in columns 1-9 of nearly every subscriber line.
constexpr uint32_t UsualNumberArea[8] = {0, 0x03FF2001, 0, 0, 0, 0, 0, 0};  // ' ', '-', '0'-'9'

// Adds the bytes of a subscriber line's columns 1-9 to NumberAreaBytes; the
// usual ones are there from the start, so a line is only read here.
void NoteNumberArea(uint32_t (&set)[8], const char* s) {
    for (int i = 0; i < StreetFrom; ++i)
        if (!InSet(UsualNumberArea, uint8_t(s[i]))) AddToSet(set, uint8_t(s[i]));
}

// The parts of a subscriber line that the copies hold: {from, size}.
std::pair<int, int> AddressPart(int nameStart, int) { return {0, nameStart - 1}; }
std::pair<int, int> StreetsPart(int nameStart, int) {
    return {StreetFrom, std::max(nameStart - 1 - StreetFrom, 0)};
}
std::pair<int, int> NamesPart(int nameStart, int len) { return {nameStart - 1, len - nameStart + 1}; }

// A copy of one part of every subscriber line, piece for piece.
template <class Part>
void BuildSubscriberCopy(TSearchIndex& x, TCopy& copy, Part part) {
    Reserve(copy, x.SubscriberBytes + ReadSlack);
    for (int32_t piece = 0; piece < x.Subscribers.Count; ++piece) {
        const auto slot = int32_t(x.Subscribers.Slot[piece]);
        const auto [from, size] = part(x.NameStart[slot], DirLines.Length(slot));
        Append(copy, DirLines[slot].data() + from, size_t(size));
    }
    EndCopy(copy);
}

}  // namespace

TSearchIndex& CurrentIndex() {
    if (index.Generation != DirLoadGeneration()) {
        index.Generation = DirLoadGeneration();
        index.KindsBuilt = index.TileBuilt = false;
        index.AddressBuilt = index.StreetsBuilt = index.NamesBuilt = false;
    }
    return index;
}

void BuildKinds(TSearchIndex& x, TAlso also) {
    const int32_t last = DirLineCount - 1;
    size_t bytes = 0;
    for (int32_t slot = 1; slot <= last; ++slot) bytes += size_t(DirLines.Length(slot)) + 1;
    Reserve(x.Orgs, bytes + ReadSlack);
    const bool names = also == TAlso::Names;
    if (names) Reserve(x.Names, bytes + ReadSlack);
    x.Subscribers.Count = x.Organizations.Count = 0;
    x.SubscriberBytes = 0;
    std::memcpy(x.NumberAreaBytes, UsualNumberArea, sizeof x.NumberAreaBytes);
    for (int32_t slot = 1; slot <= last; ++slot) {
        const std::string_view s = DirLines[slot];
        const TLineFacts f = LineFacts(s.data(), int(s.size()));
        x.NameStart[slot] = uint8_t(f.NameStart);
        if ((f.Kind & SubscriberAt10) && f.NameStart != 0) {
            TPieces& p = x.Subscribers;
            p.Bits[p.Count] = uint8_t(
                (FirstBlankInNumberArea(f) ? BlankInNumberArea : 0) |
                (FirstBlankBeforeName(f) ? BlankBeforeName : 0));
            p.Slot[p.Count++] = uint32_t(slot);
            x.SubscriberBytes += s.size() + 1;
            NoteNumberArea(x.NumberAreaBytes, s.data());
            if (names) {
                const auto [from, size] = NamesPart(int(f.NameStart), int(s.size()));
                Append(x.Names, s.data() + from, size_t(size));
            }
        } else if (f.Kind & OrganizationAt10) {
            TPieces& p = x.Organizations;
            p.Bits[p.Count] = f.FirstBlank != 0 ? HasBlank : 0;
            p.Slot[p.Count++] = uint32_t(slot);
            Append(x.Orgs, s.data(), s.size());
        }
    }
    EndCopy(x.Orgs);
    if (names) EndCopy(x.Names);
    x.NamesBuilt = names;
    x.KindsBuilt = true;
}

void BuildPrefixTile(TSearchIndex& x) {
    // The first PrefixBytes bytes of a line, zero-padded.
    static const uint8_t keep[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const int32_t last = DirLineCount - 1;
    alignas(16) uint8_t rows[16][PrefixBytes];
    for (int32_t first = 1; first <= last; first += 16) {
        for (int32_t lane = 0; lane < 16; ++lane) {
            const int32_t slot = first + lane;
            if (slot > last) {
                std::memset(rows[lane], 0, PrefixBytes);
                continue;
            }
            const std::string_view s = DirLines[slot];
            const uint8_t* mask = keep + 16 - std::min(int(s.size()), 16);
            for (int c = 0; c < PrefixBytes; ++c) rows[lane][c] = uint8_t(s.data()[c]) & mask[c];
        }
        Isa::Transpose16(rows, x.PrefixTile[(first - 1) / 16]);
    }
    x.TileBuilt = true;
}

void BuildAddressCopy(TSearchIndex& x) {
    BuildSubscriberCopy(x, x.Address, AddressPart);
    x.AddressBuilt = true;
}

void BuildStreetsCopy(TSearchIndex& x) {
    BuildSubscriberCopy(x, x.Streets, StreetsPart);
    x.StreetsBuilt = true;
}

void BuildNamesCopy(TSearchIndex& x) {
    BuildSubscriberCopy(x, x.Names, NamesPart);
    x.NamesBuilt = true;
}

}  // namespace kvsearch
