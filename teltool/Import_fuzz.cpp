// Any bytes as a keeper's CSV, in each encoding: import never crashes, and
// what it writes passes check with no error.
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
    TMemory(const char* p, size_t n) : p_(p), n_(n) {}
    KV_HARNESS size_t Read(char* b, size_t n) override {
        n = std::min(n, n_ - at_);
        std::memcpy(b, p_ + at_, n);
        at_ += n;
        return n;
    }
    KV_HARNESS void Close() override {}
    KV_HARNESS uint64_t SizeHint() const override { return n_; }

private:
    const char* p_;
    size_t n_, at_ = 0;
};

}  // namespace

extern "C" KV_HARNESS int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the encoding.
    const auto encoding = kvtel::TEncoding(data[0] % 3);
    TMemory in(reinterpret_cast<const char*>(data) + 1, size - 1);
    const kvtel::TImportOutput out = kvtel::ImportCsv(in, "f", encoding);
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
