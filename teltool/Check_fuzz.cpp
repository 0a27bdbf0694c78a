// Any bytes as a directory: check and export never crash and read nothing
// outside the file; check says the same of the file read in pieces; for a file that check passes, what import makes of its
// export is in import's own shape, which export and import give back byte for
// byte.
#include <cstdint>
#include <cstring>
#include <string>

#include "Check.h"
#include "FuzzBuffers.h"
#include "Import.h"
#include "MemorySource.h"

namespace {

std::string Padded(std::string_view s) {
    std::string p(s);
    p.append(64, '\0');
    return p;
}

// The directory import makes of a CSV; empty when it refuses it.
std::string Imported(const std::string& csv) {
    kvtel::TMemorySource in(csv);
    kvtel::TImportOptions options;
    options.Line.KeepYo = true;  // the directory's «Ё» comes back as it was
    return kvtel::ImportCsv(in, "f", options).Directory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = Padded({reinterpret_cast<const char*>(data), size});
    const std::string_view bytes(file.data(), size);
    const kvtel::TCheckOutput check = kvtel::CheckBytes("f", bytes);
    if (check.Status != 0 && check.Status != 1) __builtin_trap();
    if (check.Text.empty() || check.Text.back() != '\n') __builtin_trap();
    // Read in pieces, the same, wherever the pieces end and whichever lines
    // are too long to hold (both as small as the input's first bytes say).
    kvtel::TMemorySource in(bytes);
    const kvtel::TPiecedLimits limits{size_t(size > 1 ? data[1] % 64 : 0), size_t(size ? 1 + data[0] % 17 : 1)};
    const kvtel::TCheckOutput pieced = kvtel::CheckSource("f", in, limits);
    if (pieced.Text != check.Text || pieced.Status != check.Status) __builtin_trap();
    const kvtel::TExportOutput csv = kvtel::ExportBytes("f", bytes, ';');
    if (check.Status != 0 || csv.Status != 0) return 0;
    const std::string once = Imported(csv.Csv);
    if (once.empty()) return 0;  // a line that import would write otherwise
    const std::string padded = Padded(once);
    const kvtel::TExportOutput again = kvtel::ExportBytes("f", std::string_view(padded.data(), once.size()), ';');
    if (again.Status != 0 || Imported(again.Csv) != once) __builtin_trap();
    return 0;
}
