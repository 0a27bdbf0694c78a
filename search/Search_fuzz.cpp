// libFuzzer: the search on an arbitrary table and arbitrary fields, checked
// against the plain rendering of the rules. Input: four fields, each ended by
// a 0x00 byte, then the directory's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "../common/Exceptions.h"
#include "Directory.h"
#include "NaiveSearch.h"
#include "Scan.h"
#include "Search.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    std::string fields[4];
    for (std::string& f : fields) {
        const size_t end = in.find('\0');
        if (end == std::string_view::npos) return 0;
        f = std::string(in.substr(0, end));
        in.remove_prefix(end + 1);
    }
    try {
        LoadDirectoryFromBytes(in);  // the fuzz build's table is small: it may fill
    } catch (const Exception& e) {
        if (e.Message() != DirectoryTruncatedMessage) std::abort();
    }
    std::vector<std::string> table;
    for (int32_t i = 1; i < DirLineCount; ++i) table.emplace_back(DirLines[i]);

    const THistoryRec q{fields[0], fields[1], fields[2], fields[3]};
    std::vector<int32_t> hits;
    TSearchMode expectedMode;
    const auto expected = naive::Search(table, q, expectedMode);
    // Each build of the block scan that this processor runs.
    kvscan::TScanFn scans[3];
    const char* names[3];
    const int available = kvscan::AvailableScans(scans, names);
    for (int variant = 0; variant < available; ++variant) {
        if (SearchDirectory(q, hits, scans[variant]) != expectedMode || hits != expected) std::abort();
    }
    return 0;
}
