#pragma once
// A directory file read in pieces for the judging, so that what it holds is
// bounded by what the program keeps of the file, whatever the file's size:
// the loader reads it through this source, and of each line the loader
// reports the judge gets the line whole when it is at most a bound long,
// else its first bytes, its length, and a tally of the rest (its encoding
// and its LFs) made while the pieces went by.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FileLayer.h"
#include "Findings.h"

namespace kvtel {

struct TPiecedLimits {
    size_t LongLine = size_t(16) << 20;  // a line held whole: at most this long
    size_t Chunk = size_t(1) << 16;      // bytes read from the file at once
};

class TPiecedFile final : public kvdir::TByteSource {
public:
    // Reads file as large as it is now (one that grows is read as it was).
    // A line told whole may be read ReadSlack - 1 bytes past its end.
    TPiecedFile(kvdir::TByteSource& file, TPiecedLimits limits);

    size_t Read(char* buffer, size_t size) override;
    void Close() override {}  // the file stays open for the rest
    uint64_t SizeHint() const override { return size_ - served_; }
    size_t LongLine() const { return limits_.LongLine; }

    // A line the loader reported, [start, start + length), in the order it
    // reports them. Whole: the line, valid until the next call; else
    // Long.Head and the LFs of the whole line in Breaks.
    struct TLine {
        bool Whole;
        std::string_view Text;
        TLongLine Long;
        std::vector<TFinding> Breaks;
    };
    TLine Line(uint64_t start, uint64_t length);

    // The line an editor shows a byte on (as TEditorLines counts): a byte of
    // the line told last, or past it.
    uint64_t EditorLine(uint64_t at) const;

    // Lines are no longer asked for: nothing of them is kept.
    void StopKeeping() { keep_ = false; }
    // The next Read gives the bytes from at on (at most a few bytes before
    // the last piece read, or in it, or past it).
    void Rewind(uint64_t at);
    // Reads on to most bytes (or the end) and returns the bytes read:
    // ReadTo(-1) is the file's size.
    uint64_t ReadTo(uint64_t most);

private:
    std::string_view Chunk() const { return {chunk_.data(), size_t(read_ - chunkStart_)}; }
    void Carry();
    void TallyLong(std::string_view piece, uint64_t at);
    uint64_t ByteAt(uint64_t at) const;

    kvdir::TByteSource& file_;
    TPiecedLimits limits_;
    uint64_t size_;        // the file's size when opened
    uint64_t read_ = 0;    // bytes read from the file
    uint64_t served_ = 0;  // bytes handed to the loader
    std::string chunk_;    // the last piece read: [chunkStart_, read_)
    uint64_t chunkStart_ = 0;
    std::string carry_;  // bytes before it still of use: [carryStart_, chunkStart_)
    uint64_t carryStart_ = 0;
    uint64_t open_ = 0;      // where the line after the last one reported may begin
    bool reported_ = false;  // a line was reported: an LF at open_ is its break's
    bool keep_ = true;
    // A line too long to hold, while it is read.
    bool long_ = false;
    uint64_t longStart_ = 0, longFed_ = 0;
    std::string head_;
    TEncodingTally tally_;
    std::vector<TFinding> breaks_;
    std::string joined_;
    // The editor's lines: of the start of the line told last, and its LFs.
    uint64_t line_ = 1, lineStart_ = 0, lineEnd_ = 0;
    std::vector<uint64_t> lfs_;
};

}  // namespace kvtel
