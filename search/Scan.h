#pragma once
// The block scan behind the searches: a query text is looked for in one of
// the search's copy blocks (pieces of lines, each ended by a CR), one block
// of 64 bytes (32 in the 32-bit exe) at a time, and every piece that holds
// it is reported once, in block order. The scan is built for several
// instruction sets (ScanImpl.h); the job is plain data and two interfaces
// implemented outside those builds, so that it crosses between them
// unchanged.
#include <cstddef>
#include <cstdint>

namespace kvscan {

// Decides, for a place where the text was found, whether it counts.
class TPlaceTest {
public:
    // at: the place in the block; piece: the piece it lies in.
    virtual bool Counts(const char* at, int32_t piece) const = 0;

protected:
    ~TPlaceTest() = default;
};

// Decides whether a piece that holds the text is kept.
class TPieceTest {
public:
    virtual bool Keeps(int32_t piece) const = 0;

protected:
    ~TPieceTest() = default;
};

struct TScanJob {
    const char* Data = nullptr;  // the pieces; ReadSlack readable bytes follow Size
    uint32_t Size = 0;           // bytes of the pieces
    const char* Text = nullptr;  // the query text: no CR in it
    uint32_t TextSize = 0;       // at least 1
    // The KMP borders of the text (Kmp.h), TextSize + 1 entries: the scan
    // falls back on them where comparing from each candidate would cost more.
    const int32_t* Borders = nullptr;
    // If set, each place where the text occurs must also pass this to count.
    const TPlaceTest* Place = nullptr;
    // A piece that holds the text is kept when (Bits[piece] & Need) == Need
    // and then, if Piece is set, when it says so; a kept piece gives
    // SlotOf[piece].
    const uint32_t* SlotOf = nullptr;
    const uint8_t* Bits = nullptr;
    uint8_t Need = 0;
    const TPieceTest* Piece = nullptr;
    int32_t* Out = nullptr;  // room for one slot per piece
};

using TScanFn = size_t (*)(const TScanJob&);

// Each returns the number of slots written to Out, in piece order.
size_t ScanPlain(const TScanJob& job);
size_t ScanSse2(const TScanJob& job);
size_t ScanAvx2(const TScanJob& job);  // only where the processor has AVX2

// The scans this build can run on this processor, best first (at most 3),
// with their names.
int AvailableScans(TScanFn* scans, const char** names);
// The first of them: what a search runs unless it is given another.
TScanFn BestScan();

}  // namespace kvscan
