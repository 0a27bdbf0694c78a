#pragma once
// The block scan behind the searches: a query text is looked for in one of
// the directory's copy blocks (pieces of lines, each ended by a CR), 64
// bytes at a time, and every piece that holds it is reported once, in block
// order. The scan is built for several instruction sets; the job is plain
// data so that it crosses between those builds unchanged.
#include <cstddef>
#include <cstdint>

namespace kvscan {

struct TScanJob {
    const char* Data;   // the pieces; at least 64 readable bytes follow Size
    uint32_t Size;      // bytes of the pieces
    const char* Text;   // the query text: no CR in it
    uint32_t TextSize;  // at least 1
    // If set, each place where the text occurs must also pass this (at: the
    // place in Data; piece: the piece it lies in) to count.
    bool (*Verify)(const void* context, const char* at, int32_t piece);
    // A piece that holds the text is kept when (Bits[piece] & Need) == Need
    // and then, if Check is set, when Check says so; a kept piece gives
    // SlotOf[piece].
    const uint32_t* SlotOf;
    const uint8_t* Bits;
    uint8_t Need;
    bool (*Check)(const void* context, int32_t piece);
    const void* Context;
    int32_t* Out;  // room for one slot per piece
};

// Each returns the number of slots written to Out, in piece order.
size_t ScanPlain(const TScanJob& job);
size_t ScanSse2(const TScanJob& job);
size_t ScanAvx2(const TScanJob& job);  // only where the processor has AVX2

}  // namespace kvscan

namespace kvscan {

using TScanFn = size_t (*)(const TScanJob&);

// The scans this build can run on this processor, best first (at most 3),
// with their names; the search uses the first unless told otherwise.
int AvailableScans(TScanFn* scans, const char** names);
// The scan the search runs; tests set it to each available one in turn.
extern TScanFn ActiveScan;

}  // namespace kvscan
