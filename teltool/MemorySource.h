#pragma once
// Bytes in memory read as a file, for the tool's tests and fuzzers. The
// bytes must outlive the source.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "FileLayer.h"

namespace kvtel {

class TMemorySource final : public kvdir::TByteSource {
public:
    explicit TMemorySource(std::string_view bytes) : bytes_(bytes) {}
    size_t Read(char* buffer, size_t size) override {
        const size_t n = std::min(size, bytes_.size() - at_);
        std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        return n;
    }
    void Close() override {}
    uint64_t SizeHint() const override { return bytes_.size(); }

private:
    std::string_view bytes_;
    size_t at_ = 0;
};

}  // namespace kvtel
