#pragma once
// One query text, prepared once per search, and the test whether it occurs
// in a line before a given column. Only for search/.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "../common/Isa.h"

namespace kvsearch {
namespace {

class TNeedle {
public:
    using Isa = kvisa::TIsaBuild;

    explicit TNeedle(std::string_view text)
        : text_(text), at_{0, text.size() - 1}, ends_{Isa::Byte(text[0]), Isa::Byte(text.back())} {}
    std::string_view Text() const { return text_; }

    // True when the text occurs in s[0, len) beginning at an index below
    // limit. s may be read up to ReadSlack - 1 bytes past len; only bytes of
    // s[0, len) decide the answer.
    bool OccursIn(const char* s, size_t len, size_t limit) const {
        const size_t n = text_.size();
        if (n > len) return false;
        const size_t count = std::min(limit, len - n + 1);
        // A block of starts at once on the first and the last byte of the
        // text; the bytes between only where both match.
        for (size_t i = 0; i < count; i += kvisa::BlockBytes) {
            kvisa::TMask m = Isa::Starts<2>(s + i, at_, ends_);
            if (count - i < size_t(kvisa::BlockBytes)) m &= (kvisa::TMask(1) << (count - i)) - 1;
            for (; m; m &= m - 1)
                if (SameInner(s + i + kvisa::Ctz(m))) return true;
        }
        return false;
    }

    // The bytes between the first and the last of the text match at s.
    bool SameInner(const char* s) const {
        const size_t n = text_.size();
        if (n <= 2) return true;
        if (n > 18) return std::memcmp(s + 1, text_.data() + 1, n - 2) == 0;
        for (size_t i = 1; i + 1 < n; ++i)
            if (s[i] != text_[i]) return false;
        return true;
    }

private:
    std::string_view text_;
    size_t at_[2];
    Isa::Byte ends_[2];
};

}  // namespace
}  // namespace kvsearch
