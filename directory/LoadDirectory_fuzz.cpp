// libFuzzer: the loader on arbitrary bytes, checked against a plain reading
// of the line rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Directory.h"
#include "Exceptions.h"

namespace {

std::vector<std::string> Reference(std::string_view bytes) {
    std::vector<std::string> out;
    size_t i = 0;
    const size_t end = std::min(bytes.find('\x1A'), bytes.size());
    do {
        std::string line;
        while (i < end && bytes[i] != '\r') line += bytes[i++];
        if (i < end) {
            ++i;
            if (i < end && bytes[i] == '\n') ++i;
        }
        if (line.size() > 10) out.push_back(line.substr(0, 130));
    } while (i < end);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    LoadDirectoryFromBytes(bytes);  // too short to fill the table: never raises
    const auto expected = Reference(bytes);
    if (DirLineCount != int32_t(expected.size()) + 1) std::abort();
    for (int32_t i = 1; i < DirLineCount; ++i)
        if (DirLines[i] != expected[size_t(i - 1)]) std::abort();
    return 0;
}
