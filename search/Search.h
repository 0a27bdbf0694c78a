#pragma once
// The directory search over the loaded table: the mode a query selects and
// the lines it finds.
#include <cstdint>
#include <vector>

#include "History.h"
#include "Scan.h"

enum class TSearchMode {
    None,          // every field empty or one blank: nothing was scanned
    Phone,         // only the phone field filled
    Subscriber,    // organisation field empty
    Organization,  // organisation field filled
};

// The mode a query selects, decided on the texts as typed (before an empty
// field is replaced by a blank).
TSearchMode ChooseSearchMode(const THistoryRec& query);

// Runs the query over slots 1..DirLineCount-1 of DirLines. hits is cleared,
// then receives the slot numbers of the matching lines in file order.
// Returns the mode that ran; TSearchMode::None means the search stopped
// before scanning (hits is then empty), as distinct from a scan that found
// nothing. scan: the build of the block scan to run (tests try each one);
// the best this processor runs when not given.
TSearchMode SearchDirectory(const THistoryRec& query, std::vector<int32_t>& hits,
                            kvscan::TScanFn scan = nullptr);
