// Any bytes as a keeper's CSV, in each encoding: import never crashes, and
// what it writes passes check with no error.
#include <cstdint>
#include <cstring>
#include <string>

#include "Check.h"
#include "FuzzBuffers.h"
#include "Import.h"
#include "MemorySource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the encoding and the options.
    kvtel::TImportOptions options;
    options.Encoding = kvtel::TEncoding(data[0] % 5);
    options.Line.Kind = (data[0] >> 3) % 3 == 0 ? '\0' : (data[0] >> 3) % 3 == 1 ? '\xCA' : '\xCE';
    options.Line.Digits = data[0] & 0x20;
    options.Line.KeepYo = data[0] & 0x40;
    kvtel::TMemorySource in({reinterpret_cast<const char*>(data) + 1, size - 1});
    const kvtel::TImportOutput out = kvtel::ImportCsv(in, "f", options);
    if (out.Status != 0) {
        if (!out.Directory.empty()) __builtin_trap();
        return 0;
    }
    std::string file = out.Directory;
    file.append(64, '\0');
    const kvtel::TCheckOutput check =
        kvtel::CheckBytes("t", std::string_view(file.data(), out.Directory.size()));
    if (check.Status != 0) __builtin_trap();
    return 0;
}
