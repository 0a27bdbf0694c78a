#pragma once
// One query text, prepared once per search, and the test whether it occurs
// in a line before a given column. Only for search/.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "../common/Isa.h"
#include "Directory.h"
#include "Kmp.h"

namespace kvsearch {
namespace {

class TNeedle {
public:
    using Isa = kvisa::TIsaBuild;

    // A text of 1 to MaxDirLineLength bytes (a longer one occurs in no line).
    explicit TNeedle(std::string_view text)
        : text_(text), at_{0, text.size() - 1}, ends_{Isa::Byte(text[0]), Isa::Byte(text.back())} {
        KmpBorders(text.data(), text.size(), borders_);
    }
    std::string_view Text() const { return text_; }
    const int32_t* Borders() const { return borders_; }

    // True when the text occurs in s[0, len) beginning at an index below
    // limit. s may be read up to ReadSlack - 1 bytes past len; only bytes of
    // s[0, len) decide the answer.
    bool OccursIn(const char* s, size_t len, size_t limit) const {
        const size_t n = text_.size();
        if (n > len) return false;
        const size_t count = std::min(limit, len - n + 1);
        // A block of starts at once on the first and the last byte of the
        // text; the bytes between only where both match. Past a budget of
        // compared bytes (a repetitive text in a repetitive line), KMP
        // decides the rest in one pass.
        size_t budget = 4 * len;
        for (size_t i = 0; i < count; i += kvisa::BlockBytes) {
            kvisa::TMask m = Isa::Starts<2>(s + i, at_, ends_);
            if (count - i < size_t(kvisa::BlockBytes)) m &= (kvisa::TMask(1) << (count - i)) - 1;
            for (; m; m &= m - 1) {
                const size_t at = i + kvisa::Ctz(m);
                const size_t same = SameInner(s + at);
                if (same + 1 >= n) return true;
                if (budget <= same) return KmpFinds(s + at, count - at);
                budget -= same;
            }
        }
        return false;
    }

private:
    // How many bytes of the text from the second on match at s (n - 1 when
    // all between the first and the last do: the filter compared those).
    size_t SameInner(const char* s) const {
        const size_t n = text_.size();
        if (n <= 2) return n - 1;
        size_t i = 1;
        while (i + 1 < n && s[i] == text_[i]) ++i;
        return i + 1 < n ? i : n - 1;
    }

    bool KmpFinds(const char* s, size_t count) const {
        bool found = false;
        KmpEach(s, count, text_.data(), text_.size(), borders_, [&](size_t) {
            found = true;
            return false;
        });
        return found;
    }

    std::string_view text_;
    size_t at_[2];
    Isa::Byte ends_[2];
    int32_t borders_[MaxDirLineLength + 1];
};

}  // namespace
}  // namespace kvsearch
