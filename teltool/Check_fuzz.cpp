// Any bytes as a directory: check and export never crash and read nothing
// outside the file; for a file that check passes, what import makes of its
// export is in import's own shape, which export and import give back byte for
// byte.
#include <cstdint>
#include <cstring>
#include <string>

#include "Check.h"
#include "FuzzBuffers.h"
#include "Import.h"

namespace {

// The harness's own code is left out of the coverage feedback: only the
// tool's branches should steer the fuzzer.
#define KV_HARNESS __attribute__((no_sanitize("coverage")))

class TMemory final : public kvdir::TByteSource {
public:
    explicit TMemory(const std::string& s) : s_(s) {}
    KV_HARNESS size_t Read(char* b, size_t n) override {
        n = std::min(n, s_.size() - at_);
        std::memcpy(b, s_.data() + at_, n);
        at_ += n;
        return n;
    }
    KV_HARNESS void Close() override {}
    KV_HARNESS uint64_t SizeHint() const override { return s_.size(); }

private:
    const std::string& s_;
    size_t at_ = 0;
};

// A fresh block for each input, not one kept from run to run: the address
// sanitizer then sees a read past the padding.
KV_HARNESS std::string Padded(std::string_view s) {
    std::string p(s);
    p.append(64, '\0');
    return p;
}

// The directory import makes of a CSV; empty when it refuses it.
KV_HARNESS std::string Imported(const std::string& csv) {
    TMemory in(csv);
    return kvtel::ImportCsv(in, "f", kvtel::TEncoding::Utf8).Directory;
}

}  // namespace

extern "C" KV_HARNESS int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = Padded({reinterpret_cast<const char*>(data), size});
    const std::string_view bytes(file.data(), size);
    const kvtel::TCheckOutput check = kvtel::CheckBytes("f", bytes);
    if (check.Status != 0 && check.Status != 1) __builtin_trap();
    if (check.Text.empty() || check.Text.back() != '\n') __builtin_trap();
    const kvtel::TExportOutput csv = kvtel::ExportBytes("f", bytes, ';');
    if (check.Status != 0 || csv.Status != 0) return 0;
    const std::string once = Imported(csv.Csv);
    if (once.empty()) return 0;  // a line that import would write otherwise
    const std::string padded = Padded(once);
    const kvtel::TExportOutput again = kvtel::ExportBytes("f", std::string_view(padded.data(), once.size()), ';');
    if (again.Status != 0 || Imported(again.Csv) != once) __builtin_trap();
    return 0;
}
