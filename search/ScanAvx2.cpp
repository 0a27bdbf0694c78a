// The block scan built for AVX2; the search calls it only where the
// processor (and the system, which must save the wide registers) has AVX2.
#include "ScanImpl.h"

namespace kvscan {

size_t ScanAvx2(const TScanJob& job) { return Scan<kvisa::TIsaAvx2>(job); }

}  // namespace kvscan
