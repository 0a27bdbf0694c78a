// libFuzzer: the loader on arbitrary bytes, from memory and from a file,
// checked against a plain reading of the line rules. The fuzz build has a
// small table and tiny read pieces (see CMakeLists.txt), so that a full
// table, and lines and breaks across pieces, are reached: past the table's
// end the first MaxDirLines entries are kept, and the truncation is
// reported exactly when an entry was left out.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "../common/Exceptions.h"
#include "Directory.h"
#include "LineRules.h"

namespace {

void Check(const std::vector<std::string>& expected, void (*load)(std::string_view),
           std::string_view bytes) {
    const bool leftOut = expected.size() > size_t(MaxDirLines);
    bool reported = false;
    try {
        load(bytes);
    } catch (const EInOutError&) {
        std::abort();
    } catch (const Exception& e) {
        if (e.Message() != DirectoryTruncatedMessage) std::abort();
        reported = true;
    }
    if (reported != leftOut) std::abort();
    const size_t kept = leftOut ? size_t(MaxDirLines) : expected.size();
    if (DirLineCount != int32_t(kept) + 1) std::abort();
    for (int32_t i = 1; i < DirLineCount; ++i)
        if (DirLines[i] != expected[size_t(i - 1)]) std::abort();
    if (!DirLines[DirLineCount].empty()) std::abort();
}

const std::string& FileName() {
    static const std::string name =
        "/tmp/kv_load_fuzz-" + std::to_string(getpid()) + ".txt";
    return name;
}

void LoadFromFile(std::string_view bytes) {
    std::FILE* f = std::fopen(FileName().c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f))
        std::abort();
    LoadDirectoryFrom(FileName());
}

void LoadFromBytes(std::string_view bytes) { LoadDirectoryFromBytes(bytes); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto expected = ReferenceLines(bytes);
    Check(expected, LoadFromBytes, bytes);
    Check(expected, LoadFromFile, bytes);
    return 0;
}
