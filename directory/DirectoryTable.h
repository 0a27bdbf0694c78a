#pragma once
// The table's storage, shared with the search, which reads the columns
// directly. Nothing outside directory/ and search/ includes this.
#include <cstdint>

#include "Directory.h"

namespace kvdir {

// Per-slot facts computed once at load so that the first tests of a search
// touch a few compact bytes per line instead of the line itself.
enum : uint8_t {
    SubscriberAt10 = 1,    // the first К of the line is in column 10
    OrganizationAt10 = 2,  // the first О of the line is in column 10
};

inline constexpr int PrefixBytes = 16;
// Slack after the text so that 16-byte loads at any line start stay inside.
inline constexpr int TextSlack = 64;

struct TTable {
    // The lines' bytes, packed one after another in slot order. A slot holds
    // at most MaxDirLineLength bytes, so this always suffices.
    char Text[MaxDirLines * MaxDirLineLength + TextSlack];
    uint32_t Offset[MaxDirLines + 2];  // slot -> start in Text
    uint8_t Length[MaxDirLines + 2];
    uint8_t Flags[MaxDirLines + 2];
    uint8_t FirstBlank[MaxDirLines + 2];  // 1-based column, 0 when none
    // 1-based start of the name part (the second blank counted backwards
    // from the next-to-last character), 0 when the line has none.
    uint8_t NameStart[MaxDirLines + 2];
    // The first PrefixBytes bytes of each line, zero-padded; the phone
    // test reads only these for short numbers.
    alignas(16) uint8_t Prefix[MaxDirLines + 2][PrefixBytes];
};

extern TTable Table;

inline const char* SlotText(int32_t slot) noexcept { return Table.Text + Table.Offset[slot]; }

}  // namespace kvdir
