#pragma once
// The line numbers of the tool's findings, counted as an editor counts
// lines, so that a jump lands on the line the keeper sees.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kvtel {

// The line an editor shows a byte on: CR, LF and CR LF each end a line.
class TEditorLines {
public:
    explicit TEditorLines(std::string_view bytes) : bytes_(bytes) {}
    // Offsets asked for never go back.
    uint64_t At(uint64_t offset) {
        const char* p = bytes_.data();
        const uint64_t end = std::min<uint64_t>(offset, bytes_.size());
        if (pos_ >= end) return line_;
        // Every LF and every CR is a break, but a CR LF is one.
        line_ += uint64_t(std::count(p + pos_, p + end, '\n'));
        for (const char* cr = p + pos_; (cr = static_cast<const char*>(std::memchr(cr, '\r', size_t(p + end - cr))));
             ++cr)
            line_ += !(size_t(cr - p) + 1 < end && cr[1] == '\n');
        pos_ = end;
        // A CR at the end whose LF lies past it: that LF is no break of its own.
        if (p[end - 1] == '\r' && end < bytes_.size() && p[end] == '\n') pos_ = end + 1;
        return line_;
    }

private:
    std::string_view bytes_;
    uint64_t pos_ = 0, line_ = 1;
};

}  // namespace kvtel
