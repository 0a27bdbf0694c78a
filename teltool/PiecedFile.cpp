// The file read in pieces: the bytes of the line still open are carried from
// one piece to the next while it is short enough to hold, else tallied.
#include "PiecedFile.h"

#include <algorithm>
#include <cstring>

#include "../common/Isa.h"

namespace kvtel {

namespace {

// A line left out when the table is full is found by its eleventh byte:
// it began at most this far before the piece that holds that byte.
constexpr uint64_t LookBack = 16;

}  // namespace

TPiecedFile::TPiecedFile(kvdir::TByteSource& file, TPiecedLimits limits)
    : file_(file), limits_(limits), size_(file.SizeHint()) {}

uint64_t TPiecedFile::ByteAt(uint64_t at) const {
    return uint8_t(at < chunkStart_ ? carry_[size_t(at - carryStart_)] : chunk_[size_t(at - chunkStart_)]);
}

size_t TPiecedFile::Read(char* buffer, size_t size) {
    if (served_ < read_) {
        // Bytes read before, handed over again after a Rewind.
        const std::string_view from = served_ < chunkStart_
                                          ? std::string_view(carry_).substr(size_t(served_ - carryStart_))
                                          : Chunk().substr(size_t(served_ - chunkStart_));
        const size_t n = std::min(size, from.size());
        std::memcpy(buffer, from.data(), n);
        served_ += n;
        return n;
    }
    if (read_ >= size_) return 0;
    // The loader has taken the whole piece before: what is still of use of
    // it is kept, and the next read.
    Carry();
    // Past the bytes, readable zeros, as after the table's lines.
    chunk_.resize(size_t(std::min<uint64_t>({size, limits_.Chunk, size_ - read_})) + ReadSlack);
    const size_t got = file_.Read(chunk_.data(), chunk_.size() - ReadSlack);
    std::memset(chunk_.data() + got, 0, ReadSlack);
    chunkStart_ = read_;
    read_ += got;
    served_ = read_;
    std::memcpy(buffer, chunk_.data(), got);
    return got;
}

void TPiecedFile::Carry() {
    const std::string_view chunk = Chunk();
    if (!keep_) {
        const uint64_t from = std::max(carryStart_, read_ > LookBack ? read_ - LookBack : 0);
        std::string kept;
        for (uint64_t at = from; at < read_; ++at) kept += char(ByteAt(at));
        carry_ = std::move(kept);
        carryStart_ = from;
        return;
    }
    if (long_) {
        TallyLong(chunk.substr(size_t(longFed_ - chunkStart_)), longFed_);
    } else if (open_ < read_ && read_ - open_ > std::max<uint64_t>(limits_.LongLine + 1, LookBack)) {
        // The open line grows too long to hold: its head kept, the rest
        // tallied. (Not one the loader may still leave out: that one is
        // read again.)
        long_ = true;
        longStart_ = open_ + (reported_ && ByteAt(open_) == '\n' ? 1 : 0);
        longFed_ = longStart_;
        head_.clear();
        tally_ = {};
        breaks_.clear();
        if (longStart_ < chunkStart_)
            TallyLong(std::string_view(carry_).substr(size_t(longStart_ - carryStart_)), longStart_);
        TallyLong(chunk.substr(size_t(longFed_ - chunkStart_)), longFed_);
    } else {
        // Kept in place: a line held across many pieces is copied once.
        const uint64_t open = std::min(open_, read_);
        if (open < chunkStart_) {
            carry_.erase(0, size_t(open - carryStart_));
            carry_ += chunk;
        } else {
            carry_.assign(chunk.substr(size_t(open - chunkStart_)));
        }
        carryStart_ = open;
        return;
    }
    carry_.clear();
    carryStart_ = read_;
}

void TPiecedFile::TallyLong(std::string_view piece, uint64_t at) {
    if (head_.size() < LongHead) head_ += piece.substr(0, LongHead - head_.size());
    tally_.AddUtf8(piece);
    tally_.AddCp866(piece);
    JudgeBreaks(piece, at, breaks_);
    longFed_ = at + piece.size();
}

TPiecedFile::TLine TPiecedFile::Line(uint64_t start, uint64_t length) {
    const uint64_t end = start + length;
    // The line after the last one begins on the editor's next line: a CR,
    // or a CR LF, ended it.
    if (reported_) line_ += lfs_.size() + 1;
    lineStart_ = start;
    lineEnd_ = end;
    lfs_.clear();
    open_ = end + 1;  // past its CR
    reported_ = true;
    TLine line;
    if (long_) {
        long_ = false;
        TallyLong(Chunk().substr(size_t(longFed_ - chunkStart_), size_t(end - longFed_)), longFed_);
        line = {false, {}, {head_, length, tally_.Utf8(), tally_.Cp866()}, std::move(breaks_)};
        for (const TFinding& f : line.Breaks) lfs_.push_back(f.At);
        return line;
    }
    if (start >= chunkStart_) {
        line = {true, Chunk().substr(size_t(start - chunkStart_), size_t(length)), {}, {}};
    } else {
        joined_.assign(carry_, size_t(start - carryStart_), size_t(std::min(end, chunkStart_) - start));
        if (end > chunkStart_) joined_.append(chunk_, 0, size_t(end - chunkStart_));
        joined_.append(ReadSlack, '\0');
        line = {true, std::string_view(joined_).substr(0, size_t(length)), {}, {}};
    }
    for (size_t at = line.Text.find('\n'); at != std::string_view::npos; at = line.Text.find('\n', at + 1))
        lfs_.push_back(start + at);
    return line;
}

uint64_t TPiecedFile::EditorLine(uint64_t at) const {
    if (!reported_) return 1;
    if (at > lineEnd_) return line_ + lfs_.size() + 1;
    return line_ + uint64_t(std::lower_bound(lfs_.begin(), lfs_.end(), at) - lfs_.begin());
}

void TPiecedFile::Rewind(uint64_t at) { served_ = at; }

uint64_t TPiecedFile::ReadTo(uint64_t most) {
    served_ = read_;
    std::string buffer(size_t(limits_.Chunk), '\0');
    while (read_ < std::min(size_, most)) {
        const size_t got = file_.Read(buffer.data(), size_t(std::min<uint64_t>(buffer.size(), size_ - read_)));
        if (got == 0) break;
        read_ += got;
    }
    return read_;
}

}  // namespace kvtel
