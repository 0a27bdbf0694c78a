// libFuzzer: the loader on arbitrary bytes, checked against a plain reading
// of the line rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Directory.h"
#include "../common/Exceptions.h"
#include "LineRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    LoadDirectoryFromBytes(bytes);  // too short to fill the table: never raises
    const auto expected = ReferenceLines(bytes);
    if (DirLineCount != int32_t(expected.size()) + 1) std::abort();
    for (int32_t i = 1; i < DirLineCount; ++i)
        if (DirLines[i] != expected[size_t(i - 1)]) std::abort();
    return 0;
}
